#include "kolvane/NSMLDecodeConfig.h"
#include "kolvane/NSMLImportPage.h"
#include "tavrel/CodePageConversion.h"
#include "KolvaneStrings.h"

#include "platform/CodePage.h"
#include "tavrel/ChainedException.h"
#include "tavrel/PropertyStore.h"
#include "tavrel/Stream.h"

IMPLEMENT_DYNAMIC(CNSMLDecodeConfig, CObject)

namespace {

constexpr DWORD kVersion = 256;
constexpr WORD kDefaultLocale = 2057;
constexpr LONG kDefaultTabSpaces = 5;

void WriteFlag(CPropertyStore& store, const char* name, BYTE flag) {
    store.SetValue(name, flag == 1 ? 1 : 0);
}

BYTE ReadFlag(const CPropertyStore& store, const char* name) {
    int value = 0;
    return store.GetValue(name, value) && value == 1 ? 1 : 0;
}

} // namespace

CNSMLDecodeConfig::CNSMLDecodeConfig()
    : m_locale(kDefaultLocale), m_codePage(static_cast<LONG>(GetACP())), m_skipFloatFiles(0),
      m_skipFilesWithNoNumber(0), m_skipFilesWithNoTitle(0), m_forceScriptColumnUpperCase(0),
      m_forceOtherColumnsUpperCase(0), m_suppressMoreThanReturns(0), m_stripExtraSpaces(0),
      m_convertTabsToSpaces(kDefaultTabSpaces), m_hrSpaceToHRTab(0), m_doubleSpaces(0),
      m_convertFromUTF8(0), m_stripNotPrompted(0), m_promptNotPrompted(0) {}

CNSMLDecodeConfig::CNSMLDecodeConfig(const CNSMLDecodeConfig& other) : CObject() {
    CopyHelper(other);
}

CNSMLDecodeConfig& CNSMLDecodeConfig::operator=(const CNSMLDecodeConfig& other) {
    if (this != &other)
        CopyHelper(other);
    return *this;
}

CNSMLDecodeConfig::~CNSMLDecodeConfig() = default;

void CNSMLDecodeConfig::CopyHelper(const CNSMLDecodeConfig& other) {
    m_locale = other.m_locale;
    m_codePage = other.m_codePage;
    m_skipFloatFiles = other.m_skipFloatFiles;
    m_skipFilesWithNoNumber = other.m_skipFilesWithNoNumber;
    m_skipFilesWithNoTitle = other.m_skipFilesWithNoTitle;
    m_forceScriptColumnUpperCase = other.m_forceScriptColumnUpperCase;
    m_forceOtherColumnsUpperCase = other.m_forceOtherColumnsUpperCase;
    m_suppressMoreThanReturns = other.m_suppressMoreThanReturns;
    m_stripExtraSpaces = other.m_stripExtraSpaces;
    m_convertTabsToSpaces = other.m_convertTabsToSpaces;
    m_hrSpaceToHRTab = other.m_hrSpaceToHRTab;
    m_doubleSpaces = other.m_doubleSpaces;
    m_convertFromUTF8 = other.m_convertFromUTF8;
    m_markerString = other.m_markerString;
    m_stripNotPrompted = other.m_stripNotPrompted;
    m_promptNotPrompted = other.m_promptNotPrompted;
}

void CNSMLDecodeConfig::WriteStream(CStream& stream) const {
    stream.write_DWORD(kVersion);
    stream.write_uint16(m_locale);
    stream.write_int32(m_codePage);
    stream.write_uint8(m_skipFloatFiles);
    stream.write_uint8(m_skipFilesWithNoNumber);
    stream.write_uint8(m_skipFilesWithNoTitle);
    stream.write_uint8(m_forceScriptColumnUpperCase);
    stream.write_uint8(m_forceOtherColumnsUpperCase);
    stream.write_int32(m_suppressMoreThanReturns);
    stream.write_uint8(m_stripExtraSpaces);
    stream.write_int32(m_convertTabsToSpaces);
    stream.write_uint8(m_hrSpaceToHRTab);
    stream.write_uint8(m_doubleSpaces);
    stream.write_uint8(m_convertFromUTF8);
    stream.Write(static_cast<const char*>(m_markerString));
    stream.write_uint8(m_stripNotPrompted);
    stream.write_uint8(m_promptNotPrompted);
}

