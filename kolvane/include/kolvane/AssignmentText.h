#pragma once

// CAssignmentText: the plain-text kind of script document: one UTF-16 text with lines
// separated by CR LF, a locale and no formatting. Beyond the simple text it keeps print
// lines (the text broken to a printer width), exports its lines as script text, counts
// words and holds a host's owner interface (not owned).
//
// Its own stream record, before the simple text's: u32 version 256.

#include "platform/Collections.h"
#include "kolvane/SimpleText.h"
#include "tavrel/StringW.h"

class CAssignmentTextOwnerInterface;
class CFieldStore;
class CImportTarget;

class KOLVANE_API CAssignmentText : public CSimpleText {
    DECLARE_DYNCREATE(CAssignmentText)
public:
    static const GUID kClassId;

    CAssignmentText();
    explicit CAssignmentText(CAssignmentTextOwnerInterface* owner);
    // The text, locale and owner; the copy has no print lines.
    CAssignmentText(const CAssignmentText& source);
    ~CAssignmentText() override;

    void ChangeOwnerInterface(CAssignmentTextOwnerInterface* owner) { m_owner = owner; }
    CAssignmentTextOwnerInterface* GetOwnerInterface() const { return m_owner; }

    // A new assignment import target filling the store (not owned, may be null); the
    // caller owns it and takes the built text with DetachResult.
    static CImportTarget* CreateImportTarget(CFieldStore* fields);

    CSimpleText* CreateSimpleTextCopy() override;
    // Nothing to calculate: 0.
    int DoCalculateFields(const CFieldStore& fields, CFieldWriteSink* sink) override;
    // Any version but 256 throws the invalid-version exception.
    void ReadTypeSpecificData(CStream& stream) override;
    void WriteTypeSpecificData(CStream& stream) override;
    UINT GetSpecificTypeName() override;
    GUID GetSpecificClassID() override;
    // Each line of the text as script text (a hard return after each CR LF), under the
    // document lock. The caller makes the frame of the export; fields and progress are not
    // used.
    resultCode ExportAssignmentText(CExportFilter* filter, const CFieldStore& fields,
                                    CProgressSink* progress) override;
    int AllowExportAssignmentToFilter() override;
    // Breaks the text into lines no wider than maxWidth less the "Print Scale Fix"
    // correction of the registry, read for every word; a failure to open its key is thrown
    // and the lines prepared so far stay. A character wider than the width stands alone on
    // its line.
    void PreparePrintLines(int maxWidth, CUniRender& render, int expandTabs,
                           int tabSpaces) override;
    // 1 and the line for an index in range; else 0 with the line untouched.
    int GetPrintLine(int index, StringW& line) override;
    int GetPrintLinesCount() override;
    int CalculateFieldsDirect(CFieldStore& fields) override;

    // Runs of characters other than U+0020.
    void GetWordCount(int& count);

private:
    CArray<StringW, const WCHAR*> m_printLines;
    CAssignmentTextOwnerInterface* m_owner;
};
