// The configuration-object and presenter choosers and the naming dialogs, run modally with
// a user's input from the scripted loops.

#include <clocale>
#include <string>
#include <vector>

#include "kolvane/Presenter.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/SelectionDialogs.h"
#include "kolvane/support/ConfigTestDoubles.h"
#include "kolvane/support/DialogControls.h"

namespace {

using dialoghost::Enabled;
using dialoghost::ScriptedLoops;
using dialogtest::ClickEntry;
using dialogtest::ListEntries;
using dialogtest::ListOf;

constexpr int kObjectList = 1007;
constexpr int kPresenterList = 1001;
// Shares its number with kObjectList because a control id has to be unique just within its own
// dialog, and the two belong to different dialogs.
constexpr int kNameEdit = 1007;
// Any caption of the string table.
constexpr UINT kCaption = 5293;

class SelectionDialogs : public dialogtest::DialogFixture {};

// Lists the names of one type unsorted, with Zulu before Alpha, and takes the answer once by click
// and OK and once by double click.
TEST_F(SelectionDialogs, ConfigObjectsInTheStoresOrderChosenByClickOrDoubleClick) {
    CountingConfigStore store;
    store.Put(4, "Zulu", "z");
    store.Put(4, "Alpha", "a");
    // Built by hand and pushed straight into the type's list, so that a name outside ASCII stands
    // third, after the two that Put stored.
    sConfigObjectHeader zhe{};
    InitConfigObjectHeader(zhe, u"\u0416ur");
    store.objects[4].push_back({zhe, "m"});
    store.Put(16, "Other type", "o");
    {
        DLG_SelectConfigObject dialog(&store, 4, kCaption, &m_parent);
        std::vector<std::u16string> shown;
        ScriptedLoops steps({[&](HWND d) {
                                 shown = ListEntries(d, kObjectList);
                                 EXPECT_EQ(dialoghost::Text(d), "Prefill Table");
                                 EXPECT_FALSE(Enabled(d, IDOK));
                                 // Code selecting an entry is no user's change.
                                 ListOf(d, kObjectList)->SetCurSel(0);
                                 ::SendMessageA(d, WM_NULL, 0, 0);
                             },
                             [&](HWND d) {
                                 // Entry 0 is selected by now, but by code, so OK has to be still
                                 // disabled; the click on entry 1 is what enables it.
                                 EXPECT_FALSE(Enabled(d, IDOK));
                                 ClickEntry(d, kObjectList, 1);
                                 EXPECT_TRUE(Enabled(d, IDOK));
                                 dialoghost::Press(d, IDOK);
                             }});
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(shown, (std::vector<std::u16string>{u"Zulu", u"Alpha", u"\u0416ur"}));
        EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(dialog.m_name)), u"Alpha");
    }
    {
        DLG_SelectConfigObject dialog(&store, 4, kCaption, &m_parent);
        // No press on OK follows, so IDOK has to come from the double click itself; entry 2 is the
        // name outside ASCII, which must come back unchanged.
        ScriptedLoops steps([&](HWND d) { ClickEntry(d, kObjectList, 2, true); });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(dialog.m_name)), u"\u0416ur");
    }
}

