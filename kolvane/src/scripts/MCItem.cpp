/*
 * Holds one item of multi-column text, either a single character with an optional extra word or an
 * owned string, and reads and writes it as a stream. The string flag decides which form applies,
 * so the constructors set it themselves whatever flags they are given.
 */
#include "kolvane/MCItem.h"

#include <utility>

#include "kolvane/MCCharClasses.h"
#include "kolvane/ScriptControlChars.h"
#include "tavrel/SafeAlloc.h"
#include "tavrel/Stream.h"

namespace {

WCHAR* Duplicate(const WCHAR* text) {
    static const WCHAR kEmpty[] = {0};
    return __safe_dupstring(text ? text : kEmpty, __FILE__, __LINE__);
}

} // namespace

CMCItem::CMCItem(__mc_item_flags flags, WCHAR ch) : m_flags(flags), m_char(ch) {
    m_flags.SetString(false);
    m_flags.SetControl(scIsControl(ch));
}

CMCItem::CMCItem(__mc_item_flags flags, const WCHAR* text)
    : m_flags(flags), m_string(Duplicate(text)) {
    m_flags.SetString(true);
    m_flags.SetControl(true);
}

WCHAR* CMCItem::DuplicateString(const WCHAR* text) {
    return Duplicate(text);
}

void CMCItem::AssignWithString(const CMCItem& other) {
    // Duplicate first: a failed allocation leaves this item as it was.
    WCHAR* copy = other.IsString() ? Duplicate(other.m_string) : nullptr;
    // The old string must go before the pointer is overwritten, or it would leak.
    Release();
    m_flags = other.m_flags;
    m_string = copy;
    m_char = other.IsString() ? WCHAR(0) : other.m_char;
    m_extra = other.IsString() ? WORD(0) : other.m_extra;
}

void CMCItem::Release() noexcept {
    safe_free(m_string);
    m_string = nullptr;
}

void CMCItem::SetExtra(WORD extra) {
    // A string item has no extra word: WriteStream would not store it.
    if (!IsString())
        m_extra = extra;
}

void CMCItem::WriteStream(CStream& stream) const {
    stream.write_uint32(m_flags.ForStream());
    if (IsString()) {
        stream.Write(m_string);
        return;
    }
    stream.write_uint16(m_char);
    // ReadStream makes the same test on the character it has read; the two must agree, or later
    // items would be read from the wrong place.
    if (mcchExtraDataRequired(m_char))
        stream.write_uint16(m_extra);
}

void CMCItem::ReadStream(CStream& stream) {
    DWORD flags = 0;
    stream.read_uint32(flags);
    // Reading into a separate item means an exception part way leaves this one unchanged.
    CMCItem read;
    read.m_flags.value = flags & MC_ITEM_STREAM_MASK;
    if (read.IsString()) {
        StringW text;
        stream.Read(text);
        read.m_string = Duplicate(text);
    } else {
        WORD ch = 0;
        stream.read_uint16(ch);
        read.m_char = ch;
        if (mcchExtraDataRequired(ch))
            stream.read_uint16(read.m_extra);
    }
    *this = std::move(read);
}
