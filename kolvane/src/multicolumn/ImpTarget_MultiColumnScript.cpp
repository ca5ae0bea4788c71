#include "multicolumn/ImpTarget_MultiColumnScript.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/DorvGraphicTextEvent.h"
#include "kolvane/ExtMarkerTextEvent.h"
#include "kolvane/MCCharClasses.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCScriptOwnerInterface.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MOSTextEvent.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/PowerPointTextEvent.h"
#include "kolvane/Presenter.h"
#include "kolvane/TR55TextEvent.h"
#include "kolvane/TextColourTable.h"
#include "kolvane/UserTextEvent.h"
#include "kolvane/VTRTextEvent.h"
#include "kolvane/VideoClipTextEvent.h"
#include "multicolumn/MCBreakOpportunities.h"
#include "multicolumn/MCClusters.h"
#include "multicolumn/MCScriptDrawSupport.h"
#include "scripts/GrowingLine.h"
#include "scripts/OwedBreak.h"
#include "kolvane/ScriptBidiOrder.h"
#include "platform/Exception.h"
#include "tavrel/BidiReorder.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNAMIC(CImpTarget_MultiColumnScript, CImportTarget)

namespace {

constexpr int kItemIsBreakField = 90;
constexpr WCHAR kCarriageReturn = 13;
constexpr WCHAR kTrEventCode = 0xF304;
constexpr WCHAR kCapGenEventCode = 0xF305;
constexpr WCHAR kPowerPointEventCode = 0xF303;
constexpr WCHAR kUserEventCode = 0xF306;
constexpr WCHAR kVideoClipEventCode = 0xF307;
constexpr WCHAR kVtrEventCode = 0xF308;
constexpr WCHAR kAudioClipEventCode = 0xF309;
constexpr WCHAR kDorvGraphicEventCode = 0xF310;
constexpr WCHAR kMosEventCode = 0xF311;
constexpr WCHAR kExtMarkerEventCode = 0xF312;
constexpr WORD kArabicLocale = 1025;
constexpr WORD kHebrewLocale = 1037;
constexpr WORD kLatinLocale = 2057;

using Run = CArray<CMCItem, CMCItem&>;

Run RunOf(const CMCItemArray& items) {
    Run run;
    for (const CMCItem& item : items) {
        CMCItem copy(item);
        run.Add(copy);
    }
    return run;
}

CMCItemArray ItemsOf(const Run& run) {
    CMCItemArray items;
    for (const CMCItem& item : run)
        items.Add(item);
    return items;
}

void AppendRun(Run& to, const Run& from) {
    for (const CMCItem& item : from) {
        CMCItem copy(item);
        to.Add(copy);
    }
}

// A character the target stores as a control item.
bool IsControlCharacter(WCHAR ch) {
    return (ch & 0xFC00) == 0xF000;
}

// What the cluster rules read an item as: a control or a string as a control.
WCHAR UnitOf(const CMCItem& item) {
    return item.IsControl() || item.IsString() ? CClusterBounds::kControlUnit : item.GetChar();
}

// Takes the items of run from at on out of it, and gives them back as a run of their own.
Run TakeTail(Run& run, INT_PTR at) {
    Run tail;
    for (INT_PTR i = at; i < run.GetSize(); ++i) {
        CMCItem item(run[i]);
        tail.Add(item);
    }
    run.SetSize(at);
    return tail;
}

// Where the pending items are placed before next joins them (owed_break::TakenBefore): at
// the break they owe after a character, unless next joins that character into one cluster.
int TakenBefore(const Run& pending, WCHAR next) {
    return owed_break::TakenBefore(
        static_cast<int>(pending.GetSize()), [&pending](int i) { return UnitOf(pending[i]); },
        [](WCHAR unit) { return mcbreak::AllowBreakAfter(unit); },
        IsControlCharacter(next) ? CClusterBounds::kControlUnit : next);
}

// Whether a break before next, at the end of the pending items, parts no cluster.
bool HoldsBefore(const Run& pending, WCHAR next) {
    return owed_break::Holds(
        static_cast<int>(pending.GetSize()), [&pending](int i) { return UnitOf(pending[i]); },
        &next, 1);
}

// The locale a character's script selects; 0 keeps the current one.
WORD LocaleOfCharacter(WCHAR ch) {
    if (ch >= 0x0600 && ch <= 0x06FF)
        return kArabicLocale;
    if (ch >= 0x0500 && ch <= 0x05FF)
        return kHebrewLocale;
    if ((ch >= u'0' && ch <= u'9') || (ch >= 0x0041 && ch <= 0x007A))
        return kLatinLocale;
    return 0;
}

} // namespace

CImportTarget* CMultiColumnText::CreateImportTarget(CMCScriptOwnerInterface* owner,
                                                    CFieldStore* fields) {
    auto* target = new CImpTarget_MultiColumnScript;
    target->Initialise(fields, owner);
    return target;
}

// The entry being filled, with the pending items while a join is tried, as the growing
// line reads and measures it.
class CImpTarget_MultiColumnScript::CFilledEntry : public CGrowingLine::CLineText {
public:
    explicit CFilledEntry(CMCScriptDraw& draw) : m_draw(draw) {}

    CGrowingLine growing;

