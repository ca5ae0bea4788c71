// CMCTextSection: the lines handed to export servers (the script column with in-band
// formatting codes, and beside each line the text of the columns to its left), the
// compatibility lines in an 8-bit code page and the plain text of the script column.

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/DorvGraphicTextEvent.h"
#include "kolvane/MCColumn.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MOSTextEvent.h"
#include "kolvane/PowerPointTextEvent.h"
#include "kolvane/TR55TextEvent.h"
#include "kolvane/UserTextEvent.h"
#include "kolvane/VTRTextEvent.h"
#include "kolvane/VideoClipTextEvent.h"
#include "tavrel/ClusterBounds.h"
#include "tavrel/RegistryKey.h"

namespace {

// Walks a section line by line and builds script rows beside the text of the enabled columns to
// their left. GXSD_LeftSide gathers that left text for the export server and MOS forms; the
// compatibility form gathers its own and turns everything into bytes through ToCodePage. Styles
// are written as differences from a running state, so items must be visited in script order and
// the state must outlive a single line. Results are appended, and the size of the output array on
// entry gives the first left-side index, so arrays already holding rows are continued.
const char kExportServerKey[] = "Software\\Brevant\\Ravlin Unicode Export Server";

constexpr WCHAR kPowerPoint = 0xF303, kStand = 0xF304, kVideoClip = 0xF307, kVTR = 0xF308;
constexpr WCHAR kGraphic = 0xF310, kMOSItem = 0xF311, kUserEvent = 0xF306;
constexpr WCHAR kMarker = 0xF101, kMarker2 = 0xF103, kBlockMarker = 0xF104;
constexpr WCHAR kLinesControl = 0xF322;
constexpr WCHAR kFieldSeparator = 0x0001;
constexpr WCHAR kReturn = 0x000D;
// The line limit of the compatibility form, in bytes.
constexpr int kCompatibilityLineBytes = 1024;

int ExtendedMode() {
    CRegistryKey key;
    // Stays 0 when the key can't be opened, which selects the plain form.
    int value = 0;
    if (key.Open(HKEY_LOCAL_MACHINE, kExportServerKey))
        key.GetValue("Extended Mode", value);
    return value;
}

// The text up to the first line feed and what follows it; without one the first part is
// empty and the second the whole text.
void SplitLine(const StringW& text, StringW& first, StringW& rest) {
    // first is written before text is read for the second part, so neither output may be the same
    // string as the input.
    const int lf = text.Find(u'\n');
    if (lf < 0) {
        first.Empty();
        rest = text;
        return;
    }
    first = text.Left(lf);
    rest = text.Mid(lf + 1);
}

// A presenter change, camera card or lines control in its bracketed form; empty for any
// other code.
StringW Bracketed(WCHAR code, const StringW& data) {
    // The code stands on both sides of the data and a return follows, so the result is a line of
    // its own within the row.
    StringW out;
    if (code == MC_PRESENTER) {
        out += code;
        out += data;
        out += code;
        out += kReturn;
    } else if (code == MC_CAMERA_CARD) {
        StringW first, afterFirst, second, rest;
        // Splitting twice yields three fields. "1", "left" and "slow" joined by line feeds become
        // code, "1", 0x0001, "left", 0x0001, "slow", code, return.
        SplitLine(data, first, afterFirst);
        SplitLine(afterFirst, second, rest);
        out += code;
        out += first;
        out += kFieldSeparator;
        out += second;
        // An empty third field drops its separator too.
        if (!rest.IsEmpty()) {
            out += kFieldSeparator;
            out += rest;
        }
        out += code;
        out += kReturn;
    } else if (code == kLinesControl) {
        StringW first, rest;
        SplitLine(data, first, rest);
        out += code;
        out += first;
        out += kFieldSeparator;
        out += rest;
        out += code;
        out += kReturn;
    }
    return out;
}

// Flag bits outside this mask never cause a code or tag by themselves.
constexpr DWORD kStyleBits = 0x0FFC;

// The in-band codes for the styles and colour that change from state to flags.
void GXSD_UpdateState(__mc_item_flags flags, __mc_item_flags& state, StringW& text) {
    if (((flags.value ^ state.value) & kStyleBits) == 0)
        return;
    // Each style owns a pair of codes, the even one for off and the next for on: turning bold on
    // writes 0xF001, turning it off 0xF000. Unchanged styles write nothing.
    const auto code = [&](bool was, bool is, WCHAR off) {
        if (was != is)
            text += static_cast<WCHAR>(off + (is ? 1 : 0));
    };
    code(state.IsBold(), flags.IsBold(), 0xF000);
    code(state.IsUnderline(), flags.IsUnderline(), 0xF002);
    code(state.IsItalic(), flags.IsItalic(), 0xF004);
    code(state.IsInverse(), flags.IsInverse(), 0xF006);
    code(state.IsNotPrompted(), flags.IsNotPrompted(), 0xF00A);
    code(state.IsNotCaptioned(), flags.IsNotCaptioned(), 0xF00C);
    // The colour has no off code; the new value is added to 0xF00E, so returning to colour 0
    // writes 0xF00E itself.
    if (state.GetColour() != flags.GetColour())
        text += static_cast<WCHAR>(0xF00E + flags.GetColour());
    state = flags;
}

// The tags of the MOS form for the styles that change from state to flags.
void GMXSD_UpdateState(__mc_item_flags flags, __mc_item_flags& state, StringW& text) {
    if (((flags.value ^ state.value) & kStyleBits) == 0)
        return;
    // The four arrays share one order, so a style's index must be the same in each. Inverse and
    // colour have no tag in this form.
    const bool was[] = {state.IsBold(), state.IsUnderline(), state.IsItalic(),
                        state.IsNotPrompted(), state.IsNotCaptioned()};
    const bool is[] = {flags.IsBold(), flags.IsUnderline(), flags.IsItalic(), flags.IsNotPrompted(),
                       flags.IsNotCaptioned()};
    const WCHAR* open[] = {u"<b>", u"<u>", u"<i>", u"<pi>", u"<em>"};
    const WCHAR* close[] = {u"</b>", u"</u>", u"</i>", u"</pi>", u"</em>"};
    for (int i = 0; i < 5; ++i) {
        if (is[i] && !was[i])
            text += open[i];
    }
    // Closing runs backwards so that tags opened together close in nested order: going from bold
    // and italic to plain writes "</i></b>".
    for (int i = 4; i >= 0; --i) {
        if (was[i] && !is[i])
            text += close[i];
    }
    state = flags;
}

// The data is passed without its leading control code, as the event type already says which kind
// it is.
template <class Event> StringW ExportOf(const StringW& data) {
    Event event;
    event.SetData(data);
    return event.MakeExportServerString();
}

// Same as ExportOf, for the event types whose export string takes the timing option.
template <class Event> StringW TimedExportOf(const StringW& data, int withTimings) {
    Event event;
    event.SetData(data);
    return event.MakeExportServerString(withTimings);
}

// The text in the code page, cut after the last whole cluster that fits in limit bytes.
StringA ToCodePage(unsigned int codePage, const StringW& text, int limit) {
    const WCHAR* units = text;
    const int length = text.GetLength();
    CClusterBounds clusters;
    clusters.Read(units, length);
    int bytes = 0;
    int fits = 0;
    // Measures one cluster at a time with a null buffer, which makes WideCharToMultiByte return
    // the size needed. If 1023 bytes are used and the next cluster needs 2, the loop stops with
    // 1023 under a limit of 1024, so no character is split.
    while (fits < length) {
        const int step = clusters.BoundAfter(fits) - fits;
        const int size =
            WideCharToMultiByte(codePage, 0, units + fits, step, nullptr, 0, nullptr, nullptr);
        if (bytes + size > limit)
            break;
        bytes += size;
        fits += step;
    }
    // Covers empty text and a first cluster already over the limit. It also keeps the call below
    // from getting a buffer size of 0, which would ask for a size instead of converting.
    if (bytes == 0)
        return StringA();
    StringA out;
    char* buffer = out.GetBuffer(bytes);
    const int written =
        WideCharToMultiByte(codePage, 0, units, fits, buffer, bytes, nullptr, nullptr);
    // A failed conversion returns 0 and leaves an empty string.
    out.ReleaseBuffer(written > 0 ? written : 0);
    return out;
}

// Only grows the list. Entries skipped on the way stay empty, which is how rows without left text
// appear.
void SizeFor(CArray<StringW, const WCHAR*>& list, int index) {
    if (list.GetSize() < index + 1)
        list.SetSize(index + 1);
}

} // namespace

