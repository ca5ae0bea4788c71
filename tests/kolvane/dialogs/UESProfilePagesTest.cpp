// The export-service profile's sheets: the main page's choices and Settings buttons, the
// format and destination pages' fields, the list pages' buttons, and the FTP, field and
// file-name dialogs, with the default FTP password's setting kept out of every trace.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Crt.h"
#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "kolvane/DataFieldTable.h"
#include "kolvane/UESProfileConfig.h"
#include "kolvane/UESProfilePages.h"
#include "kolvane/support/DialogControls.h"
#include "support/RegistryFolder.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/WJPropertySheet.h"

namespace {

using dialoghost::Checked;
using dialoghost::Enabled;
using dialoghost::ItemText;
using dialoghost::PageOf;
using dialoghost::Press;
using dialoghost::PressLater;
using dialoghost::ScriptedLoops;
using Steps = std::vector<ScriptedLoops::Step>;

// Main page.
constexpr int kNative = 1024;
// Control ids of the main page: 1024 and 1025 choose the format, 1026 and 1027 the destination,
// and each pair has its own Settings button. The numbers have to match the page's template, as the
// steps reach the controls by id alone.
constexpr int kSegmented = 1025;
constexpr int kLocalFolder = 1026;
constexpr int kFTPClient = 1027;
constexpr int kFormatSettings = 1028;
constexpr int kDestinationSettings = 1029;
// List pages.
constexpr int kAdd = 1005;
constexpr int kRemoveFile = 1006;
// The up, down and prefix ids after this one belong to the file page; kUp and kDown serve the
// field list page as well.
constexpr int kFileList = 1041;
constexpr int kUp = 1044;
constexpr int kDown = 1045;
constexpr int kPrefix = 1046;
constexpr int kList = 1007;
constexpr int kModify = 1053;
constexpr int kRemoveField = 1054;
// The same number as kRemoveFile. An id is looked up inside one page's window, so the file page
// and the destination page can both use 1006; the two names keep it clear which button a test
// means.
constexpr int kRemoveClient = 1006;
// FTP dialog.
constexpr int kHost = 1030;
constexpr int kPort = 1031;
constexpr int kUser = 1032;
constexpr int kPassword = 1033;
constexpr int kFolder = 1034;
constexpr int kAppend = 1035;
// Field and file-name dialogs.
constexpr int kFieldCombo = 1057;
// Equal to kList, but in the file-name dialog it is the edit and on the list pages the list box,
// so the window passed along with it decides which control is meant.
constexpr int kFileName = 1007;

// Opened under HKEY_LOCAL_MACHINE by the tests of the default password, first to plant a value and
// later to show that reading the default does not create the key.
constexpr const char* kServerKey = "Software\\Brevant\\Ravlin Unicode Export Server";

// Tests read the state of OK right after calling this, so they count on the dialog having handled
// the edit's change notification before the call returns.
void SetText(HWND dialog, int id, const char* text) {
    ::SetDlgItemTextA(dialog, id, text);
}

// Copies the profile's file names, in their order, into plain strings, so that a whole list can be
// compared in one expectation and a failure prints both lists.
std::vector<std::string> Files(const CUESProfileConfig& profile) {
    CStringArray files;
    profile.SegmentMethod_GetSegmentFiles(files);
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
        out.emplace_back(static_cast<LPCSTR>(files[i]));
    return out;
}

// A profile of the given method and writer types, read from its record.
CUESProfileConfig Profile(LONG method, LONG writer) {
    // Goes through the stored record rather than a setter, so a test can also give types the pages
    // do not know, such as -1 or 2. Everything but the two types keeps the value InitDefault gave
    // it.
    CUESProfileConfig profile;
    profile.InitDefault();
    CMemoryStream stream(1024, 1024);
    profile.WriteData(stream);
    const DWORD size = stream.GetSize();
    // The record is copied out because it is patched below; the stream that wrote it stays as it
    // was.
    std::vector<BYTE> bytes(static_cast<const BYTE*>(stream.GetMemoryBufferPointer()),
                            static_cast<const BYTE*>(stream.GetMemoryBufferPointer()) + size);
    // The method is bytes 4 to 7 of the record and the writer bytes 8 to 11: Profile(2, 1) puts 2
    // in the first and 1 in the second, and leaves bytes 0 to 3 as WriteData made them. If the
    // record's layout changes, these offsets must change with it, since nothing here checks them.
    std::memcpy(bytes.data() + 4, &method, 4);
    std::memcpy(bytes.data() + 8, &writer, 4);
    // The vector is declared before this stream and so outlives it, which keeps the bytes valid
    // through ReadData.
    CMemoryStream edited(bytes.data(), static_cast<int>(bytes.size()));
    profile.ReadData(edited);
    return profile;
}

// Runs pages and dialogs modally with the test's steps as the user. googletest makes a new fixture
// for each test, so registry values set in one test are not there in the next.
class UESProfilePages : public dialogtest::DialogFixture {
protected:
    // One page on a sheet run with the steps.
    INT_PTR RunPage(CWJPropertyPage* page, Steps steps) {
        // The sheet lives only for this call, so a test reads results from the profile or list the
        // page was given, not from the page. Callers pass a page made with new and do not delete
        // it; the auto-delete mode leaves that to the sheet.
        CWJPropertySheet sheet("Settings", &m_parent, 0);
        sheet.SetAutoDeleteMode(TRUE);
        sheet.AddPage(page);
        // The script has to be in place before DoModal, which does not return until the sheet
        // closes. Steps run in order, each with the window whose modal loop is running then: the
        // sheet, a dialog it opened, then the sheet again once that dialog has closed.
        ScriptedLoops loops(std::move(steps));
        return sheet.DoModal();
    }

