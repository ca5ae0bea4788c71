#pragma once

// What the dialogs share: the Unicode controls' texts as VARIANTs, and a caption from the
// string table.

#include "platform/Variant.h"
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

} // namespace dialogs
