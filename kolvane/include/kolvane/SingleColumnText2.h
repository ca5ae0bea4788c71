#pragma once

// CSingleColumnText2: the paragraph model of single-column text, an array of owned
// paragraphs (CSCEntry) in which a slot may be null. It stores, copies and streams its
// paragraphs and makes a prompt text of itself (CSingleColumnPromptText2), but does not
// lay them out: its line, layout, field, validation and export operations are fixed
// answers (-1 heights, counts and positions, empty texts, nothing exported).
//
// Stream record, version 256: u32 version, u16 default locale, the default font's record,
// u32 width, u32 prompt adjustment, u32 total edit height, u32 total prompt height, u32
// presenter-table version stamp, u32 entry count, then per slot a u32 present flag (1 or
// 0) followed, for 1, by the paragraph's record (SCEntry.h). Reading replaces the
// paragraphs held; a record that fails to read leaves the document as it was.

#include <memory>
#include <vector>

#include "platform/Collections.h"
#include "platform/Types.h"
#include "kolvane/ResultCode.h"
#include "kolvane/SCEntry.h"
#include "kolvane/TextObject.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/StringW.h"

class CFieldStore;
class CImportTarget;
class CPromptText;
class CSCTextOwnerInterface;
class SCTEntry;

class KOLVANE_API CSingleColumnText2 : public CTextObject {
    DECLARE_DYNAMIC(CSingleColumnText2)
public:
    static const GUID kClassId;

    explicit CSingleColumnText2(CSCTextOwnerInterface* owner);
    // A deep copy: every paragraph copied, null slots kept. The source's lock is not taken.
    CSingleColumnText2(const CSingleColumnText2& other);
    CSingleColumnText2& operator=(const CSingleColumnText2&) = delete;
    ~CSingleColumnText2() override;

    // ---- The text-object operations.

    GUID GetClassID() override;
    UINT GetTypeNameIDS() override;
    // Version 256 only.
    void ReadStream(CStream& stream) override;
    // Reads nothing.
    void ReadStreamVer13(CStream& stream) override;
    void WriteStream(CStream& stream) override;
    // Takes no lock.
    CTextObject* CreateCopy() override;
    int CanExportToFilter() override;
    int GetExportFontScaleFactor() override;
    // Exports nothing; answers success.
    resultCode ExportToFilter(CExportFilter* filter, const CFieldStore& fields,
                              CProgressSink* progress) override;
    // Answers success without changing anything.
    resultCode ValidateData(CFontReplaceSink* fonts, CProgressSink* progress, int forceRewrap,
                            int& rewrapped, CFieldStore& fields, int allowReplace) override;
    // Calculates nothing; answers 0.
    int CalculateFields(const CFieldStore& fields, CFieldWriteSink* sink) override;
    // Success for field 7 (the presenter), code 17 for any other.
    resultCode CalculateForChangedField(const CFieldStore& fields, int id) override;
    // Both add nothing.
    void GetAutomationEvents(CTextEventList& events) override;
    void GetIndexWordList(CArray<StringW, const WCHAR*>& words) override;
    // The default locale's direction.
    int GetBaseDirection(int flag) override;
    WORD GetDefaultLocale() override;
    // Sets the count to -1, empties the tokens and answers 0.
    int BuildNaloScriptTokenList(int& count, CArray<StringW, const WCHAR*>& tokens) override;
    void GetNaloScriptTokenArray(CArray<StringW, const WCHAR*>& tokens) override;

    // ---- Creation and the owner.

    // Width, prompt adjustment 2, totals 0, the owner's presenter-table version stamp, the
    // locale (the keyboard's for 0) and the font; with addFirst, paragraph 0 is made and
    // the positions are laid out. Paragraphs already held stay.
    void CreateNew(int width, const CFontDescriptor& font, int addFirst, WORD locale);
    void ChangeOwnerInterface(CSCTextOwnerInterface* owner) { m_owner = owner; }
    CSCTextOwnerInterface* GetOwnerInterface() const { return m_owner; }
    CFontDescriptor GetDefaultFont() const { return m_defaultFont; }
    int GetWidth() const { return m_width; }
    int GetPromptAdjustment() const { return m_promptAdjustment; }
    int GetTotalEditHeight() const { return m_totalEditHeight; }
    DWORD GetPresenterTableVersionStamp() const { return m_versionStamp; }

    // ---- Paragraphs. Indexes outside the slots get null or change nothing.

    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    // The paragraph of the slot (null for a null slot).
    CSCEntry* GetEntry(int index) const;
    // The paragraph of the slot, made when the slot is null or past the end (the slots
    // grow with null ones). A new paragraph takes the alignment of the nearest paragraph
    // above it; without one, 2 for a right-to-left default locale, else 0.
    CSCEntry* GetEntryCreate(int index);
    // Both destroy the paragraph and remove the slot.
    void DeleteEntry(int index);
    void RemoveEntry(int index);
    // Empties the slot; the caller takes the paragraph over.
    void SetEntryNull(int index);
    // A null slot at the index (0 to the slot count).
    void InsertEntry(int index);
    // The document takes the paragraph over (null appends a null slot).
    void AppendEntry(CSCEntry* entry);
    void SwapEntries(int first, int second);
    // No paragraph holds an item.
    bool IsEmpty() const;

    // Under the lock: each paragraph's edit position is the sum of the heights (cy) above
    // it and its prompt position the sum of (cy + prompt adjustment); the sums become the
    // totals. Null slots take no height.
    void CalculatePositions();

    // ---- Import and the prompt text.

    // The single-column import target (it builds a CSingleColumnText).
    static CImportTarget* CreateImportTarget(CSCTextOwnerInterface* owner, CFieldStore* fields);
    // A new CSingleColumnPromptText2 over a copy of this document, the fields and the
    // owner's presenter table; a failed initialisation deletes it and is answered. The
    // integers are not used.
    resultCode CreatePromptText(CPromptText*& result, int value1, int value2,
                                const CFieldStore& fields);

    // ---- Line and layout operations: fixed answers.

    int GetLineCount() const { return -1; }
    SCTEntry* GetLine(int) const { return nullptr; }
    int GetLineEditPos(int) const { return -1; }
    int GetLineEditHeight(int) const { return -1; }
    int GetLineFromEditPos(int) const { return -1; }
    int GetLinePromptPos(int) const { return -1; }
    int GetLinePromptHeight(int) const { return -1; }
    int GetLineFromPromptPos(int) const { return -1; }
    int FindNextMarkerPrompt(int) const { return -1; }
    int FindPreviousMarkerPrompt(int) const { return -1; }
    int GetTotalEditorHeight() const { return -1; }
    int GetTotalEditorWidth() const { return -1; }
    int GetTotalPromptHeight() const { return -1; }
    void SetPromptAdjustment(int) {}
    void SetNewPromptWidth(int, const CFieldStore&) {}
    StringW GetPromptCaptionText(int) const { return StringW(); }
    // Empties the list.
    void GetExtMarkerList(CTextEventList& markers);

private:
    CSCTextOwnerInterface* m_owner;
    CFontDescriptor m_defaultFont;
    WORD m_defaultLocale;
    int m_promptAdjustment;
    int m_width;
    int m_totalPromptHeight;
    int m_totalEditHeight;
    DWORD m_versionStamp;
    std::vector<std::unique_ptr<CSCEntry>> m_entries;
};
