// The font choice dialogs, run through CFontDescriptor::DoSelectFontDialog with scripted
// steps: the size list, the typing rule, the sample font, the single-face dialog going on to
// the list of faces, adding and removing faces, read-only mode, and a size the exchange
// refuses.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/ListBox.h"
#include "support/MessageBoxRecorder.h"
#include "support/RegistryFolder.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UnicodeManager.h"
#include "tavrel/support/DialogHost.h"

using dialoghost::Enabled;
using dialoghost::ItemText;
using dialoghost::PressLater;
using dialoghost::ScriptedLoops;
using dialoghost::Text;

namespace {

// Control IDs within the dialogs. The size box, up-down and face list have the same IDs in the
// single-face dialog and in the list dialog, so the helpers below work on either.
constexpr int kSizeBox = 1003;
constexpr int kUpDown = 1004;
constexpr int kFaceList = 1006;
// Add and Remove are used in the list dialog, kMultiple in the single-face dialog, where it leads
// on to the list.
constexpr int kAdd = 1007;
constexpr int kRemove = 1008;
constexpr int kMultiple = 1000;
constexpr int kSample = 1041;
// The edit field inside the size combo box. It is a child of the combo, not of the dialog, so
// finding it takes two GetDlgItem calls.
constexpr int kComboEdit = 1001;

CFontDescriptor Font(int size, std::initializer_list<const char*> faces) {
    CFontDescriptor font;
    font.SetSize(size);
    for (const char* face : faces)
        font.AddFont(face);
    return font;
}

// Gives the faces in the descriptor's own order, which can differ from the sorted order that
// FaceEntries reads from the screen.
std::vector<std::string> Faces(const CFontDescriptor& font) {
    std::vector<std::string> faces;
    for (int i = 0; i < font.GetCount(); ++i)
        faces.emplace_back(font.GetFont(i));
    return faces;
}

std::vector<std::string> FaceEntries(HWND dialog) {
    return dialoghost::Entries(dialog, kFaceList);
}
std::vector<std::string> SizeEntries(HWND dialog) {
    return dialoghost::Entries(dialog, kSizeBox, true);
}
std::string SelectedFace(HWND dialog) {
    HWND list = ::GetDlgItem(dialog, kFaceList);
    // LB_GETCURSEL returns -1 when nothing is selected, which becomes an empty string here.
    int at = static_cast<int>(::SendMessageA(list, LB_GETCURSEL, 0, 0));
    if (at < 0)
        return "";
    // LB_GETTEXT takes no buffer length, so a face name must stay below 256 characters.
    char text[256] = {};
    ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    return text;
}

// What a user does: pick an entry of the face list, type into the size box. Buttons are
// pressed later (posted), so that a dialog one opens runs the steps after it.
void ChooseFace(HWND dialog, const char* face) {
    dialoghost::ChooseText(dialog, kFaceList, face);
}
// Replaces the whole text of the edit field at once. The dialog's digit rule has been applied by
// the time this returns, as the tests read the box back straight away.
void TypeSize(HWND dialog, const char* text) {
    ::SetWindowTextA(::GetDlgItem(::GetDlgItem(dialog, kSizeBox), kComboEdit), text);
}

class FontDialogs : public ::testing::Test {
protected:
    // The registry folder, being a member, is already set up when this runs before each test.
    void SetUp() override { CUnicodeManager::Initialise(0); }