bool CMCTextSection::GXSD_LeftSide(int line, CArray<StringW, const WCHAR*>& leftSide, int index,
                                   int withTimings, CVideoClipInterface* clips,
                                   CArray<StringW, const WCHAR*>* mediaItems, bool extended) {
    const int script = GetScriptColumn();
    // The enabled column nearest the script is the one whose plain characters are exported, and
    // only in extended mode. The other left columns give just their events and controls, so it
    // must be known before the main loop.
    int lastLeft = -1;
    for (int c = 0; c < script && c < MC_MAX_COLUMNS; ++c) {
        if (ColumnEnabled(c))
            lastLeft = c;
    }
    bool added = false;
    for (int c = 0; c < script && c < MC_MAX_COLUMNS; ++c) {
        if (!ColumnEnabled(c))
            continue;
        const CMCEntry* entry = GetEntry(c, line);
        if (entry == nullptr)
            continue;
        // Each column's text joins what stands beside the line on a line of its own.
        StringW text;
        const int count = entry->GetCharCount();
        for (int k = 0; k < count; ++k) {
            const CMCItem& item = entry->Item(k);
            if (item.IsString()) {
                const WCHAR code = item.GetCode();
                // Outside extended mode only caption and user events pass, so the cases for the
                // other codes, including those that fill mediaItems, are reached in extended mode
                // alone.
                if (!extended && code != MC_CG_EVENT && code != kUserEvent)
                    continue;
                const StringW data(item.GetString() + 1);
                switch (code) {
                    case kPowerPoint:
                        text += ExportOf<CPowerPointTextEvent>(data);
                        break;
                    case kStand:
                        text += ExportOf<CTR55TextEvent>(data);
                        break;
                    case MC_CG_EVENT:
                        text += TimedExportOf<CCGTextEvent>(data, withTimings);
                        break;
                    case kUserEvent:
                        text += TimedExportOf<CUserTextEvent>(data, withTimings);
                        break;
                    case kVTR:
                        text += ExportOf<CVTRTextEvent>(data);
                        break;
                    case kVideoClip: {
                        CVideoClipTextEvent clip;
                        clip.SetData(data);
                        // The extended form needs the clip interface. The MOS export passes none
                        // and so gets the ordinary string.
                        text += clips != nullptr && extended
                                    ? clip.MakeExtendedExportServerString(clips)
                                    : clip.MakeExportServerString();
                        // The media item keeps its leading control code, unlike the data given to
                        // the event, so the receiver can tell a video clip from a MOS item.
                        if (mediaItems != nullptr)
                            mediaItems->Add(StringW(item.GetString()));
                        break;
                    }
                    case kGraphic: {
                        CDorvGraphicTextEvent graphic;
                        graphic.SetData(data);
                        text += graphic.GetData();
                        break;
                    }
                    case kMOSItem: {
                        CMOSTextEvent mos;
                        mos.SetData(data);
                        text += mos.GetTextString();
                        if (mediaItems != nullptr)
                            mediaItems->Add(StringW(item.GetString()));
                        break;
                    }
                    case MC_CAMERA_CARD:
                    case kLinesControl:
                        text += Bracketed(code, data);
                        break;
                    default:
                        break;
                }
            } else if (item.IsControl()) {
                if (!extended)
                    continue;
                const WCHAR ch = item.GetChar();
                // A return that is the last item only ends the entry and is left out; an earlier
                // one is a break inside the text and becomes 0xF016.
                if (ch == MC_HARD_RETURN && k != count - 1)
                    text += WCHAR(0xF016);
                else if (ch == kMarker)
                    text += WCHAR(0xF013);
                else if (ch == kMarker2)
                    text += WCHAR(0xF014);
                else if (ch == kBlockMarker)
                    text += WCHAR(0xF015);
            } else if (extended && c == lastLeft) {
                text += item.GetChar();
            }
        }
        if (text.IsEmpty())
            continue;
        // The list grows only when there is text to store, so it can end up shorter than the list
        // of rows.
        SizeFor(leftSide, index);
        // The row may already hold text from another column or from an earlier line with the same
        // index, so new text is joined on with a line feed.
        if (leftSide[index].IsEmpty())
            leftSide[index] = text;
        else
            leftSide[index] = leftSide[index] + u'\n' + text;
        added = true;
    }
    return added;
}

