#pragma once

// __mc_item_flags: the attribute word of a text item, also used on its own as the running
// text state at a point of a column (then bits 0 and 1 are zero).
//   bit 0      control: the item's code is a control character (U+F000-U+F3FF)
//   bit 1      string: the item owns a string (a U+F2xx/U+F3xx code and its data)
//   bits 2-7   bold, underline, italic, inverse, not captioned, not prompted
//   bits 8-11  colour index 0-15 into the text palette
//   bit 12     selected                                   (never stored)
//   bits 13-18 locale index 0-63 into the owner's locale table
//   bits 19-25 font index 0-127 into the owner's font table
//   bit 26     boxed: inside a highlight box
//   bit 28     style-guide word                           (never stored)
//   bit 30     search hit                                 (never stored)
//   bit 31     spelling error                             (never stored)
// Bits 27 and 29 are reserved. Streams carry the word masked with MC_ITEM_STREAM_MASK.
//
// CMCItem: one character, or one control code with its data, and its attributes. A
// character item holds the unit and a 16-bit extra word; a string item owns its string,
// which copies always duplicate. Its stream record: u32 flags (masked), then the string
// (CStream wide string) for a string item, or the u16 character and, only when
// mcchExtraDataRequired(character) (U+FFFF, U+0000), the u16 extra word.

#include "platform/Types.h"
#include "kolvane/Export.h"

class CStream;

inline constexpr DWORD MC_ITEM_CONTROL = 0x00000001;
inline constexpr DWORD MC_ITEM_STRING = 0x00000002;
inline constexpr DWORD MC_ITEM_BOLD = 0x00000004;
inline constexpr DWORD MC_ITEM_UNDERLINE = 0x00000008;
inline constexpr DWORD MC_ITEM_ITALIC = 0x00000010;
inline constexpr DWORD MC_ITEM_INVERSE = 0x00000020;
inline constexpr DWORD MC_ITEM_NOT_CAPTIONED = 0x00000040;
inline constexpr DWORD MC_ITEM_NOT_PROMPTED = 0x00000080;
inline constexpr DWORD MC_ITEM_COLOUR_MASK = 0x00000F00;
inline constexpr DWORD MC_ITEM_SELECTED = 0x00001000;
inline constexpr DWORD MC_ITEM_LOCALE_MASK = 0x0007E000;
inline constexpr DWORD MC_ITEM_FONT_MASK = 0x03F80000;
inline constexpr DWORD MC_ITEM_BOXED = 0x04000000;
inline constexpr DWORD MC_ITEM_STYLE_GUIDE_WORD = 0x10000000;
inline constexpr DWORD MC_ITEM_SEARCH_HIT = 0x40000000;
inline constexpr DWORD MC_ITEM_SPELLING_ERROR = 0x80000000;
inline constexpr DWORD MC_ITEM_STREAM_MASK = 0x07FFEFFF;

struct __mc_item_flags {
    DWORD value = 0;

    constexpr __mc_item_flags() = default;
    constexpr explicit __mc_item_flags(DWORD bits) : value(bits) {}

    constexpr bool IsControl() const { return Has(MC_ITEM_CONTROL); }
    constexpr bool IsString() const { return Has(MC_ITEM_STRING); }
    constexpr bool IsBold() const { return Has(MC_ITEM_BOLD); }
    constexpr bool IsUnderline() const { return Has(MC_ITEM_UNDERLINE); }
    constexpr bool IsItalic() const { return Has(MC_ITEM_ITALIC); }
    constexpr bool IsInverse() const { return Has(MC_ITEM_INVERSE); }
    constexpr bool IsNotCaptioned() const { return Has(MC_ITEM_NOT_CAPTIONED); }
    constexpr bool IsNotPrompted() const { return Has(MC_ITEM_NOT_PROMPTED); }
    constexpr bool IsSelected() const { return Has(MC_ITEM_SELECTED); }
    constexpr bool IsBoxed() const { return Has(MC_ITEM_BOXED); }
    constexpr bool IsStyleGuideWord() const { return Has(MC_ITEM_STYLE_GUIDE_WORD); }
    constexpr bool IsSearchHit() const { return Has(MC_ITEM_SEARCH_HIT); }
    constexpr bool IsSpellingError() const { return Has(MC_ITEM_SPELLING_ERROR); }
    constexpr int GetColour() const { return static_cast<int>((value >> 8) & 0x0F); }
    constexpr int GetLocaleIndex() const { return static_cast<int>((value >> 13) & 0x3F); }
    constexpr int GetFontIndex() const { return static_cast<int>((value >> 19) & 0x7F); }

    constexpr void SetControl(bool on) { Set(MC_ITEM_CONTROL, on); }
    constexpr void SetString(bool on) { Set(MC_ITEM_STRING, on); }
    constexpr void SetBold(bool on) { Set(MC_ITEM_BOLD, on); }
    constexpr void SetUnderline(bool on) { Set(MC_ITEM_UNDERLINE, on); }
    constexpr void SetItalic(bool on) { Set(MC_ITEM_ITALIC, on); }
    constexpr void SetInverse(bool on) { Set(MC_ITEM_INVERSE, on); }
    constexpr void SetNotCaptioned(bool on) { Set(MC_ITEM_NOT_CAPTIONED, on); }
    constexpr void SetNotPrompted(bool on) { Set(MC_ITEM_NOT_PROMPTED, on); }
    constexpr void SetSelected(bool on) { Set(MC_ITEM_SELECTED, on); }
    constexpr void SetBoxed(bool on) { Set(MC_ITEM_BOXED, on); }
    constexpr void SetStyleGuideWord(bool on) { Set(MC_ITEM_STYLE_GUIDE_WORD, on); }
    constexpr void SetSearchHit(bool on) { Set(MC_ITEM_SEARCH_HIT, on); }
    constexpr void SetSpellingError(bool on) { Set(MC_ITEM_SPELLING_ERROR, on); }
    // Values outside the field's range keep their low bits only.
    constexpr void SetColour(int index) { Put(MC_ITEM_COLOUR_MASK, 8, index); }
    constexpr void SetLocaleIndex(int index) { Put(MC_ITEM_LOCALE_MASK, 13, index); }
    constexpr void SetFontIndex(int index) { Put(MC_ITEM_FONT_MASK, 19, index); }