    // The entry is left: one the growing line no longer measures exactly is measured whole,
    // so that its stored size is its own. Where fits(count, size) refuses that, the entry
    // is cut after the last piece it took with which it fits (found by halving; the first
    // stays, which fitted on its own), and the items it keeps are returned (0 for none),
    // with after, the direction state after them.
    template <class Fits> int Finish(Fits fits, __mc_direction_state& after) {
        m_pending = nullptr;
        int cut = 0;
        if (m_entry != nullptr && !growing.Exact() && m_entry->GetCharCount() == m_count) {
            CSize size = growing.Whole();
            if (!fits(static_cast<int>(m_count), size) && m_pieces.size() > 1) {
                const size_t fitting = LastFittingPiece(m_pieces.size(), [&](size_t at) {
                    return fits(m_pieces[at], Measured(m_pieces[at]));
                });
                cut = m_pieces[fitting];
                size = Measured(cut); // and the state after it
                after = m_measured;
            }
            m_entry->SetSize(size);
        }
        Reset();
        return cut;
    }
    void Finish() {
        __mc_direction_state after;
        Finish([](int, CSize) { return true; }, after);
    }
    void Reset() {
        m_entry = nullptr;
        m_pending = nullptr;
        growing.Start(nullptr, CGrowingLine::sRules());
    }
    void Start(CMCEntry* entry, const __mc_direction_state& dir, int baseDir) {
        m_entry = entry;
        m_pending = nullptr;
        m_count = entry->GetCharCount();
        m_pieces.assign(1, static_cast<int>(m_count));
        m_start = dir;
        m_settledDir = dir;
        m_baseDir = baseDir;
    }
    CMCEntry* Entry() const { return m_entry; }
    INT_PTR Count() const { return m_count; }
    // The items tried after the entry's, or none.
    void Try(const Run* pending) { m_pending = pending; }
    // The items tried are now the entry's.
    void Joined() {
        m_pending = nullptr;
        m_count = m_entry->GetCharCount();
        m_pieces.push_back(static_cast<int>(m_count));
    }
    // The direction state after the line, as the last measure of its end gave it.
    const __mc_direction_state& After() const { return m_measured; }

    void ReadUnits(int from, std::vector<CGrowingLine::sUnit>& units) override {
        units.clear();
        const int size = Size();
        for (int i = from; i < size; ++i) {
            const CMCItem& item = At(i);
            CGrowingLine::sUnit unit;
            unit.code = item.GetCode();
            unit.end = i + 1;
            // Runs go on across a change of selection alone.
            unit.state = static_cast<int>(item.GetFlags().value & ~MC_ITEM_SELECTED);
            if (item.GetFlags().IsBoxed())
                unit.kind = CGrowingLine::eUnit::Blocker;
            else if (item.IsControl() || item.IsString())
                unit.kind = CGrowingLine::eUnit::Item;
            unit.isString = item.IsString();
            units.push_back(unit);
        }
    }

    CSize Measure(int from, int to) override {
        if (to < 0)
            to = Size();
        const int own = static_cast<int>(m_count);
        const CMCItem* items = m_entry->GetArray().GetData();
        const int firstEnd = std::min(to, own);
        const int secondStart = std::max(from, own);
        m_measured = from == 0 ? m_start : m_settledDir;
        return m_draw.Editor_CalcDataStringSize(
            items + std::min(from, own), std::max(firstEnd - from, 0),
            m_pending != nullptr ? m_pending->GetData() + (secondStart - own) : nullptr,
            std::max(to - secondStart, 0), 0, m_measured, m_baseDir);
    }

    void Settle(int) override { m_settledDir = m_measured; }
    // The entry's first count items measured whole, counted.
    CSize Measured(int count) {
        CGrowingLine::Count(count);
        return Measure(0, count);
    }
    void Keep() override { m_keptDir = m_settledDir; }
    void Return() override { m_settledDir = m_keptDir; }

private:
    int Size() const {
        return static_cast<int>(m_count + (m_pending != nullptr ? m_pending->GetSize() : 0));
    }
    const CMCItem& At(int i) const {
        return i < m_count ? m_entry->GetArray()[i] : (*m_pending)[i - static_cast<int>(m_count)];
    }

    CMCScriptDraw& m_draw;
    CMCEntry* m_entry = nullptr;
    const Run* m_pending = nullptr;
    INT_PTR m_count = 0; // the entry's items measured
    __mc_direction_state m_start;
    __mc_direction_state m_settledDir;
    __mc_direction_state m_keptDir;
    __mc_direction_state m_measured;
    int m_baseDir = 0;
    std::vector<int> m_pieces; // the entry's items after its first piece and each joined
};

CImpTarget_MultiColumnScript::CImpTarget_MultiColumnScript()
    : m_fields(nullptr), m_owner(nullptr), m_document(nullptr), m_section(nullptr), m_locks(0),
      m_fontScalePercent(100), m_scriptColumn(0), m_currentColumn(0),
      m_lineSpacing(1), m_linePosition{}, m_filled(std::make_unique<CFilledEntry>(m_draw)) {}

CImpTarget_MultiColumnScript::~CImpTarget_MultiColumnScript() {
    ReleaseDocument();
}

void CImpTarget_MultiColumnScript::ReleaseDocument() {
    m_filled->Reset();
    m_draw.DetachText();
    delete m_document;
    m_document = nullptr;
    m_section = nullptr;
    m_pending.RemoveAll();
}

resultCode CImpTarget_MultiColumnScript::NoDocument(const char* operation, int line) const {
    return resultCode::MakeBugCheck(operation, "ImpTarget_MultiColumnScript", line, nullptr);
}

