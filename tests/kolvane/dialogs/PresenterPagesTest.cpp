// The presenter pages on their sheets: one presenter's attributes, the table's presenters
// and its lock settings with the profiles, and the calls that run and add them.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/DialogData.h"
#include "kolvane/Presenter.h"
#include "kolvane/PresenterPages.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/support/ConfigTestDoubles.h"
#include "kolvane/support/DialogControls.h"
#include "support/MenuReader.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/WJPropertySheet.h"

namespace {

using dialoghost::Enabled;
using dialoghost::PageOf;
using dialoghost::Press;
using dialoghost::PressLater;
using dialoghost::ScriptedLoops;
using dialoghost::SheetOf;
using dialoghost::Visible;
using Steps = std::vector<ScriptedLoops::Step>;

// PPage_Pres_Attributes
constexpr int kName = 1000;
constexpr int kStandHeightLabel = 1001;
constexpr int kFont = 1011;
constexpr int kStandHeight = 1036;
constexpr int kItalic = 1048;
constexpr int kBold = 1056;
constexpr int kUnderline = 1057;
constexpr int kInverse = 1059;
constexpr int kColour = 1060;
constexpr int kReadRate = 1061;
// PPage_PresTabEntries
constexpr int kList = 1001;
constexpr int kAdd = 1022;
constexpr int kModify = 1053;
constexpr int kDelete = 1054;
constexpr int kSetDefault = 1055;
// PPage_PresTabSettings
constexpr int kBoldLock = 1036;
constexpr int kStandHeightLock = 1032;
constexpr int kLoad = 1067;
constexpr int kSave = 1068;
// The naming and choosing dialogs.
constexpr int kNewName = 1007;
constexpr int kObjects = 1007;

const char* const kNameInUse =
    "The presenter name you have chosen is already in use.  Please select an alternative.";

std::u16string Text(const StringW& s) {
    return std::u16string(static_cast<const WCHAR*>(s), s.GetLength());
}

std::vector<std::string> Texts(const MessageBoxRecorder& boxes) {
    std::vector<std::string> out;
    for (const MESSAGEBOX_REQUEST& r : boxes.Shown())
        out.push_back(r.text);
    return out;
}

CPresenter* Make(const char16_t* name, LONG readRate = 180, LONG standHeight = 20) {
    auto* p = new CPresenter;
    p->CreateDefault(0, readRate);
    p->SetName(name);
    p->SetStandHeight(standHeight);
    return p;
}

// Presenters of those names, the first the default.
CPresenterTable Table(std::vector<const char16_t*> names, DWORD locks = 0) {
    CPresenterTable table;
    table.CreateDefault(0, 0);
    table.DeletePresenter(0);
    for (const char16_t* name : names)
        table.AddPresenter(Make(name));
    if (!names.empty())
        table.SetDefaultName(names[0]);
    CPresLocks l;
    l.m_bits = locks;
    table.SetLocks(l);
    return table;
}

std::vector<std::u16string> Names(const CPresenterTable& table) {
    std::vector<std::u16string> out;
    for (int i = 0; i < table.GetCount(); ++i)
        out.push_back(Text(table.GetName(i)));
    return out;
}

// A double click on an entry handled after the step, so that the sheet it opens takes the
// next step.
void DoubleClickLater(HWND dialog, int id, int index) {
    HWND list = dialogtest::Inner(dialog, id);
    RECT r{};
    r.left = LVIR_BOUNDS;
    ::SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    const LPARAM at =
        MAKELPARAM(static_cast<WORD>(r.left + 4), static_cast<WORD>((r.top + r.bottom) / 2));
    ::PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    ::PostMessageA(list, WM_LBUTTONUP, 0, at);
}

// Replaces the name in the attributes page's edit as the user types it.
void Rename(HWND page, const std::u16string& name) {
    auto* edit =
        dynamic_cast<CUnicodeEditCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(page, kName)));
    ASSERT_NE(edit, nullptr);
    edit->RemoveAllText();
    dialogtest::Type(page, kName, name);
}

class PresenterPages : public dialogtest::DialogFixture {
protected:
    // The table's two pages on a sheet of their own, run with the steps.
    INT_PTR RunTable(CPresenterTable& table, CConfigStore* store, int* modified, int hide,
                     Steps steps) {
        CWJPropertySheet sheet("Presenter Table", &m_parent, 0);
        sheet.SetAutoDeleteMode(TRUE);
        table.AddPropertyPages(sheet, store, modified, hide);
        ScriptedLoops loops(std::move(steps));
        return sheet.DoModal();
    }
    // The presenters page of a table sheet.
    static HWND Entries(HWND sheet) {
        SheetOf(sheet)->SetActivePage(1);
        return PageOf(sheet);
    }
};

TEST_F(PresenterPages, EachLockBitEnablesItsControlAndTheNameStaysEnabled) {
    const std::vector<int> controls = {kBold,   kUnderline, kItalic,   kInverse,
                                       kColour, kFont,      kReadRate, kStandHeight};
    for (int bit = -1; bit < 8; ++bit) {
        CPresenterTable table = Table({u"Anna"}, bit < 0 ? 0 : (1u << bit) | 0x100);
        CPresenter presenter(*table.GetPresenter(u"Anna", 0));
        std::string caption;
        ScriptedLoops steps([&](HWND sheet) {
            caption = dialoghost::Text(sheet);
            HWND p = PageOf(sheet);
            EXPECT_TRUE(Enabled(p, kName)) << bit;
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(Enabled(p, controls[i]), i == bit) << bit << " " << controls[i];
            Press(sheet, IDCANCEL);
        });
        EXPECT_FALSE(presenter.InvokeProperties(&table, &m_parent, 0, 0));
        EXPECT_EQ(caption, "Presenter Properties");
    }
}

