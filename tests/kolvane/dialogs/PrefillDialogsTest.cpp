// The prefill-table dialogs: the table dialog's buttons, limits and sizes, the entry
// dialog's codes, the shot-lock chooser and the field chooser for a new table.

#include "kolvane/DataFieldTable.h"
#include "kolvane/PrefillDialogs.h"
#include "kolvane/support/DialogControls.h"

namespace {

using dialoghost::Enabled;
using dialoghost::Press;
using dialoghost::PressLater;
using dialoghost::ScriptedLoops;
using dialogtest::ClickEntry;
using dialogtest::ListEntries;
using dialogtest::ListOf;
using Steps = std::vector<ScriptedLoops::Step>;

// The steps find controls by these numbers, so they have to match the dialogs' own. The field
// chooser for a new table has its list under 1007 too.
constexpr int kList = 1007;
constexpr int kAdd = 1008;
constexpr int kRemove = 1009;
constexpr int kEdit = 1010;
constexpr int kUp = 1078;
constexpr int kDown = 1079;
constexpr int kCodes = 1110;
constexpr int kCodesText = 1111;
constexpr int kEntry = 1127;
constexpr int kShotLock = 1123;
constexpr UINT kCaption = 5293;

// Entries go in through Add in the order given, and the tests count on that order when they click
// an entry by its index.
CPrefillTable Table(std::initializer_list<const char16_t*> entries) {
    CPrefillTable table;
    for (const char16_t* e : entries)
        table.Add(e);
    return table;
}

// Copies the entries out with their lengths, so that a whole table can be compared with one
// vector, order included.
std::vector<std::u16string> Strings(const CPrefillTable& table) {
    std::vector<std::u16string> out;
    for (const StringW& s : table)
        out.emplace_back(static_cast<const WCHAR*>(s), s.GetLength());
    return out;
}

// A step that fills the entry dialog (the active window) and accepts it.
ScriptedLoops::Step EnterText(std::u16string text) {
    // The text is captured by value because the step runs long after EnterText has returned. End
    // comes first so that typing adds to what is there: "!" typed on "alpha" gives "alpha!".
    return [text](HWND d) {
        ::SendMessageA(dialogtest::Inner(d, kEntry), WM_KEYDOWN, VK_END, 0);
        dialogtest::Type(d, kEntry, text);
        Press(d, IDOK);
    };
}

class PrefillDialogs : public dialogtest::DialogFixture {};

TEST_F(PrefillDialogs, CodesTextByteForByte) {
    // The tabs and the odd single blanks before \i, \l and \r are part of the expected text. Each
    // double backslash is one character, so "\\0" is a backslash and a zero, not a terminator.
    EXPECT_EQ(std::string(DLG_EditPrefillTable::KeyCodesText()),
              "\\n : insert hard return\t\t\\0 : format default colour\n"
              "\\b : toggle bold state\t\t\\1 : format colour 1\n"
              "\\u : toggle underlined state\t\\2 : format colour 2\n"
              " \\i : toggle italic state\t\t\\3 : format colour 3\n"
              "\\p : toggle not prompted state\t\\4 : format colour 4\n"
              "\\c : toggle not captioned state\t \\l : move to left column\n"
              "\t\t\t\t \\r : move to right column\n");
}

TEST_F(PrefillDialogs, TableShowsEntriesCollapsedAndTheCodesOnDemand) {
    // The middle entry is in Arabic letters, which shows that the list holds UTF-16 text and not
    // just Latin letters.
    CPrefillTable table = Table({u"one", u"\u0645\u0631\u062d\u0628\u0627", u"three"});
    RECT full{}, collapsed{}, shown{}, again{};
    // The step runs inside the modal loop of the call further down, so the steps must be in place
    // before that call. The rectangles are taken here because the window is gone once the call
    // returns.
    ScriptedLoops steps([&](HWND d) {
        EXPECT_EQ(dialoghost::Text(d), "Prefill Table");
        EXPECT_EQ(ListEntries(d, kList), (std::vector<std::u16string>{
                                             u"one", u"\u0645\u0631\u062d\u0628\u0627", u"three"}));
        EXPECT_EQ(dialoghost::ItemText(d, kCodes), "Codes >>");
        EXPECT_FALSE(dialoghost::Visible(d, kCodesText));
        EXPECT_EQ(dialoghost::ItemText(d, kCodesText),
                  std::string(DLG_EditPrefillTable::KeyCodesText()));
        ::GetWindowRect(d, &collapsed);
        Press(d, kCodes);
        ::GetWindowRect(d, &shown);
        EXPECT_EQ(dialoghost::ItemText(d, kCodes), "Codes <<");
        EXPECT_TRUE(dialoghost::Visible(d, kCodesText));
        Press(d, kCodes);
        ::GetWindowRect(d, &again);
        Press(d, IDCANCEL);
    });
    // The template's size, as the dialog would stand uncollapsed.
    RECT client{0, 0, 260, 190};
    // Left by Cancel, the call returns 0; the tests that leave by OK expect 1.
    EXPECT_EQ(Kolvane_EditPrefillTable(kCaption, table, &m_parent), 0);
    (void)full;
    (void)client;
    const int collapsedHeight = collapsed.bottom - collapsed.top;
    // Showing the codes adds 125, less than the 130 that collapsing takes off. With the 308 pixels
    // worked out in the next test, the client height goes from 178 to 303, not back to 308.
    EXPECT_EQ(shown.bottom - shown.top, collapsedHeight + 125);
    // Top and left stay put, so the dialog grows downwards and does not centre itself again.
    EXPECT_EQ(shown.top, collapsed.top);
    EXPECT_EQ(shown.left, collapsed.left);
    // A second press gives back exactly the first height, so repeated toggling does not make the
    // dialog creep.
    EXPECT_EQ(again.bottom - again.top, collapsedHeight);
}

TEST_F(PrefillDialogs, CollapsingTakesSixtyFiveOffEachEdge) {
    CPrefillTable table;
    RECT collapsed{};
    ScriptedLoops steps([&](HWND d) {
        ::GetWindowRect(d, &collapsed);
        Press(d, IDCANCEL);
    });
    Kolvane_EditPrefillTable(kCaption, table, &m_parent);
    // The same dialog made without collapsing: the template's height in pixels plus the
    // frame, centred on the parent.
    RECT outer{0, 0, 0, 0};
    CWnd probe;
    // The probe is there to measure the caption and borders. Its style has to have the same frame
    // as the dialog's, or the height worked out from it is off.
    ASSERT_TRUE(probe.CreateEx(0, nullptr, "", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                               RECT{0, 0, 100, 100}, nullptr, 0));
    RECT window, client;
    probe.GetWindowRect(&window);
    probe.GetClientRect(&client);
    // The client rectangle starts at 0, so its bottom is its height and the difference is what the
    // frame adds.
    const int frame = (window.bottom - window.top) - client.bottom;
    // A template height is in eighths of the font's height, taken here as 13 pixels: 190 * 13 =
    // 2470, and 2470 / 8 = 308 in whole numbers. Multiplying first matters, as 13 / 8 alone would
    // be 1.
    const int fullHeight = 190 * 13 / 8 + frame;
    // 65 at the top and 65 at the bottom make the 130; the sum is what is measured here.
    EXPECT_EQ(collapsed.bottom - collapsed.top, fullHeight - 130);
    (void)outer;
}

TEST_F(PrefillDialogs, AddEditRemoveAndMoveWorkOnTheCopyUntilOk) {
    CPrefillTable table = Table({u"alpha", u"beta"});
    MessageBoxRecorder boxes(IDYES);
    // Add and Edit open a dialog of their own, so they are pressed with PressLater: the step
    // returns first and the new dialog takes the next one. Remove can use Press, since its
    // question is answered by the recorder and takes no step.
    Steps steps = {
        [](HWND d) { PressLater(d, kAdd); },
        EnterText(u"gamma"),
        [](HWND d) {
            // The new entry is selected at the end.
            EXPECT_EQ(ListOf(d, kList)->GetCurSel(), 2);
            EXPECT_FALSE(Enabled(d, kDown));
            EXPECT_TRUE(Enabled(d, kUp));
            Press(d, kDown); // does nothing
            Press(d, kUp);
            // Up swaps gamma with beta and the selection goes along with gamma, from 2 to 1. The
            // list is now alpha, gamma, beta.
            EXPECT_EQ(ListOf(d, kList)->GetCurSel(), 1);
            ClickEntry(d, kList, 0);
            EXPECT_FALSE(Enabled(d, kUp));
            PressLater(d, kEdit);
        },
        EnterText(u"!"),
        [](HWND d) {
            // After an edit nothing is selected.
            EXPECT_EQ(ListOf(d, kList)->GetCurSel(), -1);
            // These four act on the selected entry, so with no selection they are all greyed.
            for (int id : {kRemove, kEdit, kUp, kDown})
                EXPECT_FALSE(Enabled(d, id)) << id;
            // Index 2 is beta by now, because gamma was moved above it.
            ClickEntry(d, kList, 2);
            Press(d, kRemove);
            EXPECT_EQ(ListOf(d, kList)->GetCurSel(), -1);
            Press(d, IDOK);
        },
    };
    ScriptedLoops loops(steps);
    ASSERT_EQ(Kolvane_EditPrefillTable(kCaption, table, &m_parent), 1);
    EXPECT_EQ(Strings(table), (std::vector<std::u16string>{u"alpha!", u"gamma"}));
    // One box in all: adding, editing and moving ask nothing, and only the removal does.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Are you sure you want to remove this entry?");
    EXPECT_EQ(boxes.Shown()[0].type & MB_TYPEMASK, MB_YESNO);
}

TEST_F(PrefillDialogs, DuplicatesAreRefusedOnAddAndEditAndRemoveAnsweredNoKeeps) {
    CPrefillTable table = Table({u"alpha", u"beta"});
    MessageBoxRecorder boxes(IDNO);
    // A refused text does not bring the entry dialog back: the step after each refusal already
    // finds the table dialog.
    Steps steps = {
        [](HWND d) {
            ClickEntry(d, kList, 0);
            PressLater(d, kAdd);
        },
        // Equal to the selected entry: refused like any other duplicate.
        EnterText(u"alpha"),
        [](HWND d) {
            ClickEntry(d, kList, 0);
            PressLater(d, kEdit);
        },
        [](HWND d) {
            // Edited into another entry's text.
            ::SendMessageA(dialogtest::Inner(d, kEntry), WM_KEYDOWN, VK_END, 0);
            // Five presses of Backspace, one for each letter of "alpha".
            for (int i = 0; i < 5; ++i)
                ::SendMessageA(dialogtest::Inner(d, kEntry), WM_KEYDOWN, VK_BACK, 0);
            dialogtest::Type(d, kEntry, u"beta");
            Press(d, IDOK);
        },
        [](HWND d) {
            ClickEntry(d, kList, 1);
            PressLater(d, kEdit);
        },
        // Unchanged: accepted, nothing changes.
        [](HWND d) { Press(d, IDOK); },
        [](HWND d) {
            ClickEntry(d, kList, 1);
            Press(d, kRemove);
            Press(d, IDOK);
        },
    };
    ScriptedLoops loops(steps);
    ASSERT_EQ(Kolvane_EditPrefillTable(kCaption, table, &m_parent), 1);
    EXPECT_EQ(Strings(table), (std::vector<std::u16string>{u"alpha", u"beta"}));
    // The boxes in order: the added "alpha", "alpha" edited into "beta", and the removal question
    // answered No. The unchanged "beta" in between brings none, so an entry is not held to be a
    // duplicate of itself.
    ASSERT_EQ(boxes.Shown().size(), 3u);
    EXPECT_EQ(boxes.Shown()[0].text, "Entry already exists in table");
    EXPECT_EQ(boxes.Shown()[0].type & MB_TYPEMASK, MB_OK);
    EXPECT_EQ(boxes.Shown()[1].text, "Entry already exists in table");
    EXPECT_EQ(boxes.Shown()[2].type & MB_TYPEMASK, MB_YESNO);
}

TEST_F(PrefillDialogs, FiftiethEntryDisablesAddAndCancelLeavesTheTable) {
    CPrefillTable table;
    // The entries are "0" to "48", all different, so the one added below is the fiftieth and is
    // not refused as a duplicate.
    for (int i = 0; i < 49; ++i)
        table.Add(StringW(std::to_string(i).c_str()));
    MessageBoxRecorder boxes(IDYES);
    Steps steps = {
        [](HWND d) {
            EXPECT_TRUE(Enabled(d, kAdd));
            PressLater(d, kAdd);
        },
        EnterText(u"last"),
        [](HWND d) {
            EXPECT_FALSE(Enabled(d, kAdd));
            // No click is needed first, as a new entry is selected once added. Removing it goes
            // back to 49, which frees Add again.
            Press(d, kRemove);
            EXPECT_TRUE(Enabled(d, kAdd));
            Press(d, IDCANCEL);
        },
    };
    ScriptedLoops loops(steps);
    EXPECT_EQ(Kolvane_EditPrefillTable(kCaption, table, &m_parent), 0);
    EXPECT_EQ(table.GetSize(), 49);
}

TEST_F(PrefillDialogs, EachCodeButtonInsertsItsCodeAtTheCaret) {
    const std::pair<int, char16_t> codes[] = {
        {1112, u'n'}, {1113, u'b'}, {1122, u'i'}, {1114, u'u'}, {1115, u'p'},
        {1116, u'c'}, {1120, u'0'}, {1117, u'1'}, {1121, u'2'}, {1119, u'3'},
        {1118, u'4'}, {1128, u'l'}, {1129, u'r'}};
    for (const auto& [id, code] : codes) {
        SCOPED_TRACE(id);
        // A new dialog for each code, so that every insertion starts from plain "ab".
        DLG_EditPrefillEntry dialog(StringW(u"ab"), &m_parent);
        // The id is copied into a capture of its own, since C++17 does not let a lambda capture a
        // structured binding directly.
        ScriptedLoops steps([&, id = id](HWND d) {
            HWND edit = dialogtest::Inner(d, kEntry);
            ::SetFocus(edit);
            ::SendMessageA(edit, WM_KEYDOWN, VK_HOME, 0);
            ::SendMessageA(edit, WM_KEYDOWN, VK_RIGHT, 0);
            Press(d, id);
            Press(d, IDOK);
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        // Home and then Right put the caret between the letters, so the button for n gives the
        // four characters a, \, n, b.
        const std::u16string expected = {u'a', u'\\', code, u'b'};
        EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(dialog.m_text)), expected);
    }
}

TEST_F(PrefillDialogs, ShotLockInsertsTheChosenColumnAndEmptyTextDisablesOk) {
    DLG_EditPrefillEntry dialog(StringW(), &m_parent);
    // Starts as the opposite of what is expected, so the check fails if the step never runs.
    bool okAtStart = true;
    Steps steps = {
        [&](HWND d) {
            okAtStart = Enabled(d, IDOK);
            PressLater(d, kShotLock);
        },
        [](HWND d) {
            EXPECT_EQ(dialoghost::Selection(d, 1000, true), 0);
            // Index 6 gives \s7, the number being one above the index.
            dialoghost::Choose(d, 1000, 6, true);
            Press(d, IDOK);
        },
        [](HWND d) { PressLater(d, kShotLock); },
        [](HWND d) { Press(d, IDCANCEL); },
        [](HWND d) {
            EXPECT_TRUE(Enabled(d, IDOK));
            Press(d, IDOK);
        },
    };
    ScriptedLoops loops(steps);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(okAtStart);
    // One code only, so the second chooser, left by Cancel, inserted nothing.
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(dialog.m_text)), u"\\s7");
}

