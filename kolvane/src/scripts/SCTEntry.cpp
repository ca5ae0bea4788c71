#include "kolvane/SCTEntry.h"

#include "kolvane/ScriptCharClasses.h"
#include "kolvane/ScriptControlChars.h"
#include "scripts/ScriptElementScanner.h"
#include "tavrel/Stream.h"

IMPLEMENT_DYNAMIC(SCTEntry, CObject)

SCTEntry::SCTEntry() = default;

SCTEntry::SCTEntry(const SCTEntry& other) = default;

SCTEntry& SCTEntry::operator=(const SCTEntry& other) = default;

SCTEntry::~SCTEntry() = default;

int SCTEntry::GetHeight() const {
    if (m_extraScanlines >= 1)
        return m_size.cy + m_extraScanlines;
    return m_lineSpacing * m_size.cy;
}

int SCTEntry::GetCachedState(CScriptState& state) const {
    if (!m_cacheValid)
        return 0;
    state = m_cachedState;
    return 1;
}

void SCTEntry::SetCachedState(const CScriptState& state) {
    m_cachedState = state;
    m_cacheValid = 1;
}

int SCTEntry::HardStart() const {
    return chHardStartString(m_text);
}
int SCTEntry::HardEnd() const {
    return chHardEndString(m_text);
}
int SCTEntry::GetFirstLegalPos() const {
    return chGetFirstLegalPos(m_text);
}
int SCTEntry::GetLastLegalPos() const {
    return chGetLastLegalPos(m_text);
}
int SCTEntry::FindHardStartChar(int from) const {
    return chFindHardChar(m_text, 1, from);
}
int SCTEntry::FindHardEndChar(int from) const {
    return chFindHardChar(m_text, 0, from);
}

int SCTEntry::GetPresenterName(StringW& name) const {
    // The name runs to the next presenter code, or to the end of the text.
    const CScriptElementScanner scan(m_text, eScriptGroupEnd::SameCode);
    sScriptElement e;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
        if (e.code == SCCH_PRESENTER) {
            name = m_text.Mid(e.dataStart, e.dataEnd - e.dataStart);
            return 1;
        }
    }
    return 0;
}

void SCTEntry::WriteStream(CStream& stream) const {
    stream.Write(static_cast<const WCHAR*>(m_text));
    stream.write_int32(m_justify);
    stream.Write(m_size);
    stream.write_int32(m_editPos);
    stream.write_int32(m_promptPos);
}

void SCTEntry::ReadStream(CStream& stream) {
    StringW text;
    LONG justify = 0;
    CSize size;
    LONG editPos = 0;
    LONG promptPos = 0;
    stream.Read(text);
    stream.read_int32(justify);
    stream.Read(size);
    stream.read_int32(editPos);
    stream.read_int32(promptPos);
    m_text = text;
    m_justify = justify;
    m_size = size;
    m_editPos = editPos;
    m_promptPos = promptPos;
    m_cacheValid = 0;
    m_lineSpacing = 0;
    m_extraScanlines = 0;
}
