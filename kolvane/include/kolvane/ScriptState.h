#pragma once

// CScriptState: the attribute state at a point of single-column text: flags, locale,
// font and the bidirectional direction state. The renderer advances it through a line's
// control characters, the export helper emits it and every line caches the state at its
// start. Copied by value.
//
// Stream record, version 256: u32 version, u32 flags, u16 locale, the font's own record,
// u32 direction level, u32 direction override.

#include "platform/Types.h"
#include "kolvane/DirectionState.h"
#include "kolvane/Export.h"
#include "tavrel/FontDescriptor.h"

class CStream;

// The flags word.
inline constexpr DWORD SCRIPT_STATE_BOLD = 0x001;
inline constexpr DWORD SCRIPT_STATE_UNDERLINE = 0x002;
inline constexpr DWORD SCRIPT_STATE_ITALIC = 0x004;
inline constexpr DWORD SCRIPT_STATE_INVERSE = 0x008;
inline constexpr DWORD SCRIPT_STATE_COLOUR_MASK = 0x070; // colour index 0-7 in bits 4-6
inline constexpr int SCRIPT_STATE_COLOUR_SHIFT = 4;
inline constexpr DWORD SCRIPT_STATE_NOT_PROMPTED = 0x080;
inline constexpr DWORD SCRIPT_STATE_NOT_CAPTIONED = 0x100;
inline constexpr DWORD SCRIPT_STATE_SELECTION = 0x200;

class KOLVANE_API CScriptState {
public:
    // Flags 0, the current keyboard's locale (0 before the Unicode manager is set up), the
    // default font and a zero direction state.
    CScriptState();
    CScriptState(const CScriptState& other) = default;
    CScriptState& operator=(const CScriptState& other) = default;
    ~CScriptState() = default;

    DWORD GetFlags() const { return m_flags; }
    void SetFlags(DWORD flags) { m_flags = flags; }
    WORD GetLocale() const { return m_locale; }
    void SetLocale(WORD locale) { m_locale = locale; }
    const CFontDescriptor& GetFont() const { return m_font; }
    CFontDescriptor& GetFont() { return m_font; }
    void SetFont(const CFontDescriptor& font) { m_font = font; }
    const __mc_direction_state& GetDirectionState() const { return m_direction; }
    __mc_direction_state& GetDirectionState() { return m_direction; }
    void SetDirectionState(const __mc_direction_state& state) { m_direction = state; }

    // Flags, locale and font; the direction state is not compared.
    int operator==(const CScriptState& other) const;
    int operator!=(const CScriptState& other) const { return !(*this == other); }

    void WriteStream(CStream& stream) const;
    // Only version 256 (the invalid-version exception otherwise); a failed read leaves the
    // state as it was.
    void ReadStream(CStream& stream);

private:
    DWORD m_flags = 0;
    WORD m_locale = 0;
    CFontDescriptor m_font;
    __mc_direction_state m_direction;
};