TEST_F(PresenterPages, AttributeMergeChangesOnlyTheBitsOfTheControls) {
    CPresenterTable table = Table({u"Anna"}, 0xFF);
    CPresenter presenter(*table.GetPresenter(u"Anna", 0));
    // Bits above 6 are someone else's; colour 2, italic.
    presenter.SetAttributeBits(0xABCD0000u | 0x80u | (2u << 4) | 0x04u);
    int answer = 0;
    ScriptedLoops steps([&](HWND sheet) {
        HWND p = PageOf(sheet);
        EXPECT_EQ(dialoghost::Selection(p, kColour, true), 2);
        EXPECT_TRUE(dialoghost::Checked(p, kItalic));
        Press(p, kBold);
        Press(p, kItalic);
        dialoghost::Choose(p, kColour, 4, true);
        Press(sheet, IDOK);
    });
    answer = presenter.InvokeProperties(&table, &m_parent, 0, 0);
    EXPECT_TRUE(answer);
    EXPECT_EQ(presenter.GetLockableData().m_attributes, 0xABCD0000u | 0x80u | (4u << 4) | 0x01u);
}

TEST_F(PresenterPages, StoredColourOutsideTheListIsKeptUnlessOneIsPicked) {
    for (bool pick : {false, true}) {
        CPresenterTable table = Table({u"Anna"}, 0xFF);
        CPresenter presenter(*table.GetPresenter(u"Anna", 0));
        presenter.SetAttributeBits(0x100u | (6u << 4) | 0x08u);
        ScriptedLoops steps([&](HWND sheet) {
            HWND p = PageOf(sheet);
            EXPECT_EQ(dialoghost::Selection(p, kColour, true), -1);
            if (pick)
                dialoghost::Choose(p, kColour, 1, true);
            Press(sheet, IDOK);
        });
        ASSERT_TRUE(presenter.InvokeProperties(&table, &m_parent, 0, 0));
        EXPECT_EQ(presenter.GetLockableData().m_attributes,
                  0x100u | ((pick ? 1u : 6u) << 4) | 0x08u)
            << pick;
    }
}

TEST_F(PresenterPages, ReadRateAndStandHeightRanges) {
    CPresenterTable table = Table({u"Anna"}, 0xFF);
    CPresenter presenter(*table.GetPresenter(u"Anna", 0));
    MessageBoxRecorder boxes;
    ScriptedLoops steps([&](HWND sheet) {
        HWND p = PageOf(sheet);
        // 39 becomes 40 once the edit is left.
        ::SetFocus(::GetDlgItem(p, kReadRate));
        ::SetDlgItemTextA(p, kReadRate, "39");
        ::SetFocus(::GetDlgItem(p, kStandHeight));
        EXPECT_EQ(Texts(boxes),
                  std::vector<std::string>{"Read Rate must be 0 or value between 40 and 500."});
        EXPECT_EQ(dialoghost::ItemText(p, kReadRate), "40");
        // 501 and a stand height of 85 are refused, the sheet staying.
        ::SetDlgItemTextA(p, kReadRate, "501");
        Press(sheet, IDOK);
        ASSERT_EQ(boxes.Shown().size(), 2u);
        EXPECT_NE(boxes.Shown()[1].text.find("500"), std::string::npos);
        ::SetDlgItemTextA(p, kReadRate, "0");
        ::SetDlgItemTextA(p, kStandHeight, "85");
        Press(sheet, IDOK);
        ASSERT_EQ(boxes.Shown().size(), 3u);
        EXPECT_NE(boxes.Shown()[2].text.find("84"), std::string::npos);
        ::SetDlgItemTextA(p, kStandHeight, "84");
        Press(sheet, IDOK);
    });
    ASSERT_TRUE(presenter.InvokeProperties(&table, &m_parent, 0, 0));
    EXPECT_EQ(presenter.GetLockableData().m_readRate, 0);
    EXPECT_EQ(presenter.GetLockableData().m_standHeight, 84);
    EXPECT_EQ(boxes.Shown().size(), 3u);
}

// The person turns to another program with too low a read rate typed (the focus goes to no
// window of the program), or a box of the program's takes the focus: no box comes up over
// that program or that box, and the rate waits as typed; back in the field, leaving it tells
// of the rate as before.
TEST_F(PresenterPages, TurningToAnotherProgramIsNotLeavingTheReadRate) {
    CPresenterTable table = Table({u"Anna"}, 0xFF);
    CPresenter presenter(*table.GetPresenter(u"Anna", 0));
    MessageBoxRecorder boxes;
    ScriptedLoops steps([&](HWND sheet) {
        HWND p = PageOf(sheet);
        const HWND rate = ::GetDlgItem(p, kReadRate);
        ::SetFocus(rate);
        ::SetDlgItemTextA(p, kReadRate, "39");
        ::SetActiveWindow(nullptr);
        ASSERT_EQ(::GetFocus(), nullptr);
        EXPECT_TRUE(boxes.Shown().empty());
        EXPECT_EQ(dialoghost::ItemText(p, kReadRate), "39");
        ::SetActiveWindow(sheet);
        EXPECT_EQ(::GetFocus(), rate);
        HWND box = ::CreateWindowExA(0, "Button", "OK", WS_POPUP | WS_VISIBLE, 10, 10, 80, 30,
                                     sheet, nullptr, nullptr, nullptr);
        ::SetFocus(box);
        ASSERT_EQ(::GetFocus(), box);
        EXPECT_TRUE(boxes.Shown().empty());
        ::DestroyWindow(box);
        ::SetFocus(rate);
        EXPECT_EQ(dialoghost::ItemText(p, kReadRate), "39");
        ::SetFocus(::GetDlgItem(p, kStandHeight));
        EXPECT_EQ(Texts(boxes),
                  std::vector<std::string>{"Read Rate must be 0 or value between 40 and 500."});
        EXPECT_EQ(dialoghost::ItemText(p, kReadRate), "40");
        Press(sheet, IDOK);
    });
    ASSERT_TRUE(presenter.InvokeProperties(&table, &m_parent, 0, 0));
    EXPECT_EQ(presenter.GetLockableData().m_readRate, 40);
}

