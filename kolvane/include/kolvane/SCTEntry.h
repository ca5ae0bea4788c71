#pragma once

// SCTEntry: one line of a single-column document: its text with in-band control
// characters, its measured size, its tops in the editor and the prompter, its
// justification and the cached state at its start.
//
// Stream record (no version word; it lives inside the document's record): the text as a
// wide string, u32 justify mode, u32 size (cx in the low 16 bits, cy in the high, each
// modulo 65,536), i32 edit position, i32 prompt position. The cache, the line spacing and
// the extra scan lines are not stored.

#include "platform/Geometry.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/ScriptState.h"
#include "tavrel/StringW.h"

class CStream;

class KOLVANE_API SCTEntry : public CObject {
    DECLARE_DYNAMIC(SCTEntry)
public:
    enum { JUSTIFY_LEFT = 0, JUSTIFY_RIGHT = 1, JUSTIFY_CENTRE = 2 };

    SCTEntry();
    SCTEntry(const SCTEntry& other);
    SCTEntry& operator=(const SCTEntry& other);
    ~SCTEntry() override;

    StringW& GetData() { return m_text; }
    const StringW& GetData() const { return m_text; }
    void SetData(const WCHAR* text) { m_text = text; }
    int GetCharCount() const { return m_text.GetLength(); }
    int ContainsChar(WCHAR unit) const { return m_text.Find(unit) >= 0; }

    CSize GetSize() const { return m_size; }
    void SetSize(SIZE size) { m_size = CSize(size.cx, size.cy); }
    // The height in a prompt text: cy + extra scan lines when there are any, else line
    // spacing x cy.
    int GetHeight() const;
    int GetEditPos() const { return m_editPos; }
    void SetEditPos(int pos) { m_editPos = pos; }
    int GetPromptPos() const { return m_promptPos; }
    void SetPromptPos(int pos) { m_promptPos = pos; }

    int GetJustifyMode() const { return m_justify; }
    void SetJustifyMode(int mode) { m_justify = mode; }
    int RightJustified() const { return m_justify == JUSTIFY_RIGHT; }
    void SetRightJustify(int right) { m_justify = right ? JUSTIFY_RIGHT : JUSTIFY_LEFT; }
    // The justify mode only.
    void CopyFlags(const SCTEntry& other) { m_justify = other.m_justify; }

    int GetLineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(int spacing) { m_lineSpacing = spacing; }
    int GetExtraScanlines() const { return m_extraScanlines; }
    void SetExtraScanlines(int extra) { m_extraScanlines = extra; }

    int IsCacheValid() const { return m_cacheValid; }
    // Copies the cached state and answers true when the cache is valid; otherwise false
    // with state untouched.
    int GetCachedState(CScriptState& state) const;
    void SetCachedState(const CScriptState& state);
    void InvalidateStateCache() { m_cacheValid = 0; }

    int HardStart() const;
    int HardEnd() const;
    int GetFirstLegalPos() const;
    int GetLastLegalPos() const;
    int FindHardStartChar(int from) const;
    int FindHardEndChar(int from) const;
    // The data of the first presenter name (to the next U+F300 or the end of the text) and
    // true; false with name untouched when the text holds none.
    int GetPresenterName(StringW& name) const;

    void WriteStream(CStream& stream) const;
    // A line read has an invalid cache and no spacing or extra scan lines; a failed read
    // leaves the line as it was.
    void ReadStream(CStream& stream);

private:
    StringW m_text;
    int m_justify = JUSTIFY_LEFT;
    CSize m_size;
    int m_editPos = -1;
    int m_promptPos = -1;
    int m_cacheValid = 0;
    CScriptState m_cachedState;
    int m_lineSpacing = 0;
    int m_extraScanlines = 0;
};
