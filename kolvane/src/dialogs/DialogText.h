#pragma once

// What the dialogs share: the Unicode controls' texts as VARIANTs, a caption from the
// string table, what counts as no name at all, and whether a field losing the focus was
// left by the person.

#include <string>

#include "platform/CString.h"
#include "platform/Crt.h"
#include "platform/Variant.h"
#include "platform/Window.h"
#include "kolvane/UnicodeEditCtrl.h"
#include "kolvane/UnicodeListBoxCtrl.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/StringW.h"

namespace dialogs {

// A VARIANT holding a copy of the text for as long as it lives.
class TextVariant {
public:
    explicit TextVariant(const StringW& text) {
        VariantInit(&m_value);
        text.StoreToVariant(m_value);
    }
    ~TextVariant() { VariantClear(&m_value); }
    TextVariant(const TextVariant&) = delete;
    TextVariant& operator=(const TextVariant&) = delete;
    const VARIANT& Get() const { return m_value; }

private:
    VARIANT m_value;
};

// The text of a VARIANT the caller owns, which is cleared.
inline StringW TakeText(VARIANT value) {
    StringW text(value);
    VariantClear(&value);
    return text;
}

inline long AddEntry(CUnicodeListBoxCtrl& list, const StringW& text, short style) {
    TextVariant value(text);
    return list.AddString(value.Get(), style);
}

inline StringW EntryText(CUnicodeListBoxCtrl& list, long index) {
    return TakeText(list.GetItemString(index));
}

inline StringW EditText(CUnicodeEditCtrl& edit) {
    return TakeText(edit.GetString());
}

inline void SetEditText(CUnicodeEditCtrl& edit, const StringW& text) {
    TextVariant value(text);
    edit.SetString(value.Get());
}

inline void SetCaption(CWnd& window, UINT captionId) {
    window.SetWindowText(LoadResourceString(captionId));
}

// A name of nothing but blanks is as good as none: the dialogs that refuse an empty name
// refuse it as well. A blank is a Unicode white-space character, whatever the process's
// locale; narrow text is read in the ANSI code page it is written in.
inline bool IsBlankName(const StringW& name) {
    for (int i = 0; i < name.GetLength(); ++i)
        if (!::iswspace(name[i]))
            return false;
    return true;
}

inline bool IsBlankName(const CString& name) {
    return IsBlankName(StringW(static_cast<LPCSTR>(name)));
}

// The text of a dialog's control.
inline CString ItemText(HWND dialog, int id) {
    HWND item = ::GetDlgItem(dialog, id);
    const int length = ::GetWindowTextLengthA(item);
    if (length <= 0)
        return CString();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int read = ::GetWindowTextA(item, text.data(), length + 1);
    return CString(text.c_str(), read > 0 ? read : 0);
}

// Whether a field told it lost the focus was left by the person for another control of its
// window. The focus going to no window (the person turned to another program) or to another
// window (a box the program raised, another of its windows) leaves the field with its window:
// the field is theirs again as they left it when they come back, and nothing it does on being
// left (a box, its text shown anew) is for now.
inline bool FieldLeftWithinItsWindow(HWND field) {
    const auto topLevel = [](HWND window) {
        while (window && (::GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD))
            window = ::GetParent(window);
        return window;
    };
    const HWND focus = ::GetFocus();
    return focus && topLevel(focus) == topLevel(field);
}

} // namespace dialogs