void CNSMLDecodeConfig::ReadStream(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    if (version != kVersion)
        ThrowInvalidVersionException("NSML Decode Configuration", version, kVersion);
    CNSMLDecodeConfig read;
    stream.read_uint16(read.m_locale);
    stream.read_int32(read.m_codePage);
    stream.read_uint8(read.m_skipFloatFiles);
    stream.read_uint8(read.m_skipFilesWithNoNumber);
    stream.read_uint8(read.m_skipFilesWithNoTitle);
    stream.read_uint8(read.m_forceScriptColumnUpperCase);
    stream.read_uint8(read.m_forceOtherColumnsUpperCase);
    stream.read_int32(read.m_suppressMoreThanReturns);
    stream.read_uint8(read.m_stripExtraSpaces);
    stream.read_int32(read.m_convertTabsToSpaces);
    stream.read_uint8(read.m_hrSpaceToHRTab);
    stream.read_uint8(read.m_doubleSpaces);
    stream.read_uint8(read.m_convertFromUTF8);
    stream.Read(read.m_markerString);
    stream.read_uint8(read.m_stripNotPrompted);
    stream.read_uint8(read.m_promptNotPrompted);
    CopyHelper(read);
}

void CNSMLDecodeConfig::WriteToPropertyStore(CPropertyStore& store) const {
    store.SetValue("Code Page", static_cast<int>(m_codePage));
    store.SetValue("Locale", static_cast<int>(m_locale));
    WriteFlag(store, "Skip Float Files", m_skipFloatFiles);
    WriteFlag(store, "Skip No Number Files", m_skipFilesWithNoNumber);
    WriteFlag(store, "Skip No Title Files", m_skipFilesWithNoTitle);
    WriteFlag(store, "Force Script Column Uppercase", m_forceScriptColumnUpperCase);
    WriteFlag(store, "Force Other Columns Uppercase", m_forceOtherColumnsUpperCase);
    store.SetValue("Suppress More Than Returns", static_cast<int>(m_suppressMoreThanReturns));
    WriteFlag(store, "Strip Extra Spaces", m_stripExtraSpaces);
    store.SetValue("Convert Tabs To Spaces", static_cast<int>(m_convertTabsToSpaces));
    WriteFlag(store, "HRSpace to HRTab", m_hrSpaceToHRTab);
    WriteFlag(store, "Double Spaces", m_doubleSpaces);
    WriteFlag(store, "Convert From UTF8", m_convertFromUTF8);
    store.SetValue("Marker String", static_cast<const char*>(m_markerString));
    WriteFlag(store, "Strip Not Prompted", m_stripNotPrompted);
    WriteFlag(store, "Prompt Not Prompted", m_promptNotPrompted);
}

void CNSMLDecodeConfig::ReadFromPropertyStore(const CPropertyStore& store) {
    int value = 0;
    if (store.GetValue("Code Page", value))
        m_codePage = value;
    unsigned int locale = 0;
    if (store.GetValue("Locale", locale))
        m_locale = static_cast<WORD>(locale);
    m_skipFloatFiles = ReadFlag(store, "Skip Float Files");
    m_skipFilesWithNoNumber = ReadFlag(store, "Skip No Number Files");
    m_skipFilesWithNoTitle = ReadFlag(store, "Skip No Title Files");
    m_forceScriptColumnUpperCase = ReadFlag(store, "Force Script Column Uppercase");
    m_forceOtherColumnsUpperCase = ReadFlag(store, "Force Other Columns Uppercase");
    if (store.GetValue("Suppress More Than Returns", value))
        m_suppressMoreThanReturns = value;
    m_stripExtraSpaces = ReadFlag(store, "Strip Extra Spaces");
    if (store.GetValue("Convert Tabs To Spaces", value))
        m_convertTabsToSpaces = value;
    m_hrSpaceToHRTab = ReadFlag(store, "HRSpace to HRTab");
    m_doubleSpaces = ReadFlag(store, "Double Spaces");
    m_convertFromUTF8 = ReadFlag(store, "Convert From UTF8");
    StringA marker;
    if (store.GetValue("Marker String", marker))
        m_markerString = marker;
    m_stripNotPrompted = ReadFlag(store, "Strip Not Prompted");
    m_promptNotPrompted = ReadFlag(store, "Prompt Not Prompted");
}

void CNSMLDecodeConfig::AddPropertyPages(CWJPropertySheet& sheet) {
    sheet.AddPage(new PPage_NSMLImporter(this));
    AddCodePagePropertyPage(sheet, &m_codePage, IDS_CODE_PAGE);
}