// A click where a button stands, as a person's pointer gives it.
void Click(HWND dialog, int id) {
    RECT r{};
    ::GetWindowRect(::GetDlgItem(dialog, id), &r);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    InjectMouseButton(MouseButton::Left, true, at);
    InjectMouseButton(MouseButton::Left, false, at);
}

void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// The read rate's range box belongs to the sheet, which takes no click while it shows: OK
// pressed under the box does nothing, and the rate the box announced is the one kept.
// Leaving a field the page refuses (Cancel clicked with 501 typed) tells of it once a click,
// and a sheet left with Escape does not check it.
TEST_F(PresenterPages, TheRangeBoxHoldsTheSheetAndIsShownOncePerClick) {
    CPresenterTable table = Table({u"Anna"}, 0xFF);
    CPresenter presenter(*table.GetPresenter(u"Anna", 0));
    std::vector<MESSAGEBOX_REQUEST> shown;
    HWND sheetShown = nullptr;
    bool sheetEnabled = true;
    MessageBoxHandler previous = SetMessageBoxHandler([&](const MESSAGEBOX_REQUEST& r) {
        shown.push_back(r);
        if (shown.size() == 1) {
            sheetEnabled = ::IsWindowEnabled(sheetShown) != FALSE;
            // The person clicks the sheet's OK before answering the box.
            Click(sheetShown, IDOK);
            Pump();
        }
        return IDOK;
    });
    ScriptedLoops steps(Steps{
        [&](HWND sheet) {
            sheetShown = sheet;
            HWND p = PageOf(sheet);
            ::SetFocus(::GetDlgItem(p, kReadRate));
            ::SetDlgItemTextA(p, kReadRate, "39");
            ::SetFocus(::GetDlgItem(p, kStandHeight));
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].owner, sheet);
            EXPECT_FALSE(sheetEnabled);
            EXPECT_TRUE(::IsWindowEnabled(sheet));
            EXPECT_EQ(dialoghost::ItemText(p, kReadRate), "40");
            // Cancel clicked while the page refuses to let the field go.
            ::SetFocus(::GetDlgItem(p, kReadRate));
            ::SetDlgItemTextA(p, kReadRate, "501");
        },
        [&](HWND sheet) {
            Click(sheet, IDCANCEL);
            Pump();
            EXPECT_EQ(shown.size(), 2u);
            Click(sheet, IDCANCEL);
            Pump();
            EXPECT_EQ(shown.size(), 3u);
            // Escape leaves the sheet with what was typed, unchecked.
            ::PostMessageA(::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
        },
    });
    const LONG before = presenter.GetLockableData().m_readRate;
    const bool accepted = presenter.InvokeProperties(&table, &m_parent, 0, 0) != FALSE;
    SetMessageBoxHandler(previous);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(presenter.GetLockableData().m_readRate, before);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[1].text.find("500"), std::string::npos);
}

// Return and Escape in the name field act on the sheet as in its other fields: OK with the
// name typed, and Cancel, each at once; also when the key reaches the field itself, past
// the dialog manager.
TEST_F(PresenterPages, ReturnAndEscapeInTheNameAreTheSheetsOkAndCancel) {
    for (bool straight : {false, true}) {
        for (int key : {VK_RETURN, VK_ESCAPE}) {
            CPresenterTable table = Table({u"Anna"}, 0xFF);
            CPresenter presenter(*table.GetPresenter(u"Anna", 0));
            bool stillOpen = false;
            ScriptedLoops steps(Steps{
                [&](HWND sheet) {
                    Rename(PageOf(sheet), u"Bea");
                    if (straight)
                        ::SendMessageA(::GetFocus(), WM_KEYDOWN, static_cast<WPARAM>(key), 1);
                    else
                        ::PostMessageA(::GetFocus(), WM_KEYDOWN, static_cast<WPARAM>(key), 1);
                },
                [&](HWND) { stillOpen = true; },
            });
            const bool accepted = presenter.InvokeProperties(&table, &m_parent, 0, 0) != FALSE;
            EXPECT_FALSE(stillOpen) << key << " straight " << straight;
            EXPECT_EQ(accepted, key == VK_RETURN);
            EXPECT_EQ(Text(presenter.GetName()), key == VK_RETURN ? u"Bea" : u"Anna");
        }
    }
}

// The name offers its own menu, by a right click and by Shift+F10, and the sheet follows what
// its items do as it follows typing: a name cut leaves OK grey, pasted back it is OK again,
// and what OK takes is the name as the menu left it.
TEST_F(PresenterPages, TheNameOffersItsMenuAndTheSheetFollowsWhatItsItemsDo) {
    CPresenterTable table = Table({u"Anna"}, 0xFF);
    CPresenter presenter(*table.GetPresenter(u"Anna", 0));
    ResetClipboard();
    MenuReader person;
    std::vector<bool> ok;
    const auto rightClick = [](HWND sheet) {
        HWND name = dialogtest::Inner(PageOf(sheet), kName);
        ::SendMessageA(name, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 5));
        ::SendMessageA(name, WM_RBUTTONUP, 0, MAKELPARAM(10, 5));
    };
    ScriptedLoops steps(Steps{
        [&](HWND sheet) {
            ::SetFocus(dialogtest::Inner(PageOf(sheet), kName)); // the name all selected
            person.choose = "Cu&t";
            rightClick(sheet);
            ok.push_back(Enabled(sheet, IDOK));
            person.choose = "&Paste";
            InjectMenuKey(true);
        },
        [&](HWND sheet) {
            ok.push_back(Enabled(sheet, IDOK));
            rightClick(sheet);
            EXPECT_EQ(dialogtest::EditString(PageOf(sheet), kName), u"AnnaAnna");
            PressLater(sheet, IDOK);
        },
    });
    EXPECT_TRUE(presenter.InvokeProperties(&table, &m_parent, 0, 0));
    EXPECT_EQ(person.shown, (std::vector<std::vector<std::string>>{
                                FieldMenu("TCD"), FieldMenu("UP"), FieldMenu("UPA")}));
    EXPECT_EQ(ok, (std::vector<bool>{false, true}));
    EXPECT_EQ(Text(presenter.GetName()), u"AnnaAnna");
    ResetClipboard();
}

