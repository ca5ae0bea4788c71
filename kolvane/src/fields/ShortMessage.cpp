/*
 * Holds a message as a field store with a class and a target, and saves and restores it as a
 * versioned binary record. WriteStream and ReadStream must handle the same parts in the same
 * order, because nothing in the record marks where each part begins.
 */
#include "kolvane/ShortMessage.h"

#include "tavrel/ChainedException.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/Stream.h"

IMPLEMENT_DYNAMIC(CShortMessage, CObject)

namespace {

// Written at the head of each record and compared on reading, so raising it makes ReadStream
// refuse records saved before.
constexpr DWORD kVersion = 256;

} // namespace

CShortMessage::CShortMessage() : m_class(eShortMessageClassNone), m_targetType(eSMTargetNone) {}

CShortMessage::CShortMessage(const CShortMessage& other)
    : CObject(), m_values(other.m_values), m_class(other.m_class), m_targetName(other.m_targetName),
      m_targetType(other.m_targetType) {}

CShortMessage& CShortMessage::operator=(const CShortMessage& other) {
    if (this != &other) {
        m_values = other.m_values;
        m_class = other.m_class;
        m_targetName = other.m_targetName;
        m_targetType = other.m_targetType;
    }
    return *this;
}

CShortMessage::~CShortMessage() = default;

void CShortMessage::SetTarget(eSMTargetType type, const WCHAR* name) {
    m_targetType = type;
    m_targetName = name;
}

CString CShortMessage::GetTargetTypeString() const {
    switch (m_targetType) {
        case eSMTargetUser:
            return "User";
        case eSMTargetGroup:
            return "Group";
        default:
            // Also reached for eSMTargetNone, and for numbers ReadStream took from a record that
            // match no named type.
            return scFormatString("(type %d)", static_cast<int>(m_targetType));
    }
}

void CShortMessage::WriteStream(CStream& stream) const {
    stream.write_uint32(kVersion);
    m_values.WriteStreamPersistent(stream);
    stream.write_int32(m_class);
    stream.Write(static_cast<const WCHAR*>(m_targetName));
    stream.write_int32(m_targetType);
}

void CShortMessage::ReadStream(CStream& stream) {
    DWORD version;
    stream.read_uint32(version);
    // Only an exact match passes; lower and higher versions are both refused.
    if (version != kVersion)
        ThrowInvalidVersionException("CShortMessage", version, kVersion);
    // Everything is read into locals first, so a read that throws midway leaves the members as
    // they were.
    CFieldStore values;
    values.ReadStream(stream);
    LONG messageClass;
    stream.read_int32(messageClass);
    StringW name;
    stream.Read(name);
    LONG targetType;
    stream.read_int32(targetType);
    m_values = values;
    m_class = static_cast<eShortMessageClass>(messageClass);
    m_targetName = name;
    // The stored number is cast without a range check.
    m_targetType = static_cast<eSMTargetType>(targetType);
}
