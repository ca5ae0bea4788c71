#pragma once

// CNSMLDecodeConfig: the options of decoding NSML stories from another newsroom system
// (which files to skip, code page and locale, upper-casing, whitespace clean-up, the
// marker string, text marked as not prompted). The decoder reads them through the
// getters; the import page edits them.
//
// Record (little-endian; a flag is its byte as held): u32 version 256, u16 locale, i32
// code page, 5 flag bytes (skip float, no number, no title, script column upper case,
// other columns upper case), i32 suppressMoreThanReturns, 1 flag byte (strip extra
// spaces), i32 convertTabsToSpaces, 3 flag bytes (HR space to HR tab, double spaces,
// from UTF-8), the marker (the stream's wide string, through the ANSI code page), 2 flag
// bytes (strip not prompted, prompt not prompted).
//
// In a property store each field is one value (the names in the source); a flag is the
// integer 1 or 0.

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "tavrel/StringA.h"

class CPropertyStore;
class CStream;
class CWJPropertySheet;

class KOLVANE_API CNSMLDecodeConfig : public CObject {
    DECLARE_DYNAMIC(CNSMLDecodeConfig)
public:
    // Locale 2057, the ANSI code page, tabs to 5 spaces, everything else off or empty.
    CNSMLDecodeConfig();
    CNSMLDecodeConfig(const CNSMLDecodeConfig& other);
    CNSMLDecodeConfig& operator=(const CNSMLDecodeConfig& other);
    ~CNSMLDecodeConfig() override;

    WORD GetLocale() const { return m_locale; }
    int GetCodePageID() const { return m_codePage; }
    void SetCodePageID(int codePage) { m_codePage = codePage; }
    // A flag is set when its byte is not zero.
    bool GetSkipFloatFiles() const { return m_skipFloatFiles != 0; }
    bool GetSkipFilesWithNoNumber() const { return m_skipFilesWithNoNumber != 0; }
    bool GetSkipFilesWithNoTitle() const { return m_skipFilesWithNoTitle != 0; }
    bool GetForceScriptColumnUpperCase() const { return m_forceScriptColumnUpperCase != 0; }
    bool GetForceOtherColumnsUpperCase() const { return m_forceOtherColumnsUpperCase != 0; }
    int GetSuppressMoreThanReturns() const { return m_suppressMoreThanReturns; }
    bool GetStripExtraSpaces() const { return m_stripExtraSpaces != 0; }
    int GetConvertTabsToSpaces() const { return m_convertTabsToSpaces; }
    bool GetHRSpaceToHRTab() const { return m_hrSpaceToHRTab != 0; }
    bool GetDoubleSpaces() const { return m_doubleSpaces != 0; }
    bool GetConvertFromUTF8() const { return m_convertFromUTF8 != 0; }
    StringA GetMarkerString() const { return m_markerString; }
    bool GetStripNotPrompted() const { return m_stripNotPrompted != 0; }
    bool GetPromptNotPrompted() const { return m_promptNotPrompted != 0; }

    void WriteStream(CStream& stream) const;
    // Any version but 256 is refused; nothing changes unless the whole record reads.
    void ReadStream(CStream& stream);

    // A flag is written as 1 when its byte is exactly 1, else 0.
    void WriteToPropertyStore(CPropertyStore& store) const;
    // A missing integer or marker leaves its field; a flag is set exactly when its value is
    // the integer 1. "Locale" keeps its low 16 bits.
    void ReadFromPropertyStore(const CPropertyStore& store);

    // The NSML import page, then the code-page page over the code page; the caller runs
    // the sheet.
    void AddPropertyPages(CWJPropertySheet& sheet);

private:
    // The import page edits the fields as held.
    friend class PPage_NSMLImporter;

    void CopyHelper(const CNSMLDecodeConfig& other);

    WORD m_locale;
    LONG m_codePage;
    BYTE m_skipFloatFiles;
    BYTE m_skipFilesWithNoNumber;
    BYTE m_skipFilesWithNoTitle;
    BYTE m_forceScriptColumnUpperCase;
    BYTE m_forceOtherColumnsUpperCase;
    LONG m_suppressMoreThanReturns;
    BYTE m_stripExtraSpaces;
    LONG m_convertTabsToSpaces;
    BYTE m_hrSpaceToHRTab;
    BYTE m_doubleSpaces;
    BYTE m_convertFromUTF8;
    StringA m_markerString;
    BYTE m_stripNotPrompted;
    BYTE m_promptNotPrompted;
};