resultCode CImpTarget_MultiColumnScript::Initialise(CFieldStore* fields,
                                                    CMCScriptOwnerInterface* owner) {
    m_fields = fields;
    m_owner = owner;
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::Prepare(CProgressSink*, int) {
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::Complete() {
    if (m_document == nullptr)
        return resultCode();
    // An import that ends without EndText keeps its last words.
    WrapPending();
    if (LeaveLine())
        WrapPending();
    m_filled->Finish();
    m_draw.DetachText();
    m_section->SetIndexDeferred(false);
    m_section->UpdateIndex();
    m_document->UpdateIndex();
    if (m_fields != nullptr)
        m_document->CalculateFieldsDirect(*m_fields);
    return resultCode();
}

CTextObject* CImpTarget_MultiColumnScript::DetachResult() {
    if (m_document != nullptr && LeaveLine())
        WrapPending();
    if (m_document != nullptr)
        m_filled->Finish();
    m_draw.DetachText();
    if (m_section != nullptr)
        m_section->SetIndexDeferred(false);
    CMultiColumnText* document = m_document;
    m_document = nullptr;
    m_section = nullptr;
    m_pending.RemoveAll();
    return document;
}

resultCode CImpTarget_MultiColumnScript::BeginFields() {
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::EndFields() {
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::SetItemBreakState(int isBreak) {
    if (m_fields != nullptr)
        m_fields->SetValue(kItemIsBreakField, isBreak);
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::WriteField(int id, const GUID& value) {
    if (m_fields != nullptr)
        m_fields->SetValue(id, value);
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::WriteField(int id, unsigned char* data, DWORD count) {
    if (m_fields != nullptr)
        m_fields->SetValue(id, static_cast<const void*>(data), count);
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::WriteField(int id, const CTimecode& value) {
    if (m_fields != nullptr)
        m_fields->SetValue(id, value);
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::WriteField(int id, const WCHAR* value) {
    if (m_fields != nullptr)
        m_fields->SetValue(id, value);
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::WriteField(int id, int value) {
    if (m_fields != nullptr)
        m_fields->SetValue(id, value);
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::DeleteField(int id) {
    if (m_fields != nullptr)
        m_fields->DeleteValue(id);
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::BeginText(int fontScale, WORD locale) {
    // A second text replaces a document nobody took.
    ReleaseDocument();
    m_document = new CMultiColumnText(m_owner);
    m_document->CreateEmpty(nullptr, u"", locale);
    // A scale that is not positive would turn sizes over; it counts as 100 percent.
    m_fontScalePercent = fontScale > 0 ? fontScale : 100;

    CPresenterTable* ownerTable = m_owner != nullptr ? m_owner->GetPresenterTable() : nullptr;
    m_presenters = CPresenterTable();
    m_locks = 0;
    if (ownerTable != nullptr) {
        m_presenters = *ownerTable;
        m_locks = ownerTable->GetLocks().m_bits;
    }

    CTextColourTable colours;
    colours.InitDefaultValues(1);
    // A control font this machine lacks must not end the import: controls are then
    // measured without a base font, as lines whose fonts are missing are.
    try {
        m_draw.Initialise(colours, m_document->GetControlFont(), -1);
    } catch (CException* e) {
        e->Delete();
        try {
            m_draw.Initialise(colours, CFontDescriptor(), -1);
        } catch (CException* again) {
            again->Delete();
        }
    }
    m_draw.AttachText(m_document);

    m_section = static_cast<CMCTextSection*>(m_document->GetSection(0));
    // Nothing the import asks of the section reads its line index, which each new line
    // would otherwise rebuild whole: the index is built once, when the import completes.
    m_section->SetIndexDeferred(true);
    m_scriptColumn = m_section->GetScriptColumn();
    m_currentColumn = m_scriptColumn;
    m_lineSpacing = m_section->GetLineSpacing(m_currentColumn);
    ResetDirectionScans();
    m_filled->Reset();
    for (int column = 0; column < MC_MAX_COLUMNS; ++column) {
        m_columnState[column] = __mc_item_flags();
        m_columnDirection[column] = __mc_direction_state();
        m_linesDirection[column] = -1;
        m_linePosition[column] = 0;
        if (!m_section->ColumnEnabled(column))
            continue;
        m_section->GetStateAtTop(column, m_columnState[column], Fields());
        m_section->GetDirectionStatus(column, 0, m_columnDirection[column]);
    }
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::EndText() {
    if (m_document == nullptr)
        return NoDocument("CImpTarget_MultiColumnScript::EndText", __LINE__);
    WrapPending();
    if (LeaveLine())
        WrapPending();
    m_filled->Finish();
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::SetAttribute(const char* operation, int line, int on,
                                                      DWORD bit, DWORD lock) {
    if (m_document == nullptr)
        return NoDocument(operation, line);
    if (lock != 0 && Locked(lock))
        return resultCode();
    State().value = (on & 1) != 0 ? (State().value | bit) : (State().value & ~bit);
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::SetBold(int on) {
    return SetAttribute("CImpTarget_MultiColumnScript::SetBold", __LINE__, on, MC_ITEM_BOLD,
                        presLockBold);
}

resultCode CImpTarget_MultiColumnScript::SetUnderline(int on) {
    return SetAttribute("CImpTarget_MultiColumnScript::SetUnderline", __LINE__, on,
                        MC_ITEM_UNDERLINE, presLockUnderline);
}

resultCode CImpTarget_MultiColumnScript::SetItalic(int on) {
    return SetAttribute("CImpTarget_MultiColumnScript::SetItalic", __LINE__, on, MC_ITEM_ITALIC,
                        presLockItalic);
}

resultCode CImpTarget_MultiColumnScript::SetInverse(int on) {
    return SetAttribute("CImpTarget_MultiColumnScript::SetInverse", __LINE__, on, MC_ITEM_INVERSE,
                        presLockInverse);
}

resultCode CImpTarget_MultiColumnScript::SetNotPrompted(int on) {
    return SetAttribute("CImpTarget_MultiColumnScript::SetNotPrompted", __LINE__, on,
                        MC_ITEM_NOT_PROMPTED, 0);
}

resultCode CImpTarget_MultiColumnScript::SetNotCaptioned(int on) {
    return SetAttribute("CImpTarget_MultiColumnScript::SetNotCaptioned", __LINE__, on,
                        MC_ITEM_NOT_CAPTIONED, 0);
}

resultCode CImpTarget_MultiColumnScript::SetLocale(WORD locale) {
    if (m_document == nullptr)
        return NoDocument("CImpTarget_MultiColumnScript::SetLocale", __LINE__);
    State().SetLocaleIndex(m_section->GetLocaleEntry(locale));
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::SetFontDescriptor(const CFontDescriptor& font) {
    if (m_document == nullptr)
        return NoDocument("CImpTarget_MultiColumnScript::SetFontDescriptor", __LINE__);
    if (Locked(presLockFont))
        return resultCode();
    CFontDescriptor scaled(font);
    scaled.SetSize(MulDiv(font.GetSize(), m_fontScalePercent, 100));
    State().SetFontIndex(m_section->MapFont(scaled));
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::SetColour(int colour) {
    if (m_document == nullptr)
        return NoDocument("CImpTarget_MultiColumnScript::SetColour", __LINE__);
    if (!Locked(presLockColour))
        State().SetColour(colour & 0x0F);
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::SetBGColour(int) {
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::WriteChar(WCHAR c) {
    if (m_document == nullptr)
        return NoDocument("CImpTarget_MultiColumnScript::WriteChar", __LINE__);
    if (c == kCarriageReturn)
        return WriteHardReturn();
    // The break the pending items owe, or one before c, is taken where c does not join the
    // character before it into one cluster.
    if (const int at = TakenBefore(m_pending, c); at >= m_pending.GetSize()) {
        WrapPending();
    } else if (at >= 0) {
        // What follows the break (the high half of a pair c completes) stays pending.
        Run held = TakeTail(m_pending, at);
        WrapPending();
        m_pending = held;
    }
    if (mcchAllowBreakBefore(c) && HoldsBefore(m_pending, c))
        WrapPending();
    if (const WORD locale = LocaleOfCharacter(c))
        SetLocale(locale);
    AppendCharacter(c);
    // The break after a character is owed until what follows shows it holds (TakenBefore);
    // after a control it always does.
    if (IsControlCharacter(c) && mcchAllowBreakAfter(c))
        WrapPending();
    return resultCode();
}

// Asked once a character: inlined where it is called.
[[gnu::always_inline]] inline void CImpTarget_MultiColumnScript::AppendCharacter(WCHAR ch) {
    __mc_item_flags flags = State();
    flags.SetString(false);
    flags.SetControl(IsControlCharacter(ch));
    CMCItem item(flags, ch);
    m_pending.Add(item);
}

resultCode CImpTarget_MultiColumnScript::WriteHardReturn() {
    if (m_document == nullptr)
        return NoDocument("CImpTarget_MultiColumnScript::WriteHardReturn", __LINE__);
    if (TakenBefore(m_pending, MC_HARD_RETURN) >= 0)
        WrapPending();
    AppendCharacter(MC_HARD_RETURN);
    WrapPending();
    NextLine();
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::WriteMarker() {
    if (m_document == nullptr)
        return NoDocument("CImpTarget_MultiColumnScript::WriteMarker", __LINE__);
    AddCharItem(MC_MARKER);
    return resultCode();
}

void CImpTarget_MultiColumnScript::AddCharItem(WCHAR ch) {
    if (!mcchAllowedInScriptColumn(ch))
        return;
    if (mcchForceBreakBefore(ch)) {
        WrapPending();
        NextLine();
    } else if (mcchAllowBreakBefore(ch) || TakenBefore(m_pending, ch) >= 0) {
        WrapPending();
    }
    AppendCharacter(ch);
    if (mcchForceBreakAfter(ch)) {
        WrapPending();
        NextLine();
    } else if (mcchAllowBreakAfter(ch)) {
        WrapPending();
    }
}

resultCode CImpTarget_MultiColumnScript::WritePresenterName(const WCHAR* name) {
    if (m_document == nullptr)
        return NoDocument("CImpTarget_MultiColumnScript::WritePresenterName", __LINE__);
    if (name == nullptr)
        name = u"";
    WrapPending();
    // The name starts a line of its own unless the current line is still empty.
    const int column = m_currentColumn;
    if (m_linePosition[column] < 0) {
        AdvanceLine();
    } else {
        const CMCEntry* entry = m_section->GetEntry(column, m_linePosition[column]);
        if (entry == nullptr)
            m_section->InsertEntry(column, m_linePosition[column]);
        else if (!entry->IsEmpty())
            NextLine();
    }
    StringW text;
    text += MC_PRESENTER;
    text += name;
    __mc_item_flags flags = State();
    flags.SetControl(true);
    flags.SetString(true);
    CMCItem item(flags, static_cast<const WCHAR*>(text));
    m_pending.Add(item);
    WrapPending();

    const CPresenter* presenter = m_presenters.GetPresenter(name, 1);
    if (presenter == nullptr)
        return resultCode();
    const CPresLockableData& data = presenter->GetLockableData();
    const int fontIndex = m_section->MapFont(data.m_font);
    __mc_item_flags& state = State();
    if (Locked(presLockBold))
        state.SetBold((data.m_attributes & 0x01) != 0);
    if (Locked(presLockUnderline))
        state.SetUnderline((data.m_attributes & 0x02) != 0);
    if (Locked(presLockItalic))
        state.SetItalic((data.m_attributes & 0x04) != 0);
    if (Locked(presLockInverse))
        state.SetInverse((data.m_attributes & 0x08) != 0);
    if (Locked(presLockColour))
        state.SetColour(static_cast<int>((data.m_attributes >> 4) & 0x07));
    if (Locked(presLockFont))
        state.SetFontIndex(fontIndex);
    return resultCode();
}

void CImpTarget_MultiColumnScript::AddEventItem(WCHAR code, CTextEvent& event) {
    WrapPending();
    StringW text;
    text += code;
    text += event.GetData();
    __mc_item_flags flags = State();
    flags.SetControl(true);
    flags.SetString(true);
    CMCItem item(flags, static_cast<const WCHAR*>(text));
    m_pending.Add(item);
    WrapPending();
}

resultCode CImpTarget_MultiColumnScript::AddEvent(const char* operation, int line, WCHAR code,
                                                  CTextEvent& event) {
    if (m_document == nullptr)
        return NoDocument(operation, line);
    AddEventItem(code, event);
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::WriteTR55Code(CTR55TextEvent& event) {
    return AddEvent("CImpTarget_MultiColumnScript::WriteTR55Code", __LINE__, kTrEventCode, event);
}

resultCode CImpTarget_MultiColumnScript::WriteCapGenEvent(CCGTextEvent& event) {
    return AddEvent("CImpTarget_MultiColumnScript::WriteCapGenEvent", __LINE__, kCapGenEventCode,
                    event);
}

resultCode CImpTarget_MultiColumnScript::WritePowerPointCode(CPowerPointTextEvent& event) {
    return AddEvent("CImpTarget_MultiColumnScript::WritePowerPointCode", __LINE__,
                    kPowerPointEventCode, event);
}

resultCode CImpTarget_MultiColumnScript::WriteUserTextEvent(CUserTextEvent& event) {
    return AddEvent("CImpTarget_MultiColumnScript::WriteUserTextEvent", __LINE__, kUserEventCode,
                    event);
}

resultCode CImpTarget_MultiColumnScript::WriteVideoClipTextEvent(CVideoClipTextEvent& event) {
    return AddEvent("CImpTarget_MultiColumnScript::WriteVideoClipTextEvent", __LINE__,
                    kVideoClipEventCode, event);
}

resultCode CImpTarget_MultiColumnScript::WriteVTRTextEvent(CVTRTextEvent& event) {
    return AddEvent("CImpTarget_MultiColumnScript::WriteVTRTextEvent", __LINE__, kVtrEventCode,
                    event);
}

resultCode CImpTarget_MultiColumnScript::WriteBitmap(CMemoryStream&) {
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::WritePageBreak() {
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::WriteAudioClipTextEvent(CAudioClipTextEvent& event) {
    return AddEvent("CImpTarget_MultiColumnScript::WriteAudioClipTextEvent", __LINE__,
                    kAudioClipEventCode, event);
}

resultCode CImpTarget_MultiColumnScript::WriteDorvGraphicTextEvent(CDorvGraphicTextEvent& event) {
    return AddEvent("CImpTarget_MultiColumnScript::WriteDorvGraphicTextEvent", __LINE__,
                    kDorvGraphicEventCode, event);
}

resultCode CImpTarget_MultiColumnScript::WriteMOSTextEvent(CMOSTextEvent& event) {
    return AddEvent("CImpTarget_MultiColumnScript::WriteMOSTextEvent", __LINE__, kMosEventCode,
                    event);
}

resultCode CImpTarget_MultiColumnScript::WriteExtMarkerTextEvent(CExtMarkerTextEvent& event) {
    return AddEvent("CImpTarget_MultiColumnScript::WriteExtMarkerTextEvent", __LINE__,
                    kExtMarkerEventCode, event);
}

// ---- Columns.

void CImpTarget_MultiColumnScript::SelectColumn(int column) {
    m_currentColumn = column;
    m_lineSpacing = m_section->GetLineSpacing(column);
}

resultCode CImpTarget_MultiColumnScript::SetColumnRelative(int offset) {
    if (m_document == nullptr)
        return NoDocument("CImpTarget_MultiColumnScript::SetColumnRelative", __LINE__);
    WrapPending();
    if (offset == 0) {
        SelectColumn(m_scriptColumn);
        return resultCode();
    }
    const long long wanted = std::llabs(static_cast<long long>(offset));
    const int step = offset > 0 ? 1 : -1;
    long long count = 0;
    for (int column = m_scriptColumn + step; column >= 0 && column < MC_MAX_COLUMNS;
         column += step) {
        if (m_section->ColumnEnabled(column) && ++count == wanted) {
            SelectColumn(column);
            return resultCode();
        }
    }
    // An edge came first: the current column stays.
    SelectColumn(m_currentColumn);
    return resultCode();
}

resultCode CImpTarget_MultiColumnScript::SetColumnIndex(int index) {
    if (m_document == nullptr)
        return NoDocument("CImpTarget_MultiColumnScript::SetColumnIndex", __LINE__);
    WrapPending();
    int count = 0;
    for (int column = 0; column < MC_MAX_COLUMNS; ++column) {
        if (m_section->ColumnEnabled(column) && count++ == index) {
            SelectColumn(column);
            return resultCode();
        }
    }
    SelectColumn(m_scriptColumn);
    return resultCode();
}

void CImpTarget_MultiColumnScript::AlignColumns() {
    if (m_document == nullptr)
        return;
    // It writes before the columns' lines.
    ResetDirectionScans();
    int deepest = -1;
    for (int column = 0; column < MC_MAX_COLUMNS; ++column)
        if (m_section->ColumnEnabled(column) && m_linePosition[column] > deepest)
            deepest = m_linePosition[column];
    for (int column = 0; column < MC_MAX_COLUMNS; ++column) {
        if (!m_section->ColumnEnabled(column))
            continue;
        const int spacing =
            m_section->GetLineSpacing(column) > 0 ? m_section->GetLineSpacing(column) : 1;
        const int position = deepest <= 0 ? 0 : (deepest + spacing - 1) / spacing * spacing;
        m_linePosition[column] = position;
        if (position - spacing < 0)
            continue;
        CMCEntry* entry = m_section->GetEntry(column, position - spacing);
        if (entry != nullptr && !entry->ContainsControl(MC_HARD_RETURN))
            entry->AppendHardReturn();
    }
}

// ---- Placing the text.

void CImpTarget_MultiColumnScript::AdvanceLine() {
    const int column = m_currentColumn;
    m_linePosition[column] += m_lineSpacing > 0 ? m_lineSpacing : 1;
    m_section->InsertEntry(column, m_linePosition[column]);
}

void CImpTarget_MultiColumnScript::NextLine() {
    if (LeaveLine())
        WrapPending(); // on a line of its own: nothing joins it there
    AdvanceLine();
}

bool CImpTarget_MultiColumnScript::LeaveLine() {
    // Only an entry the growing line no longer measured exactly can be wider than it seemed.
    const int column = m_currentColumn;
    CMCEntry* entry = m_filled->Entry();
    if (entry == nullptr || m_linePosition[column] < 0 ||
        entry != m_section->GetEntry(column, m_linePosition[column]))
        return false;
    __mc_direction_state after;
    const int cut = m_filled->Finish(
        [&](int count, CSize size) {
            return m_section->DataOfCountFitsInColumn(column, count, size) != 0;
        },
        after);
    if (cut == 0)
        return false;
    CMCItemArray lost;
    entry->DisconnectSectionAtEnd(entry->GetCharCount() - cut, lost);
    Run rest = RunOf(lost);
    AppendRun(rest, m_pending);
    m_pending = rest;
    m_columnDirection[column] = after;
    AdvanceLine();
    return true;
}

CSize CImpTarget_MultiColumnScript::Measure(const Run& items, __mc_direction_state& dir) {
    CGrowingLine::Count(items.GetSize());
    return m_draw.Editor_CalcDataStringSize(items, 0, dir, BaseDirection());
}

bool CImpTarget_MultiColumnScript::Fits(const Run& items, CSize size) {
    return m_section->Wrap_DataFitsInColumn(m_currentColumn, items, size) != 0;
}

int CImpTarget_MultiColumnScript::BaseDirection() {
    // Only the bidirectional ordering reads it. It is the class of the column's first
    // strongly directed character, else the document's default: the import only writes at
    // or past the line it was at, so each call reads on from where the last one stopped
    // (or from that line, if it is earlier) rather than from the top.
    if (!BidiEnabled())
        return 0;
    const int column = m_currentColumn;
    sDirectionScan& scan = m_directionScan[column];
    if (!m_section->ColumnEnabled(column))
        return m_document->GetBaseDirection(column);
    const int lines = m_section->GetLineCount();
    int line = std::min(scan.line, scan.position);
    if (line > lines)
        line = 0;
    int read = 0;
    if (line == scan.line && m_section->GetEntry(column, line) == scan.entry &&
        scan.entry != nullptr && scan.entry->GetArray().GetSize() >= scan.read)
        read = scan.read;
    scan.position = m_linePosition[column];
    for (; line < lines; ++line, read = 0) {
        const CMCEntry* entry = m_section->GetEntry(column, line);
        if (entry == nullptr)
            continue;
        const CMCItemArray& items = entry->GetArray();
        const int count = static_cast<int>(items.GetSize());
        scan.line = line;
        scan.entry = entry;
        for (int i = read; i < count; ++i) {
            const CMCItem& item = items[i];
            if (item.IsString())
                continue;
            const int type = BidiCharacterClass(item.GetChar());
            if (type == 0 || type == 1) {
                scan.read = i;
                return type;
            }
        }
        scan.read = count;
    }
    // Items about to be placed with the column's first strong character set its direction
    // for the lines they go to as well.
    for (const CMCItem& item : m_pending) {
        if (item.IsString())
            continue;
        const int type = BidiCharacterClass(item.GetChar());
        if (type == 0 || type == 1)
            return type;
    }
    if (scan.fallback < 0)
        scan.fallback = m_document->GetBaseDirection(column);
    return scan.fallback;
}

void CImpTarget_MultiColumnScript::MeasureLinesAgain(int baseDir) {
    // Only the column's first strong character changes its direction, once: the lines
    // before it hold none, and were measured in the direction of a column without one.
    const int column = m_currentColumn;
    m_linesDirection[column] = baseDir;
    m_filled->Reset(); // measured whole here, and again from the start when it grows
    __mc_direction_state dir;
    for (int line = 0; line < m_section->GetLineCount(); ++line) {
        CMCEntry* entry = m_section->GetEntry(column, line);
        if (entry != nullptr && !entry->IsEmpty()) {
            CGrowingLine::Count(entry->GetCharCount());
            entry->SetSize(m_draw.Editor_CalcDataStringSize(entry->GetArray(), 0, dir, baseDir));
        }
    }
}

void CImpTarget_MultiColumnScript::ResetDirectionScans() {
    for (sDirectionScan& scan : m_directionScan)
        scan = sDirectionScan();
}

bool CImpTarget_MultiColumnScript::StartsInOrder() {
    if (!BidiEnabled())
        return true;
    const __mc_direction_state& dir = m_columnDirection[m_currentColumn];
    const long long level =
        std::clamp<long long>(static_cast<long long>(dir.level) + BaseDirection(), 0, 125);
    return dir.override == 0 && (level & 1) == 0;
}

bool CImpTarget_MultiColumnScript::BidiEnabled() {
    CUnicodeManager* unicode = CUnicodeManager::GetObjectA();
    return unicode == nullptr || unicode->IsBIDIEnabled(1) != 0;
}

bool CImpTarget_MultiColumnScript::AnyBoxed(const CMCItem* items, INT_PTR count) {
    for (INT_PTR i = 0; i < count; ++i)
        if (items[i].GetFlags().IsBoxed())
            return true;
    return false;
}

CSize CImpTarget_MultiColumnScript::MeasureJoined(CMCEntry& entry, __mc_direction_state& dir) {
    // The entry is measured again whole when it is not the one joined to last, or its
    // direction or the ordering changed since.
    CGrowingLine::sRules rules;
    rules.ordered = BidiEnabled();
    const CUnicodeManager* unicode = CUnicodeManager::GetObjectA();
    rules.ownShaper = unicode == nullptr || unicode->WindowsComplexLanguageHandlingEnabled() == 0;
    rules.evenStart = StartsInOrder();
    rules.baseLevel = BaseDirection();
    rules.itemAllowance = mcdraw::kEndAllowance;
    if (m_filled->Entry() != &entry || m_filled->Count() != entry.GetCharCount() ||
        !m_filled->growing.Same(m_filled.get(), rules)) {
        m_filled->Finish();
        m_filled->Start(&entry, dir, rules.baseLevel);
        m_filled->growing.Start(m_filled.get(), rules);
        m_filled->growing.Grown();
    }
    m_filled->Try(&m_pending);
    const CSize size = m_filled->growing.Size();
    dir = m_filled->After();
    return size;
}

void CImpTarget_MultiColumnScript::WrapLongRun(CMCEntry* entry) {
    // Measured in logical order, a piece of the run measures at least as wide as any piece
    // it begins with, but for the allowance after a control that ends it. Each line takes
    // the longest run of whole chunks that fits (as taking chunks off the end until the
    // rest fits does), else the first chunk's items up to the first that does not fit, one
    // at least. Both are found by doubling and halving over the width without the
    // allowance, so that each line measures pieces about as long as itself, not the rest.
    // (A piece that ends with a control is measured with that allowance, so the widths are
    // not in order where the allowance decides.)
    const int column = m_currentColumn;
    const CMCItem* items = m_pending.GetData();
    const int length = static_cast<int>(m_pending.GetSize());
    // No cut parts a cluster: what a reader takes for one character stays on one line.
    CClusterBounds clusters;
    ReadClusters(clusters, items, length);
    std::vector<int> bounds; // the places between chunks
    for (int k = 1; k < length; ++k)
        if ((mcbreak::AllowBreakBefore(items[k].GetCode()) ||
             mcbreak::AllowBreakAfter(items[k - 1].GetCode())) &&
            clusters.IsBound(k))
            bounds.push_back(k);
    const CMCItemArray none;
    const int baseDir = BaseDirection();
    const int width = m_section->GetLayout()->GetWidth(column);
    // A column that wraps by count takes as many items as it counts, whatever they measure.
    const int wrapCount = m_section->GetLayout()->GetWrapCharCount(column);
    auto allowance = [&](int end) {
        const CMCItem& last = items[end - 1];
        return last.IsControl() || last.IsString() ? static_cast<int>(mcdraw::kEndAllowance) : 0;
    };
    auto measure = [&](int from, int end) {
        __mc_direction_state dir = m_columnDirection[column];
        CGrowingLine::Count(end - from);
        return m_draw.Editor_CalcDataStringSize(none, items + from, end - from, 0, dir, baseDir);
    };
    // Past the horizon pieces are too wide without measuring them: a piece there begins
    // with one that is (found by doubling, so pieces measured stay about a line long).
    int horizon = 0;
    auto findHorizon = [&](int from) {
        if (wrapCount > 0) {
            horizon = length + 1;
            return;
        }
        int count = 1;
        for (;; count *= 2) {
            const int end = std::min(from + count, length);
            if (end == length || measure(from, end).cx - allowance(end) > width) {
                horizon = end == length ? length + 1 : end;
                return;
            }
        }
    };
    // The last index below count whose piece is no wider than limit without its allowance
    // (a single item always counts); -1 when none is.
    auto within = [&](int from, int count, int limit, auto end) {
        auto holds = [&](int i) {
            const int e = end(i);
            if (wrapCount > 0)
                return e - from <= wrapCount;
            if (e - from < 2)
                return true;
            return e < horizon && measure(from, e).cx - allowance(e) <= limit;
        };
        return LastHolding(count, holds);
    };

    size_t next = 0; // the first place past from
    for (int from = 0;;) {
        // A cut inside a cluster moves before it, or past it where the cluster alone starts
        // the line (one wider than the line stands on a line of its own).
        auto wholeCharacters = [&](int end) {
            const int before = clusters.BoundAtOrBefore(end);
            return before > from ? before : clusters.BoundAfter(from);
        };
        while (next < bounds.size() && bounds[next] <= from)
            ++next;
        findHorizon(from);
        const int chunks = static_cast<int>(bounds.size() - next);
        auto chunkEnd = [&](int i) {
            return i < chunks ? bounds[next + static_cast<size_t>(i)] : length;
        };
        // Fitting: no wider than the column with the allowance.
        const int plain = within(from, chunks + 1, width, chunkEnd);
        const int allowed = within(from, chunks + 1, width - mcdraw::kEndAllowance, chunkEnd);
        int whole = allowed;
        for (int i = plain; i > allowed; --i)
            if (allowance(chunkEnd(i)) == 0 || chunkEnd(i) - from < 2) {
                whole = i;
                break;
            }
        int end;
        if (whole >= 0) {
            end = chunkEnd(whole);
        } else {
            // Not even the first chunk: its items up to the first that makes the piece too
            // wide, one at least.
            const int first = chunkEnd(0) - from;
            auto itemEnd = [&](int i) { return from + i + 1; };
            const int fits = within(from, first, width, itemEnd);
            const int clear = within(from, first, width - mcdraw::kEndAllowance, itemEnd);
            int taken = fits + 1; // the first too wide without the allowance
            for (int i = clear + 1; i <= fits; ++i)
                if (allowance(itemEnd(i)) != 0 && itemEnd(i) - from >= 2) {
                    taken = i;
                    break;
                }
            end = from + std::max(taken, 1);
        }
        end = wholeCharacters(end);
        CSize size = measure(from, end);
        // An item that takes no room may still cut the allowance off the piece it ends, so
        // that a longer piece seems to fit where a shorter one did not: a piece found too
        // wide gives way to the items that fit even with the allowance.
        if (wrapCount <= 0 && end - from >= 2 && size.cx > width) {
            end = from + std::max(within(from, length - from, width - mcdraw::kEndAllowance,
                                         [&](int i) { return from + i + 1; }) +
                                      1,
                                  1);
            end = wholeCharacters(end);
            size = measure(from, end);
        }
        CMCItemArray placed;
        placed.SetSize(end - from);
        for (int i = from; i < end; ++i)
            placed[i - from] = items[i];
        entry->AppendData(std::move(placed));
        entry->SetSize(size);
        if (end == length) {
            m_pending.RemoveAll();
            return;
        }
        AdvanceLine();
        from = end;
        entry = m_section->GetEntryCreate(column, m_linePosition[column]);
        if (entry == nullptr) {
            m_pending.RemoveAll();
            return;
        }
    }
}

void CImpTarget_MultiColumnScript::WrapPending() {
    if (m_pending.IsEmpty())
        return;
    // A break owed before a lone high surrogate holds: nothing that follows joins it.
    const bool highLast = owed_break::IsHighSurrogate(UnitOf(m_pending[m_pending.GetSize() - 1]));
    if (const int owed = highLast ? TakenBefore(m_pending, CClusterBounds::kControlUnit) : -1;
        owed > 0 && owed < m_pending.GetSize()) {
        Run tail = TakeTail(m_pending, owed);
        WrapPending();
        m_pending = tail;
    }
    // A line reached by moving the run on may still hold items (text placed there out of
    // order); the run then joins them instead of moving on again, so that this ends.
    bool movedOn = false;
    while (!m_pending.IsEmpty()) {
        const int column = m_currentColumn;
        if (BidiEnabled()) {
            const int baseDir = BaseDirection();
            if (m_linesDirection[column] < 0)
                m_linesDirection[column] = baseDir;
            else if (baseDir != m_linesDirection[column])
                MeasureLinesAgain(baseDir);
        }
        CMCEntry* entry = m_section->GetEntryCreate(column, m_linePosition[column]);
        if (entry == nullptr) {
            // No column to take it (not reachable through the column operations).
            m_pending.RemoveAll();
            return;
        }
        if (!entry->IsEmpty() && !movedOn) {
            __mc_direction_state dir = m_columnDirection[column];
            CSize size = MeasureJoined(*entry, dir);
            const INT_PTR count = entry->GetCharCount() + m_pending.GetSize();
            // An entry not measured exactly may measure otherwise whole: items it seems
            // not to take are tried on the entry measured whole.
            if (!m_section->DataOfCountFitsInColumn(column, count, size))
                size = m_filled->growing.Checked();
            if (m_section->DataOfCountFitsInColumn(column, count, size)) {
                entry->AppendData(ItemsOf(m_pending));
                entry->SetSize(size);
                m_filled->Joined();
                m_filled->growing.Grown();
                m_pending.RemoveAll();
                return;
            }
            m_filled->Try(nullptr);
            if (!LeaveLine()) {
                m_columnDirection[column] = dir;
                AdvanceLine();
            }
            movedOn = true;
            continue;
        }
        movedOn = false;

        __mc_direction_state whole = m_columnDirection[column];
        const CSize size = Measure(m_pending, whole);
        if (Fits(m_pending, size)) {
            entry->AppendData(ItemsOf(m_pending));
            entry->SetSize(size);
            m_pending.RemoveAll();
            return;
        }
        // Line by line, each piece measured on its own; the direction the whole run leaves
        // goes on to the lines after it.
        if (!AnyBoxed(m_pending.GetData(), m_pending.GetSize())) {
            WrapLongRun(entry);
            m_columnDirection[column] = whole;
            return;
        }

        // A run with boxes, whose pieces measure with their boxes' edges, is too wide for a
        // whole line: take chunks off its end until what is left fits, cutting a first chunk
        // that is too wide by itself between items.
        CMCEntry scratch;
        scratch.AppendData(ItemsOf(m_pending));
        Run rest;
        bool forced = false;
        CSize placed;
        for (;;) {
            CMCItemArray chunk;
            scratch.RemoveWrappableChunkFromEnd(chunk);
            if (chunk.IsEmpty() && !scratch.IsEmpty())
                scratch.DisconnectSectionAtStart(scratch.GetCharCount(), chunk);
            if (!scratch.IsEmpty()) {
                Run front = RunOf(chunk);
                AppendRun(front, rest);
                rest = front;
            } else {
                const Run first = RunOf(chunk);
                __mc_direction_state dir = m_columnDirection[column];
                if (Fits(first, Measure(first, dir))) {
                    scratch.InsertDataAtStart(chunk);
                } else {
                    Run trial;
                    INT_PTR taken = 0;
                    for (; taken < first.GetSize(); ++taken) {
                        Run longer = trial;
                        CMCItem item(first[taken]);
                        longer.Add(item);
                        if (!Fits(longer, Measure(longer, dir)))
                            break;
                        trial = longer;
                    }
                    if (trial.IsEmpty() && !first.IsEmpty()) {
                        // A single item wider than the column stands alone on its line.
                        CMCItem item(first[0]);
                        trial.Add(item);
                        taken = 1;
                        forced = true;
                    }
                    Run front;
                    for (INT_PTR i = taken; i < first.GetSize(); ++i) {
                        CMCItem item(first[i]);
                        front.Add(item);
                    }
                    AppendRun(front, rest);
                    rest = front;
                    Measure(trial, dir);
                    scratch.InsertDataAtStart(ItemsOf(trial));
                }
            }
            const Run left = RunOf(scratch.GetArray());
            __mc_direction_state dir = m_columnDirection[column];
            placed = Measure(left, dir);
            if (forced || Fits(left, placed))
                break;
        }
        m_columnDirection[column] = whole;
        entry->AppendData(scratch.GetArray());
        entry->SetSize(placed);
        m_pending = rest;
        AdvanceLine();
    }
}
