#pragma once

// The one reader of script text by elements. Every walk over single-column script text in
// the library (the character-class scanners, the renderer, the export helper, the import
// target) reads it through here, so they all agree on what an element is:
//   - an ordinary character, a format code (U+F0xx) or a hard control (U+F1xx): one unit;
//   - a group (U+F2xx or U+F3xx): its opener, its data and its closer, taken as one
//     element whose position is the opener's index.
// Where a group's data ends is the caller's choice (eScriptGroupEnd): at the next control
// character of any kind, or at the next unit equal to the opener. The two agree on
// well-formed text (a data string holds no control character).
//
// Malformed text: an opener without a closer takes the data up to the end of the text
// and the element ends there (closed is false). Read backwards, a group unit with no
// opener before it (no group code as the previous control, or no equal unit) is a
// one-unit element (closed false). No read ever leaves [0, length).
//
// Use:
//     CScriptElementScanner scan(text, length, eScriptGroupEnd::NextControl);
//     sScriptElement e;
//     for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) { ... e.kind, e.code ... }
//     // backwards from the end:
//     for (int pos = length; scan.ElementBefore(pos, e); pos = e.start) { ... }
// or the same loops over a StringW through CScriptElementScanner(const StringW&, rule).
// The scanner keeps a pointer to the text: the text must outlive it, unchanged.

#include "platform/Types.h"
#include "kolvane/ScriptControlChars.h"
#include "tavrel/StringW.h"

enum class eScriptGroupEnd {
    NextControl, // data ends at the next unit of U+F000-U+F3FF
    SameCode,    // data ends at the next unit equal to the opener
};

enum class eScriptElementKind {
    Character,      // any unit outside U+F000-U+F3FF
    FormatCode,     // U+F0xx
    HardControl,    // U+F1xx
    FormatGroup,    // U+F2xx group
    EmbeddedObject, // U+F3xx group
};

struct sScriptElement {
    eScriptElementKind kind = eScriptElementKind::Character;
    WCHAR code = 0;    // the unit, or a group's opener
    int start = 0;     // index of the unit or the opener
    int end = 0;       // one past the element: past the closer, or the length if unclosed
    int dataStart = 0; // a group's data: [dataStart, dataEnd); empty for single units
    int dataEnd = 0;
    bool closed = true; // false for a group without its other half

    bool IsGroup() const {
        return kind == eScriptElementKind::FormatGroup ||
               kind == eScriptElementKind::EmbeddedObject;
    }
    // Format codes and U+F2xx groups: pure formatting, no position of its own.
    bool IsFormatting() const {
        return kind == eScriptElementKind::FormatCode || kind == eScriptElementKind::FormatGroup;
    }
    // Ordinary characters, hard controls and embedded objects.
    bool OccupiesPosition() const { return !IsFormatting(); }
    // Index of the closing unit of a closed group (end - 1); -1 otherwise.
    int CloserIndex() const { return IsGroup() && closed && end - start >= 2 ? end - 1 : -1; }
};

class CScriptElementScanner {
public:
    CScriptElementScanner(const WCHAR* text, int length, eScriptGroupEnd rule)
        : m_text(text), m_length(text && length > 0 ? length : 0), m_rule(rule) {}
    CScriptElementScanner(const StringW& text, eScriptGroupEnd rule)
        : CScriptElementScanner(static_cast<const WCHAR*>(text), text.GetLength(), rule) {}

    int GetLength() const { return m_length; }
    WCHAR At(int index) const { return index >= 0 && index < m_length ? m_text[index] : 0; }

    // The element that starts at pos; false when pos is outside [0, length).
    bool ElementAt(int pos, sScriptElement& e) const {
        if (pos < 0 || pos >= m_length)
            return false;
        const WCHAR c = m_text[pos];
        e = sScriptElement{};
        e.kind = KindOf(c);
        e.code = c;
        e.start = pos;
        e.end = pos + 1;
        e.dataStart = e.dataEnd = pos + 1;
        if (!scIsGroupCode(c))
            return true;
        int j = pos + 1;
        while (j < m_length && !IsCloser(m_text[j], c))
            ++j;
        e.dataEnd = j;
        e.closed = j < m_length;
        e.end = e.closed ? j + 1 : m_length;
        return true;
    }

    // The element that ends at pos (its last unit is pos - 1); false when pos is outside
    // (0, length]. A group is found from its closer back to its opener.
    bool ElementBefore(int pos, sScriptElement& e) const {
        if (pos <= 0 || pos > m_length)
            return false;
        const WCHAR c = m_text[pos - 1];
        e = sScriptElement{};
        e.kind = KindOf(c);
        e.code = c;
        e.start = pos - 1;
        e.end = pos;
        e.dataStart = e.dataEnd = pos;
        if (!scIsGroupCode(c))
            return true;
        int k = pos - 2;
        while (k >= 0 && !IsCloser(m_text[k], c))
            --k;
        // The unit found must itself be able to open a group; otherwise the closer has no
        // opener (forwards, that unit would open a group that runs to the end).
        if (k < 0 || !scIsGroupCode(m_text[k])) {
            e.closed = false;
            return true;
        }
        e.kind = KindOf(m_text[k]);
        e.code = m_text[k];
        e.start = k;
        e.dataStart = k + 1;
        e.dataEnd = pos - 1;
        return true;
    }

    static eScriptElementKind KindOf(WCHAR c) {
        switch (c & 0xFF00) {
            case 0xF000:
                return eScriptElementKind::FormatCode;
            case 0xF100:
                return eScriptElementKind::HardControl;
            case 0xF200:
                return eScriptElementKind::FormatGroup;
            case 0xF300:
                return eScriptElementKind::EmbeddedObject;
            default:
                return eScriptElementKind::Character;
        }
    }

private:
    bool IsCloser(WCHAR unit, WCHAR opener) const {
        return m_rule == eScriptGroupEnd::NextControl ? scIsControl(unit) : unit == opener;
    }

    const WCHAR* m_text;
    int m_length;
    eScriptGroupEnd m_rule;
};
