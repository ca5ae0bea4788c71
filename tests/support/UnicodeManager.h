#pragma once

// The process's Unicode manager as the drawing tests want it: started (a second start in the
// same test program throws, which is harmless here), complex-language handling off and
// bidirectional text as asked.

#include "platform/Exception.h"
#include "tavrel/UnicodeManager.h"

inline CUnicodeManager* StartUnicodeManager(int bidi) {
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    try {
        CUnicodeManager::Initialise(0);
    } catch (CException* e) {
        e->Delete();
    }
    manager->SetWindowsComplexLanguageHandling(0);
    manager->SetBIDIEnabled(bidi);
    return manager;
}