    // Holds the registry the test sees, so the password setting can be written and deleted freely.
    RegistryFolder m_registry;
};

TEST_F(UESProfilePages, ConfigureShowsTheNameInQuotesAndAnswersTheSheet) {
    // Both rounds make the same choices and differ only in the closing button, so any difference
    // in the profile afterwards comes from OK or Cancel.
    for (bool accept : {true, false}) {
        CUESProfileConfig profile = Profile(0, 0);
        std::string caption;
        ScriptedLoops steps([&](HWND sheet) {
            caption = dialoghost::Text(sheet);
            CPropertySheet* s = dialoghost::SheetOf(sheet);
            // A failed ASSERT in a lambda returns from the lambda alone; the test body goes on
            // after the sheet's loop ends.
            ASSERT_EQ(s->GetPageCount(), 1);
            EXPECT_TRUE(s->GetPage(0)->IsKindOf(RUNTIME_CLASS(PPage_UESProfileMain)));
            HWND p = PageOf(sheet);
            EXPECT_TRUE(Checked(p, kNative));
            EXPECT_TRUE(Checked(p, kLocalFolder));
            Press(p, kSegmented);
            Press(p, kFTPClient);
            Press(sheet, accept ? IDOK : IDCANCEL);
        });
        CArray<StringW> none;
        EXPECT_EQ(profile.Configure(&m_parent, u"Morning", none, none), accept);
        EXPECT_EQ(caption, "Configure Export Server Profile \"Morning\"");
        // OK carries both new choices into the profile. Cancel leaves the 0 and 0 it was made
        // with, which are the native format and the local folder.
        EXPECT_EQ(profile.GetMethodType(), accept ? eUESMethodSegment : eUESMethodNative);
        EXPECT_EQ(profile.GetWriterType(), accept ? eUESWriterFTPClient : eUESWriterLocalFolder);
    }
}

TEST_F(UESProfilePages, UnknownFormatsShowNoRadioAndTheirSettingsDoNothing) {
    struct Case {
        LONG method;
        bool button;
    };
    // Formats 0 and 1 have a radio button; -1 and 2 have none. They differ in the Settings button,
    // which is disabled for -1 but enabled for 2, where pressing it must still open nothing.
    for (Case c : {Case{-1, false}, Case{2, true}}) {
        CUESProfileConfig profile = Profile(c.method, 1);
        // The two windows tell whether Settings opened a sheet. If it did, the second step would
        // be given that sheet's window and afterPress would differ from mainSheet.
        HWND mainSheet = nullptr;
        HWND afterPress = nullptr;
        RunPage(new PPage_UESProfileMain(&profile),
                {[&](HWND sheet) {
                     mainSheet = sheet;
                     HWND p = PageOf(sheet);
                     EXPECT_FALSE(Checked(p, kNative));
                     EXPECT_FALSE(Checked(p, kSegmented));
                     EXPECT_TRUE(Checked(p, kFTPClient));
                     EXPECT_EQ(Enabled(p, kFormatSettings), c.button) << c.method;
                     EXPECT_TRUE(Enabled(p, kDestinationSettings));
                     // Choosing a destination keeps the unknown format.
                     Press(p, kLocalFolder);
                     // Buttons that may open a dialog are pressed with PressLater in these tests,
                     // so this step can finish first and the next one meets whatever window the
                     // press brings up.
                     PressLater(p, kFormatSettings);
                 },
                 [&](HWND sheet) {
                     afterPress = sheet;
                     Press(sheet, IDOK);
                 }});
        EXPECT_EQ(afterPress, mainSheet) << c.method;
        // OK saved the page, as the destination's change from 1 to the local folder shows, yet the
        // format is still the -1 or 2 it came with. Saving a page with no format radio set must
        // not put a known format in its place.
        EXPECT_EQ(static_cast<LONG>(profile.GetMethodType()), c.method);
        EXPECT_EQ(profile.GetWriterType(), eUESWriterLocalFolder);
    }
}

// The format sheet saves into the profile on its own OK, so cancelling the main sheet afterwards
// drops the choice of format but not the settings made beneath it.
TEST_F(UESProfilePages, AnAcceptedFormatSheetStaysWhenTheMainSheetIsCancelled) {
    CUESProfileConfig profile = Profile(0, 0);
    // Read before the dialogs run, since the check box is toggled and the expected result is the
    // opposite of whatever the default is.
    const bool quoted = profile.SegmentMethod_QuoteFields();
    std::string caption;
    std::vector<bool> kinds;
    ScriptedLoops steps(
        {[&](HWND sheet) {
             HWND p = PageOf(sheet);
             Press(p, kSegmented);
             PressLater(p, kFormatSettings);
         },
         [&](HWND formatSheet) {
             caption = dialoghost::Text(formatSheet);
             CPropertySheet* s = dialoghost::SheetOf(formatSheet);
             ASSERT_EQ(s->GetPageCount(), 3);
             // The order of the pages is part of what is checked. IsKindOf answers a BOOL, and the
             // comparison with FALSE makes it a bool, which the braces need because they refuse a
             // narrowing conversion from int.
             kinds = {s->GetPage(0)->IsKindOf(RUNTIME_CLASS(PPage_UES_SegmentFiles)) != FALSE,
                      s->GetPage(1)->IsKindOf(RUNTIME_CLASS(PPage_UES_SegmentData)) != FALSE,
                      s->GetPage(2)->IsKindOf(RUNTIME_CLASS(PPage_UES_FieldList)) != FALSE};
             // A property sheet creates a page's window when the page is first shown, so the
             // second page must be made active before its check box can be pressed.
             s->SetActivePage(1);
             Press(PageOf(formatSheet), 1049); // quote fields
             Press(formatSheet, IDOK);
         },
         [&](HWND sheet) { Press(sheet, IDCANCEL); }});
    CArray<StringW> none;
    EXPECT_FALSE(profile.Configure(&m_parent, u"P", none, none));
    EXPECT_EQ(caption, "Export Format Settings");
    EXPECT_EQ(kinds, (std::vector<bool>{true, true, true}));
    EXPECT_NE(profile.SegmentMethod_QuoteFields(), quoted);
    // The segmented radio was pressed before the format sheet opened, but it belongs to the
    // cancelled main sheet, so the method is still native.
    EXPECT_EQ(profile.GetMethodType(), eUESMethodNative);
}

TEST_F(UESProfilePages, DestinationSettingsOpenTheChosenDestinationsPage) {
    struct Case {
        int radio;
        const CRuntimeClass* page;
    };
    // Each case gives a radio button and the class of the one page its Settings button must open.
    for (Case c : {Case{kLocalFolder, RUNTIME_CLASS(PPage_UES_LocalFolder)},
                   Case{kFTPClient, RUNTIME_CLASS(PPage_UES_FTPClientList)}}) {
        // The profile starts with the local folder. The second case presses the FTP radio and
        // opens Settings without accepting the main sheet, so the page must follow the radio as it
        // stands and not the destination still stored in the profile.
        CUESProfileConfig profile = Profile(1, 0);
        std::string caption;
        bool kind = false;
        RunPage(new PPage_UESProfileMain(&profile),
                {[&](HWND sheet) {
                     Press(PageOf(sheet), c.radio);
                     PressLater(PageOf(sheet), kDestinationSettings);
                 },
                 [&](HWND destination) {
                     caption = dialoghost::Text(destination);
                     CPropertySheet* s = dialoghost::SheetOf(destination);
                     // The count is tested first, so a sheet with further pages fails even if its
                     // first page is of the right class.
                     kind = s->GetPageCount() == 1 && s->GetPage(0)->IsKindOf(c.page);
                     Press(destination, IDCANCEL);
                 },
                 [&](HWND sheet) { Press(sheet, IDCANCEL); }});
        EXPECT_EQ(caption, "Export Destination Settings");
        EXPECT_TRUE(kind) << c.radio;
    }
}

TEST_F(UESProfilePages, EveryCheckAndEditRoundTripsItsField) {
    CUESProfileConfig profile = Profile(0, 0);
    CUESProfileConfig defaults = profile;
    // Check box ids, in the order in which flags lists the matching settings: 5 on the native
    // page, 9 on the segment page and then 1037 on the local folder page, 15 in all. 1063 and 1064
    // appear on both format pages but stand for separate settings of each method.
    const int native[] = {1038, 1039, 1040, 1063, 1064};
    const int segment[] = {1048, 1049, 1050, 1058, 1059, 1060, 1061, 1063, 1064};
    // The order here must stay that of the id arrays, because the shown states are compared with
    // this list position by position.
    auto flags = [](const CUESProfileConfig& p) {
        return std::vector<bool>{
            p.NativeMethod_WriteStoryFiles(),     p.NativeMethod_ForceWriteFieldsTxt(),
            p.NativeMethod_WriteTransactions(),   p.NativeMethod_InitRemoveFiles(),
            p.NativeMethod_ShutdownRemoveFiles(), p.SegmentMethod_WriteEmptyFiles(),
            p.SegmentMethod_QuoteFields(),        p.SegmentMethod_WriteUCS2(),
            p.SegmentMethod_IgnoreHeldBreaks(),   p.SegmentMethod_WriteSegmentFilesOnly(),
            p.SegmentMethod_SkipToFirstBreak(),   p.SegmentMethod_WriteScript(),
            p.SegmentMethod_InitRemoveFiles(),    p.SegmentMethod_ShutdownRemoveFiles(),
            p.LocalFolder_AppendPromptID()};
    };
    // No check box in the lists above is for this setting, so saving the pages must leave it
    // alone; it is compared after each round.
    const bool heldItems = profile.SegmentMethod_WriteHeldItems();
    // Twice: every field flipped, then flipped back, with the edits changed each time.
    for (int round = 0; round < 2; ++round) {
        // Taken at the start of each round, so the second round expects what the first one saved
        // and not the defaults.
        const std::vector<bool> before = flags(profile);
        std::vector<bool> shown;
        RunPage(new PPage_UES_NativeMethod(&profile), {[&](HWND sheet) {
                    HWND p = PageOf(sheet);
                    for (int id : native) {
                        // The state is recorded before the press flips it, so shown collects what
                        // the page loaded from the profile.
                        shown.push_back(Checked(p, id));
                        Press(p, id);
                    }
                    Press(sheet, IDOK);
                }});
        RunPage(new PPage_UES_SegmentData(&profile), {[&](HWND sheet) {
                    HWND p = PageOf(sheet);
                    for (int id : segment) {
                        shown.push_back(Checked(p, id));
                        Press(p, id);
                    }
                    // The separator is typed as a decimal character code: 9 is a tab and 124 a
                    // vertical bar. Two different values show that the edit is saved in the second
                    // round too.
                    SetText(p, 1047, round == 0 ? "9" : "124");
                    Press(sheet, IDOK);
                }});
        RunPage(new PPage_UES_LocalFolder(&profile), {[&](HWND sheet) {
                    HWND p = PageOf(sheet);
                    // The last of the 15 states, after the 5 and 9 from the other two pages.
                    shown.push_back(Checked(p, 1037));
                    Press(p, 1037);
                    SetText(p, 1034, round == 0 ? "/srv/out" : "/tmp");
                    Press(sheet, IDOK);
                }});
        // Checks loading: each box must have opened with its own setting's value.
        EXPECT_EQ(shown, before) << round;
        std::vector<bool> flipped = before;
        flipped.flip();
        // Checks saving: a box that did not reach the profile would leave its setting unflipped.
        // The whole list is compared, so a page that disturbs another page's settings fails as
        // well.
        EXPECT_EQ(flags(profile), flipped) << round;
        EXPECT_EQ(profile.SegmentMethod_GetFieldSepChar(), round == 0 ? 9u : 124u);
        CString path;
        profile.LocalFolder_GetPath(path);
        EXPECT_EQ(std::string(path), round == 0 ? "/srv/out" : "/tmp");
        EXPECT_EQ(profile.SegmentMethod_WriteHeldItems(), heldItems);
    }
    // Two flips bring each setting back to its default; only the separator and the path differ
    // now, and flags does not include them.
    EXPECT_EQ(flags(profile), flags(defaults));
}

TEST_F(UESProfilePages, SegmentFilesAreAddedMovedAndRemovedInOrder) {
    CUESProfileConfig profile = Profile(1, 0);
    // Adding one file takes two steps, one on the sheet to press Add and one in the dialog it
    // opens. The pointer is copied into the second step, which runs long after this call; the
    // names are string literals and are still valid then.
    auto add = [](const char* name) -> Steps {
        return {[](HWND sheet) { PressLater(PageOf(sheet), kAdd); },
                [name](HWND d) {
                    SetText(d, kFileName, name);
                    Press(d, IDOK);
                }};
    };
    Steps steps;
    for (const char* name : {"first.txt", "second.txt", "third.txt"})
        for (auto& step : add(name))
            steps.push_back(step);
    // The seventh step, after two for each of the three files. It refers to locals of the test,
    // which is sound because the steps run inside RunPage below.
    steps.push_back([&](HWND sheet) {
        HWND p = PageOf(sheet);
        // Each added file becomes the selected one, so after three the selection is on row 2.
        EXPECT_EQ(dialoghost::Selection(p, kFileList), 2);
        struct Case {
            int selected;
            bool up, down, remove;
        };
        ::SendDlgItemMessageA(p, kFileList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        ::SendMessageA(p, WM_COMMAND, MAKEWPARAM(kFileList, LBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(::GetDlgItem(p, kFileList)));
        // Setting a list box's selection by message sends no LBN_SELCHANGE, so the step sends that
        // notification itself; without it the page would not know to update its buttons. With
        // nothing selected, only Add can be used.
        EXPECT_FALSE(Enabled(p, kUp));
        EXPECT_FALSE(Enabled(p, kDown));
        EXPECT_FALSE(Enabled(p, kRemoveFile));
        EXPECT_TRUE(Enabled(p, kAdd));
        // The first row cannot go up and the last cannot go down; Remove is enabled on each of
        // them.
        for (Case c :
             {Case{0, false, true, true}, Case{1, true, true, true}, Case{2, true, false, true}}) {
            dialoghost::Choose(p, kFileList, c.selected);
            EXPECT_EQ(Enabled(p, kUp), c.up) << c.selected;
            EXPECT_EQ(Enabled(p, kDown), c.down) << c.selected;
            EXPECT_EQ(Enabled(p, kRemoveFile), c.remove) << c.selected;
        }
        // The loop above left row 2 selected, so Up turns first, second, third into first, third,
        // second, and the selection moves with the file to row 1.
        Press(p, kUp); // third before second
        EXPECT_EQ(dialoghost::Selection(p, kFileList), 1);
        dialoghost::Choose(p, kFileList, 0);
        Press(p, kRemoveFile);
        // Removing a file leaves nothing selected on this page, unlike the destination page, which
        // selects a neighbour.
        EXPECT_EQ(dialoghost::Selection(p, kFileList), -1);
        SetText(p, kPrefix, "extra");
        Press(sheet, IDOK);
    });
    RunPage(new PPage_UES_SegmentFiles(&profile), steps);
    EXPECT_EQ(Files(profile), (std::vector<std::string>{"third.txt", "second.txt"}));
    CString name;
    // Two files are listed, at 0 and 1, so index 2 is past the list and its name is built from the
    // prefix: "extra", an underscore, 2 padded to five digits, and ".txt".
    profile.SegmentMethod_GetFileName(2, name);
    EXPECT_EQ(std::string(name), "extra_00002.txt");
}

TEST_F(UESProfilePages, FileNameDialogRefusesPaths) {
    struct Case {
        const char* name;
        bool ok;
    };
    // Both kinds of slash are refused, as is an empty name, while a dot is allowed.
    for (Case c : {Case{"", false}, Case{"a\\b", false}, Case{"a/b", false}, Case{"a.b", true}}) {
        DLG_UESNewFilename dialog(&m_parent);
        // Starts as true, though false is expected, so the test fails if the step never runs.
        bool okAtStart = true;
        bool ok = false;
        ScriptedLoops steps([&](HWND d) {
            EXPECT_EQ(dialoghost::Text(d), "Output File Name");
            okAtStart = Enabled(d, IDOK);
            SetText(d, kFileName, c.name);
            ok = Enabled(d, IDOK);
            // A refusal keeps the dialog open until the script runs out.
            Press(d, IDOK);
        });
        // For a refused name, IDCANCEL means the dialog was still open when the script ended, so
        // pressing OK had not closed it.
        EXPECT_EQ(dialog.DoModal(), c.ok ? IDOK : IDCANCEL) << c.name;
        EXPECT_FALSE(okAtStart);
        EXPECT_EQ(ok, c.ok) << c.name;
    }
}

// The ids from 1 to 650 whose attribute flags have bit 39 set, in rising order and without
// repeats. The flags are wider than 32 bits, so the mask is shifted as an unsigned long long;
// shifting a plain int by 39 would be undefined.
std::vector<int> Exportable() {
    std::vector<int> ids;
    for (int id = 1; id <= 650; ++id)
        if (CDataFieldTable::GetFieldAttributeFlags(id) & (1ULL << 39))
            ids.push_back(id);
    return ids;
}

TEST_F(UESProfilePages, FieldDialogOffersExportableFieldsByName) {
    const std::vector<int> ids = Exportable();
    // Row 1 of the combo box is chosen below, which needs at least two entries.
    ASSERT_GE(ids.size(), 2u);
    std::vector<std::string> expected;
    for (int id : ids)
        expected.emplace_back(static_cast<LPCSTR>(CDataFieldTable::GetFieldName(id)));
    // The dialog lists the names without regard to case, so the expected names are sorted the same
    // way; a plain string comparison would put capitals before all small letters.
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return _stricmp(a.c_str(), b.c_str()) < 0;
    });
    // An id outside the list opens with nothing chosen, and OK waits for a choice.
    int id = 0;
    // Finds the lowest id that is not exportable; the loop stops once id is no longer 0. Were all
    // 650 exportable, id would stay 0, which is outside the list too.
    for (int candidate = 1; candidate <= 650 && id == 0; ++candidate)
        if (std::find(ids.begin(), ids.end(), candidate) == ids.end())
            id = candidate;
    // Kept apart because the dialog writes the accepted choice into id.
    const int outside = id;
    std::vector<std::string> listed;
    std::string caption;
    int chosen = 0;
    DLG_UESField dialog(&m_parent, &id);
    ScriptedLoops steps({[&](HWND d) {
                             caption = dialoghost::Text(d);
                             // The last argument is true wherever these helpers are used on a
                             // combo box, and is left out for list boxes.
                             listed = dialoghost::Entries(d, kFieldCombo, true);
                             EXPECT_EQ(dialoghost::Selection(d, kFieldCombo, true), -1);
                             EXPECT_FALSE(Enabled(d, IDOK));
                             // OK sent anyway does nothing.
                             ::SendMessageA(d, WM_COMMAND, IDOK, 0);
                         },
                         [&](HWND d) {
                             // The same dialog again: the OK sent in the first step was ignored,
                             // so its loop is still running and takes the second step.
                             EXPECT_TRUE(::IsWindowVisible(d));
                             dialoghost::Choose(d, kFieldCombo, 1, true);
                             // Each row carries its field id as item data. It is read here so the
                             // accepted id can be compared with what the row held, without relying
                             // on the sorted position.
                             chosen = static_cast<int>(
                                 ::SendDlgItemMessageA(d, kFieldCombo, CB_GETITEMDATA, 1, 0));
                             EXPECT_TRUE(Enabled(d, IDOK));
                             Press(d, IDOK);
                         }});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(caption, "Configure Export Field Entry");
    EXPECT_EQ(listed, expected);
    EXPECT_NE(id, outside);
    EXPECT_EQ(id, chosen);

    // A listed id is selected at the start.
    int preset = ids[0];
    // Opened a second time with a listed id, to see that the dialog selects the entry of that id
    // and that OK can be used without a new choice.
    DLG_UESField again(&m_parent, &preset);
    std::string selected;
    ScriptedLoops more([&](HWND d) {
        char text[256] = {};
        ::GetDlgItemTextA(d, kFieldCombo, text, sizeof text);
        selected = text;
        EXPECT_TRUE(Enabled(d, IDOK));
        Press(d, IDCANCEL);
    });
    again.DoModal();
    EXPECT_EQ(selected, std::string(CDataFieldTable::GetFieldName(ids[0])));
}

TEST_F(UESProfilePages, FieldListKeepsOrderAndDuplicates) {
    const std::vector<int> ids = Exportable();
    CUESFieldList fields;
    // The same field is added twice, at rows 0 and 2, because the list must not merge equal
    // entries.
    for (int id : {ids[0], ids[1], ids[0]})
        fields.Add(id);
    RunPage(new PPage_UES_FieldList(&fields),
            {[&](HWND sheet) {
                 HWND p = PageOf(sheet);
                 EXPECT_EQ(dialoghost::Entries(p, kList).size(), 3u);
                 // The page opens with nothing selected, so each button that works on an entry is
                 // disabled.
                 for (int id : {kUp, kDown, kModify, kRemoveField})
                     EXPECT_FALSE(Enabled(p, id)) << id;
                 struct Case {
                     int selected;
                     bool up, down;
                 };
                 for (Case c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
                     dialoghost::Choose(p, kList, c.selected);
                     EXPECT_EQ(Enabled(p, kUp), c.up) << c.selected;
                     EXPECT_EQ(Enabled(p, kDown), c.down) << c.selected;
                     EXPECT_TRUE(Enabled(p, kModify));
                     EXPECT_TRUE(Enabled(p, kRemoveField));
                 }
                 dialoghost::Choose(p, kList, 0);
                 // The entry moved from row 0 to row 1 takes the selection with it. Rows 1 and 2
                 // now hold the same field.
                 Press(p, kDown); // ids[1], ids[0], ids[0]
                 EXPECT_EQ(dialoghost::Selection(p, kList), 1);
                 // Picks the second of two equal entries. Only the row tells them apart, so Modify
                 // must replace by position; a search by id would change row 1 instead.
                 dialoghost::Choose(p, kList, 2);
                 PressLater(p, kModify);
             },
             [&](HWND d) {
                 // The entry's own id is chosen at the start; take the last field.
                 EXPECT_TRUE(Enabled(d, IDOK));
                 dialoghost::ChooseText(d, kFieldCombo, CDataFieldTable::GetFieldName(ids.back()),
                                        true);
                 Press(d, IDOK);
             },
             [&](HWND sheet) {
                 // A modified entry keeps its row and stays selected.
                 EXPECT_EQ(dialoghost::Selection(PageOf(sheet), kList), 2);
                 Press(sheet, IDOK);
             }});
    std::vector<int> out(fields.GetData(), fields.GetData() + fields.GetSize());
    EXPECT_EQ(out, (std::vector<int>{ids[1], ids[0], ids.back()}));
}

// The FTP dialog's fields as a test reads them.
struct FTPShown {
    std::string host, port, user, password, folder;
    bool append = false;
    bool ok = false;
};
// The values are matched to the members by position. The first five are all strings, so swapping
// two of them would still compile and only mix up the results. ok is the state of the OK button at
// the moment of reading.
FTPShown ReadFTP(HWND d) {
    return {ItemText(d, kHost),   ItemText(d, kPort),  ItemText(d, kUser), ItemText(d, kPassword),
            ItemText(d, kFolder), Checked(d, kAppend), Enabled(d, IDOK)};
}

TEST_F(UESProfilePages, NewDestinationsStartFromTheDefaultsAndTheSetting) {
    struct Case {
        int kind; // 0 no value, 1 a string, 2 a number
        const char* password;
    };
    // The password a new destination starts with is the registry value if that is a string.
    // Without a value, or with one that is a number, it is the built-in default.
    for (Case c : {Case{0, "lumbrake"}, Case{1, "s3cret-Pw"}, Case{2, "lumbrake"}}) {
        CRegistryKey key;
        key.Create(HKEY_LOCAL_MACHINE, kServerKey);
        // The three rounds share one registry, so what the round before wrote is removed first.
        key.DeleteValue("Default FTP Password");
        if (c.kind == 1)
            key.SetValue("Default FTP Password", "s3cret-Pw");
        if (c.kind == 2)
            key.SetValue("Default FTP Password", 1234);
        // The value is written and the key closed before the page runs, as the setting is read
        // when a destination is added.
        key.Close();
        CUESProfileConfig profile = Profile(0, 1);
        FTPShown shown;
        bool okAfterHost = false;
        RunPage(new PPage_UES_FTPClientList(&profile),
                {[&](HWND sheet) { PressLater(PageOf(sheet), kAdd); },
                 [&](HWND d) {
                     EXPECT_EQ(dialoghost::Text(d), "FTP Settings");
                     // Read before any edit is touched, so it holds what the dialog offered by
                     // itself.
                     shown = ReadFTP(d);
                     SetText(d, kHost, "ftp.example");
                     // Host is the one field that starts out empty, and filling it is enough to
                     // enable OK.
                     okAfterHost = Enabled(d, IDOK);
                     SetText(d, kFolder, "/in");
                     Press(d, IDOK);
                 },
                 [&](HWND sheet) {
                     // The list shows a destination by its host name, and the new one is selected.
                     EXPECT_EQ(dialoghost::Entries(PageOf(sheet), kList),
                               std::vector<std::string>{"ftp.example"});
                     EXPECT_EQ(dialoghost::Selection(PageOf(sheet), kList), 0);
                     Press(sheet, IDOK);
                 }});
        EXPECT_EQ(shown.host, "");
        EXPECT_EQ(shown.port, "21");
        EXPECT_EQ(shown.user, "vexmar");
        EXPECT_EQ(shown.password, c.password) << c.kind;
        EXPECT_TRUE(shown.append);
        EXPECT_FALSE(shown.ok);
        EXPECT_TRUE(okAfterHost);
        CString host, user, password, folder;
        unsigned short port = 0;
        // The untouched defaults must be stored with the destination, not just shown: port, user
        // and password come back from the profile as the dialog offered them.
        profile.FTPClient_GetHostInfo(0, host, port);
        profile.FTPClient_GetAuthInfo(0, user, password);
        profile.FTPClient_GetFolder(0, folder);
        EXPECT_EQ(std::string(host), "ftp.example");
        EXPECT_EQ(port, 21);
        EXPECT_EQ(std::string(user), "vexmar");
        EXPECT_EQ(std::string(password), c.password);
        EXPECT_EQ(std::string(folder), "/in");
        EXPECT_TRUE(profile.FTPClient_AppendPromptID(0));
    }
    // The setting is read, never made.
    RegistryFolder fresh;
    // Under the new, empty registry folder the key written by the loop is not seen, so the answer
    // is the built-in default again. The key must still fail to open afterwards.
    EXPECT_EQ(std::string(UESDefaultFTPPassword()), "lumbrake");
    CRegistryKey key;
    EXPECT_FALSE(key.Open(HKEY_LOCAL_MACHINE, kServerKey, KEY_READ));
}

TEST_F(UESProfilePages, ModifyAndRemoveWorkOnTheSelectedDestination) {
    CUESProfileConfig profile = Profile(0, 1);
    // As for files, adding takes two steps: Add on the sheet, then the host name and OK in the
    // dialog.
    auto add = [](const char* host) -> Steps {
        return {[](HWND sheet) { PressLater(PageOf(sheet), kAdd); },
                [host](HWND d) {
                    SetText(d, kHost, host);
                    Press(d, IDOK);
                }};
    };
    Steps steps;
    for (const char* host : {"a", "b", "c"})
        for (auto& step : add(host))
            steps.push_back(step);
    FTPShown modified;
    steps.push_back([&](HWND sheet) {
        HWND p = PageOf(sheet);
        ::SendDlgItemMessageA(p, kList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        ::SendMessageA(p, WM_COMMAND, MAKEWPARAM(kList, LBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(::GetDlgItem(p, kList)));
        // The selection was cleared by message and the page told of it by hand, as on the file
        // page.
        EXPECT_FALSE(Enabled(p, kModify));
        EXPECT_FALSE(Enabled(p, kRemoveClient));
        for (int s : {0, 1, 2}) {
            dialoghost::Choose(p, kList, s);
            EXPECT_TRUE(Enabled(p, kModify)) << s;
            EXPECT_TRUE(Enabled(p, kRemoveClient)) << s;
        }
        dialoghost::Choose(p, kList, 1);
        PressLater(p, kModify);
    });
    steps.push_back([&](HWND d) {
        // Read before the edits, to show that the dialog opened with the values of destination "b"
        // and with OK enabled.
        modified = ReadFTP(d);
        SetText(d, kHost, "b2");
        // 0 is a valid port here and must be stored as 0, not replaced by the default 21.
        SetText(d, kPort, "0");
        SetText(d, kUser, "ops");
        SetText(d, kPassword, "pw2");
        // A new destination has this box set, so one press clears it.
        Press(d, kAppend);
        Press(d, IDOK);
    });
    steps.push_back([&](HWND sheet) {
        HWND p = PageOf(sheet);
        EXPECT_EQ(dialoghost::Entries(p, kList), (std::vector<std::string>{"a", "b2", "c"}));
        // With "a" removed the others move up: "b2" is at index 0 of the profile and "c" at index
        // 1, which is where they are read below.
        dialoghost::Choose(p, kList, 0);
        Press(p, kRemoveClient);
        Press(sheet, IDOK);
    });
    RunPage(new PPage_UES_FTPClientList(&profile), steps);
    EXPECT_EQ(modified.host, "b");
    EXPECT_EQ(modified.port, "21");
    EXPECT_TRUE(modified.ok);
    CString host, user, password;
    // Set to a value the test never stores, so the 0 expected below can only have come from the
    // profile.
    unsigned short port = 99;
    profile.FTPClient_GetHostInfo(0, host, port);
    profile.FTPClient_GetAuthInfo(0, user, password);
    EXPECT_EQ(std::string(host), "b2");
    EXPECT_EQ(port, 0);
    EXPECT_EQ(std::string(user), "ops");
    EXPECT_EQ(std::string(password), "pw2");
    EXPECT_FALSE(profile.FTPClient_AppendPromptID(0));
    profile.FTPClient_GetHostInfo(1, host, port);
    EXPECT_EQ(std::string(host), "c");
}

// Modify and Remove show the list again and keep the place: the destination modified, or the
// one after a removed one (else the new last), is selected and in view, and the buttons
// follow it. The list is longer than its window and the destination is near its end.
TEST_F(UESProfilePages, ModifyAndRemoveKeepThePlaceOfTheDestination) {
    struct Case {
        const char* what;
        int selected; // of 30 destinations
        int button;
        int row; // selected after
    };
    // After removing row 27 of 30 the next destination takes that row, so the selection stays at
    // 27. After removing row 29 there are 29 left and the last is row 28. A modified destination
    // stays where it is.
    for (const Case& c :
         {Case{"modify", 27, kModify, 27}, Case{"remove in the middle", 27, kRemoveClient, 27},
          Case{"remove the last", 29, kRemoveClient, 28}}) {
        SCOPED_TRACE(c.what);
        CUESProfileConfig profile = Profile(0, 1);
        // Filled completely before any step is made. The steps hold references to these strings,
        // and a push_back after that could move them.
        std::vector<std::string> hosts;
        for (int i = 0; i < 30; ++i)
            hosts.push_back("host" + std::to_string(i));
        Steps steps;
        for (const std::string& host : hosts) {
            steps.push_back([](HWND sheet) { PressLater(PageOf(sheet), kAdd); });
            steps.push_back([&host](HWND d) {
                SetText(d, kHost, host.c_str());
                Press(d, IDOK);
            });
        }
        // The checks shared by both buttons. It also cancels the sheet, so it has to be the last
        // thing done in a script.
        const auto check = [&](HWND sheet) {
            HWND p = PageOf(sheet);
            EXPECT_EQ(dialoghost::Selection(p, kList), c.row);
            EXPECT_TRUE(dialogtest::ListBoxRowShown(p, kList, c.row));
            EXPECT_TRUE(Enabled(p, kModify));
            EXPECT_TRUE(Enabled(p, kRemoveClient));
            Press(sheet, IDCANCEL);
        };
        steps.push_back([&](HWND sheet) {
            HWND p = PageOf(sheet);
            dialoghost::Choose(p, kList, c.selected);
            if (c.button == kModify) {
                PressLater(p, kModify);
            } else {
                // Remove opens no dialog and has done its work when Press returns, so the result
                // is checked in the same step. Modify needs two more steps, one for its dialog and
                // one back on the sheet.
                Press(p, kRemoveClient);
                check(sheet);
            }
        });
        // Added for Modify alone: after a removal the sheet has already been closed, and no loop
        // would be left to take these steps.
        if (c.button == kModify) {
            steps.push_back([](HWND d) {
                SetText(d, kHost, "renamed");
                Press(d, IDOK);
            });
            steps.push_back([&](HWND sheet) {
                EXPECT_EQ(dialoghost::Entries(PageOf(sheet), kList)[static_cast<size_t>(c.row)],
                          "renamed");
                check(sheet);
            });
        }
        RunPage(new PPage_UES_FTPClientList(&profile), steps);
    }
}

TEST_F(UESProfilePages, PortsOutside16BitsAreRefused) {
    struct Case {
        const char* port;
        bool accepted;
        int value;
    };
    // In 16 bits 65536 would wrap to 0 and 65557 to 21, both of which look like good ports, so the
    // range must be checked before the number is narrowed. 0 and 65535 are the ends of the
    // accepted range.
    for (Case c : {Case{"65536", false, 0}, Case{"65557", false, 0}, Case{"0", true, 0},
                   Case{"65535", true, 65535}}) {
        MessageBoxRecorder boxes;
        DLG_UES_FTPClient dialog(&m_parent);
        // With an empty host OK would be refused for that reason; a host is given so that the port
        // alone decides.
        dialog.m_host = "h";
        ScriptedLoops steps([&](HWND d) {
            SetText(d, kPort, c.port);
            // A refusal keeps the dialog open until the script runs out.
            Press(d, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), c.accepted ? IDOK : IDCANCEL) << c.port;
        // A refused port is reported in exactly one message box and an accepted one in none.
        EXPECT_EQ(boxes.Shown().size(), c.accepted ? 0u : 1u) << c.port;
        if (!c.accepted) {
            EXPECT_NE(boxes.Shown()[0].text.find("65535"), std::string::npos);
        } else {
            EXPECT_EQ(dialog.m_port, c.value);
        }
    }
}

TEST_F(UESProfilePages, ThePasswordIsMaskedInDrawingAndInTheUnansweredLine) {
    std::vector<std::string> lines;
    // The sink collects each line logged while drawing and refers to the local vector, so the
    // previous sink must be put back before the test returns.
    DrawingLogSink previous =
        SetDrawingLogSink([&](const std::string& line) { lines.push_back(line); });
    std::string answered;
    {
        DLG_UES_FTPClient dialog(&m_parent);
        dialog.m_host = "h";
        dialog.m_password = "lumbrake";
        ScriptedLoops steps([&](HWND d) {
            HDC dc = CreateCompatibleDC(nullptr);
            // A new memory DC holds a bitmap of a single pixel, so a larger one is selected to
            // draw into. The old one goes back before the deletes, as a bitmap should not be
            // deleted while it is selected.
            HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 400, 300);
            HGDIOBJ old = SelectObject(dc, bitmap);
            RenderWindow(d, dc);
            SelectObject(dc, old);
            DeleteObject(bitmap);
            DeleteDC(dc);
            answered = ItemText(d, kPassword);
            Press(d, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(std::string(dialog.m_password), "lumbrake");
    }
    SetDrawingLogSink(previous);
    EXPECT_EQ(answered, "lumbrake"); // the edit still answers its text
    bool masked = false;
    // No line may hold the password, and at least one must hold its mask, one asterisk for each of
    // its eight characters. Without the second check the test would pass even if the edit's text
    // were never drawn.
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("lumbrake"), std::string::npos) << line;
        masked = masked || line.find("\"********\"") != std::string::npos;
    }
    EXPECT_TRUE(masked);

    // This dialog has no script, so nothing answers it: DoModal returns IDCANCEL and a line about
    // the dialog goes to stderr. That line must name the dialog's caption without giving its
    // password away.
    DLG_UES_FTPClient unanswered(&m_parent);
    unanswered.m_password = "lumbrake";
    // Capturing must begin before DoModal, as the line is written during that call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(unanswered.DoModal(), IDCANCEL);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("FTP Settings"), std::string::npos) << err;
    EXPECT_NE(err.find("12111"), std::string::npos) << err;
    EXPECT_EQ(err.find("lumbrake"), std::string::npos) << err;
}

// A file or host name of nothing but blanks is refused as an empty one.
TEST_F(UESProfilePages, NamesOfBlanksAreRefusedAsEmptyNames) {
    DLG_UESNewFilename file(&m_parent);
    // Starts as true so that a step that never ran would fail the check below.
    bool fileOk = true;
    ScriptedLoops steps([&](HWND d) {
        // Spaces and a tab together, so trimming spaces alone would not be enough to refuse the
        // name.
        SetText(d, kFileName, "  \t ");
        fileOk = Enabled(d, IDOK);
        // A refusal keeps the dialog open until the script runs out.
        Press(d, IDOK);
    });
    EXPECT_EQ(file.DoModal(), IDCANCEL);
    EXPECT_FALSE(fileOk);

    DLG_UES_FTPClient ftp(&m_parent);
    bool ftpOk = true;
    ScriptedLoops more([&](HWND d) {
        // The other fields keep what the dialog starts with, so only the blank host can be what
        // disables OK.
        SetText(d, kHost, "   ");
        ftpOk = Enabled(d, IDOK);
        Press(d, IDOK);
    });
    EXPECT_EQ(ftp.DoModal(), IDCANCEL);
    EXPECT_FALSE(ftpOk);
}

} // namespace