// A read rate of 39 committed with the focus still in its field (Return, or a click on OK
// that takes the focus from it) is told of once, raised to 40 and kept on view: the sheet
// stays, and only a second commit saves 40. Closing the window saves nothing and checks
// nothing.
TEST_F(PresenterPages, ALowReadRateIsToldOnceAndHoldsTheSheetHoweverOkIsReached) {
    enum class Way { Return, ClickOk, Close };
    enum class Then { ClickCancel, Escape, Return, Nothing };
    struct Case {
        Way way;
        Then then;
        bool accepted;
        LONG readRate;
        size_t boxes;
    };
    const Case cases[] = {
        {Way::Return, Then::ClickCancel, false, 180, 1}, {Way::Return, Then::Return, true, 40, 1},
        {Way::ClickOk, Then::Escape, false, 180, 1},     {Way::ClickOk, Then::Return, true, 40, 1},
        {Way::Close, Then::Nothing, false, 180, 0},
    };
    auto key = [](int vk) {
        InjectKey(vk, true);
        InjectKey(vk, false);
    };
    auto centre = [](HWND dialog, int id) {
        RECT r{};
        ::GetWindowRect(::GetDlgItem(dialog, id), &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    for (const Case& c : cases) {
        const int row = static_cast<int>(&c - cases);
        CPresenterTable table = Table({u"Anna"}, 0xFF);
        CPresenter presenter(*table.GetPresenter(u"Anna", 0));
        std::vector<MESSAGEBOX_REQUEST> shown;
        HWND sheetShown = nullptr;
        MessageBoxHandler previous = SetMessageBoxHandler([&](const MESSAGEBOX_REQUEST& r) {
            shown.push_back(r);
            // A box on view takes the focus from the field.
            ::SetFocus(nullptr);
            // The person lets go of the mouse while the box shows.
            if (c.way == Way::ClickOk) {
                InjectMouseButton(MouseButton::Left, false, centre(sheetShown, IDOK));
                Pump();
            }
            return IDOK;
        });
        Steps steps{[&](HWND sheet) {
            sheetShown = sheet;
            HWND p = PageOf(sheet);
            ::SetFocus(::GetDlgItem(p, kReadRate));
            ::SetDlgItemTextA(p, kReadRate, "39");
            if (c.way == Way::Return)
                key(VK_RETURN);
            else if (c.way == Way::ClickOk) {
                // The press is OK's to handle: it moves the focus, and the box shows, before
                // the next step.
                InjectMouseButton(MouseButton::Left, true, centre(sheet, IDOK));
                Pump();
            } else
                InjectCloseRequest(sheet);
        }};
        if (c.then != Then::Nothing)
            steps.push_back([&](HWND sheet) {
                EXPECT_TRUE(::IsWindowVisible(sheet)) << row;
                EXPECT_EQ(dialoghost::ItemText(PageOf(sheet), kReadRate), "40") << row;
                EXPECT_EQ(presenter.GetLockableData().m_readRate, 180) << row;
                if (c.then == Then::ClickCancel)
                    Click(sheet, IDCANCEL);
                else
                    key(c.then == Then::Escape ? VK_ESCAPE : VK_RETURN);
            });
        ScriptedLoops loops(std::move(steps));
        const bool accepted = presenter.InvokeProperties(&table, &m_parent, 0, 0) != FALSE;
        SetMessageBoxHandler(previous);
        EXPECT_EQ(accepted, c.accepted) << row;
        EXPECT_EQ(presenter.GetLockableData().m_readRate, c.readRate) << row;
        ASSERT_EQ(shown.size(), c.boxes) << row;
        if (c.boxes) {
            EXPECT_EQ(shown[0].text, "Read Rate must be 0 or value between 40 and 500.") << row;
        }
    }
}

// A stored read rate below 40 in a field the locks keep disabled is nobody's to correct:
// OK neither tells of it nor changes it.
TEST_F(PresenterPages, ALockedLowReadRateIsKeptUntold) {
    CPresenterTable table = Table({u"Anna"}, 0);
    CPresenter presenter(*table.GetPresenter(u"Anna", 0));
    presenter.SetReadRate(39);
    MessageBoxRecorder boxes;
    ScriptedLoops steps([&](HWND sheet) {
        EXPECT_FALSE(Enabled(PageOf(sheet), kReadRate));
        Press(sheet, IDOK);
    });
    ASSERT_TRUE(presenter.InvokeProperties(&table, &m_parent, 0, 0));
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(presenter.GetLockableData().m_readRate, 39);
}

TEST_F(PresenterPages, HiddenStandHeightIsNeitherCheckedNorChanged) {
    CPresenterTable table = Table({u"Anna"}, 0xFF);
    CPresenter presenter(*table.GetPresenter(u"Anna", 0));
    presenter.SetStandHeight(0);
    MessageBoxRecorder boxes;
    ScriptedLoops steps([&](HWND sheet) {
        HWND p = PageOf(sheet);
        EXPECT_FALSE(Visible(p, kStandHeight));
        EXPECT_FALSE(Visible(p, kStandHeightLabel));
        ::SetDlgItemTextA(p, kReadRate, "300");
        Press(sheet, IDOK);
    });
    ASSERT_TRUE(presenter.InvokeProperties(&table, &m_parent, 0, 1));
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(presenter.GetLockableData().m_standHeight, 0);
    EXPECT_EQ(presenter.GetLockableData().m_readRate, 300);
}

TEST_F(PresenterPages, InvokePropertiesWritesOnlyWhenAccepted) {
    CPresenterTable table = Table({u"Anna", u"Bert"}, 0xFF);
    CPresenter presenter(*table.GetPresenter(u"Anna", 0));
    ScriptedLoops cancel([&](HWND sheet) {
        Rename(PageOf(sheet), u"Carla");
        Press(sheet, IDCANCEL);
    });
    EXPECT_FALSE(presenter.InvokeProperties(&table, &m_parent, 0, 0));
    EXPECT_EQ(Text(presenter.GetName()), u"Anna");
    EXPECT_EQ(Text(table.GetDefaultName()), u"Anna");
    // Accepted: a rename of the default presenter (not new) carries the default name.
    ScriptedLoops accept([&](HWND sheet) {
        Rename(PageOf(sheet), u"\u0416anna");
        Press(sheet, IDOK);
    });
    EXPECT_TRUE(presenter.InvokeProperties(&table, &m_parent, 0, 0));
    EXPECT_EQ(Text(presenter.GetName()), u"\u0416anna");
    EXPECT_EQ(Text(table.GetDefaultName()), u"\u0416anna");
}

TEST_F(PresenterPages, ListMarksTheDefaultAndEnablesByTheSelection) {
    CPresenterTable table = Table({u"Anna", u"Bert"});
    RunTable(table, nullptr, nullptr, 0, {[&](HWND sheet) {
                 HWND p = Entries(sheet);
                 EXPECT_EQ(dialogtest::ListEntries(p, kList),
                           (std::vector<std::u16string>{u"Anna", u"Bert"}));
                 CUnicodeListCtrl* list = dialogtest::ListOf(p, kList);
                 EXPECT_EQ(list->GetItemStyle(0), 1);
                 EXPECT_EQ(list->GetItemStyle(1), 0);
                 for (int id : {kModify, kDelete, kSetDefault})
                     EXPECT_FALSE(Enabled(p, id)) << id;
                 dialogtest::ClickEntry(p, kList, 0);
                 EXPECT_TRUE(Enabled(p, kModify));
                 EXPECT_TRUE(Enabled(p, kDelete));
                 EXPECT_FALSE(Enabled(p, kSetDefault));
                 dialogtest::ClickEntry(p, kList, 1);
                 EXPECT_TRUE(Enabled(p, kSetDefault));
                 Press(p, kSetDefault);
                 EXPECT_EQ(list->GetItemStyle(1), 1);
                 EXPECT_EQ(list->GetItemStyle(0), 0);
                 // Deleting the default makes the first remaining one the default; one
                 // presenter cannot be deleted.
                 dialogtest::ClickEntry(p, kList, 1);
                 Press(p, kDelete);
                 EXPECT_EQ(dialogtest::ListEntries(p, kList), std::vector<std::u16string>{u"Anna"});
                 dialogtest::ClickEntry(p, kList, 0);
                 EXPECT_FALSE(Enabled(p, kDelete));
                 EXPECT_FALSE(Enabled(p, kSetDefault));
                 Press(sheet, IDOK);
             }});
    EXPECT_EQ(Names(table), std::vector<std::u16string>{u"Anna"});
    EXPECT_EQ(Text(table.GetDefaultName()), u"Anna");
}

// A button that shows the list again keeps the place: the presenter acted on (the one after a
// deleted one, or the new last) is selected and in view, and the buttons follow it. The
// list is longer than its window and the presenter acted on is near its end.
TEST_F(PresenterPages, TheListKeepsThePlaceOfThePresenterActedOn) {
    enum class Act { Add, Modify, DoubleClick, SetDefault, Delete };
    struct Case {
        const char* what;
        Act act;
        int upsFromLast; // the presenter selected before, counted up from the last
        int row;         // the row selected after
        const char16_t* name;
        bool setDefault; // whether Set Default is then enabled
    };
    const Case cases[] = {
        {"add", Act::Add, 5, 30, u"Zed", true},
        {"modify", Act::Modify, 1, 28, u"P28 renamed", true},
        {"double click", Act::DoubleClick, 0, 29, u"P29 renamed", true},
        {"set default", Act::SetDefault, 2, 27, u"P27", false},
        {"delete in the middle", Act::Delete, 2, 27, u"P28", true},
        {"delete the last", Act::Delete, 0, 28, u"P28", true},
    };
    std::vector<std::u16string> names;
    for (int i = 0; i < 30; ++i)
        names.push_back(u"P" + std::u16string(1, static_cast<char16_t>(u'0' + i / 10)) +
                        std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
    std::vector<const char16_t*> raw;
    for (const std::u16string& n : names)
        raw.push_back(n.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPresenterTable table = Table(raw);
        const auto check = [&](HWND sheet) {
            HWND p = PageOf(sheet);
            EXPECT_EQ(dialogtest::ListOf(p, kList)->GetCurSel(), c.row);
            const std::vector<std::u16string> shown = dialogtest::ListEntries(p, kList);
            ASSERT_GT(shown.size(), static_cast<size_t>(c.row));
            EXPECT_EQ(shown[static_cast<size_t>(c.row)], c.name);
            EXPECT_TRUE(dialogtest::EntryShown(p, kList, c.row));
            EXPECT_TRUE(Enabled(p, kModify));
            EXPECT_TRUE(Enabled(p, kDelete));
            EXPECT_EQ(Enabled(p, kSetDefault), c.setDefault);
        };
        Steps steps{[&](HWND sheet) {
            HWND p = Entries(sheet);
            HWND inner = dialogtest::Inner(p, kList);
            ::SetFocus(inner);
            ::SendMessageA(inner, WM_KEYDOWN, VK_END, 0);
            for (int i = 0; i < c.upsFromLast; ++i)
                ::SendMessageA(inner, WM_KEYDOWN, VK_UP, 0);
            if (c.act == Act::Add)
                PressLater(p, kAdd);
            else if (c.act == Act::Modify)
                PressLater(p, kModify);
            else if (c.act == Act::DoubleClick)
                DoubleClickLater(p, kList, 29 - c.upsFromLast);
            else
                Press(p, c.act == Act::Delete ? kDelete : kSetDefault);
        }};
        if (c.act == Act::Add || c.act == Act::Modify || c.act == Act::DoubleClick)
            steps.push_back([&](HWND sheet) {
                Rename(PageOf(sheet), c.name);
                Press(sheet, IDOK);
            });
        steps.push_back([&](HWND sheet) {
            check(sheet);
            Press(sheet, IDCANCEL);
        });
        RunTable(table, nullptr, nullptr, 0, std::move(steps));
    }
}

// A right press selects the row pressed as a left one does, and the page's buttons follow it.
TEST_F(PresenterPages, ARightPressOnARowEnablesByTheSelection) {
    CPresenterTable table = Table({u"Anna", u"Bert"});
    RunTable(table, nullptr, nullptr, 0, {[&](HWND sheet) {
                 HWND p = Entries(sheet);
                 HWND list = dialogtest::Inner(p, kList);
                 const auto rightClick = [&](int index) {
                     RECT r{};
                     r.left = LVIR_BOUNDS;
                     ::SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(index),
                                    reinterpret_cast<LPARAM>(&r));
                     const LPARAM at = MAKELPARAM(static_cast<WORD>(r.left + 4),
                                                  static_cast<WORD>((r.top + r.bottom) / 2));
                     ::SendMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, at);
                     ::SendMessageA(list, WM_RBUTTONUP, 0, at);
                 };
                 for (int id : {kModify, kDelete, kSetDefault})
                     EXPECT_FALSE(Enabled(p, id)) << id;
                 rightClick(1);
                 for (int id : {kModify, kDelete, kSetDefault})
                     EXPECT_TRUE(Enabled(p, id)) << id;
                 rightClick(0);
                 EXPECT_TRUE(Enabled(p, kModify));
                 EXPECT_FALSE(Enabled(p, kSetDefault));
                 Press(sheet, IDCANCEL);
             }});
}

TEST_F(PresenterPages, AddRefusesANameInUseAndRunsTheSheetAgainWithTheUsersValues) {
    CPresenterTable table = Table({u"Anna", u"Bert"});
    table.GetPresenter(u"Anna", 0)->SetReadRate(222);
    MessageBoxRecorder boxes;
    int modified = 0;
    bool cancelHidden = false;
    RunTable(table, nullptr, &modified, 0,
             {[&](HWND sheet) { PressLater(Entries(sheet), kAdd); },
              [&](HWND sheet) {
                  // A copy of the default presenter, named as it is.
                  HWND p = PageOf(sheet);
                  EXPECT_EQ(dialogtest::EditString(p, kName), u"Anna");
                  EXPECT_EQ(dialoghost::ItemText(p, kReadRate), "222");
                  Rename(p, u"BERT");
                  Press(sheet, IDOK);
              },
              [&](HWND sheet) {
                  EXPECT_EQ(Texts(boxes), std::vector<std::string>{kNameInUse});
                  HWND p = PageOf(sheet);
                  EXPECT_EQ(dialogtest::EditString(p, kName), u"BERT");
                  Rename(p, u"Carla");
                  Press(sheet, IDOK);
              },
              [&](HWND sheet) {
                  EXPECT_EQ(dialogtest::ListEntries(PageOf(sheet), kList).size(), 3u);
                  cancelHidden = !Visible(sheet, IDCANCEL);
                  Press(sheet, IDOK);
              }});
    EXPECT_TRUE(cancelHidden);
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(Names(table), (std::vector<std::u16string>{u"Anna", u"Bert", u"Carla"}));
    EXPECT_EQ(table.GetPresenter(u"Carla", 0)->GetLockableData().m_readRate, 222);
    EXPECT_EQ(Text(table.GetDefaultName()), u"Anna");
}

TEST_F(PresenterPages, AddWithoutADefaultPresenterStartsFromTheBuiltInOne) {
    struct Case {
        std::vector<const char16_t*> names;
        const char16_t* defaultName;
    };
    for (const Case& c : {Case{{}, u""}, Case{{u"Anna"}, u"Ghost"}}) {
        CPresenterTable table = Table(c.names);
        table.SetDefaultName(c.defaultName);
        RunTable(table, nullptr, nullptr, 0,
                 {[&](HWND sheet) { PressLater(Entries(sheet), kAdd); },
                  [&](HWND sheet) {
                      EXPECT_EQ(dialogtest::EditString(PageOf(sheet), kName), u"Default");
                      Press(sheet, IDOK);
                  },
                  [&](HWND sheet) { Press(sheet, IDOK); }});
        ASSERT_EQ(table.GetCount(), static_cast<int>(c.names.size()) + 1);
        const CPresenter* added = table.GetPresenter(u"Default", 0);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->GetLockableData().m_standHeight, 36);
        EXPECT_EQ(added->GetLockableData().m_font.GetSize(), 12);
        EXPECT_STREQ(added->GetLockableData().m_font.GetFont(0), "Arial");
    }
}

