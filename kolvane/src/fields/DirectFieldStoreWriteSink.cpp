/*
 * Forwards each write unchanged to the field store in m_target, so code written against
 * CFieldWriteSink can change a store directly.
 */
#include "kolvane/FieldStore.h"
#include "kolvane/FieldWriteSink.h"

IMPLEMENT_DYNAMIC(CDirectFieldStoreWriteSink, CFieldWriteSink)

int CDirectFieldStoreWriteSink::SetValue(int id, const GUID& value) {
    return m_target->SetValue(id, value);
}

int CDirectFieldStoreWriteSink::SetValue(int id, const void* data, DWORD count) {
    return m_target->SetValue(id, data, count);
}

int CDirectFieldStoreWriteSink::SetValue(int id, const CTimecode& value) {
    return m_target->SetValue(id, value);
}

int CDirectFieldStoreWriteSink::SetValue(int id, const WCHAR* value) {
    return m_target->SetValue(id, value);
}

int CDirectFieldStoreWriteSink::SetValue(int id, int value) {
    return m_target->SetValue(id, value);
}

int CDirectFieldStoreWriteSink::DeleteValue(int id) {
    // The store answers with a bool, the sink interface with an int: 1 if a field was removed, 0
    // if there was none.
    return m_target->DeleteValue(id) ? 1 : 0;
}
