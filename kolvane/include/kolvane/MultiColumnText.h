#pragma once

// CMultiColumnText: the multi-column (TV) script document, an ordered list of sections
// (text, page break, section break) that it owns, with its default locale, the font of
// controls and the version stamp of the presenter table its text was last given presenter
// states from. It asks its owner for shared settings; a document without an owner answers
// through a built-in one that answers as the archive story does (an empty presenter table,
// the default layout, read rate 180, no clip status).
//
// Stream record (version 256): u32 version, u16 default locale, u32 presenter-table
// version stamp, control font, u32 section count, then each section as u32 type and the
// section's own record. The older container's record (ReadStreamVer13, versions 256-258)
// reads its sections into the first section.

#include "platform/Collections.h"
#include "platform/Types.h"
#include "kolvane/MCCursor.h"
#include "kolvane/MCItem.h"
#include "kolvane/MCScriptOwnerInterface.h"
#include "kolvane/TextObject.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/StringA.h"

class CConfigStore;
class CFieldStore;
class CImportTarget;
class CMCEntry;
class CMCLayout;
class CMCScriptDraw;
class CMCScriptProfile;
class CMCShotInfoHelper;
class CTextColourTable;
class CMCScriptDraw;
class CMCSection;
class CPromptText;
class CAudioClipTextEvent;
class CCGTextEvent;
class CDorvGraphicTextEvent;
class CMOSTextEvent;
class CTextEvent;
class CUserTextEvent;
class CVTRTextEvent;
class CVideoClipInterface;
class CVideoClipTextEvent;
class CWnd;

class KOLVANE_API CMultiColumnText : public CTextObject {
    DECLARE_DYNAMIC(CMultiColumnText)
public:
    static const GUID kClassId;

    // No sections, an empty control font.
    explicit CMultiColumnText(CMCScriptOwnerInterface* owner);
    // Copies the fields and a clone of every section.
    CMultiColumnText(const CMultiColumnText& other);
    CMultiColumnText& operator=(const CMultiColumnText&) = delete;
    // Deletes the sections, the last first.
    ~CMultiColumnText() override;

    // ---- The text-object operations.

    GUID GetClassID() override;
    UINT GetTypeNameIDS() override;
    // Appends the record's sections to those present; a section that fails to read is
    // deleted and the exception passes on, the sections before it stay.
    void ReadStream(CStream& stream) override;
    void ReadStreamVer13(CStream& stream) override;
    void WriteStream(CStream& stream) override;
    CTextObject* CreateCopy() override;
    int CanExportToFilter() override;
    int GetExportFontScaleFactor() override;
    // ---- Export and import.
    // ExportToFilter sends a filter that takes multi-column scripts the sections with
    // ExportToMultiColumnFilter, any other the script column of every text section as one
    // single-column text. Both re-initialise their item exporter at each text section, so
    // that a section's items are read with its own locale and font tables. The first
    // filter answer other than 0 and 159 ends the export and is returned.
    resultCode ExportToMultiColumnFilter(CExportFilter* filter, const CFieldStore& fields,
                                         CProgressSink* progress);
    // A target that builds a new document for the owner from import calls, its field
    // writes going into the store (which may be null); the caller owns it.
    static CImportTarget* CreateImportTarget(CMCScriptOwnerInterface* owner, CFieldStore* fields);
    resultCode ExportToFilter(CExportFilter* filter, const CFieldStore& fields,
                              CProgressSink* progress) override;
    resultCode ValidateData(CFontReplaceSink* fonts, CProgressSink* progress, int forceReformat,
                            int& changed, CFieldStore& fields, int option) override;
    int CalculateFields(const CFieldStore& fields, CFieldWriteSink* sink) override;
    resultCode CalculateForChangedField(const CFieldStore& fields, int id) override;
    void GetAutomationEvents(CTextEventList& events) override;
    void GetIndexWordList(CArray<StringW, const WCHAR*>& words) override;
    // 1 when the column's text runs right to left: the first strong character of the
    // column in the first section decides, else the default locale.
    int GetBaseDirection(int column) override;
    WORD GetDefaultLocale() override;
    int BuildNaloScriptTokenList(int& position, CArray<StringW, const WCHAR*>& tokens) override;
    void GetNaloScriptTokenArray(CArray<StringW, const WCHAR*>& tokens) override;

    // ---- Creation and the owner.