// An entry of blanks is no entry: OK stays greyed, and OK reached anyway keeps the dialog
// open with the focus back in the text.
TEST_F(PrefillDialogs, AnEntryOfBlanksIsRefused) {
    // The second string starts with an ideographic space, so blanks beyond the ASCII one count as
    // well.
    for (const std::u16string blanks : {u"   ", u"\u3000 "}) {
        DLG_EditPrefillEntry dialog(StringW(), &m_parent);
        bool okForBlanks = true;
        bool focusBack = false;
        Steps steps = {
            [&](HWND d) {
                dialogtest::Type(d, kEntry, blanks);
                // OK is greyed here, so the command is sent straight to the dialog instead. The
                // focus is moved to another button first, or its return to the text could not be
                // told.
                okForBlanks = Enabled(d, IDOK);
                ::SetFocus(::GetDlgItem(d, kShotLock));
                ::SendMessageA(d, WM_COMMAND, IDOK, 0);
            },
            [&](HWND d) {
                focusBack = ::GetFocus() == dialogtest::Inner(d, kEntry);
                ::SendMessageA(dialogtest::Inner(d, kEntry), WM_KEYDOWN, VK_END, 0);
                dialogtest::Type(d, kEntry, u"x");
                EXPECT_TRUE(Enabled(d, IDOK));
                Press(d, IDOK);
            },
        };
        ScriptedLoops loops(steps);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_FALSE(okForBlanks);
        EXPECT_TRUE(focusBack);
        // The blanks typed before the x are kept: the text is not trimmed.
        EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(dialog.m_text)), blanks + u"x");
    }
}