TEST_F(SelectionDialogs, ConfigObjectChooserOfAnEmptyTypeOrAFailingStore) {
    CountingConfigStore store;
    {
        DLG_SelectConfigObject dialog(&store, 4, kCaption, &m_parent);
        ScriptedLoops steps([&](HWND d) {
            EXPECT_TRUE(ListEntries(d, kObjectList).empty());
            EXPECT_FALSE(Enabled(d, IDOK));
            dialoghost::Press(d, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    CountingConfigStore failing;
    failing.failIndex = resultCode(rcIndexingError);
    MessageBoxRecorder boxes;
    DLG_SelectConfigObject dialog(&failing, 4, kCaption, &m_parent);
    // No step is scripted for this dialog: a failing index has to end DoModal with IDABORT instead
    // of showing an empty list.
    EXPECT_EQ(dialog.DoModal(), IDABORT);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].owner, m_parent.GetSafeHwnd());
}

TEST_F(SelectionDialogs, PresenterChooserMarksTheDefaultAndSelectsThePresetName) {
    CPresenterTable table;
    table.CreateDefault(0, 0);
    const StringW defaultName = table.GetDefaultName();
    for (const char16_t* name : {u"Anna", u"Bert"}) {
        auto* presenter = new CPresenter;
        presenter->CreateDefault(0, 0);
        presenter->SetName(name);
        table.AddPresenter(presenter);
    }
    table.SetDefaultName(u"bert"); // the default is found without regard to case
    // Differs in case from the stored Anna, to show that the preselection ignores case as the
    // search for the default does.
    StringW chosen(u"ANNA");
    std::vector<int> styles;
    int selected = -2;
    ScriptedLoops steps([&](HWND d) {
        CUnicodeListCtrl* list = ListOf(d, kPresenterList);
        for (int i = 0; i < list->GetCount(); ++i)
            styles.push_back(list->GetItemStyle(i));
        selected = list->GetCurSel();
        EXPECT_TRUE(Enabled(d, IDOK));
        dialoghost::Press(d, IDOK);
    });
    ASSERT_TRUE(table.SelectPresenter(chosen, &m_parent));
    // CreateDefault made the first presenter, and Anna and Bert were added after it. "bert"
    // matches the third, so that one has style 1 and the others 0.
    EXPECT_EQ(styles, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(selected, 1);
    // OK without a click returns the selected entry's own spelling, so ANNA comes back as Anna.
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(chosen)), u"Anna");
    (void)defaultName;
}

TEST_F(SelectionDialogs, PresenterNotInTheTableSelectsNothingAndCancelKeepsTheName) {
    CPresenterTable table;
    table.CreateDefault(0, 0);
    StringW chosen(u"Nobody");
    ScriptedLoops steps([&](HWND d) {
        EXPECT_EQ(ListOf(d, kPresenterList)->GetCurSel(), -1);
        EXPECT_FALSE(Enabled(d, IDOK));
        ClickEntry(d, kPresenterList, 0);
        EXPECT_TRUE(Enabled(d, IDOK));
        dialoghost::Press(d, IDCANCEL);
    });
    EXPECT_FALSE(table.SelectPresenter(chosen, &m_parent));
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(chosen)), u"Nobody");
}

TEST_F(SelectionDialogs, NameLimitIsInclusiveAndZeroMeansNone) {
    struct Case {
        int maximum;
        std::u16string typed;
        INT_PTR result; // after OK: IDOK, or the dialog stays and is cancelled
        size_t messages;
    };
    // With a limit of 5, abcde has 5 characters and passes, abcdef has 6 and is refused. For 0 and
    // -1 a name of 40 passes, so a limit that isn't positive is no limit.
    const Case cases[] = {
        {5, u"abcde", IDOK, 0},
        {5, u"abcdef", IDCANCEL, 1},
        {0, std::u16string(40, u'x'), IDOK, 0},
        {-1, std::u16string(40, u'x'), IDOK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        MessageBoxRecorder boxes;
        DLG_NewObjectName dialog(kCaption, c.maximum, &m_parent);
        // Starts as true, the wrong answer, so the check after DoModal also fails if the step
        // never ran.
        bool okBefore = true;
        ScriptedLoops steps({[&](HWND d) {
                                 okBefore = Enabled(d, IDOK);
                                 dialogtest::Type(d, kNameEdit, c.typed);
                                 // OK is enabled for the over-long name as well: length is judged
                                 // when OK is pressed, not while typing.
                                 EXPECT_TRUE(Enabled(d, IDOK));
                                 dialoghost::Press(d, IDOK);
                             },
                             [&](HWND d) {
                                 // Still open after a refusal, with the name.
                                 EXPECT_EQ(dialogtest::EditString(d, kNameEdit), c.typed);
                                 // Reached just in the refused case; an accepted name has closed
                                 // the dialog in the first step.
                                 dialoghost::Press(d, IDCANCEL);
                             }});
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_FALSE(okBefore);
        ASSERT_EQ(boxes.Shown().size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(boxes.Shown()[0].text, "The name entered is too long.");
        }
        if (c.result == IDOK) {
            EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(dialog.m_name)), c.typed);
        }
    }
}