    // One text section with the profile's layout (the owner's default layout without a
    // profile); locale 0 takes the current keyboard's. The name is not kept.
    void CreateEmpty(CMCScriptProfile* profile, const WCHAR* name, WORD locale);
    void CreateEmptyText(CMCLayout* layout, const WCHAR* name, WORD locale);
    void ChangeOwnerInterface(CMCScriptOwnerInterface* owner) { m_owner = owner; }
    // The owner as set; null when there is none.
    CMCScriptOwnerInterface* GetOwnerInterface() const { return m_owner; }
    void SetOwnerInterfaceToNull() { m_owner = nullptr; }
    int GetDefaultReadRate();
    DWORD GetPresenterTableVersionStamp() const { return m_versionStamp; }

    CFontDescriptor GetControlFont() const { return m_controlFont; }

    // ---- Prompt text.
    // Builds the prompt text of the script (CMultiColumnPromptText::Initialise takes the
    // arguments); on success out is the new prompt text, owned by the caller, and the
    // result is 0. A failing build is deleted and its result answered, out untouched.
    resultCode CreatePromptText(CPromptText*& out, int fontScalePercent, int promptWidth,
                                const CFieldStore& fields, int makeTriggers, int limitBlankLines,
                                int maxBlankLines, int breakAtFullStops, int useOverrideFont,
                                const CString& overrideFontFace, int overrideFontSize);
    void SetControlFontSize(int size);
    void ResetControlFont(int size, const char* face);

    // ---- Layout dialogs over a copy of a section's layout (caption "Section Layout").

    // The first section's layout on the layout page alone; when the page changed it, every
    // text section from the last to the first is formatted with it (ask passed to
    // FormatSection) and the answer is 1, else 0. 0 as well when the first section is not
    // a text section. fontDialogFlag goes to the columns' font dialog.
    int FormatAllTextSections(CWnd* parent, CConfigStore* store, CMCScriptDraw& draw,
                              CMCCursor& caret, int ask, int fontDialogFlag);
    // The section's layout on both layout pages; when they changed it, every text section of
    // the section's group (the run without a section break around it; page breaks do not
    // end it) is formatted with it in document order. Nothing for a section that is missing
    // or not a text section.
    void FormatSectionGroup(CWnd* parent, int section, CConfigStore* store, CMCScriptDraw& draw,
                            CMCCursor& caret, int ask, int fontDialogFlag);

    // ---- Sections.

    int GetSectionCount() const { return static_cast<int>(m_sections.GetSize()); }
    // 0 <= index < GetSectionCount() is the caller's limit.
    CMCSection* GetSection(int index) const { return m_sections[index]; }
    // The document takes the section over.
    void InsertSection(CMCSection* section, int index);
    int AppendSection(CMCSection* section);
    // The caller takes the section over; null outside the list.
    CMCSection* DetachSection(int index);
    // Numbers and positions the sections in order; the total height is their sum.
    void UpdateIndex();
    int GetTotalHeight() const { return m_totalHeight; }
    int GetSectionTop(int section) const;
    // The last section whose top is at most y; -1 without one.
    int FindSectionFromYPos(int y) const;
    int GetLineHeight(int section, int line) const;
    int GetLineYPos(int section, int line) const;
    int GetMaxSectionWidthEditor() const;
    int GetMaxSectionWidthPrint(int scriptOnly) const;

    CMCEntry* GetEntry(const CMCCursor& cursor) const;
    CMCEntry* GetEntryCreate(const CMCCursor& cursor) const;
    CMCEntry* GetEntry(int section, int column, int line) const;
    CMCEntry* GetEntryCreate(int section, int column, int line) const;

    // The state the script column of a text section starts with: the attributes that the
    // presenter table's locks impose from the presenter of field 7 (or the default one),
    // that presenter's font when the font is locked (else an empty font), and the default
    // locale.
    void GetScriptColumnDefaultState(__mc_item_flags& flags, CFontDescriptor& font, WORD& locale,
                                     const CFieldStore& fields);

    // ---- Validation and layout.

    // Gives every section's items the states of the owner's presenter table and stores the
    // table's version stamp once every section has succeeded; then re-wraps the text. A
    // failing section is shown through the sink and its result answered.
    resultCode RecalculateForChangedPresenterTable(const CFieldStore& fields,
                                                   CProgressSink* progress);
    // Formats every text section, the last first, with the layout (FormatSection with the
    // given ask and no deleting without asking); 0 when there is no text section.
    int FormatAllTextSections(CWnd* parent, CMCScriptDraw& draw, CMCCursor& caret,
                              CMCLayout& layout, int ask);

    static int GetColumnBorderSpace_Left();
    static void SetColumnBorderSpace_Left(int space);
    static int GetColumnBorderSpace_Right();
    static void SetColumnBorderSpace_Right(int space);