    RegistryFolder m_registry;
};

// The seven entries fit a step of a quarter of the size, held between 1 and 10: 15 / 4 gives 3, so
// the list runs from 15 - 9 to 15 + 9, while 100 is held to steps of 10. The list does not start
// below 1, so size 3 gives 1 to 7 instead of 0 to 6. For INT_MAX the upper entries go past the int
// range and must not wrap to negative numbers.
TEST_F(FontDialogs, TheSizeListSpreadsAQuarterOfTheSizeEachWay) {
    struct Case {
        int size;
        std::vector<std::string> sizes;
    };
    const Case cases[] = {
        {15, {"6", "9", "12", "15", "18", "21", "24"}},
        {100, {"70", "80", "90", "100", "110", "120", "130"}},
        {3, {"1", "2", "3", "4", "5", "6", "7"}},
        {INT_MAX,
         {"2147483617", "2147483627", "2147483637", "2147483647", "2147483657", "2147483667",
          "2147483677"}},
    };
    for (const Case& c : cases) {
        CFontDescriptor font = Font(c.size, {"Arial"});
        std::vector<std::string> seen;
        // The script is not passed to the dialog call; it takes effect by existing, so it must be
        // created before the call and outlive it.
        ScriptedLoops steps([&](HWND dialog) {
            seen = SizeEntries(dialog);
            PressLater(dialog, IDCANCEL);
        });
        EXPECT_EQ(font.DoSelectFontDialog(nullptr, 0), FALSE);
        EXPECT_EQ(seen, c.sizes) << c.size;
    }
}

TEST_F(FontDialogs, OneFaceOpensTheSingleDialogWithItsFaceAndASampleOfItsSize) {
    CFontDescriptor font = Font(15, {"Liberation Mono"});
    CFontDescriptor before = font;
    // All results are gathered inside the step, because the controls and the sample font can be
    // queried only while the dialog is open. The checks follow once it has closed.
    LOGFONTA sample{};
    std::string caption, selected, sizeText, sampleText;
    bool okEnabled = false;
    ScriptedLoops steps([&](HWND dialog) {
        caption = Text(dialog);
        sampleText = Text(::GetDlgItem(dialog, kSample));
        selected = SelectedFace(dialog);
        sizeText = ItemText(dialog, kSizeBox);
        okEnabled = Enabled(dialog, IDOK);
        // WM_GETFONT returns null for a control that was given no font, so a non-null handle shows
        // that the dialog set one for the sample.
        HFONT shown = reinterpret_cast<HFONT>(
            ::SendMessageA(::GetDlgItem(dialog, kSample), WM_GETFONT, 0, 0));
        ASSERT_NE(shown, nullptr);
        ::GetObjectA(shown, sizeof sample, &sample);
        PressLater(dialog, IDCANCEL);
    });
    EXPECT_EQ(font.DoSelectFontDialog(nullptr, 0), FALSE);
    EXPECT_EQ(caption, "Select Font");
    EXPECT_EQ(selected, "Liberation Mono");
    EXPECT_EQ(sizeText, "15");
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(sampleText, "AaBbYyZz");
    // The height is positive, equal to the size itself. In a LOGFONT that asks for a cell height;
    // a negative value would ask for a character height.
    EXPECT_EQ(sample.lfHeight, 15);
    EXPECT_EQ(sample.lfWeight, FW_NORMAL);
    EXPECT_STREQ(sample.lfFaceName, "Liberation Mono");
    EXPECT_TRUE(font == before);
}

TEST_F(FontDialogs, OkTakesTheChosenFaceAndTheTypedDigits) {
    struct Case {
        const char* typed;
        std::string shown;
        int size;
    };
    // Characters other than digits vanish as they are typed, so "1a2" becomes 12 and "  30"
    // becomes 30. "abc" leaves the box empty, which OK accepts as size 0.
    const Case cases[] = {{"1a2", "12", 12}, {"  30", "30", 30}, {"abc", "", 0}};
    for (const Case& c : cases) {
        CFontDescriptor font = Font(15, {"Arial"});
        std::string shown;
        // Starts at -1 because 0 is a valid result, expected for the empty box.
        LONG sampleHeight = -1;
        ScriptedLoops steps([&](HWND dialog) {
            ChooseFace(dialog, "Liberation Mono");
            TypeSize(dialog, c.typed);
            shown = ItemText(dialog, kSizeBox);
            LOGFONTA sample{};
            ::GetObjectA(reinterpret_cast<HFONT>(
                             ::SendMessageA(::GetDlgItem(dialog, kSample), WM_GETFONT, 0, 0)),
                         sizeof sample, &sample);
            sampleHeight = sample.lfHeight;
            PressLater(dialog, IDOK);
        });
        EXPECT_EQ(font.DoSelectFontDialog(nullptr, 0), TRUE) << c.typed;
        EXPECT_EQ(shown, c.shown) << c.typed;
        EXPECT_EQ(sampleHeight, c.size) << c.typed;
        EXPECT_EQ(font.GetSize(), c.size) << c.typed;
        EXPECT_EQ(Faces(font), std::vector<std::string>{"Liberation Mono"}) << c.typed;
    }
}

// Up and Down typed in the size box step the size by the up-down beside it, and the sample
// shows each size the box shows; OK takes the last.
TEST_F(FontDialogs, UpAndDownInTheSizeBoxStepTheSizeAndTheSampleFollows) {
    CFontDescriptor font = Font(15, {"Liberation Mono"});
    std::vector<std::string> shown;
    std::vector<LONG> heights;
    // Records the box and the sample together, so each shown size can be matched with the font
    // height at that same moment.
    auto look = [&](HWND dialog) {
        shown.push_back(ItemText(dialog, kSizeBox));
        LOGFONTA sample{};
        ::GetObjectA(reinterpret_cast<HFONT>(
                         ::SendMessageA(::GetDlgItem(dialog, kSample), WM_GETFONT, 0, 0)),
                     sizeof sample, &sample);
        heights.push_back(sample.lfHeight);
    };
    auto press = [](int key) {
        InjectKey(key, true);
        InjectKey(key, false);
    };
    // Injected keys are handled only after the step that sent them returns, so each result is read
    // in the following step. The size goes from 15 to 16 on Up, then through 15 to 14 on the two
    // Downs, and the final look sees just the 14.
    ScriptedLoops steps({[&](HWND dialog) {
                             ::SetFocus(::GetDlgItem(dialog, kSizeBox));
                             press(VK_UP);
                         },
                         [&](HWND dialog) {
                             look(dialog);
                             press(VK_DOWN);
                             press(VK_DOWN);
                         },
                         [&](HWND dialog) {
                             look(dialog);
                             PressLater(dialog, IDOK);
                         }});
    EXPECT_EQ(font.DoSelectFontDialog(nullptr, 0), TRUE);
    EXPECT_EQ(shown, (std::vector<std::string>{"16", "14"}));
    EXPECT_EQ(heights, (std::vector<LONG>{16, 14}));
    EXPECT_EQ(font.GetSize(), 14);
}

// One DoSelectFontDialog call covers both dialogs: the first step runs in the single-face dialog,
// the second in the list it opens. The return value is that of the list, where OK is pressed.
TEST_F(FontDialogs, MultipleGoesOnToTheListWithTheFaceAndSizeChosenSoFar) {
    CFontDescriptor font = Font(15, {"Arial"});
    std::vector<std::string> listed;
    std::string caption, sizeText;
    ScriptedLoops steps({[&](HWND dialog) {
                             ChooseFace(dialog, "Liberation Mono");
                             TypeSize(dialog, "20");
                             PressLater(dialog, kMultiple);
                         },
                         [&](HWND dialog) {
                             // The list dialog must start from the edited values, not from the
                             // descriptor, which still holds Arial at size 15 until OK.
                             caption = Text(dialog);
                             listed = FaceEntries(dialog);
                             sizeText = ItemText(dialog, kSizeBox);
                             PressLater(dialog, IDOK);
                         }});
    EXPECT_EQ(font.DoSelectFontDialog(nullptr, 0), TRUE);
    EXPECT_EQ(caption, "Select Fonts");
    EXPECT_EQ(listed, std::vector<std::string>{"Liberation Mono"});
    EXPECT_EQ(sizeText, "20");
    EXPECT_EQ(Faces(font), std::vector<std::string>{"Liberation Mono"});
    EXPECT_EQ(font.GetSize(), 20);
}

TEST_F(FontDialogs, CancelInEitherDialogLeavesTheDescriptor) {
    CFontDescriptor font = Font(15, {"Arial"});
    const CFontDescriptor before = font;
    {
        // The inner block ends this script before the next one is created.
        ScriptedLoops steps({[](HWND dialog) {
                                 ChooseFace(dialog, "Liberation Mono");
                                 PressLater(dialog, kMultiple);
                             },
                             [](HWND dialog) { PressLater(dialog, IDCANCEL); }});
        EXPECT_EQ(font.DoSelectFontDialog(nullptr, 0), FALSE);
        EXPECT_TRUE(font == before);
    }
    // With more than one face the call opens the list straight away, so a single step is enough to
    // reach it.
    CFontDescriptor three = Font(12, {"Arial", "Liberation Mono", "DejaVu Sans"});
    const CFontDescriptor threeBefore = three;
    ScriptedLoops steps([](HWND dialog) {
        // The typed 40 lives only in the dialog, and Cancel must drop it.
        TypeSize(dialog, "40");
        PressLater(dialog, IDCANCEL);
    });
    EXPECT_EQ(three.DoSelectFontDialog(nullptr, 0), FALSE);
    EXPECT_TRUE(three == threeBefore);
}

TEST_F(FontDialogs, RemoveNeedsASelectionAndTwoFacesSoTheListNeverEmpties) {
    CFontDescriptor font = Font(12, {"Liberation Mono", "Arial", "DejaVu Sans"});
    std::vector<std::string> shown;
    // The flags start opposite to the values expected, so a step that does not run makes the test
    // fail.
    bool removeAtFirst = true, removeWithTwo = false, removeWithOne = true;
    ScriptedLoops steps([&](HWND dialog) {
        shown = FaceEntries(dialog);
        removeAtFirst = Enabled(dialog, kRemove);
        ChooseFace(dialog, "Arial");
        removeWithTwo = Enabled(dialog, kRemove);
        ::SendMessageA(::GetDlgItem(dialog, kRemove), BM_CLICK, 0, 0);
        // BM_CLICK is sent, not posted, so Arial has already left the list when this line runs.
        // Removing DejaVu Sans next leaves one face, and selecting that must not enable Remove.
        ChooseFace(dialog, "DejaVu Sans");
        ::SendMessageA(::GetDlgItem(dialog, kRemove), BM_CLICK, 0, 0);
        ChooseFace(dialog, "Liberation Mono");
        removeWithOne = Enabled(dialog, kRemove);
        PressLater(dialog, IDOK);
    });
    EXPECT_EQ(font.DoSelectFontDialog(nullptr, 0), TRUE);
    // Sorted on view, in the descriptor's order inside.
    EXPECT_EQ(shown, (std::vector<std::string>{"Arial", "DejaVu Sans", "Liberation Mono"}));
    EXPECT_FALSE(removeAtFirst);
    EXPECT_TRUE(removeWithTwo);
    EXPECT_FALSE(removeWithOne);
    // The face left over is the one listed first in the descriptor, though it was shown last in
    // the sorted list.
    EXPECT_EQ(Faces(font), std::vector<std::string>{"Liberation Mono"});
}

// The held face is written "ARIAL" and the one that must not be offered "Arial", so the filter has
// to ignore case.
TEST_F(FontDialogs, AddOffersOnlyFacesNotHeldAndAppendsTheChoice) {
    CFontDescriptor font = Font(12, {"Liberation Mono", "ARIAL"});
    std::vector<std::string> offered, shown;
    std::string addCaption;
    bool okBeforeChoice = false;
    // The three steps run in the list, in the dialog opened by Add, and in the list again after
    // the choice.
    ScriptedLoops steps({[&](HWND dialog) { PressLater(dialog, kAdd); },
                         [&](HWND dialog) {
                             addCaption = Text(dialog);
                             offered = FaceEntries(dialog);
                             okBeforeChoice = Enabled(dialog, IDOK);
                             ChooseFace(dialog, "DejaVu Sans");
                             PressLater(dialog, IDOK);
                         },
                         [&](HWND dialog) {
                             shown = FaceEntries(dialog);
                             PressLater(dialog, IDOK);
                         }});
    EXPECT_EQ(font.DoSelectFontDialog(nullptr, 0), TRUE);
    EXPECT_EQ(addCaption, "Select Font To Add");
    EXPECT_TRUE(okBeforeChoice); // the first entry is selected from the start
    // Without this check, an empty offer would pass the loop below without testing anything.
    EXPECT_FALSE(offered.empty());
    for (const std::string& face : offered) {
        EXPECT_NE(face, "Arial");
        EXPECT_NE(face, "Liberation Mono");
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"ARIAL", "DejaVu Sans", "Liberation Mono"}));
    // The new face goes to the end of the descriptor, although the sorted view puts it in the
    // middle.
    EXPECT_EQ(Faces(font), (std::vector<std::string>{"Liberation Mono", "ARIAL", "DejaVu Sans"}));
}

