/*
 * Chooses an export profile's format and destination, and opens the settings sheet that fits each
 * choice. The two choices are held in m_format and m_destination until CommitData stores them in
 * the profile. The settings pages are given the profile itself, so what they commit doesn't pass
 * through this page's members. LoadInitialData must come before the first exchange, which selects
 * the radios from those members.
 */
#include "kolvane/UESProfilePages.h"
#include "platform/Controls.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kNative = 1024;
constexpr int kLocalFolder = 1026;
constexpr int kFTPClient = 1027;
constexpr int kSegmented = 1025;
constexpr int kFormatSettings = 1028;
constexpr int kDestinationSettings = 1029;
} // namespace

IMPLEMENT_DYNAMIC(PPage_UESProfileMain, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_UESProfileMain, CWJPropertyPage)
ON_BN_CLICKED(kNative, &PPage_UESProfileMain::OnRadio)
ON_BN_CLICKED(kSegmented, &PPage_UESProfileMain::OnRadio)
ON_BN_CLICKED(kLocalFolder, &PPage_UESProfileMain::OnRadio)
ON_BN_CLICKED(kFTPClient, &PPage_UESProfileMain::OnRadio)
ON_BN_CLICKED(kFormatSettings, &PPage_UESProfileMain::OnFormatSettings)
ON_BN_CLICKED(kDestinationSettings, &PPage_UESProfileMain::OnDestinationSettings)
END_MESSAGE_MAP()

PPage_UESProfileMain::PPage_UESProfileMain(CUESProfileConfig* profile)
    : CWJPropertyPage(IDD_PPAGE_UES_PROFILE_MAIN, 0), m_profile(profile) {}

void PPage_UESProfileMain::LoadInitialData() {
    m_format = m_profile->m_methodType;
    m_destination = m_profile->m_writerType;
}

BOOL PPage_UESProfileMain::CommitData() {
    // The radio's index is stored as the enum value unchanged, so the radios must stand in the
    // same order as the enum's values.
    m_profile->m_methodType = static_cast<eUESMethodType>(m_format);
    m_profile->m_writerType = static_cast<eUESWriterType>(m_destination);
    return TRUE;
}

// A value no radio stands for shows none and stays as it is until one is chosen.
static void ExchangeChoice(CDataExchange* dx, int firstRadio, int& value) {
    // A stored 3 is shown as -1, no radio. Saving with none chosen reads -1 back and leaves the 3;
    // choosing the second radio makes it 1.
    int shown = value >= 0 && value <= 1 ? value : -1;
    DDX_Radio(dx, firstRadio, shown);
    if (dx->m_bSaveAndValidate && shown >= 0)
        value = shown;
}

void PPage_UESProfileMain::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    // DDX_Radio counts from the first radio of a group, so kNative gives 0 and kSegmented 1;
    // likewise kLocalFolder gives 0 and kFTPClient 1.
    ExchangeChoice(dx, kNative, m_format);
    ExchangeChoice(dx, kLocalFolder, m_destination);
}

BOOL PPage_UESProfileMain::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    SetControlStates();
    return TRUE;
}

void PPage_UESProfileMain::SetControlStates() {
    if (!m_hWnd)
        return;
    ::EnableWindow(::GetDlgItem(m_hWnd, kFormatSettings), m_format >= 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, kDestinationSettings), m_destination >= 0);
}

void PPage_UESProfileMain::OnRadio() {
    // Reads the new choice first, since SetControlStates goes by the members and not by the
    // radios.
    UpdateData(TRUE);
    SetControlStates();
    SetModified(TRUE);
}

void PPage_UESProfileMain::OnFormatSettings() {
    // The choice on the page decides, not the profile's, so a format just clicked can be set up
    // before it is committed. A value kept from the profile that matches neither format opens
    // nothing.
    if (m_format != eUESMethodNative && m_format != eUESMethodSegment)
        return;
    CWJPropertySheet sheet(IDS_EXPORT_FORMAT_SETTINGS, this, 0);
    sheet.SetAutoDeleteMode(TRUE);
    if (m_format == eUESMethodNative) {
        sheet.AddPage(new PPage_UES_NativeMethod(m_profile));
    } else {
        sheet.AddPage(new PPage_UES_SegmentFiles(m_profile));
        sheet.AddPage(new PPage_UES_SegmentData(m_profile));
        sheet.AddPage(new PPage_UES_FieldList(&m_profile->m_fieldList));
    }
    sheet.DoModal();
    SetControlStates();
    SetModified(TRUE);
}

void PPage_UESProfileMain::OnDestinationSettings() {
    if (m_destination != eUESWriterLocalFolder && m_destination != eUESWriterFTPClient)
        return;
    CWJPropertySheet sheet(IDS_EXPORT_DESTINATION_SETTINGS, this, 0);
    sheet.SetAutoDeleteMode(TRUE);
    if (m_destination == eUESWriterLocalFolder)
        sheet.AddPage(new PPage_UES_LocalFolder(m_profile));
    else
        sheet.AddPage(new PPage_UES_FTPClientList(m_profile));
    sheet.DoModal();
    SetControlStates();
    SetModified(TRUE);
}
