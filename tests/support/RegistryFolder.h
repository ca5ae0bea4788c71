/*
 * Points the registry calls at a temporary folder and makes four root hives writable, then
 * detaches the registry before that folder is deleted.
 */
#pragma once

// A fresh, writable registry for one test, dropped when the test ends.

#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "support/TempFolder.h"

class RegistryFolder {
public:
    RegistryFolder() {
        SetRegistryFolder(m_folder.Path().c_str());
        for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
            SetRegistryHiveReadOnly(root, FALSE);
    }
    ~RegistryFolder() {
        for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
            SetRegistryHiveReadOnly(root, FALSE);
        // Members are destroyed after this body, so the registry lets go of the folder while it
        // still exists.
        SetRegistryFolder(nullptr);
    }
    RegistryFolder(const RegistryFolder&) = delete;
    RegistryFolder& operator=(const RegistryFolder&) = delete;

    std::string Path() const { return m_folder.Path(); }

private:
    TempFolder m_folder;
};