TEST_F(PresenterPages, ModifyRenamesTheDefaultOrRefusesAndCancelKeepsTheDefault) {
    MessageBoxRecorder boxes;
    {
        // Refused (another presenter's name ignoring case), then cancelled: nothing moves.
        CPresenterTable table = Table({u"Anna", u"Bert"});
        RunTable(table, nullptr, nullptr, 0,
                 {[&](HWND sheet) {
                      HWND p = Entries(sheet);
                      dialogtest::ClickEntry(p, kList, 0);
                      PressLater(p, kModify);
                  },
                  [&](HWND sheet) {
                      Rename(PageOf(sheet), u"bert");
                      Press(sheet, IDOK);
                  },
                  [&](HWND sheet) {
                      EXPECT_EQ(dialogtest::EditString(PageOf(sheet), kName), u"bert");
                      Press(sheet, IDCANCEL);
                  },
                  [&](HWND sheet) {
                      EXPECT_TRUE(Visible(sheet, IDCANCEL));
                      Press(sheet, IDCANCEL);
                  }});
        EXPECT_EQ(Texts(boxes), std::vector<std::string>{kNameInUse});
        EXPECT_EQ(Names(table), (std::vector<std::u16string>{u"Anna", u"Bert"}));
        EXPECT_EQ(Text(table.GetDefaultName()), u"Anna");
    }
    {
        // The default renamed (after a refused try) keeps being the default; its own name
        // in other letters is no other presenter's.
        CPresenterTable table = Table({u"Anna", u"Bert"});
        RunTable(table, nullptr, nullptr, 0,
                 {[&](HWND sheet) {
                      HWND p = Entries(sheet);
                      dialogtest::ClickEntry(p, kList, 0);
                      DoubleClickLater(p, kList, 0);
                  },
                  [&](HWND sheet) {
                      Rename(PageOf(sheet), u"Bert");
                      Press(sheet, IDOK);
                  },
                  [&](HWND sheet) {
                      Rename(PageOf(sheet), u"ANNA");
                      Press(sheet, IDOK);
                  },
                  [&](HWND sheet) {
                      EXPECT_FALSE(Visible(sheet, IDCANCEL));
                      Press(sheet, IDOK);
                  }});
        EXPECT_EQ(Names(table), (std::vector<std::u16string>{u"ANNA", u"Bert"}));
        EXPECT_EQ(Text(table.GetDefaultName()), u"ANNA");
    }
    {
        // Another presenter renamed to the default's name, refused, then renamed: the
        // default stays with its presenter.
        CPresenterTable table = Table({u"Anna", u"Bert"});
        RunTable(table, nullptr, nullptr, 0,
                 {[&](HWND sheet) {
                      HWND p = Entries(sheet);
                      dialogtest::ClickEntry(p, kList, 1);
                      PressLater(p, kModify);
                  },
                  [&](HWND sheet) {
                      Rename(PageOf(sheet), u"Anna");
                      Press(sheet, IDOK);
                  },
                  [&](HWND sheet) {
                      Rename(PageOf(sheet), u"Carla");
                      Press(sheet, IDOK);
                  },
                  [&](HWND sheet) { Press(sheet, IDOK); }});
        EXPECT_EQ(Names(table), (std::vector<std::u16string>{u"Anna", u"Carla"}));
        EXPECT_EQ(Text(table.GetDefaultName()), u"Anna");
    }
}

