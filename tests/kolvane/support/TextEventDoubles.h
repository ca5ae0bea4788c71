#pragma once

// A text event kind of the tests: two fields (a name and a number) at least, and a count
// of the events destroyed, so a test can see each deleted once.

#include "platform/Collections.h"
#include "kolvane/TextEvent.h"

class CCountingTextEvent : public CTextEvent {
public:
    static inline const GUID kClassId = {
        0x5EC0A1D2, 0x0B1E, 0x4E7A, {0x91, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}};

    explicit CCountingTextEvent(int* destroyed = nullptr)
        : CTextEvent(kClassId, eTextEventTypeUser), m_destroyed(destroyed) {}
    ~CCountingTextEvent() override {
        if (m_destroyed)
            ++*m_destroyed;
    }

    void SetData(const WCHAR* data) override {
        CArray<StringW, const WCHAR*> fields;
        SplitDataString(data, fields);
        if (fields.GetSize() < 2)
            return;
        m_name = fields[0];
        m_number = fields[1];
    }
    StringW GetData() override { return m_name + WCHAR('\n') + m_number; }

    StringW m_name;
    StringW m_number;

private:
    int* m_destroyed;
};
