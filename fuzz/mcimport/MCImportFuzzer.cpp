// Drives the multi-column import target with call sequences decoded from arbitrary bytes.
// The first byte chooses the presenter table's locks, the second the script column's
// width (0 to 760 in steps of 8, or 32,767 halved 0 to 31 times: every magnitude a stored
// column holds) and whether the import gets a field store. Then each call is an
// operation byte, two 16-bit arguments and a text of up to 15 units (its length in the
// low nibble of a byte): any operation in any order, text before BeginText, several
// BeginText, columns chosen beyond the edges, fonts from any embedding text, events from
// any data. Bytes left over that make no call choose, from the last: bidirectional
// ordering and the script column's wrap character count (none, 1 to 63, or any count out
// to both ends of the int range); from the two before, when the top bit of the nearer is
// set, the size of the columns' font (any size out to both ends). Every import then ends with
// EndText and Complete, and one target in two is destroyed still holding its document.
//
// Checks: a text call answers success exactly while there is a document (a bug check
// otherwise); the document has one text section; every plain character written since the
// last BeginText is in one of its columns, once.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/kolvane/support/ImportCallReplay.h"
#include "FuzzSupport.h"
#include "kolvane/FieldStore.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCScriptOwnerInterface.h"
#include "kolvane/MCSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/Presenter.h"
#include "kolvane/PresenterTable.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "tavrel/UnicodeManager.h"