    // ---- Text events of the item codes U+F303-U+F312.

    // A new empty event of the code's kind, owned by the caller; null for any other code.
    static CTextEvent* MakeTextEventForControl(WCHAR code);
    // The kind's class GUID; all zero for any other code.
    static GUID GetTextEventClassID(WCHAR code);
    // The event of the string's first unit, given the rest as its data; null for a code
    // without a kind.
    static CTextEvent* MakeTextEventFromData(const WCHAR* data);

    // ---- Event lists (MultiColumnTextEvents.cpp). Each list empties the caller's array
    // without deleting what it held, then appends new events the caller owns: the
    // controls of the columns left of each section's script column, and for audio clips
    // the column whose index is the first section's script column.
    void GetCaptionControlEvents(CTypedPtrArray<CPtrArray, CCGTextEvent*>& events);
    void GetUserControlEvents(CTypedPtrArray<CPtrArray, CUserTextEvent*>& events);
    void GetVideoClipControlEvents(CTypedPtrArray<CPtrArray, CVideoClipTextEvent*>& events);
    void GetVTRControlEvents(CTypedPtrArray<CPtrArray, CVTRTextEvent*>& events);
    void GetDorvGraphicControlEvents(CTypedPtrArray<CPtrArray, CDorvGraphicTextEvent*>& events);
    void GetMOSTextControlEvents(CTypedPtrArray<CPtrArray, CMOSTextEvent*>& events);
    void GetAudioControlEvents(CTypedPtrArray<CPtrArray, CAudioClipTextEvent*>& events);

    // Audio clips: the first of the script column; the first found from a position (every
    // section from the first, in the position's column, from the line after its line);
    // the ids' text forms in script order; the event of an id (owned by the caller).
    int GetFirstAudioEventID(GUID& id);
    int GetNextNearestAudioEventID(CMCCursor position, GUID& id);
    void GetAudioControlEventIDs(CArray<StringW, const WCHAR*>& ids);
    CAudioClipTextEvent* GetAudioControlEvent(GUID id);
    // What the owner reports; 0 when it writes nothing.
    eAudioClipEventStatus GetClipStatus(GUID id);
    void UpdateAudioEventStatusList(int value1, int value2);
    void MakeAudioClipEventIDsUnique();

    // MOS items: fresh ids; every item given the required type (4, 3, 2, 1 by the first
    // non-zero of the last four flags, else 0), 1 when one changed; the item of a unique
    // id (any letter case) rewritten, 1 when found.
    void MakeMOSTextEventIDsUnique();
    int ValidateMOSTextControlEvents(int type0, int type1, int type2, int type3, int type4);
    int UpdateMosEvent(const WCHAR* uniqueId, const WCHAR* name, const WCHAR* summary,
                       const WCHAR* item);

    // ---- Field calculation (MultiColumnTextFields.cpp). Each holds the document lock for
    // its whole run.

    // The editor's status figures split at the caret: word count, read time, SOT/DUR and
    // VO/ULAY times before it (fields 82, 81, 95, 97) and from it on (47, 46, 94, 96),
    // set in the store; 1 when any of the eight changed.
    int CalculateEditorFields(CMCCursor& caret, CFieldStore& fields);
    // Numbers the shots of every section in order, the number running on across sections.
    void DASN_FirstColumnSequential(int& shotNumber);

    // ---- Camera cards and shots (MultiColumnTextCameras.cpp). No lock is taken.

    // Fills the camera-card table with every card of the text sections whose name is in
    // the list (exact match, searched from the end); "*" is recorded as card -1, any other
    // name as its index. Cards not in the list are left out.
    void BuildCameraCardTable(const CArray<StringW, const WCHAR*>& cardNames, int anyColumn);
    // Appends, in table order, the position of every card of the index or of "*".
    void GetCameraCardTable(int card, CArray<CMCCursor, const CMCCursor&>& positions) const;
    // The first or last card of the script; 0 (name empty) when there is none.
    int GetFirstCameraCard(int anyColumn, StringW& name, CMCCursor& position);
    int GetLastCameraCard(int anyColumn, StringW& name, CMCCursor& position);
    // The shot that the position belongs to (from the first enabled column left of it),
    // the number as text and the camera of the entry at the position; with wholeText 0
    // the camera is reduced to the letter that follows a leading character.
    void ExtractCameraData(int wholeText, int number, const CMCCursor& position, StringW& shot,
                           StringW& numberText, StringW& camera);
    // 1 when the locked entries of the shot column are partly numbered and partly not.
    int CheckShotNumbering();
    // Adds every shot line of the text sections to the collector with its information;
    // unnumbered shots are named "!!" and the running counter, which is raised for each.
    // The first section result other than 0 and 159 is returned at once.
    resultCode BuildShotList(CMCShotInfoHelper* shots, int collectArg, int& unnumbered, int itemId);

