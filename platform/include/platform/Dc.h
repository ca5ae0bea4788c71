#pragma once

// The framework's device context object, as far as the system uses it: it owns the
// context it creates and deletes it with itself.

#include "platform/Gdi.h"
#include "platform/Object.h"

class PLATFORM_API CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC();
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A memory context compatible with that of dc (null: the screen). FALSE when one is
    // already held or none can be made.
    BOOL CreateCompatibleDC(CDC* dc);

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    HDC m_hDC;
};