namespace {

class FuzzOwner : public CMCScriptOwnerInterface {
public:
    CPresenterTable presenters;
    CMCLayout layout;
    CPresenterTable* GetPresenterTable() override { return &presenters; }
    CMCLayout* CreateDefaultLayout() override { return new CMCLayout(layout); }
    int GetDefaultReadRate() override { return 180; }
    void GetClipStatus(GUID, eAudioClipEventStatus*) override {}
    void UpdateAudioEventStatusList(int, int) override {}
};

struct Setup {
    Setup() {
        SetRegistryFolder(fuzz::Scratch().c_str());
        const std::string conf = "<?xml version=\"1.0\"?>\n<fontconfig>"
                                 "<dir>/usr/share/fonts/truetype/dejavu</dir>"
                                 "<cachedir>" +
                                 fuzz::Scratch() + "/cache</cachedir></fontconfig>\n";
        fuzz::WriteFile(fuzz::ScratchFile("fonts.conf"), conf.data(), conf.size());
        SetFontConfigurationFile(fuzz::ScratchFile("fonts.conf").c_str());
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        CUnicodeManager* manager = CUnicodeManager::GetObjectA();
        fuzz::Guarded([] { CUnicodeManager::Initialise(0); });
        fuzz::Guarded([&] { manager->SetWindowsComplexLanguageHandling(0); });
        SetRegistryHiveReadOnly(HKEY_LOCAL_MACHINE, FALSE);
    }
};

// The operations whose answer says whether there is a document.
bool IsTextCall(ImportOp op) {
    switch (op) {
        case ImportOp::EndText:
        case ImportOp::SetBold:
        case ImportOp::SetUnderline:
        case ImportOp::SetItalic:
        case ImportOp::SetInverse:
        case ImportOp::SetNotPrompted:
        case ImportOp::SetNotCaptioned:
        case ImportOp::SetLocale:
        case ImportOp::SetFontDescriptor:
        case ImportOp::SetColour:
        case ImportOp::WriteChar:
        case ImportOp::WriteHardReturn:
        case ImportOp::WriteMarker:
        case ImportOp::WritePresenterName:
        case ImportOp::SetColumnRelative:
        case ImportOp::SetColumnIndex:
            return true;
        default:
            return false;
    }
}

bool IsPlain(int unit) {
    return unit != 13 && (unit & 0xFC00) != 0xF000;
}

// Plain character items in every column of the first section.
size_t PlainItems(CMultiColumnText& text) {
    size_t count = 0;
    CMCSection* section = text.GetSection(0);
    for (int column = 0; column < MC_MAX_COLUMNS; ++column) {
        if (!section->ColumnEnabled(column))
            continue;
        for (int line = 0; line < section->GetLineCount(); ++line)
            if (const CMCEntry* entry = section->GetEntry(column, line))
                for (const CMCItem& item : entry->GetArray())
                    if (!item.IsString() && IsPlain(item.GetChar()))
                        ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup* setup = new Setup;
    (void)setup;
    if (size < 2)
        return 0;
    FuzzOwner owner;
    owner.layout.CreateDefault();
    const int widthChoice = data[1] & 0x7F;
    owner.layout.SetColumnWidth(6,
                                widthChoice < 96 ? widthChoice * 8 : 32767 >> (127 - widthChoice));
    owner.presenters.CreateDefault(0, 180);
    auto* anna = new CPresenter;
    anna->SetName(u"A");
    anna->SetAttributeBits(0x7F);
    anna->SetFont(CFontDescriptor(u"16\n1\nDejaVu Serif\n"));
    owner.presenters.AddPresenter(anna);
    owner.presenters.SetLocks(CPresLocks{data[0] & 0x3Fu});
    if (data[0] & 0x80)
        owner.presenters = CPresenterTable();
    const bool withFields = (data[1] & 0x80) == 0;

    std::vector<ImportCall> calls;
    size_t at = 2;
    while (at + 6 <= size) {
        ImportCall call{static_cast<ImportOp>(data[at] % static_cast<int>(ImportOp::Count))};
        call.a = static_cast<int16_t>(data[at + 1] | data[at + 2] << 8);
        call.b = static_cast<int16_t>(data[at + 3] | data[at + 4] << 8);
        const size_t length = data[at + 5] & 0x0F;
        at += 6;
        for (size_t i = 0; i < length && at + 1 < size; ++i, at += 2)
            call.text.push_back(static_cast<char16_t>(data[at] | data[at + 1] << 8));
        calls.push_back(call);
    }
    // Bidirectional ordering, which changes how lines are measured, the wrap count and the
    // font from last bytes that make no call.
    const int bidi = at < size && (data[size - 1] & 1) != 0 ? 1 : 0;
    if (at < size) {
        const int count = data[size - 1] >> 1;
        if (count < 64)
            owner.layout.SetWrapCharCount(6, count);
        else if (count < 96)
            owner.layout.SetWrapCharCount(
                6, static_cast<int>(std::min<int64_t>(int64_t{64} << (count - 64), INT32_MAX)));
        else
            owner.layout.SetWrapCharCount(6, count == 127 ? INT32_MIN : -(1 << (count - 96)));
    }
    if (at + 1 < size && (data[size - 2] & 0x80) != 0)
        owner.layout.SetDefaultFont(
            "DejaVu Sans",
            fuzz::SpreadSize(static_cast<uint16_t>(data[size - 2] << 8 | data[size - 3]), 0), -1);
    if (CUnicodeManager::GetObjectA()->IsBIDIEnabled(1) != bidi)
        CUnicodeManager::GetObjectA()->SetBIDIEnabled(bidi);

    CFieldStore fields;
    std::unique_ptr<CImportTarget> target(
        CMultiColumnText::CreateImportTarget(&owner, withFields ? &fields : nullptr));
    bool open = false;
    size_t written = 0;
    for (const ImportCall& call : calls) {
        if (call.op == ImportOp::Complete)
            continue;
        const resultCode r = ReplayImportCalls(*target, {call}, false);
        if (IsTextCall(call.op))
            FUZZ_CHECK(r.GetCode() == (open ? rcSuccess : rcBugCheck));
        else if (call.op == ImportOp::WriteEvent) // data of no event kind makes no call
            FUZZ_CHECK(r.Success() || (!open && r.GetCode() == rcBugCheck));
        else
            FUZZ_CHECK(r.Success());
        if (call.op == ImportOp::BeginText) {
            open = true;
            written = 0;
        }
        if (open && call.op == ImportOp::WriteChar && IsPlain(call.a & 0xFFFF))
            ++written;
    }
    FUZZ_CHECK(
        ReplayImportCalls(*target, {{ImportOp::EndText}, {ImportOp::Complete}}, false).GetCode() ==
        (open ? rcSuccess : rcBugCheck));
    if (data[0] & 0x40)
        return 0; // the target goes with its document
    std::unique_ptr<CTextObject> result(target->DetachResult());
    FUZZ_CHECK((result != nullptr) == open);
    if (result == nullptr)
        return 0;
    auto* text = static_cast<CMultiColumnText*>(result.get());
    FUZZ_CHECK(text->GetSectionCount() == 1 && text->GetSection(0)->IsMCTextSection());
    FUZZ_CHECK(PlainItems(*text) == written);
    return 0;
}