TEST_F(PresenterPages, LockMergeLeavesTheOtherBitsAndReloadsOnActivation) {
    CPresenterTable table = Table({u"Anna"}, 0xAB00u | 0x81u);
    int modified = 0;
    RunTable(table, nullptr, &modified, 0, {[&](HWND sheet) {
                 HWND p = PageOf(sheet);
                 EXPECT_TRUE(dialoghost::Checked(p, kBoldLock));
                 EXPECT_TRUE(dialoghost::Checked(p, kStandHeightLock));
                 EXPECT_TRUE(Visible(p, kStandHeightLock));
                 EXPECT_FALSE(Enabled(p, kSave));
                 EXPECT_FALSE(Enabled(p, kLoad));
                 Press(p, kBoldLock);
                 Press(p, 1039); // inverse
                 EXPECT_EQ(modified, 1);
                 // Leaving the page writes the table.
                 Entries(sheet);
                 EXPECT_EQ(table.GetLocks().m_bits, 0xAB00u | 0x88u);
                 Press(sheet, IDOK);
             }});
    EXPECT_EQ(table.GetLocks().m_bits, 0xAB00u | 0x88u);
}

TEST_F(PresenterPages, AddPropertyPagesPassesTheHideFlagToBothPages) {
    CPresenterTable table = Table({u"Anna"}, 0xFF);
    CountingConfigStore store;
    RunTable(table, &store, nullptr, 1,
             {[&](HWND sheet) {
                  HWND p = PageOf(sheet);
                  EXPECT_FALSE(Visible(p, kStandHeightLock));
                  EXPECT_TRUE(Enabled(p, kSave));
                  EXPECT_TRUE(Enabled(p, kLoad));
                  HWND e = Entries(sheet);
                  dialogtest::ClickEntry(e, kList, 0);
                  PressLater(e, kModify);
              },
              [&](HWND sheet) {
                  EXPECT_FALSE(Visible(PageOf(sheet), kStandHeight));
                  Press(sheet, IDCANCEL);
              },
              [&](HWND sheet) { Press(sheet, IDCANCEL); }});
}