    // ---- Script text (MultiColumnTextCaptions.cpp, MultiColumnTextWords.cpp).

    // The closed-caption text from the script position (section, line, item offset;
    // negative values count as 0) to the next hard return or presenter change, or until
    // maxChars characters were counted (0: no limit). The position becomes where the next
    // piece starts; a section past the last tells that the script is exhausted. With
    // withColours each character is preceded by its colour digit.
    StringW GetTarvoClosedCaptionString(int maxChars, int& section, int& line, int& offset,
                                        int withColours);
    // The padded text of every section, searching event data for the pattern; 0 as soon
    // as a section refuses (the text then holds what came before).
    int GetAsPaddedStringAndMatchAC(StringW& text, const WCHAR* pattern, bool& found,
                                    int wildcards);
    // The plain text of every section's script column; 0 as soon as a section refuses.
    int GetAsSimpleString(StringW& text);
    // The line lists of the export servers (MultiColumnTextExportServer.cpp): both lists
    // are emptied, then every section appends its left-side texts and script lines (or
    // paragraphs). The media items are appended to, not emptied.
    void GenerateGZXCompatibilityData(unsigned int codePage, CArray<StringA, const char*>& leftSide,
                                      CArray<StringA, const char*>& scriptLines);
    void GenerateExportServerData(CArray<StringW, const WCHAR*>& leftSide,
                                  CArray<StringW, const WCHAR*>& scriptLines, int withTimings,
                                  CVideoClipInterface* clips);
    void GenerateMosExportServerData(CArray<StringW, const WCHAR*>& leftSide,
                                     CArray<StringW, const WCHAR*>& paragraphs, int withTimings,
                                     CArray<StringW, const WCHAR*>& mediaItems);
    // Appends every section's words with their positions; holds the document lock.
    void GenerateArchiveWordList(CArray<StringW, const WCHAR*>& words,
                                 CArray<CMCCursor, CMCCursor&>& positions);
    // Marks length items from the position as a search hit (a control alone); nothing for
    // a position outside the script or a range past the end of its entry.
    void MarkHit(const CMCCursor& position, int length);
    // The next or previous marked hit, wrapping round the script once; 0 when none.
    int FindNextHitWord(CMCCursor& position);
    int FindPreviousHitWord(CMCCursor& position);

private:
    // A camera card found in the script: the index of its name in the list it was matched
    // against (-1 for "*") and its position.
    struct sCameraCard {
        int card = 0;
        CMCCursor position;
    };

    // ---- Field texts (MultiColumnTextFieldTexts.cpp).

    // The last six words of the script, each followed by a space.
    StringW GetOutWords();
    // The captions of the CG events, later sections first, at most ten.
    StringW GetCaptions();
    // The names of the audio clips, one a line, at most ten.
    StringW GetAudioEvents();
    int GetShowCaptionAtForTimes() const { return 1; }

    // The owner, or the built-in one.
    CMCScriptOwnerInterface* Owner() const;
    void DeleteSections();
    // Measures and wraps every section again with a drawer on the control font.
    void ReWrapAllSections(const CTextColourTable& colours, CProgressSink* progress);
    // The base direction of a column from the first letter of the first section.
    int FindBaseDirection(int column);

    CArray<CMCSection*, CMCSection*> m_sections;
    CArray<sCameraCard, const sCameraCard&> m_cameraCards;
    // The speech-following tokens, 8-bit text in the process's ANSI code page.
    CArray<StringA, const char*> m_scriptTokens;
    int m_totalHeight;
    WORD m_defaultLocale;
    CFontDescriptor m_controlFont;
    DWORD m_versionStamp;
    CMCScriptOwnerInterface* m_owner;
    // While every section is wrapped again: the index is brought up to date once at the
    // end, and each column's base direction is found once (wrapping moves items between
    // lines, never past each other, so the first letter stays the first), -1 until then.
    bool m_rewrapping = false;
    int m_rewrapBaseDirection[8] = {}; // one a column
    // While sections are read: each section asks for the index as it finishes, but the
    // document numbers them once at the end. The number of sections the last request saw,
    // -1 before one.
    bool m_reading = false;
    int m_indexAskedFor = -1;
    // Numbers and positions the first count sections; the total height is their sum.
    void IndexSections(int count);
    struct sReading; // sets m_reading for a read
};
