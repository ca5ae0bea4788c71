/*
 * Builds, compares and streams the text attributes in force at a point of a script, with
 * ReadStream taking the fields in the order WriteStream puts them down.
 */
#include "kolvane/ScriptState.h"

#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"
#include "tavrel/UnicodeManager.h"

namespace {

constexpr DWORD kVersion = 256;

WORD CurrentKeyboardLocale() {
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    return manager ? manager->GetCurrentKeyboardLocale() : WORD{0};
}

} // namespace

// The locale falls back to 0 when there is no Unicode manager.
CScriptState::CScriptState() : m_locale(CurrentKeyboardLocale()) {}

// The direction is not compared, so states that differ only there are equal.
int CScriptState::operator==(const CScriptState& other) const {
    return m_flags == other.m_flags && m_locale == other.m_locale && m_font == other.m_font;
}

void CScriptState::WriteStream(CStream& stream) const {
    stream.write_uint32(kVersion);
    stream.write_uint32(m_flags);
    stream.write_uint16(m_locale);
    m_font.WriteStream(stream);
    stream.write_int32(m_direction.level);
    stream.write_int32(m_direction.override);
}

void CScriptState::ReadStream(CStream& stream) {
    DWORD version = 0;
    stream.read_uint32(version);
    if (version != kVersion)
        ThrowInvalidVersionException("CScriptState", version, kVersion);
    // Fields are read into a copy, so an exception midway leaves this object unchanged.
    CScriptState read(*this);
    stream.read_uint32(read.m_flags);
    stream.read_uint16(read.m_locale);
    read.m_font.ReadStream(stream);
    LONG level = 0;
    LONG override = 0;
    stream.read_int32(level);
    stream.read_int32(override);
    read.m_direction.level = level;
    read.m_direction.override = override;
    *this = read;
}