TEST_F(PresenterPages, SaveAsProfileCommitsBothPagesAndSavesUnderTheNameGiven) {
    CPresenterTable table = Table({u"Anna"});
    CountingConfigStore store;
    RunTable(table, &store, nullptr, 0,
             {[&](HWND sheet) {
                  HWND p = PageOf(sheet);
                  Press(p, kBoldLock);
                  PressLater(p, kSave);
              },
              [&](HWND d) {
                  EXPECT_EQ(dialoghost::Text(d), "Enter a new name for the presenter table.");
                  dialogtest::Type(d, kNewName, u"Studio");
                  Press(d, IDOK);
              },
              [&](HWND sheet) { Press(sheet, IDCANCEL); }});
    ASSERT_EQ(store.objects[16].size(), 1u);
    EXPECT_EQ(Narrow(store.objects[16][0].header.name), "Studio");
    CPresenterTable saved;
    ASSERT_TRUE(saved.Load(&store, u"Studio").Success());
    EXPECT_EQ(saved.GetLocks().m_bits, 0x01u);
    EXPECT_EQ(Names(saved), std::vector<std::u16string>{u"Anna"});
}

TEST_F(PresenterPages, LoadFromProfileReplacesTheTableOnlyWhenLoadAndValidationSucceed) {
    CountingConfigStore store;
    // A record that cannot be read (put before the store lists anything).
    store.Put(16, "Broken", "xx");
    CPresenterTable other = Table({u"Xena", u"Yuri"}, 0x40);
    ASSERT_TRUE(other.Save(&store, u"Other").Success());
    CPresenterTable badFont = Table({u"Zed"});
    CFontDescriptor missing;
    missing.SetSize(10);
    missing.AddFont("No Such Face Anywhere");
    badFont.GetPresenter(u"Zed", 0)->SetFont(missing);
    ASSERT_TRUE(badFont.Save(&store, u"Bad font").Success());
    // Chooses the entry of that name in the chooser.
    auto choose = [](std::u16string name) {
        return [name](HWND d) {
            const std::vector<std::u16string> shown = dialogtest::ListEntries(d, kObjects);
            const auto at = std::find(shown.begin(), shown.end(), name);
            ASSERT_NE(at, shown.end());
            dialogtest::ClickEntry(d, kObjects, static_cast<int>(at - shown.begin()));
            Press(d, IDOK);
        };
    };
    MessageBoxRecorder boxes;
    for (const char16_t* failing : {u"Bad font", u"Broken"}) {
        CPresenterTable table = Table({u"Anna"});
        int modified = 0;
        RunTable(table, &store, &modified, 0,
                 {[&](HWND sheet) { PressLater(PageOf(sheet), kLoad); }, choose(failing),
                  [&](HWND sheet) { Press(sheet, IDCANCEL); }});
        EXPECT_EQ(Names(table), std::vector<std::u16string>{u"Anna"});
        EXPECT_EQ(modified, 0);
    }
    EXPECT_EQ(boxes.Shown().size(), 2u);
    {
        // A store that cannot list its objects: the chooser ends at once.
        CountingConfigStore failing;
        failing.failIndex = resultCode(rcIndexingError);
        CPresenterTable table = Table({u"Anna"});
        RunTable(table, &failing, nullptr, 0,
                 {[&](HWND sheet) { PressLater(PageOf(sheet), kLoad); },
                  [&](HWND sheet) { Press(sheet, IDCANCEL); }});
        EXPECT_EQ(Names(table), std::vector<std::u16string>{u"Anna"});
        EXPECT_EQ(boxes.Shown().size(), 3u);
    }
    CPresenterTable table = Table({u"Anna"});
    int modified = 0;
    RunTable(table, &store, &modified, 0,
             {[&](HWND sheet) {
                  // The presenters page has a window to reload.
                  Entries(sheet);
                  SheetOf(sheet)->SetActivePage(0);
                  PressLater(PageOf(sheet), kLoad);
              },
              [&](HWND d) {
                  EXPECT_EQ(dialoghost::Text(d), "Select the presenter table to load.");
                  choose(u"Other")(d);
              },
              [&](HWND sheet) {
                  EXPECT_TRUE(dialoghost::Checked(PageOf(sheet), 1035)); // read rate
                  EXPECT_EQ(dialogtest::ListEntries(Entries(sheet), kList),
                            (std::vector<std::u16string>{u"Xena", u"Yuri"}));
                  Press(sheet, IDOK);
              }});
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(Names(table), (std::vector<std::u16string>{u"Xena", u"Yuri"}));
    EXPECT_EQ(table.GetLocks().m_bits, 0x40u);
    EXPECT_EQ(boxes.Shown().size(), 3u);
}