    // The word as streams carry it.
    constexpr DWORD ForStream() const { return value & MC_ITEM_STREAM_MASK; }

    // The attributes of a single-column state word (bold, underline, italic, inverse,
    // colour 0-7, not prompted, not captioned, selection) as item bits, and back. Locale
    // and font are indexes into an owner's tables and are not touched.
    static constexpr DWORD FromScriptStateFlags(DWORD state) {
        return ((state & 0x0F) << 2) | (((state >> 4) & 0x07) << 8) | ((state & 0x80) ? 0x80 : 0) |
               ((state & 0x100) ? 0x40 : 0) | ((state & 0x200) ? MC_ITEM_SELECTED : 0);
    }
    static constexpr DWORD ToScriptStateFlags(DWORD item) {
        return ((item >> 2) & 0x0F) | (((item >> 8) & 0x07) << 4) | ((item & 0x80) ? 0x80 : 0) |
               ((item & 0x40) ? 0x100 : 0) | ((item & MC_ITEM_SELECTED) ? 0x200 : 0);
    }

    friend constexpr bool operator==(__mc_item_flags a, __mc_item_flags b) {
        return a.value == b.value;
    }

private:
    constexpr bool Has(DWORD bit) const { return (value & bit) != 0; }
    constexpr void Set(DWORD bit, bool on) { value = on ? (value | bit) : (value & ~bit); }
    constexpr void Put(DWORD mask, int shift, int field) {
        value = (value & ~mask) | ((static_cast<DWORD>(field) << shift) & mask);
    }
};

class KOLVANE_API CMCItem {
public:
    // Flags 0, character 0, extra word 0.
    CMCItem() = default;
    // A character item: bit 0 set exactly when ch is a control character, bit 1 clear,
    // the other bits from flags, extra word 0.
    CMCItem(__mc_item_flags flags, WCHAR ch);
    // A string item holding a copy of text (a U+F2xx/U+F3xx code and its data; null is
    // taken as empty): bits 0 and 1 set, the other bits from flags.
    CMCItem(__mc_item_flags flags, const WCHAR* text);
    // Copies of character items, moves and the destructor are inline: items are copied and
    // handed on in bulk. Only a string item's string is duplicated or freed out of line. A
    // moved-from item is left as a default item (flags 0, character 0, no string).
    CMCItem(const CMCItem& other)
        : m_flags(other.m_flags), m_char(other.m_char), m_extra(other.m_extra) {
        if (other.m_string != nullptr)
            m_string = DuplicateString(other.m_string);
    }
    CMCItem(CMCItem&& other) noexcept
        : m_flags(other.m_flags), m_char(other.m_char), m_extra(other.m_extra),
          m_string(other.m_string) {
        other.m_flags = __mc_item_flags();
        other.m_char = 0;
        other.m_extra = 0;
        other.m_string = nullptr;
    }
    CMCItem& operator=(const CMCItem& other) {
        if (m_string == nullptr && other.m_string == nullptr) {
            m_flags = other.m_flags;
            m_char = other.m_char;
            m_extra = other.m_extra;
        } else if (this != &other) {
            AssignWithString(other);
        }
        return *this;
    }
    CMCItem& operator=(CMCItem&& other) noexcept {
        if (this != &other) {
            if (m_string != nullptr)
                Release();
            m_flags = other.m_flags;
            m_char = other.m_char;
            m_extra = other.m_extra;
            m_string = other.m_string;
            other.m_flags = __mc_item_flags();
            other.m_char = 0;
            other.m_extra = 0;
            other.m_string = nullptr;
        }
        return *this;
    }
    ~CMCItem() {
        if (m_string != nullptr)
            Release();
    }

    __mc_item_flags GetFlags() const { return m_flags; }
    // Replaces every bit but 0 and 1, which stay the item's own.
    void SetFlags(__mc_item_flags flags) {
        const DWORD own = MC_ITEM_CONTROL | MC_ITEM_STRING;
        m_flags.value = (flags.value & ~own) | (m_flags.value & own);
    }
    bool IsString() const { return m_flags.IsString(); }
    bool IsControl() const { return m_flags.IsControl(); }

    // The code every class test applies to: the character, or the string's first unit.
    WCHAR GetCode() const { return IsString() ? m_string[0] : m_char; }
    // A character item's unit and extra word (0 for a string item).
    WCHAR GetChar() const { return IsString() ? WCHAR(0) : m_char; }
    WORD GetExtra() const { return IsString() ? WORD(0) : m_extra; }
    // Only for a character item; a string item ignores it.
    void SetExtra(WORD extra);
    // A string item's string (code and data, zero-terminated, kept by the item); null for a
    // character item.
    const WCHAR* GetString() const { return IsString() ? m_string : nullptr; }

    // The record above. A failed read leaves the item as it was.
    void WriteStream(CStream& stream) const;
    void ReadStream(CStream& stream);

private:
    static WCHAR* DuplicateString(const WCHAR* text);
    void AssignWithString(const CMCItem& other);
    void Release() noexcept;

    __mc_item_flags m_flags;
    WCHAR m_char = 0;
    WORD m_extra = 0;
    WCHAR* m_string = nullptr; // owned exactly while bit 1 is set
};
