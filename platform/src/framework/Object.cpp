/*
 * Keeps the runtime class records by which objects are tested for their type and classes are found
 * by name. Constructing an AFX_CLASSINIT adds a record to one process-wide list under its lock,
 * and FromName searches that list under the same lock. IsKindOf needs no list: it follows the
 * m_pBaseClass links from the object's own record and compares addresses, not names.
 */
#include "platform/Object.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct ClassList {
    std::mutex lock;
    std::vector<const CRuntimeClass*> classes;
};

ClassList& Classes() {
    static ClassList* list = new ClassList; // used from load-time code; never destroyed
    return *list;
}

} // namespace

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF,
                                             nullptr, nullptr};
static const AFX_CLASSINIT _init_CObject(&CObject::classCObject);

CObject::~CObject() = default;

const CRuntimeClass* CObject::GetRuntimeClass() const {
    return &classCObject;
}

BOOL CObject::IsKindOf(const CRuntimeClass* runtimeClass) const {
    for (const CRuntimeClass* c = GetRuntimeClass(); c != nullptr; c = c->m_pBaseClass)
        if (c == runtimeClass)
            return TRUE;
    return FALSE;
}

AFX_CLASSINIT::AFX_CLASSINIT(const CRuntimeClass* newClass) {
    ClassList& list = Classes();
    std::lock_guard guard(list.lock);
    list.classes.push_back(newClass);
}

CObject* CRuntimeClass::CreateObject() const {
    // Null for a class with no create function, such as CObject's own record above.
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* className) {
    if (!className)
        return nullptr;
    ClassList& list = Classes();
    std::lock_guard guard(list.lock);
    // The match is exact, case included; of two classes with the same name, the one registered
    // first is found.
    for (const CRuntimeClass* c : list.classes)
        if (std::strcmp(c->m_lpszClassName, className) == 0)
            return c;
    return nullptr;
}
