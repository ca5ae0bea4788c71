// The text section's share of a prompt text: its script column's lines as prompter runs.
#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <utility>
#include <vector>

#include "platform/Geometry.h"
#include "kolvane/MCCharClasses.h"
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

// The text of an automation-trigger item.
StringW TriggerText(int column, int offset, int section, int line, WCHAR code,
                    unsigned short letter) {
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "%d\n%d\n",
                  static_cast<int>((static_cast<unsigned>(column) << 16) |
                                   (static_cast<unsigned>(offset) & 0xFFFF)),
                  static_cast<int>(((static_cast<unsigned>(section) & 0xFFFF) << 16) |
                                   (static_cast<unsigned>(line) & 0xFFFF)));
    StringW text(kTriggerCode, 1);
    for (const char* p = numbers; *p != 0; ++p)
        text += static_cast<WCHAR>(*p);
    text += code;
    text += static_cast<WCHAR>(u'\n');
    text += static_cast<WCHAR>(letter);
    return text;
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
    std::vector<int> fonts(static_cast<size_t>(fontCount), -1);
    std::vector<int> locales(static_cast<size_t>(localeCount > 0 ? localeCount : 1), -1);

    CMultiColumnText* document = GetOwner();
    CFontDescriptor baseFont;
    if (fontCount > 0)
        GetFontByIndex(0, baseFont);
    else
        baseFont = document->GetControlFont();
    baseFont.SetSize(MulDiv(baseFont.GetSize(), fontScalePercent, 100));
    promptText->MapFont(baseFont);
    promptText->GetLocaleEntry(localeCount > 0 ? TranslateLocale(0) : document->GetDefaultLocale());

    const int script = m_layout.GetScriptColumn();
    const CMCColumn* scriptColumn = ValidColumn(script) ? m_columns[script].get() : nullptr;
    if (scriptColumn == nullptr)
        return bugCheck(__LINE__);
    const int spacing = scriptColumn->GetLineSpacing() > 0 ? scriptColumn->GetLineSpacing() : 1;
    const int section = GetSectionNumber();

    int blankCount = 0;
    CMCItemArray items; // one buffer for every line, which keeps its storage
    for (int line = 0; line < scriptColumn->GetLineCount(); line += spacing) {
        const CMCEntry* entry = scriptColumn->GetEntry(line);
        if (entry == nullptr || entry->IsEmpty())
            continue;
        if (limitBlankLines != 0) {
            const bool blank =
                entry->GetCharCount() == 1 && IsSimpleControl(entry->Item(0), MC_HARD_RETURN);
            blankCount = blank ? blankCount + 1 : 0;
            if (blankCount > maxBlankLines)
                continue;
        }
        items.Copy(entry->GetArray());

        if (triggerLetter != 0) {
            for (int c = 0; c < script; ++c) {
                if (!m_layout.Enabled(c) || !m_columns[c])
                    continue;
                const CMCEntry* beside = m_columns[c]->GetEntry(line);
                if (beside == nullptr || !beside->ContainsAutomationControl())
                    continue;
                const int offset = beside->GetAutomationEventOffset();
                if (offset < 0)
                    continue;
                const WCHAR code = beside->Item(offset).GetCode();
                if (code == MC_USER_EVENT || code == kVTREvent)
                    continue;
                __mc_item_flags flags = items[0].GetFlags();
                flags.SetControl(true);
                flags.SetString(true);
                const StringW text = TriggerText(c, offset, section, line, code, triggerLetter);
                const CMCItem trigger(flags, static_cast<const WCHAR*>(text));
                ++triggerLetter;
                if (!beside->IsLocked()) {
                    items.InsertAt(0, trigger);
                    continue;
                }
                for (INT_PTR k = 0; k < items.GetSize(); ++k) {
                    if (IsSimpleControl(items[k], MC_SHOT_LOCK)) {
                        items.InsertAt(k + 1, trigger);
                        break;
                    }
                }
            }
        }

        INT_PTR i = 0;
        while (i < items.GetSize()) {
            __mc_item_flags flags = items[i].GetFlags();
            const int fontIndex = flags.GetFontIndex();
            if (fontIndex >= fontCount)
                return bugCheck(__LINE__);
            flags = __mc_item_flags(flags.value & ~kClearedForPrompt);
            int& fontSlot = fonts[static_cast<size_t>(fontIndex)];
            if (fontSlot < 0) {
                CFontDescriptor font;
                GetFontByIndex(fontIndex, font);
                font.SetSize(MulDiv(font.GetSize(), fontScalePercent, 100));
                fontSlot = promptText->MapFont(font);
            }
            flags.SetFontIndex(fontSlot);
            const int localeIndex =
                localeCount > 0 ? std::min(flags.GetLocaleIndex(), localeCount - 1) : 0;
            int& localeSlot = locales[static_cast<size_t>(localeIndex)];
            if (localeSlot < 0)
                localeSlot = promptText->GetLocaleEntry(
                    localeCount > 0 ? TranslateLocale(localeIndex) : document->GetDefaultLocale());
            flags.SetLocaleIndex(localeSlot);
            items[i].SetFlags(flags);

            if (breakAtFullStops != 0 && IsPlain(items[i]) && items[i].GetChar() == u'.' &&
                CutsAfterFullStop(items, i)) {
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