void CMCTextSection::GenerateExportServerData(CArray<StringW, const WCHAR*>& leftSide,
                                              CArray<StringW, const WCHAR*>& scriptLines,
                                              int withTimings, CVideoClipInterface* clips) {
    const bool extended = ExtendedMode() != 0;
    const int script = GetScriptColumn();
    const int spacing = std::max(1, GetLineSpacing(script));
    const int lines = GetLineCount();
    // A left column may run on below the script, and its events there must still be exported, so
    // the loop covers the longest column.
    int total = lines;
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        if (const CMCColumn* column = GetColumn(c))
            total = std::max(total, column->GetLineCount());
    }
    // Lives across all lines, so a style that runs over a line end isn't switched off and on again
    // at the start of the next row.
    __mc_item_flags state;
    bool leftAfterScript = false;
    for (int line = 0; line < total; ++line) {
        const int index = static_cast<int>(scriptLines.GetSize());
        if (GXSD_LeftSide(line, leftSide, index, withTimings, clips, nullptr, extended))
            leftAfterScript = true;
        if (line >= lines || line % spacing != 0)
            continue;
        // The row added below takes the index just used for the left text, so that text no longer
        // lacks a partner.
        leftAfterScript = false;
        const CMCEntry* entry = GetEntry(script, line);
        if (entry == nullptr) {
            // A missing entry still adds a row; without it, later rows would slip against the left
            // texts.
            scriptLines.Add(u" \r");
            continue;
        }
        StringW text;
        for (const CMCItem& item : entry->GetArray()) {
            // Comes before the item itself is written, so the codes stand in front of the first
            // character in the new style. Strings and controls update the state as well.
            GXSD_UpdateState(item.GetFlags(), state, text);
            if (item.IsString()) {
                const WCHAR code = item.GetCode();
                if (code == MC_PRESENTER ||
                    (extended && (code == MC_CAMERA_CARD || code == kLinesControl)))
                    text += Bracketed(code, StringW(item.GetString() + 1));
            } else if (item.IsControl()) {
                const WCHAR ch = item.GetChar();
                if (ch == MC_HARD_RETURN) {
                    // Bracketed ends in a return already, so a hard return straight after a
                    // presenter change adds no second one.
                    if (text.IsEmpty() || text[text.GetLength() - 1] != kReturn)
                        text += kReturn;
                } else if (extended && ch == kMarker) {
                    text += WCHAR(0xF013);
                } else if (extended && ch == kMarker2) {
                    text += WCHAR(0xF014);
                } else if (extended && ch == kBlockMarker) {
                    text += WCHAR(0xF015);
                }
            } else {
                text += item.GetChar();
            }
        }
        scriptLines.Add(text);
    }
    // Left text below the last script line has an index without a row, and one blank row gives it
    // a partner. However many lines it came from, they share that index, so one is enough.
    if (leftAfterScript)
        scriptLines.Add(u" \r");
}