TEST_F(SelectionDialogs, ExportFileNameIsPresetAndReadBack) {
    DLG_ExportFilename dialog(&m_parent, "out.txt");
    ScriptedLoops steps([&](HWND d) {
        EXPECT_EQ(dialoghost::ItemText(d, 1018), "out.txt");
        ::SetDlgItemTextA(d, 1018, "other.txt");
        dialoghost::Press(d, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_STREQ(dialog.m_fileName, "other.txt");
}

// A name of nothing but blanks is refused as an empty one.
TEST_F(SelectionDialogs, ANameOfBlanksIsRefusedAsAnEmptyName) {
    DLG_NewObjectName dialog(kCaption, 31, &m_parent);
    ScriptedLoops steps({[&](HWND d) {
                             dialogtest::Type(d, kNameEdit, u"   ");
                             EXPECT_FALSE(Enabled(d, IDOK));
                             // OK is disabled here, and pressing it anyway must not end the
                             // dialog; the next step checks that the window is still there.
                             dialoghost::Press(d, IDOK);
                         },
                         [&](HWND d) {
                             EXPECT_TRUE(::IsWindowVisible(d));
                             dialogtest::Type(d, kNameEdit, u"Late");
                             EXPECT_TRUE(Enabled(d, IDOK));
                             dialoghost::Press(d, IDOK);
                         }});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The letters typed second were appended to the three blanks, and the accepted name keeps
    // them: leading blanks aren't trimmed.
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(dialog.m_name)), u"   Late");
}

// What is a blank is Unicode's white space, the same in every locale of the process: the
// ideographic, em and ogham spaces and the no-break space are blanks under "C" as under a
// UTF-8 locale, and a zero-width space is none under either.
TEST_F(SelectionDialogs, BlanksAreUnicodeWhiteSpaceInEveryLocale) {
    struct Case {
        const char16_t* name;
        bool blank;
    };
    // One character that isn't a blank is enough to make a name, as in the last row, where x
    // stands between two ideographic spaces.
    const Case cases[] = {
        {u"\u3000", true},         {u"\u2003 ", true},
        {u"\u1680", true},         {u"\u00A0\u202F\u205F", true},
        {u"\u0085\u2028", true},   {u"\u200B", false},
        {u"\u3000x\u3000", false},
    };
    // Copied into a string because later setlocale calls may overwrite the text the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::vector<std::string> locales{"C"};
    // Takes the first UTF-8 locale that is installed; where none is, the cases run under C alone.
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_ALL, name)) {
            locales.emplace_back(name);
            break;
        }
    for (const std::string& locale : locales) {
        // The search above may have left a UTF-8 locale active, so C has to be set explicitly as
        // well.
        ASSERT_NE(std::setlocale(LC_ALL, locale.c_str()), nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(locale + " " + std::to_string(&c - cases));
            DLG_NewObjectName dialog(kCaption, 31, &m_parent);
            bool offered = !c.blank;
            ScriptedLoops steps([&](HWND d) {
                dialogtest::Type(d, kNameEdit, c.name);
                offered = Enabled(d, IDOK);
                dialoghost::Press(d, IDOK);
            });
            // For a blank name the press leaves the dialog open with no step left, and DoModal
            // then ends with IDCANCEL.
            EXPECT_EQ(dialog.DoModal(), c.blank ? IDCANCEL : IDOK);
            EXPECT_EQ(offered, !c.blank);
        }
    }
    // The locale belongs to the whole process, so later tests would otherwise inherit it.
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
