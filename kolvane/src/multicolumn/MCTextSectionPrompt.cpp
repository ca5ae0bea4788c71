// The text section's share of a prompt text: its script column's lines as prompter runs.
#include <algorithm>
#include <cwctype>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/Geometry.h"
#include "kolvane/MCCharClasses.h"
#include "kolvane/MCColumn.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnPromptText.h"
#include "kolvane/MultiColumnText.h"

namespace {

constexpr WCHAR kTriggerCode = 0xF323;
constexpr WCHAR kVTREvent = 0xF308;
constexpr DWORD kClearedForPrompt = 0x80000000u | MC_ITEM_SEARCH_HIT;

bool IsSimpleControl(const CMCItem& item, WCHAR code) {
    return item.IsControl() && !item.IsString() && item.GetChar() == code;
}

bool IsPlain(const CMCItem& item) {
    return !item.IsControl() && !item.IsString();
}

bool AllowsBreak(WCHAR code) {
    return mcchAllowBreakBefore(code) || mcchAllowBreakAfter(code);
}

// Whether a line is cut after the full stop at index i.
bool CutsAfterFullStop(const CMCItemArray& items, INT_PTR i) {
    const INT_PTR count = items.GetSize();
    if (i == count - 1)
        return false;
    if (i == count - 2) {
        const CMCItem& last = items[count - 1];
        if (AllowsBreak(last.GetCode()) || IsSimpleControl(last, MC_HARD_RETURN))
            return false;
    }
    if (i + 2 < count && AllowsBreak(items[i + 1].GetCode()) && AllowsBreak(items[i + 2].GetCode()))
        return false;
    if (i > 0 && IsPlain(items[i - 1]) && IsPlain(items[i + 1]) &&
        std::iswdigit(static_cast<wint_t>(items[i - 1].GetChar())) &&
        std::iswdigit(static_cast<wint_t>(items[i + 1].GetChar())))
        return false;
    return true;
}

// Writes value as "%d" would, at out; answers one past the last unit written.
WCHAR* PutDecimal(WCHAR* out, int value) {
    unsigned magnitude = static_cast<unsigned>(value);
    if (value < 0) {
        *out++ = u'-';
        magnitude = 0u - magnitude;
    }
    WCHAR digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<WCHAR>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// The text of an automation-trigger item, zero-terminated in text.
void TriggerText(WCHAR (&text)[32], int column, int offset, int section, int line, WCHAR code,
                 unsigned short letter) {
    WCHAR* out = text;
    *out++ = kTriggerCode;
    out = PutDecimal(out, static_cast<int>((static_cast<unsigned>(column) << 16) |
                                           (static_cast<unsigned>(offset) & 0xFFFF)));
    *out++ = u'\n';
    out = PutDecimal(out, static_cast<int>(((static_cast<unsigned>(section) & 0xFFFF) << 16) |
                                           (static_cast<unsigned>(line) & 0xFFFF)));
    *out++ = u'\n';
    *out++ = code;
    *out++ = u'\n';
    *out++ = static_cast<WCHAR>(letter);
    *out = 0;
}

// Copies count items from `from` into `to` (empty items) as a prompt text takes them and
// answers how many it wrote, or -1 less that count when translate refuses an item's flags.
// Spaces stand in for the controls that become spaces, and deleted and not-prompted items
// are left out. movable, when set, is `from` itself, whose items move on. Kept apart from
// its caller so that the loop keeps its state in registers.
template <class Translate>
[[gnu::noinline]] INT_PTR CopyForPrompt(const CMCItem* from, CMCItem* movable, INT_PTR count,
                                        CMCItem* to, Translate& translate) {
    INT_PTR taken = 0;
    bool haveFlags = false;
    DWORD fromFlags = 0;
    DWORD toFlags = 0;
    for (INT_PTR i = 0; i < count; ++i) {
        const CMCItem& item = from[i];
        const DWORD bits = item.GetFlags().value;
        if (!haveFlags || bits != fromFlags) [[unlikely]] {
            __mc_item_flags flags;
            if (!translate(__mc_item_flags(bits), flags))
                return -1 - taken;
            haveFlags = true;
            fromFlags = bits;
            toFlags = flags.value;
        }
        if ((bits & MC_ITEM_CONTROL) != 0) [[unlikely]] {
            const WCHAR code = item.GetCode();
            if (mcchForPromptBecomesSpace(code)) {
                __mc_item_flags plain(toFlags);
                plain.SetControl(false);
                plain.SetString(false);
                if (!plain.IsNotPrompted())
                    to[taken++] = CMCItem(plain, u' ');
                continue;
            }
            if (mcchForPromptIsDeleted(code))
                continue;
        }
        if ((toFlags & MC_ITEM_NOT_PROMPTED) != 0)
            continue;
        CMCItem& out = to[taken++];
        if (movable != nullptr)
            out = std::move(movable[i]);
        else
            out = item;
        out.SetFlags(__mc_item_flags(toFlags));
    }
    return taken;
}

// Starts loading an entry's items, which are read soon: the building is bound by reading
// the document's scattered lines.
void PrefetchItems(const CMCEntry* entry) {
    if (entry == nullptr || entry->IsEmpty())
        return;
    const char* data = reinterpret_cast<const char*>(&entry->Item(0));
    const size_t bytes = static_cast<size_t>(entry->GetCharCount()) * sizeof(CMCItem);
    for (size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(data + at);
}

} // namespace

resultCode CMCTextSection::AddToPromptText(CMultiColumnPromptText* promptText, int fontScalePercent,
                                           unsigned short& triggerLetter, int limitBlankLines,
                                           int maxBlankLines, int breakAtFullStops) {
    auto bugCheck = [](int line) {
        return resultCode::MakeBugCheck("CMCTextSection::AddToPromptText", "MCTextSection", line,
                                        nullptr);
    };
    const int fontCount = GetFontCount();
    const int localeCount = GetLocaleCount();
    // The prompt text's index of each section font and locale, -1 until mapped; a section
    // without locales maps every item to the document's default locale (the extra slot).
    // Items name at most 128 fonts and 64 locales.
    int fonts[128];
    int locales[64];
    std::fill(std::begin(fonts), std::end(fonts), -1);
    std::fill(std::begin(locales), std::end(locales), -1);

    CMultiColumnText* document = GetOwner();
    // The base font, scaled: font 0, empty when that slot is free, or the document's
    // control font when the section has no fonts.
    const CFontDescriptor* own = fontCount > 0 ? FontAt(0) : nullptr;
    std::optional<CFontDescriptor> other;
    if (own == nullptr)
        other.emplace(fontCount > 0 ? CFontDescriptor() : document->GetControlFont());
    const CFontDescriptor& baseFont =
        promptText->ScaledFont(own != nullptr ? *own : *other, fontScalePercent);
    // Mapping the same font again gives the same slot while no other font has been mapped
    // (one could take over an empty slot), which spares comparing every line's base font.
    const int baseSlot = promptText->MapFont(baseFont);
    bool otherFontMapped = false;
    promptText->GetLocaleEntry(localeCount > 0 ? TranslateLocale(0) : document->GetDefaultLocale());

    const int script = m_layout.GetScriptColumn();
    const CMCColumn* scriptColumn = ValidColumn(script) ? m_columns[script].get() : nullptr;
    if (scriptColumn == nullptr)
        return bugCheck(__LINE__);
    const int spacing = scriptColumn->GetLineSpacing() > 0 ? scriptColumn->GetLineSpacing() : 1;
    const int section = GetSectionNumber();

    // An item's flags for the prompt text: font and locale indexes translated (each mapped
    // once), the flags it never carries cleared. Lines repeat the same flags, so the last
    // translation is kept.
    bool haveLast = false;
    __mc_item_flags lastFrom;
    __mc_item_flags lastTo;
    auto translate = [&](__mc_item_flags from, __mc_item_flags& to) {
        if (haveLast && from == lastFrom) {
            to = lastTo;
            return true;
        }
        __mc_item_flags flags = from;
        const int fontIndex = flags.GetFontIndex();
        if (fontIndex >= fontCount)
            return false;
        flags = __mc_item_flags(flags.value & ~kClearedForPrompt);
        int& fontSlot = fonts[fontIndex];
        if (fontSlot < 0 && fontIndex == 0) {
            // The base font, scaled above, is the section's font 0.
            fontSlot = otherFontMapped ? promptText->MapFont(baseFont) : baseSlot;
        } else if (fontSlot < 0) {
            CFontDescriptor font;
            GetFontByIndex(fontIndex, font);
            font.SetSize(MulDiv(font.GetSize(), fontScalePercent, 100));
            fontSlot = promptText->MapFont(font);
            otherFontMapped = true;
        }
        flags.SetFontIndex(fontSlot);
        const int localeIndex =
            localeCount > 0 ? std::min(flags.GetLocaleIndex(), localeCount - 1) : 0;
        int& localeSlot = locales[localeIndex];
        if (localeSlot < 0)
            localeSlot = promptText->GetLocaleEntry(localeCount > 0 ? TranslateLocale(localeIndex)
                                                                    : document->GetDefaultLocale());
        flags.SetLocaleIndex(localeSlot);
        haveLast = true;
        lastFrom = from;
        lastTo = flags;
        to = flags;
        return true;
    };

    int blankCount = 0;
    // Buffers for every line, which keep their storage: the line as the prompt text takes
    // it, and the line with its trigger items when it gets some.
    CMCItemArray& items = promptText->GetLineBuffer();
    CMCItemArray& raw = promptText->GetTriggerLineBuffer();
    items.RemoveAll();
    const int lineCount = scriptColumn->GetLineCount();
    for (int line = 0; line < lineCount; line += spacing) {
        const CMCEntry* entry = scriptColumn->GetEntry(line);
        if (line + spacing < lineCount) {
            // The entry two lines on and the items of the next line.
            if (const CMCEntry* after = scriptColumn->GetEntry(line + 2 * spacing))
                __builtin_prefetch(after);
            PrefetchItems(scriptColumn->GetEntry(line + spacing));
        }
        if (entry == nullptr || entry->IsEmpty())
            continue;
        if (limitBlankLines != 0) {
            const bool blank =
                entry->GetCharCount() == 1 && IsSimpleControl(entry->Item(0), MC_HARD_RETURN);
            blankCount = blank ? blankCount + 1 : 0;
            if (blankCount > maxBlankLines)
                continue;
        }
        // Cutting at full stops works on a copy of the line; otherwise the line is copied
        // only when a trigger goes into it.
        CMCItemArray& work = breakAtFullStops != 0 ? items : raw;
        bool copied = false;
        auto copyLine = [&]() {
            if (!copied)
                work.Copy(entry->GetArray());
            copied = true;
        };
        if (breakAtFullStops != 0)
            copyLine();

        if (triggerLetter != 0) {
            for (int c = 0; c < script; ++c) {
                if (!m_layout.Enabled(c) || !m_columns[c])
                    continue;
                const CMCEntry* beside = m_columns[c]->GetEntry(line);
                if (beside == nullptr)
                    continue;
                const int offset = beside->GetAutomationEventOffset();
                if (offset < 0)
                    continue;
                const WCHAR code = beside->Item(offset).GetCode();
                if (code == MC_USER_EVENT || code == kVTREvent)
                    continue;
                copyLine();
                __mc_item_flags flags = work[0].GetFlags();
                flags.SetControl(true);
                flags.SetString(true);
                WCHAR text[32];
                TriggerText(text, c, offset, section, line, code, triggerLetter);
                CMCItem trigger(flags, static_cast<const WCHAR*>(text));
                ++triggerLetter;
                // An empty item makes the room and the trigger moves in: its text is not
                // copied.
                if (!beside->IsLocked()) {
                    work.InsertAt(0, CMCItem());
                    work[0] = std::move(trigger);
                    continue;
                }
                for (INT_PTR k = 0; k < work.GetSize(); ++k) {
                    if (IsSimpleControl(work[k], MC_SHOT_LOCK)) {
                        work.InsertAt(k + 1, CMCItem());
                        work[k + 1] = std::move(trigger);
                        break;
                    }
                }
            }
        }

        if (breakAtFullStops == 0) {
            // Each item is translated as it is copied; spaces stand in for the controls that
            // become spaces, and deleted and not-prompted items are left out.
            const CMCItemArray& source = copied ? work : entry->GetArray();
            const CMCItem* from = source.GetData();
            // The copy of a line with triggers is made again for the next one, so its items
            // move on.
            CMCItem* movable = copied ? work.GetData() : nullptr;
            const INT_PTR count = source.GetSize();
            // The line takes at most every item: they are written in place and the rest cut.
            items.RemoveAll();
            items.SetSize(count);
            const INT_PTR taken = CopyForPrompt(from, movable, count, items.GetData(), translate);
            if (taken < 0) {
                items.SetSize(-1 - taken);
                return bugCheck(__LINE__);
            }
            items.SetSize(taken);
            if (items.GetSize() > 0)
                promptText->AddData(items, entry->GetAlignment(), section, line, spacing);
            continue;
        }

        INT_PTR i = 0;
        while (i < items.GetSize()) {
            __mc_item_flags flags;
            if (!translate(items[i].GetFlags(), flags))
                return bugCheck(__LINE__);
            items[i].SetFlags(flags);

            if (IsPlain(items[i]) && items[i].GetChar() == u'.' && CutsAfterFullStop(items, i)) {
                CMCItemArray run;
                for (INT_PTR k = 0; k <= i; ++k)
                    run.Add(std::move(items[k]));
                __mc_item_flags stop = flags;
                stop.SetString(false);
                stop.SetControl(true);
                run.Add(CMCItem(stop, MC_HARD_RETURN));
                promptText->AddData(run, entry->GetAlignment(), section, line, spacing);
                items.RemoveAt(0, i + 1);
                if (items.GetSize() > 0 && !items[0].IsString() &&
                    std::iswspace(static_cast<wint_t>(items[0].GetChar())))
                    items.RemoveAt(0);
                i = 0;
                continue;
            }

            if (items[i].IsControl()) {
                const WCHAR code = items[i].GetCode();
                if (mcchForPromptBecomesSpace(code)) {
                    __mc_item_flags plain = items[i].GetFlags();
                    plain.SetControl(false);
                    plain.SetString(false);
                    items[i] = CMCItem(plain, u' ');
                } else if (mcchForPromptIsDeleted(code)) {
                    items.RemoveAt(i);
                    continue;
                }
            }
            if (items[i].GetFlags().IsNotPrompted()) {
                items.RemoveAt(i);
                continue;
            }
            ++i;
        }
        if (items.GetSize() > 0)
            promptText->AddData(items, entry->GetAlignment(), section, line, spacing);
    }
    return resultCode(rcSuccess);
}