// The dialog stops at sixteen faces, while the descriptor itself takes far more. The names need
// not be installed fonts, since only the count matters here.
TEST_F(FontDialogs, AddIsDisabledWithSixteenFaces) {
    CFontDescriptor font;
    font.SetSize(10);
    for (int i = 0; i < 16; ++i)
        font.AddFont(("Face " + std::to_string(i)).c_str());
    bool add = true;
    ScriptedLoops steps([&](HWND dialog) {
        add = Enabled(dialog, kAdd);
        PressLater(dialog, IDCANCEL);
    });
    EXPECT_EQ(font.DoSelectFontDialog(nullptr, 0), FALSE);
    EXPECT_FALSE(add);
}

// A second argument of 1 makes the dialogs read-only. The single-face dialog can then be left only
// by Cancel and returns FALSE. The list keeps OK and returns TRUE with nothing changed, so a
// caller cannot take TRUE as proof of an edit.
TEST_F(FontDialogs, ReadOnlyLeavesOnlyCancelInTheSingleDialogAndOkInTheList) {
    CFontDescriptor one = Font(15, {"Arial"});
    std::vector<bool> single;
    {
        ScriptedLoops steps([&](HWND dialog) {
            // The order of the IDs has to match the order of the expected values below.
            for (int id : {kSizeBox, kFaceList, kUpDown, kMultiple, IDOK, IDCANCEL})
                single.push_back(Enabled(dialog, id));
            PressLater(dialog, IDCANCEL);
        });
        EXPECT_EQ(one.DoSelectFontDialog(nullptr, 1), FALSE);
    }
    EXPECT_EQ(single, (std::vector<bool>{false, false, false, false, false, true}));

    CFontDescriptor two = Font(15, {"Arial", "DejaVu Sans"});
    const CFontDescriptor before = two;
    std::vector<bool> multiple;
    ScriptedLoops steps([&](HWND dialog) {
        for (int id : {kSizeBox, kFaceList, kUpDown, kAdd, kRemove, IDOK})
            multiple.push_back(Enabled(dialog, id));
        PressLater(dialog, IDOK);
    });
    EXPECT_EQ(two.DoSelectFontDialog(nullptr, 1), TRUE);
    EXPECT_EQ(multiple, (std::vector<bool>{false, false, false, false, false, true}));
    EXPECT_TRUE(two == before);
}