void CMCTextSection::GenerateMosExportServerData(CArray<StringW, const WCHAR*>& leftSide,
                                                 CArray<StringW, const WCHAR*>& paragraphs,
                                                 int withTimings,
                                                 CArray<StringW, const WCHAR*>& mediaItems) {
    // Left-side texts are indexed by paragraph across the whole script.
    int index = static_cast<int>(paragraphs.GetSize());
    const int script = GetScriptColumn();
    const int spacing = std::max(1, GetLineSpacing(script));
    const int lines = GetLineCount();
    __mc_item_flags state;
    // Kept outside the line loop because a paragraph runs on over script lines until a hard
    // return, a presenter change or a missing entry ends it.
    StringW paragraph;
    const auto close = [&] {
        // An empty paragraph has no open tags: the state changes only when a character is added,
        // and returns to plain whenever the paragraph is emptied. Nothing is lost by returning
        // here.
        if (paragraph.IsEmpty())
            return;
        GMXSD_UpdateState(__mc_item_flags(), state, paragraph);
        paragraphs.Add(paragraph);
        paragraph.Empty();
    };
    for (int line = 0; line < lines; ++line) {
        // The MOS form asks for extended content whatever the registry setting says, and collects
        // the media items as it goes.
        GXSD_LeftSide(line, leftSide, index, withTimings, nullptr, &mediaItems, true);
        if (line % spacing != 0)
            continue;
        ++index;
        const CMCEntry* entry = GetEntry(script, line);
        if (entry == nullptr) {
            close();
            paragraphs.Add(u" \r");
            continue;
        }
        for (const CMCItem& item : entry->GetArray()) {
            if (item.IsString()) {
                if (item.GetCode() == MC_PRESENTER) {
                    // Text before the presenter is finished first. The presenter then forms a
                    // paragraph of its own, with its control code still in front.
                    close();
                    paragraphs.Add(StringW(item.GetString()));
                }
            } else if (item.IsControl()) {
                if (item.GetChar() == MC_HARD_RETURN) {
                    // Open tags are closed within the paragraph, and the next one opens them again
                    // with its first character. Unlike close(), this also adds an empty paragraph,
                    // so blank lines of the script survive.
                    GMXSD_UpdateState(__mc_item_flags(), state, paragraph);
                    paragraphs.Add(paragraph);
                    paragraph.Empty();
                }
            } else {
                GMXSD_UpdateState(item.GetFlags(), state, paragraph);
                paragraph += item.GetChar();
            }
        }
    }
    // The last paragraph may lack a hard return and would otherwise be dropped.
    close();
}