// A presenter named by blanks, or by nothing, would be an invisible row: while the name is
// no more than that the sheet's OK is greyed, and OK reached anyway (Return from the field
// itself, or from another field) leaves the sheet open with the focus back in the name, in
// Add and in Modify alike. A name then typed is taken with its blanks.
TEST_F(PresenterPages, ANameOfBlanksIsRefusedAndTheSheetStaysWithTheFocusInTheName) {
    for (const char16_t* blanks : {u"", u"   ", u"\u3000", u" \u2003\u1680"}) {
        for (bool add : {true, false}) {
            SCOPED_TRACE(std::to_string(Text(blanks).size()) + (add ? " add" : " modify"));
            CPresenterTable table = Table({u"Anna", u"Bert"});
            MessageBoxRecorder boxes;
            std::vector<bool> open;
            std::vector<bool> focused;
            HWND nameField = nullptr;
            auto look = [&](HWND sheet) {
                open.push_back(::IsWindowVisible(sheet) && PageOf(sheet) &&
                               ::GetDlgItem(PageOf(sheet), kName));
                focused.push_back(nameField && ::GetFocus() == nameField);
            };
            RunTable(table, nullptr, nullptr, 0,
                     {[&](HWND sheet) {
                          HWND p = Entries(sheet);
                          if (add) {
                              PressLater(p, kAdd);
                          } else {
                              dialogtest::ClickEntry(p, kList, 1);
                              PressLater(p, kModify);
                          }
                      },
                      [&](HWND sheet) {
                          HWND p = PageOf(sheet);
                          nameField = dialogtest::Inner(p, kName);
                          // The last letter of a name typed is taken back, as a person
                          // does.
                          Rename(p, Text(blanks) + u"x");
                          EXPECT_TRUE(Enabled(sheet, IDOK));
                          ::SendMessageA(nameField, WM_KEYDOWN, VK_BACK, 1);
                          EXPECT_EQ(dialogtest::EditString(p, kName), Text(blanks));
                          EXPECT_FALSE(Enabled(sheet, IDOK));
                          ::SendMessageA(::GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
                      },
                      [&](HWND sheet) {
                          look(sheet);
                          ::SetFocus(::GetDlgItem(PageOf(sheet), kReadRate));
                          ::SendMessageA(sheet, WM_COMMAND, IDOK, 0);
                      },
                      [&](HWND sheet) {
                          look(sheet);
                          HWND p = PageOf(sheet);
                          Rename(p, u" Carla ");
                          EXPECT_TRUE(Enabled(sheet, IDOK));
                          Press(sheet, IDOK);
                      },
                      [&](HWND sheet) { Press(sheet, IDOK); }});
            EXPECT_EQ(open, (std::vector<bool>{true, true}));
            EXPECT_EQ(focused, (std::vector<bool>{true, true}));
            EXPECT_TRUE(boxes.Shown().empty());
            EXPECT_EQ(Names(table),
                      add ? (std::vector<std::u16string>{u"Anna", u"Bert", u" Carla "})
                          : (std::vector<std::u16string>{u"Anna", u" Carla "}));
        }
    }
}

} // namespace