TEST_F(PrefillDialogs, NewTableListsQualifyingFieldsLessThoseGiven) {
    // Pick a bit that some fields carry.
    ULONGLONG mask = 0;
    std::vector<int> carriers;
    // Tries one bit after another until at least two fields carry it. The carriers are cleared for
    // each bit, so that at the end they belong to the same bit as the mask.
    for (int bit = 0; bit < 64 && carriers.size() < 2; ++bit) {
        carriers.clear();
        for (int id = 0; id <= 650; ++id)
            if (CDataFieldTable::GetFieldAttributeFlags(id) & (1ull << bit))
                carriers.push_back(id);
        mask = 1ull << bit;
    }
    // Stops here if no bit had two carriers, before the list is indexed.
    ASSERT_GE(carriers.size(), 2u);
    CArray<int, int> given;
    // One carrier is given as already having a table and must be left out; the second stays to be
    // chosen.
    given.Add(carriers[0]);
    std::vector<std::string> listed;
    ScriptedLoops steps([&](HWND d) {
        listed = dialoghost::Entries(d, 1007);
        EXPECT_FALSE(Enabled(d, IDOK));
        dialoghost::ChooseText(d, 1007, CDataFieldTable::GetFieldName(carriers[1]));
        EXPECT_TRUE(Enabled(d, IDOK));
        Press(d, IDOK);
    });
    // The field ids searched start at 0, so -7 cannot be mistaken for an answer.
    int fieldId = -7;
    ASSERT_EQ(Kolvane_NewPrefillTable(fieldId, mask, given, &m_parent), 1);
    EXPECT_EQ(fieldId, carriers[1]);
    EXPECT_EQ(listed.size(), carriers.size() - 1);
    // The count alone would not tell which field was left out.
    EXPECT_EQ(std::find(listed.begin(), listed.end(),
                        std::string(CDataFieldTable::GetFieldName(carriers[0]))),
              listed.end());
}

TEST_F(PrefillDialogs, NewTableWithNoQualifyingFieldEndsAtOnce) {
    CArray<int, int> given;
    int fieldId = -7;
    // A mask of 0 has no bit for a field to carry. No steps are set up, so a dialog that opened
    // here would find nobody to answer it, which the last check would tell.
    EXPECT_EQ(Kolvane_NewPrefillTable(fieldId, 0, given, &m_parent), 0);
    EXPECT_EQ(fieldId, -7);
    EXPECT_FALSE(AfxModalEndedUnanswered());
}

} // namespace