// 99999999999 consists of digits only, so the typing rule lets it through. It is above 2147483647,
// though, and is refused when OK transfers the value. Both dialogs are tried: one face opens the
// single-face dialog, two open the list.
TEST_F(FontDialogs, ASizeBeyondTheIntegerRangeIsRefusedAndTheDialogStaysOpen) {
    for (bool single : {true, false}) {
        CFontDescriptor font = single ? Font(15, {"Arial"}) : Font(15, {"Arial", "DejaVu Sans"});
        const CFontDescriptor before = font;
        // Created anew in each pass and before the dialog opens, so the count of one below covers
        // this pass alone.
        MessageBoxRecorder boxes;
        bool stillOpen = false;
        ScriptedLoops steps({[](HWND dialog) {
                                 TypeSize(dialog, "99999999999");
                                 PressLater(dialog, IDOK);
                             },
                             [&](HWND dialog) {
                                 // Comparing only the start of the caption accepts both "Select
                                 // Font" and "Select Fonts".
                                 stillOpen =
                                     ::IsWindow(dialog) && Text(dialog).find("Select Font") == 0;
                                 // The refused OK has left the dialog running, so it takes a
                                 // Cancel to make the call return.
                                 PressLater(dialog, IDCANCEL);
                             }});
        EXPECT_EQ(font.DoSelectFontDialog(nullptr, 0), FALSE);
        EXPECT_TRUE(stillOpen);
        // An assertion, because the next line reads the first entry and needs it to exist.
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "The information in this control is not legal.");
        EXPECT_TRUE(font == before);
    }
}

} // namespace