void CMCTextSection::GenerateGZXCompatibilityData(unsigned int codePage,
                                                  CArray<StringA, const char*>& leftSide,
                                                  CArray<StringA, const char*>& scriptLines) {
    const int script = GetScriptColumn();
    const int spacing = std::max(1, GetLineSpacing(script));
    const int lines = GetLineCount();
    // Both flags carry over from line to line, so a marked passage spanning several rows is opened
    // and closed once.
    bool notPrompted = false;
    bool notCaptioned = false;
    for (int line = 0; line < lines; ++line) {
        StringW left;
        for (int c = 0; c < script && c < MC_MAX_COLUMNS; ++c) {
            // A disabled column is treated like a missing entry and gives no text.
            const CMCEntry* entry = ColumnEnabled(c) ? GetEntry(c, line) : nullptr;
            if (entry == nullptr)
                continue;
            for (const CMCItem& item : entry->GetArray()) {
                if (!item.IsString())
                    continue;
                const StringW data(item.GetString() + 1);
                if (item.GetCode() == MC_CG_EVENT) {
                    CCGTextEvent event;
                    event.SetData(data);
                    left += event.MakeGZXExportString();
                } else if (item.GetCode() == kUserEvent) {
                    CUserTextEvent event;
                    event.SetData(data);
                    left += event.MakeGZXExportString();
                }
            }
        }
        if (!left.IsEmpty()) {
            // The next row's index, so events on lines between two script lines go with the script
            // line that follows. The append below joins them to what is already there.
            const int index = static_cast<int>(scriptLines.GetSize());
            if (leftSide.GetSize() < index + 1)
                leftSide.SetSize(index + 1);
            leftSide[index] += ToCodePage(codePage, left, kCompatibilityLineBytes);
        }
        if (line % spacing != 0)
            continue;
        const CMCEntry* entry = GetEntry(script, line);
        if (entry == nullptr)
            continue;
        StringW text;
        for (const CMCItem& item : entry->GetArray()) {
            const __mc_item_flags flags = item.GetFlags();
            if (flags.IsNotPrompted() != notPrompted || flags.IsNotCaptioned() != notCaptioned) {
                // One mark at a time is open: 0x0005 ends the old one before a new one starts.
                // Going from plain to not prompted writes 0x0003, from there to not captioned only
                // 0x0005 0x0008, and back to plain 0x0005. Text that is neither prompted nor
                // captioned gets 0x0003.
                if (notPrompted || notCaptioned)
                    text += WCHAR(0x0005);
                if (flags.IsNotCaptioned() && !flags.IsNotPrompted())
                    text += WCHAR(0x0008);
                else if (flags.IsNotPrompted())
                    text += WCHAR(0x0003);
                notPrompted = flags.IsNotPrompted();
                notCaptioned = flags.IsNotCaptioned();
            }
            // Of the string items, only a presenter change is written, as "((name))" on its own
            // line; others leave no trace except a possible change of mark.
            if (item.IsString()) {
                if (item.GetCode() == MC_PRESENTER)
                    text += StringW(u"((") + StringW(item.GetString() + 1) + u"))\r\n";
            } else if (item.IsControl()) {
                if (item.GetChar() == MC_HARD_RETURN)
                    text += u"\r\n";
            } else {
                text += item.GetChar();
            }
        }
        // A line too long for the limit keeps what fits, cut at a whole cluster.
        scriptLines.Add(ToCodePage(codePage, text, kCompatibilityLineBytes));
    }
}

int CMCTextSection::AppendSimpleString(StringW& text) {
    const int script = GetScriptColumn();
    const int spacing = std::max(1, GetLineSpacing(script));
    const int lines = GetLineCount();
    for (int line = 0; line < lines; line += spacing) {
        const CMCEntry* entry = GetEntry(script, line);
        // A missing or empty entry keeps its line as a bare line end, so the text has a line for
        // every script line visited.
        if (entry == nullptr || entry->IsEmpty()) {
            text += u"\r\n";
            continue;
        }
        // Appends to what the caller's string already holds. On failure the method returns 0 at
        // once, and the lines added before stay in the string.
        if (!entry->GetAsSimpleString(text, 1))
            return 0;
    }
    return 1;
}
