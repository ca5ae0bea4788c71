#pragma once

// The keyboards of the Unicode manager's list. System layouts stand for a layout installed
// in the system: activating one switches the platform to it and the platform types its
// characters. The system's own layouts take key-down messages before the platform
// translates them and deliver the characters themselves, each as a WM_CHAR whose wParam is
// the UTF-16 unit with bit 31 set, dispatched at once to the message's window.

#include "platform/CString.h"
#include "platform/Keyboard.h"
#include "platform/Object.h"
#include "platform/Window.h"
#include "tavrel/Export.h"

class TAVREL_API CKBLayout : public CObject {
    DECLARE_DYNAMIC(CKBLayout)
public:
    // The system's own layouts.
    CKBLayout(const char* name, WORD language, int codePage);
    // An installed layout: named by its language's English name, with its language's
    // default ANSI code page.
    explicit CKBLayout(HKL layout);
    ~CKBLayout() override;
    CKBLayout(const CKBLayout&) = delete;
    CKBLayout& operator=(const CKBLayout&) = delete;

    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    // Given a WM_KEYDOWN: non-zero when the layout has delivered the key's characters (or
    // takes the key without typing anything), 0 to leave the key to the platform.
    virtual int TranslateKey(MSG* msg) = 0;
    // The installed layout it stands for; null for the system's own layouts.
    virtual HKL GetKeyboardLayoutHandle() = 0;

    CString GetName() const { return m_name; }
    WORD GetLanguage() const { return m_language; }
    int GetCodePage() const { return m_codePage; }
    int IsEnabled() const { return m_enabled; }
    void SetEnabled(int enabled) { m_enabled = enabled; }

    // What the platform's locale data say of the language in a layout's low 16 bits: its
    // English name (empty when unknown) and its default ANSI code page (0 when none).
    static CString GetLayoutLanguageName(HKL layout);
    static int GetLayoutCodePage(HKL layout);

protected:
    // Rewrites msg as WM_CHAR carrying each unit in turn (bit 31 set) and dispatches it.
    static void DeliverCharacters(MSG* msg, const WCHAR* text);

private:
    CString m_name;
    WORD m_language;
    int m_codePage;
    int m_enabled;
};

// An installed layout the platform types with.
class TAVREL_API CSystemKeyboard : public CKBLayout {
    DECLARE_DYNAMIC(CSystemKeyboard)
public:
    explicit CSystemKeyboard(HKL layout);
    void Activate() override;
    void Deactivate() override {}
    int TranslateKey(MSG*) override { return 0; }
    HKL GetKeyboardLayoutHandle() override { return m_layout; }

private:
    HKL m_layout;
};

class TAVREL_API KBT_PortugueseExtension : public CSystemKeyboard {
    DECLARE_DYNAMIC(KBT_PortugueseExtension)
public:
    explicit KBT_PortugueseExtension(HKL layout) : CSystemKeyboard(layout) {}
};

// Thai with two keys of its own: Ctrl+Space U+F103, Shift+Space U+F105.
class TAVREL_API KBT_ThaiExtension : public CSystemKeyboard {
    DECLARE_DYNAMIC(KBT_ThaiExtension)
public:
    explicit KBT_ThaiExtension(HKL layout) : CSystemKeyboard(layout) {}
    int TranslateKey(MSG* msg) override;
};

// One key of a table layout: what it types without Shift, with Shift and with Ctrl+Shift
// (null: the key is not handled that way; empty: taken, types nothing).
struct KBKey {
    BYTE key;
    const WCHAR* plain;
    const WCHAR* shifted;
    const WCHAR* controlShifted;
};

// The system's own layouts, typing from a key table under their modifier rule.
class TAVREL_API CTableKeyboard : public CKBLayout {
    DECLARE_DYNAMIC(CTableKeyboard)
public:
    void Activate() override;
    void Deactivate() override {}
    int TranslateKey(MSG* msg) override;
    HKL GetKeyboardLayoutHandle() override { return nullptr; }

protected:
    enum Modifiers { ModifiersPlain, ModifiersUrdu, ModifiersWelsh };
    CTableKeyboard(const char* name, WORD language, int codePage, const KBKey* keys, int count,
                   Modifiers modifiers, WORD helperLanguage = 0);

private:
    const KBKey* m_keys;
    int m_count;
    Modifiers m_modifiers;
    WORD m_helperLanguage;
};

#define TAVREL_TABLE_KEYBOARD(class_name)                                                          \
    class TAVREL_API class_name : public CTableKeyboard {                                          \
        DECLARE_DYNAMIC(class_name)                                                                \
    public:                                                                                        \
        class_name();                                                                              \
    }

TAVREL_TABLE_KEYBOARD(KBT_Arabic);
TAVREL_TABLE_KEYBOARD(KBT_Persian);
TAVREL_TABLE_KEYBOARD(KBT_Urdu);
TAVREL_TABLE_KEYBOARD(KBT_UrduIndian);
TAVREL_TABLE_KEYBOARD(KBT_Hebrew);
TAVREL_TABLE_KEYBOARD(KBT_Bengali);
TAVREL_TABLE_KEYBOARD(KBT_BengaliInscript);
TAVREL_TABLE_KEYBOARD(KBT_Assamme);
TAVREL_TABLE_KEYBOARD(KBT_Tamil);
TAVREL_TABLE_KEYBOARD(KBT_Welsh);
#undef TAVREL_TABLE_KEYBOARD

// Phonetic Devanagari: vowel keys type the vowel sign after a consonant. Whether a
// consonant came last is one flag for the process, shared by both variants.
class TAVREL_API KBT_Devanagari : public CKBLayout {
    DECLARE_DYNAMIC(KBT_Devanagari)
public:
    // variant 0 the standard arrangement, 1 the alternative one.
    explicit KBT_Devanagari(int variant);
    void Activate() override;
    void Deactivate() override {}
    int TranslateKey(MSG* msg) override;
    HKL GetKeyboardLayoutHandle() override { return nullptr; }

    // Forgets that a consonant came last.
    static void ResetConsonantState();

private:
    int m_variant;
};
