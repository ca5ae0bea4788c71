#pragma once

// CShortMessage: a short message to a user or a group, a class, a target and a field
// store of values. Stream (version 256): u32 version, the field store (persistent fields
// only), u32 class, the target name as a wide string, u32 target type.

#include "platform/CString.h"
#include "platform/Object.h"
#include "kolvane/Export.h"
#include "kolvane/FieldStore.h"

class CStream;

enum eShortMessageClass : LONG { eShortMessageClassNone = -1 };

enum eSMTargetType : LONG { eSMTargetNone = -1, eSMTargetUser = 0, eSMTargetGroup = 1 };

class KOLVANE_API CShortMessage : public CObject {
    DECLARE_DYNAMIC(CShortMessage)
public:
    CShortMessage();
    CShortMessage(const CShortMessage& other);
    CShortMessage& operator=(const CShortMessage& other);
    ~CShortMessage() override;

    eShortMessageClass GetClass() const { return m_class; }
    void SetClass(eShortMessageClass messageClass) { m_class = messageClass; }
    eSMTargetType GetTargetType() const { return m_targetType; }
    StringW GetTargetName() const { return m_targetName; }
    void SetTarget(eSMTargetType type, const WCHAR* name);
    // "User", "Group", or "(type %d)".
    CString GetTargetTypeString() const;

    CFieldStore* GetFieldStore() { return &m_values; }

    bool GetValue(int id, int& value) const { return m_values.GetValue(id, value); }
    bool GetValue(int id, StringW& value) const { return m_values.GetValue(id, value); }
    bool GetValue(int id, CTimecode& value) const { return m_values.GetValue(id, value); }
    bool GetValue(int id, CByteArray& value) const { return m_values.GetValue(id, value); }
    bool GetValue(int id, GUID& value) const { return m_values.GetValue(id, value); }
    int SetValue(int id, int value) { return m_values.SetValue(id, value); }
    int SetValue(int id, const WCHAR* value) { return m_values.SetValue(id, value); }
    int SetValue(int id, const CTimecode& value) { return m_values.SetValue(id, value); }
    int SetValue(int id, const void* data, DWORD count) {
        return m_values.SetValue(id, data, count);
    }
    int SetValue(int id, const GUID& value) { return m_values.SetValue(id, value); }

    void WriteStream(CStream& stream) const;
    // Only version 256; a failed read leaves the message as it was.
    void ReadStream(CStream& stream);

private:
    CFieldStore m_values;
    eShortMessageClass m_class;
    StringW m_targetName;
    eSMTargetType m_targetType;
};

// Carries no data; kept for the hosts that declare it.
class KOLVANE_API CSecurityControl : public CObject {
    DECLARE_DYNAMIC(CSecurityControl)
public:
    CSecurityControl();
    ~CSecurityControl() override;
};
