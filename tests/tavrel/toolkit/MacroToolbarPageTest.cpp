// The macro toolbar's page in a modal auto-delete sheet and the new-button dialog, driven
// with scripted steps: the profile loaded and written back byte for byte, the control
// states, every change setting the host's flag (also when the sheet is cancelled), the
// show-toolbar flag, the limits of fifty buttons and 32 x 32 pixels, files that fail to
// load, and names that differ only in case.

#include "tavrel/MacroToolbarPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ToolkitFixture.h"
#include "platform/FileDialog.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"
#include "tavrel/Dib.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/PropertyStore.h"
#include "tavrel/support/DialogHost.h"

using namespace dialoghost;

namespace {

constexpr int kAdd = 1000;
constexpr int kMoveUp = 1001;
constexpr int kPicture = 1002;
constexpr int kCommandList = 1003;
constexpr int kName = 1004;
constexpr int kNoBitmap = 1005;
constexpr int kShowToolbar = 1006;
constexpr int kRemove = 1041;
constexpr int kSelectBitmap = 1042;
constexpr int kMoveDown = 1043;
// The same number as the page's move-down button. The two belong to different windows, so each
// constant must be used only with its own: this one with the new-button dialog, the other with the
// page.
constexpr int kDialogRemoveBitmap = 1043;
constexpr int kRemoveBitmap = 1044;
constexpr int kButtons = 1049;
constexpr int kDescription = 1059;

// A .bmp file's bytes: 24 bits a pixel, one colour.
std::string BmpFile(int width, int height) {
    // Rows are padded to a multiple of four bytes: a width of 33 gives 99 bytes, rounded up to
    // 100, and a width of 1 gives 3, rounded up to 4.
    const int stride = (width * 3 + 3) & ~3;
    const int bits = stride * height;
    std::string out;
    // Appends the value lowest byte first, as the format needs, whatever the byte order of the
    // machine.
    auto put = [&out](unsigned value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    out += "BM";
    // The two headers take 14 + 40 = 54 bytes, which is also where the pixels begin. A 16 x 16
    // image has 48 x 16 = 768 bytes of pixels, so its file is 822 bytes long.
    put(static_cast<unsigned>(54 + bits), 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<unsigned>(width), 4);
    put(static_cast<unsigned>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(static_cast<unsigned>(bits), 4);
    for (int i = 0; i < 4; ++i) // resolution and colour counts
        put(0, 4);
    out.append(static_cast<size_t>(bits), '\x40');
    return out;
}

// The stream record of a bitmap of that size.
std::vector<BYTE> BitmapRecord(int width, int height) {
    // The file goes through CDib's own reader and writer, so expected records follow the class's
    // stream format and no test has to spell it out.
    const std::string file = BmpFile(width, height);
    CDib dib;
    dib.AttachDIBFileData(reinterpret_cast<const unsigned char*>(file.data()), file.size());
    CMemoryStream stream(4096, 4096);
    dib.WriteStream(stream);
    const BYTE* data = static_cast<const BYTE*>(stream.GetMemoryBufferPointer());
    // The buffer belongs to the local stream, so its bytes are copied out before the stream goes.
    return std::vector<BYTE>(data, data + stream.GetSize());
}

// The tests fill this by position in braces, so the order of the fields matters.
struct ButtonSpec {
    std::string name;
    std::string command;
    std::vector<BYTE> bitmap; // empty: none
    std::string description;
};

// The five values of a button as the writer puts them.
void AddButton(CPropertyStore& store, int i, const ButtonSpec& b) {
    // Joins prefix and index, so the first button's name is stored under "Name 0". The space is
    // part of the prefix.
    auto key = [i](const char* prefix) { return std::string(prefix).append(std::to_string(i)); };
    store.SetValue(key("Name ").c_str(), b.name.c_str());
    store.SetValue(key("Cmd ").c_str(), b.command.c_str());
    // A button without a bitmap still gets both values, a 0 and an empty binary, so that each
    // button takes up exactly five values.
    store.SetValue(key("Has Bmp ").c_str(), b.bitmap.empty() ? 0 : 1);
    store.SetBinaryValue(key("Bmp ").c_str(), b.bitmap.empty() ? nullptr : b.bitmap.data(),
                         static_cast<DWORD>(b.bitmap.size()));
    store.SetValue(key("Desc ").c_str(), b.description.c_str());
}

// Buttons are numbered from 0 in the order given, and the position is part of each key. Moving a
// button therefore changes the keys its values are stored under.
CPropertyStore Profile(const std::vector<ButtonSpec>& buttons) {
    CPropertyStore store;
    for (size_t i = 0; i < buttons.size(); ++i)
        AddButton(store, static_cast<int>(i), buttons[i]);
    return store;
}

// Two stores are compared through their written form, so a difference in the order or type of the
// values counts as well as one in their contents.
std::vector<BYTE> Bytes(const CPropertyStore& store) {
    CMemoryStream stream(4096, 4096);
    store.WriteStream(stream);
    const BYTE* data = static_cast<const BYTE*>(stream.GetMemoryBufferPointer());
    return std::vector<BYTE>(data, data + stream.GetSize());
}

void CloseSheet(HWND sheet, int id) {
    ::SendMessageA(sheet, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

// The profile, the two command stores and both flags belong to the fixture and not to the sheet,
// so they can be examined after the sheet has closed. The page gets pointers to them and writes
// straight into them.
class MacroToolbarPageTest : public ToolkitFixture {
protected:
    void SetUp() override {
        ToolkitFixture::SetUp();
        // The names of these child stores are what the page offers, first store before second and
        // after "None". The indexes used throughout are thus None 0, Print 1, Save 2 and Open 3.
        m_commands1.SetPropertyStore("Print", CPropertyStore());
        m_commands1.SetPropertyStore("Save", CPropertyStore());
        m_commands2.SetPropertyStore("Open", CPropertyStore());
        // Stands in for the file dialog: it notes the request and answers with whatever m_file
        // holds at that moment, so a test must set that before the select button is pressed.
        m_previousFiles = SetFileDialogHandler([this](const FILEDIALOG_REQUEST& request) {
            m_fileRequests.push_back(request);
            std::optional<std::string> answer = m_file;
            return answer;
        });
    }
    void TearDown() override {
        // The handler captures this fixture, so the earlier one must be back before the fixture
        // goes.
        SetFileDialogHandler(m_previousFiles);
        ToolkitFixture::TearDown();
    }

    // Shows the sheet modally and returns the id that closed it. Each step runs inside a modal
    // loop and is handed the window that loop serves, so a test that opens the dialog needs a
    // separate step for each turn. The last step has to close the sheet.
    INT_PTR Run(std::vector<ScriptedLoops::Step> steps) {
        CWJPropertySheet sheet("Customise", &host, 0);
        // The page below is created with new and not deleted here; auto-delete mode leaves that to
        // the sheet.
        sheet.SetAutoDeleteMode(TRUE);
        sheet.AddPage(new PPage_MacroToolbar(nullptr, &m_profile, &m_commands1, &m_commands2,
                                             &m_changed, &m_show));
        ScriptedLoops loops(std::move(steps));
        return sheet.DoModal();
    }

    // A bitmap file of that size in the test's folder, named for it.
    std::string BitmapFile(int width, int height) {
        // The size is part of the name, so files of different sizes can exist side by side in one
        // test.
        std::string path =
            m_folder / (std::to_string(width) + "x" + std::to_string(height) + ".bmp");
        TempFolder::WriteText(path, BmpFile(width, height));
        return path;
    }

    CPropertyStore m_profile;
    CPropertyStore m_commands1;
    CPropertyStore m_commands2;
    // Starts at neither 0 nor 1, so a page that resets the flag can be told from one that never
    // touches it.
    int m_changed = 7;
    int m_show = 0;
    TempFolder m_folder;
    MessageBoxRecorder m_boxes;
    std::optional<std::string> m_file; // what the file dialog answers
    std::vector<FILEDIALOG_REQUEST> m_fileRequests;
    FileDialogHandler m_previousFiles;
};

std::vector<ButtonSpec> ThreeButtons() {
    const std::vector<BYTE> small = BitmapRecord(16, 16);
    // "print" matches "Print" without regard to case; "Bogus" matches nothing.
    return {{"One", "print", {}, "first"},
            {"Two", "", small, "second"},
            {"Three", "Bogus", {}, "third"}};
}

// ThreeButtons as the page writes them back: the offered name, an unmatched one empty.
std::vector<ButtonSpec> ThreeButtonsWritten() {
    // The stored "print" becomes the offered spelling and "Bogus" becomes empty. The second button
    // had no command to begin with and stays the same.
    std::vector<ButtonSpec> written = ThreeButtons();
    written[0].command = "Print";
    written[2].command = "";
    return written;
}

TEST_F(MacroToolbarPageTest, LoadsTheProfileAndWritesItBackInTheWritersOrder) {
    m_profile = Profile(ThreeButtons());
    m_profile.SetPropertyStore("Kept", CPropertyStore()); // a child store stays
    std::vector<std::string> commands, buttons;
    std::vector<int> data;
    int selected = -1, command = -1;
    bool cancelDisabled = false;
    EXPECT_EQ(Run({[&](HWND sheet) {
                  // Everything is read into locals inside the step, because the windows are gone
                  // once the sheet has returned.
                  HWND page = PageOf(sheet);
                  // The last argument of Entries, Selection and Choose tells the two kinds of
                  // control apart: true for the command box, false for the button list.
                  commands = Entries(page, kCommandList, true);
                  buttons = Entries(page, kButtons, false);
                  for (int i = 0; i < 3; ++i)
                      data.push_back(static_cast<int>(::SendDlgItemMessageA(
                          page, kButtons, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
                  selected = Selection(page, kButtons, false);
                  command = Selection(page, kCommandList, true);
                  cancelDisabled = SheetOf(sheet) &&
                                   static_cast<CWJPropertySheet*>(SheetOf(sheet))->CancelDisabled();
                  CloseSheet(sheet, IDOK);
              }}),
              IDOK);
    EXPECT_EQ(commands, (std::vector<std::string>{"None", "Print", "Save", "Open"}));
    EXPECT_EQ(buttons, (std::vector<std::string>{"One", "Two", "Three"}));
    // Each list item carries the index of its command in the box: Print is 1, while an empty and
    // an unmatched command both give 0, which is "None".
    EXPECT_EQ(data, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(command, 1);
    EXPECT_TRUE(cancelDisabled);
    // Opening the page took the flag from 7 to 0, and OK alone does not set it, even though the
    // command names are written back changed.
    EXPECT_EQ(m_changed, 0);

    // Fifteen values in the writer's order; the command is the offered name, an unmatched
    // one is written back empty.
    CPropertyStore want = Profile(ThreeButtonsWritten());
    want.SetPropertyStore("Kept", CPropertyStore());
    // Three buttons of five values each. The child store is not counted among the values.
    EXPECT_EQ(m_profile.GetPropertyStoreValueCount(), 15);
    EXPECT_EQ(Bytes(m_profile), Bytes(want));
    const ePSEntryType types[] = {PSE_STRING, PSE_STRING, PSE_INTEGER, PSE_BINARY, PSE_STRING};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(m_profile.GetPropertyStoreValueType(i), types[i % 5]) << i;
}

TEST_F(MacroToolbarPageTest, ControlStatesFollowTheSelection) {
    m_profile = Profile(ThreeButtons());
    struct State {
        bool up, down, removeBitmap, noBitmap;
        std::string description;
        int command;
    };
    std::vector<State> states;
    // Records what depends on the selection, so that the four situations can be compared after the
    // sheet has closed.
    auto look = [&](HWND page) {
        states.push_back({Enabled(page, kMoveUp), Enabled(page, kMoveDown),
                          Enabled(page, kRemoveBitmap), Visible(page, kNoBitmap),
                          ItemText(page, kDescription), Selection(page, kCommandList, true)});
    };
    Run({[&](HWND sheet) {
        HWND page = PageOf(sheet);
        look(page);
        Choose(page, kButtons, 1, false);
        look(page);
        Choose(page, kButtons, 2, false);
        look(page);
        // Clears the selection, the one situation in which there is no entry for the controls to
        // act on.
        Choose(page, kButtons, -1, false);
        look(page);
        for (int id : {kRemove, kSelectBitmap, kCommandList, kDescription})
            EXPECT_FALSE(Enabled(page, id)) << id;
        EXPECT_TRUE(Enabled(page, kAdd));
        CloseSheet(sheet, IDCANCEL);
    }});
    ASSERT_EQ(states.size(), 4u);
    // The first entry cannot move up, the middle one can move both ways and the last cannot move
    // down. The no-bitmap sign shows only for a selected entry without a bitmap, so it is hidden
    // too when nothing is selected.
    EXPECT_FALSE(states[0].up);
    EXPECT_TRUE(states[0].down);
    EXPECT_FALSE(states[0].removeBitmap);
    EXPECT_TRUE(states[0].noBitmap);
    EXPECT_EQ(states[0].description, "first");
    EXPECT_EQ(states[0].command, 1);
    EXPECT_TRUE(states[1].up && states[1].down && states[1].removeBitmap);
    EXPECT_FALSE(states[1].noBitmap);
    EXPECT_EQ(states[1].description, "second");
    EXPECT_EQ(states[1].command, 0);
    EXPECT_TRUE(states[2].up);
    EXPECT_FALSE(states[2].down);
    EXPECT_FALSE(states[3].up || states[3].down || states[3].removeBitmap || states[3].noBitmap);
    EXPECT_EQ(states[3].description, "");
    // Selecting an entry fills in the description and the command box, and that must not be taken
    // for an edit by the user.
    EXPECT_EQ(m_changed, 0);
}

// Each change sets the host's flag at once, whether or not the sheet is then confirmed.
TEST_F(MacroToolbarPageTest, EveryChangeSetsTheFlagEvenWhenTheSheetIsCancelled) {
    // Exactly at the size limit, so the select-bitmap case is accepted and counts as a change.
    m_file = BitmapFile(32, 32);
    struct Case {
        const char* what;
        std::function<void(HWND page)> act;
    };
    const Case cases[] = {
        {"move down", [](HWND p) { Press(p, kMoveDown); }},
        {"move up",
         [](HWND p) {
             // The entry selected at the start is the first, which cannot move up, so another is
             // chosen before the press.
             Choose(p, kButtons, 2, false);
             Press(p, kMoveUp);
         }},
        {"remove", [](HWND p) { Press(p, kRemove); }},
        {"command", [](HWND p) { Choose(p, kCommandList, 3, true); }},
        {"description", [](HWND p) { ::SetDlgItemTextA(p, kDescription, "new words"); }},
        {"remove bitmap",
         [](HWND p) {
             // Only the second entry has a bitmap; for the others the button is disabled.
             Choose(p, kButtons, 1, false);
             Press(p, kRemoveBitmap);
         }},
        {"select bitmap", [](HWND p) { Press(p, kSelectBitmap); }},
    };
    for (const Case& c : cases) {
        // Every case starts from the same profile, so the result cannot depend on the case before
        // it.
        m_profile = Profile(ThreeButtons());
        const std::vector<BYTE> before = Bytes(m_profile);
        m_changed = 7;
        EXPECT_EQ(Run({[&](HWND sheet) {
                      HWND page = PageOf(sheet);
                      // The flag is already 0 before the action, so the 1 found after closing can
                      // come only from the action itself.
                      EXPECT_EQ(m_changed, 0) << c.what;
                      c.act(page);
                      CloseSheet(sheet, IDCANCEL);
                  }}),
                  IDCANCEL);
        EXPECT_EQ(m_changed, 1) << c.what;
        // The flag is set at once but the edits stay in the page until OK, so a cancelled sheet
        // leaves the profile as it was, byte for byte.
        EXPECT_EQ(Bytes(m_profile), before) << c.what;
    }
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(MacroToolbarPageTest, EditsAreWrittenOnOk) {
    m_profile = Profile(ThreeButtons());
    m_file = BitmapFile(32, 32);
    std::vector<std::string> order;
    EXPECT_EQ(Run({[&](HWND sheet) {
                  HWND page = PageOf(sheet);
                  Press(page, kMoveDown); // Two, One, Three; One stays selected
                  EXPECT_EQ(Selection(page, kButtons, false), 1);
                  // Index 2 is Save. This and the next two edits apply to One, which is still
                  // selected after its move.
                  Choose(page, kCommandList, 2, true);
                  ::SetDlgItemTextA(page, kDescription, "moved");
                  Press(page, kSelectBitmap);
                  // After the move index 0 is Two, which now loses its 16 x 16 bitmap.
                  Choose(page, kButtons, 0, false);
                  Press(page, kRemoveBitmap);
                  Choose(page, kButtons, 2, false);
                  Press(page, kRemove); // the last goes: the one before is selected
                  EXPECT_EQ(Selection(page, kButtons, false), 1);
                  order = Entries(page, kButtons, false);
                  CloseSheet(sheet, IDOK);
              }}),
              IDOK);
    EXPECT_EQ(order, (std::vector<std::string>{"Two", "One"}));
    EXPECT_EQ(m_changed, 1);
    // Two is now button 0 and One is button 1. Equal bytes also show that no values numbered 2 are
    // left from the removed entry.
    EXPECT_EQ(Bytes(m_profile), Bytes(Profile({{"Two", "", {}, "second"},
                                               {"One", "Save", BitmapRecord(32, 32), "moved"}})));
    ASSERT_EQ(m_fileRequests.size(), 1u);
    EXPECT_EQ(m_fileRequests[0].flags, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    ASSERT_EQ(m_fileRequests[0].filters.size(), 1u);
    EXPECT_EQ(m_fileRequests[0].filters[0].description, "Bitmap Files (*.bmp)");
    EXPECT_EQ(m_fileRequests[0].filters[0].patterns, "*.bmp");
}

// A stored bitmap that is not a bitmap's record (a profile from elsewhere) loads as none
// instead of ending the sheet, and is written back as none.
TEST_F(MacroToolbarPageTest, AStoredBitmapThatCannotBeReadLoadsAsNone) {
    // The profile says that there is a bitmap, but the record ends after five bytes.
    m_profile = Profile({{"Odd", "", {0x00, 0x01, 0x00, 0x00, 0x28}, "cut short"}});
    bool noBitmap = false;
    EXPECT_EQ(Run({[&](HWND sheet) {
                  noBitmap = Visible(PageOf(sheet), kNoBitmap);
                  CloseSheet(sheet, IDOK);
              }}),
              IDOK);
    EXPECT_TRUE(noBitmap);
    // The written profile drops the bytes it could not read and stores the has-bitmap value as 0,
    // while the name and the description survive.
    EXPECT_EQ(Bytes(m_profile), Bytes(Profile({{"Odd", "", {}, "cut short"}})));
}

TEST_F(MacroToolbarPageTest, RemovingTheOnlyButtonLeavesNoValues) {
    m_profile = Profile({{"Solo", "Open", BitmapRecord(16, 16), "alone"}});
    int command = -1;
    EXPECT_EQ(Run({[&](HWND sheet) {
                  HWND page = PageOf(sheet);
                  EXPECT_EQ(Selection(page, kCommandList, true), 3);
                  Press(page, kRemove);
                  EXPECT_TRUE(Entries(page, kButtons, false).empty());
                  // With no entry left the command box falls back from Open, index 3, to "None".
                  command = Selection(page, kCommandList, true);
                  CloseSheet(sheet, IDOK);
              }}),
              IDOK);
    EXPECT_EQ(command, 0);
    // The five old values are removed from the store, not merely left unused, so nothing would be
    // loaded the next time.
    EXPECT_EQ(m_profile.GetPropertyStoreValueCount(), 0);
    EXPECT_EQ(m_changed, 1);
}

TEST_F(MacroToolbarPageTest, TheShowToolbarFlagFollowsTheBoxAtOnce) {
    m_profile = Profile(ThreeButtons());
    m_show = 1;
    int during = -1;
    bool checked = false;
    EXPECT_EQ(Run({[&](HWND sheet) {
                  HWND page = PageOf(sheet);
                  checked = ::IsDlgButtonChecked(page, kShowToolbar) == BST_CHECKED;
                  Press(page, kShowToolbar);
                  // Read before the sheet closes, which shows that the press itself changed the
                  // flag. Cancelling does not bring the old value back.
                  during = m_show;
                  CloseSheet(sheet, IDCANCEL);
              }}),
              IDCANCEL);
    EXPECT_TRUE(checked);
    EXPECT_EQ(during, 0);
    EXPECT_EQ(m_show, 0);
    EXPECT_EQ(m_changed, 0); // the profile is not touched by it
}

// Bitmaps: 32 x 32 is taken; a larger one and a file that cannot be loaded are refused
// with their messages, and the entry keeps what it had.
TEST_F(MacroToolbarPageTest, BitmapsOverThirtyTwoPixelsAndBadFilesAreRefused) {
    const std::string broken = m_folder / "broken.bmp";
    TempFolder::WriteText(broken, "not a bitmap at all, not even close to one");
    std::string loadMessage;
    // Loads the broken file once directly to learn the loader's own message, so the test does not
    // depend on its wording.
    try {
        CDib probe;
        probe.LoadDIBFile(broken.c_str());
    } catch (CException* e) {
        char text[512] = {};
        e->GetErrorMessage(text, sizeof text);
        loadMessage = text;
        // An MFC exception caught by pointer has to be freed through its own Delete.
        e->Delete();
    }
    // If the file had loaded after all, there would be no message to compare with, and the last
    // case below would prove nothing.
    ASSERT_FALSE(loadMessage.empty());
    struct Case {
        std::string file;
        const char* message; // null: accepted
    };
    // The limit applies to each side by itself: 33 x 1 and 1 x 33 each break it in one direction
    // only, while 32 x 32 lies exactly on it.
    const Case cases[] = {{BitmapFile(32, 32), nullptr},
                          {BitmapFile(33, 1), "The bitmap cannot be larger than 32x32"},
                          {BitmapFile(1, 33), "The bitmap cannot be larger than 32x32"},
                          {broken, loadMessage.c_str()}};
    for (const Case& c : cases) {
        m_profile = Profile(ThreeButtons());
        m_file = c.file;
        // The recorder keeps the boxes of all the cases, so each one compares against the count
        // from before it ran.
        const size_t boxes = m_boxes.Shown().size();
        Run({[&](HWND sheet) {
            HWND page = PageOf(sheet);
            Choose(page, kButtons, 1, false); // the entry with a 16 x 16 bitmap
            Press(page, kSelectBitmap);
            CloseSheet(sheet, IDOK);
        }});
        if (c.message) {
            ASSERT_EQ(m_boxes.Shown().size(), boxes + 1) << c.file;
            EXPECT_EQ(m_boxes.Shown().back().text, c.message);
            // The accepted first case left this at 1, so a 0 here shows that opening the sheet
            // reset it and the refused file did not set it.
            EXPECT_EQ(m_changed, 0) << c.file;
            // OK still writes the page back, so the expected bytes have the command names
            // corrected but the 16 x 16 bitmap unchanged.
            EXPECT_EQ(Bytes(m_profile), Bytes(Profile(ThreeButtonsWritten()))) << c.file;
        } else {
            EXPECT_EQ(m_boxes.Shown().size(), boxes);
            EXPECT_EQ(m_changed, 1);
            CByteArray bytes;
            // Keys count from 0, so this is the second entry, the one selected in the step.
            m_profile.GetValue("Bmp 1", bytes);
            const std::vector<BYTE> want = BitmapRecord(32, 32);
            EXPECT_EQ(std::vector<BYTE>(bytes.GetData(), bytes.GetData() + bytes.GetSize()), want);
        }
    }
}

TEST_F(MacroToolbarPageTest, FiftyButtonsRefuseAnother) {
    std::vector<ButtonSpec> fifty;
    for (int i = 0; i < 50; ++i)
        fifty.push_back({"B" + std::to_string(i), "", {}, ""});
    m_profile = Profile(fifty);
    size_t count = 0;
    EXPECT_EQ(Run({[&](HWND sheet) {
                  HWND page = PageOf(sheet);
                  // The message comes in place of the new-button dialog, so one step is enough and
                  // a direct press does not get stuck in a second modal loop.
                  Press(page, kAdd);
                  count = Entries(page, kButtons, false).size();
                  CloseSheet(sheet, IDCANCEL);
              }}),
              IDCANCEL);
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Maximum of fifty buttons.");
    EXPECT_EQ(count, 50u);
    // A refused addition is not a change.
    EXPECT_EQ(m_changed, 0);
}

// The new-button dialog: a name differing only in case is refused and the dialog stays;
// OK inserts after the selection with the command, bitmap and description; Cancel adds
// nothing.
TEST_F(MacroToolbarPageTest, NewButtonRefusesANameInAnyCaseAndInsertsAfterTheSelection) {
    // This "Print" is a button's name and has nothing to do with the command of that name. It is
    // what "PRINT" later collides with.
    m_profile = Profile({{"Print", "", {}, ""}, {"Last", "", {}, ""}});
    m_file = BitmapFile(8, 8);
    std::vector<std::string> offered;
    // Each starts as the opposite of what is expected, so a step that never ran would fail the
    // checks.
    bool removeBefore = true, removeAfter = false, noBitmapAfter = true, stillOpen = false;
    std::vector<std::string> afterCancel, afterOk;
    int selected = -1;
    // The steps alternate between the sheet and the dialog. A step that opens the dialog uses
    // PressLater, so that it can return before the dialog's own modal loop takes the next step.
    EXPECT_EQ(Run({
                  [&](HWND sheet) { PressLater(PageOf(sheet), kAdd); },
                  [&](HWND dialog) { // cancelled: nothing is added
                      ::SetDlgItemTextA(dialog, kName, "Gone");
                      Press(dialog, IDCANCEL);
                  },
                  [&](HWND sheet) {
                      afterCancel = Entries(PageOf(sheet), kButtons, false);
                      PressLater(PageOf(sheet), kAdd);
                  },
                  [&](HWND dialog) {
                      offered = Entries(dialog, kCommandList, true);
                      removeBefore = Enabled(dialog, kDialogRemoveBitmap);
                      Press(dialog, kSelectBitmap);
                      // Selecting a file enables the remove button and hides the no-bitmap sign
                      // within the dialog, before anything is added to the page.
                      removeAfter = Enabled(dialog, kDialogRemoveBitmap);
                      noBitmapAfter = Visible(dialog, kNoBitmap);
                      ::SetDlgItemTextA(dialog, kName, "PRINT");
                      ::SetDlgItemTextA(dialog, kDescription, "prints");
                      Choose(dialog, kCommandList, 2, true);
                      // Refused, because "PRINT" matches the existing "Print" when case is
                      // ignored.
                      Press(dialog, IDOK);
                      stillOpen = ::IsWindow(dialog) && ::IsWindowVisible(dialog);
                      ::SetDlgItemTextA(dialog, kName, "Printer");
                      // Only the name was typed again. The bitmap, command and description entered
                      // before the refusal are still there and end up in the new button.
                      Press(dialog, IDOK);
                  },
                  [&](HWND sheet) {
                      HWND page = PageOf(sheet);
                      afterOk = Entries(page, kButtons, false);
                      selected = Selection(page, kButtons, false);
                      CloseSheet(sheet, IDOK);
                  },
              }),
              IDOK);
    EXPECT_EQ(afterCancel, (std::vector<std::string>{"Print", "Last"}));
    EXPECT_EQ(offered, (std::vector<std::string>{"None", "Print", "Save", "Open"}));
    EXPECT_FALSE(removeBefore);
    EXPECT_TRUE(removeAfter);
    EXPECT_FALSE(noBitmapAfter);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Button name already exists, please change it.");
    // The first button was selected, so the new one goes in at index 1 and not at the end, and
    // becomes the selection.
    EXPECT_EQ(afterOk, (std::vector<std::string>{"Print", "Printer", "Last"}));
    EXPECT_EQ(selected, 1);
    // "Last" moves from number 1 to 2, so its values are stored under new keys.
    EXPECT_EQ(Bytes(m_profile), Bytes(Profile({{"Print", "", {}, ""},
                                               {"Printer", "Save", BitmapRecord(8, 8), "prints"},
                                               {"Last", "", {}, ""}})));
}

// The selected entry's bitmap is drawn at the picture area's top-left corner.
TEST_F(MacroToolbarPageTest, TheSelectedBitmapIsDrawnInThePictureArea) {
    m_profile = Profile(ThreeButtons());
    std::vector<std::string> withBitmap, without;
    Run({[&](HWND sheet) {
        HWND page = PageOf(sheet);
        HWND picture = ::GetDlgItem(page, kPicture);
        // The first entry has no bitmap, so this log serves as the contrast: the same picture area
        // must not draw one.
        without = Render(picture);
        Choose(page, kButtons, 1, false);
        withBitmap = Render(picture);
        CloseSheet(sheet, IDCANCEL);
    }});
    // Looks for a line that starts with the drawing call at 0,0 for 16 x 16 pixels. The space at
    // the end keeps a longer number such as 160 from matching.
    auto drawsBits = [](const std::vector<std::string>& log) {
        for (const std::string& line : log)
            if (line.rfind("SetDIBitsToDevice 0,0,16,16 ", 0) == 0)
                return true;
        return false;
    };
    EXPECT_FALSE(drawsBits(without));
    // Prints the whole drawing log on failure, since the bare false would not tell what was drawn
    // instead.
    EXPECT_TRUE(drawsBits(withBitmap)) << ::testing::PrintToString(withBitmap);
}

} // namespace
