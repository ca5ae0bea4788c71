// The colour pages on their sheets: the three entry pages over a colour table with their
// trace lines, the palette with its swatches' sheets, the single and twin pages, and the
// table's functions that add them.

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/OleControl.h"
#include "kolvane/ColourPages.h"
#include "kolvane/FancyTextCtrl.h"
#include "kolvane/TextColourTable.h"
#include "kolvane/support/DialogControls.h"
#include "support/TempFolder.h"
#include "tavrel/LogTarget.h"
#include "tavrel/WJPropertySheet.h"

namespace {

using dialoghost::PageOf;
using dialoghost::Press;
using dialoghost::ScriptedLoops;
using dialoghost::SheetOf;
using Steps = std::vector<ScriptedLoops::Step>;

// The palette page uses this same number for its first swatch, so there 1041 + i is swatch i, and
// 1044 is swatch 3.
constexpr int kSample = 1041;
constexpr int kSelector = 1099;
constexpr int kTitle = 1100;

using Getter = COLORREF (*)(const CTextColourTable&);

// How an entry's sample shows its colour (see each page).
enum class Rule { BackgroundUnderLastText, TextOnBackground, BackgroundUnderNormalText, Solid };

// One radio button of an entry page: its control id, the title the page shows once it is pressed,
// the table's getter for the colour it edits, and how the sample is painted for it.
struct Entry {
    int radio;
    const char* title;
    Getter get;
    Rule rule;
};

// Gives null when the control has no permanent C++ object or is of another class. The callers use
// the result unchecked, so the id has to be that of a fancy text control on a page that is still
// up.
CFancyTextCtrl* Fancy(HWND page, int id) {
    return dynamic_cast<CFancyTextCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(page, id)));
}

// Reads the selector as a page's own data exchange would: TRUE is the saving direction, from
// property 3 of the control into the value. The -1 it starts from equals no RGB colour, so a read
// that stored nothing fails the comparison.
long SelectorColour(HWND page, int id) {
    CDataExchange dx(CWnd::FromHandlePermanent(page), TRUE);
    long value = -1;
    DDX_OCInt(&dx, id, 3, value);
    return value;
}

// Types the colour into the selector's three fields as the user would.
void PickColour(HWND page, int id, COLORREF colour) {
    HWND selector = ::GetDlgItem(page, id);
    // The selector's child windows 1, 2 and 3 are red, green and blue, hence i + 1 below. The
    // fields are set one after another, so the selector passes through mixed colours: RGB(1, 2, 3)
    // first has its red 1 beside the old green and blue.
    const int parts[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    for (int i = 0; i < 3; ++i)
        ::SetWindowTextA(::GetDlgItem(selector, i + 1), std::to_string(parts[i]).c_str());
}

// The bits of the page set choose the pages: 1, 4 and 8 are the three entry pages and 2 is the
// palette. Without a log the table is set up for no tracing.
CTextColourTable Table(DWORD pageSet, CLogTarget* log = nullptr) {
    CTextColourTable table;
    table.InitDefaultValues(u"News", pageSet, 0, log);
    return table;
}

// The log's numbered texts, after the time and the level (the log's own lines left out).
std::vector<std::string> Logged(const TempFolder& folder) {
    // Read afresh at each call, also from inside a step while the log is still open, so the tests
    // rely on each line having reached the file by the time its event has been handled.
    std::istringstream in(TempFolder::ReadText(folder / "colours.log"));
    const std::string level(static_cast<const char*>(CLogTarget::GetLevelName(4)));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        // getline stops at the line feed and would leave the carriage return of a two-character
        // line ending, which would spoil the comparisons of whole lines.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The name of level 4 marks where the message begins: whatever stands before it is
        // dropped, and a line without it is passed over.
        const size_t at = line.find(level);
        if (at == std::string::npos)
            continue;
        const std::string text = line.substr(line.find_first_not_of(' ', at + level.size()));
        // A leading digit tells a page's trace line, such as "25. KillActive", from the log's own
        // lines.
        if (!text.empty() && text[0] >= '0' && text[0] <= '9')
            out.push_back(text);
    }
    return out;
}

// stoi stops at the full stop, so "25. KillActive" gives 25. It needs a number in front, which
// Logged sees to by keeping texts that start with a digit.
std::vector<int> Numbers(const std::vector<std::string>& lines) {
    std::vector<int> out;
    for (const std::string& line : lines)
        out.push_back(std::stoi(line));
    return out;
}

// Shows a real modal sheet and works it from a script. Run blocks until the sheet closes, so
// everything a test does to the open sheet has to be done in its steps.
class ColourPages : public dialogtest::DialogFixture {
protected:
    // The steps are taken in order, each by the modal loop then running and with that loop's sheet
    // as its argument. A swatch's sheet therefore uses up a step of its own, and the last step has
    // to close the outer sheet, or DoModal would not return.
    INT_PTR Run(const std::function<void(CWJPropertySheet&)>& add, Steps steps) {
        CWJPropertySheet sheet("Colours", &m_parent, 0);
        sheet.SetAutoDeleteMode(TRUE);
        add(sheet);
        // Has to exist before DoModal starts and live until it returns, since the steps run inside
        // that call.
        ScriptedLoops loops(std::move(steps));
        return sheet.DoModal();
    }
};

TEST_F(ColourPages, EntryPagesWriteTheirTraceLinesInOrder) {
    TempFolder folder;
    CLogTarget log;
    ASSERT_EQ(log.CreateLogFile("colours", folder.Path().c_str(), 0), 1);
    // Bits 1 and 8 give two entry pages, so the trace can show one page being left for the other.
    CTextColourTable table = Table(1 | 8, &log);
    std::vector<int> opening;
    Run([&](CWJPropertySheet& s) { table.AddPropertyPages(s); }, {[&](HWND sheet) {
            // A snapshot taken before anything is touched. It holds eight lines, so index 8 of the
            // full log is the first one written because of the page change.
            opening = Numbers(Logged(folder));
            SheetOf(sheet)->SetActivePage(1);
            Press(sheet, IDOK);
        }});
    EXPECT_EQ(opening, (std::vector<int>{20, 40, 26, 28, 30, 31, 29, 27}));
    const std::vector<std::string> lines = Logged(folder);
    EXPECT_EQ(Numbers(lines),
              (std::vector<int>{20, 40, 26, 28, 30, 31, 29, 27, 25, 46, 47, 49, 50, 48, 45}));
    // The first line after the opening eight: the page being left is told before the new page
    // writes its own lines. The last line, at index 14, is the second page being left in its turn
    // when OK is pressed.
    EXPECT_EQ(lines[8], "25. KillActive");
    EXPECT_EQ(lines[14], "45. PPage_TextAttributesAndEditorBits::Killing Active");
    EXPECT_EQ(lines[0], "20. PPage_TextColourTable5::Constructor");
}

TEST_F(ColourPages, RadioAndColourChangesAreTraced) {
    TempFolder folder;
    CLogTarget log;
    ASSERT_EQ(log.CreateLogFile("colours", folder.Path().c_str(), 0), 1);
    CTextColourTable table = Table(4, &log);
    size_t before = 0;
    Run([&](CWJPropertySheet& s) { table.AddPropertyPages(s); }, {[&](HWND sheet) {
            HWND p = PageOf(sheet);
            // The length of the log once the page is open. Only what follows is compared, so the
            // opening lines, which the test above covers for another page set, do not matter here.
            before = Logged(folder).size();
            Press(p, 1096);
            ::SetWindowTextA(::GetDlgItem(::GetDlgItem(p, kSelector), 1), "7");
            Press(sheet, IDCANCEL);
        }});
    const std::vector<int> numbers = Numbers(Logged(folder));
    // The comparison runs to the end of the log, so a line written while the sheet is cancelled
    // would count too. The pair 60, 61 comes twice, the test having made two changes: a radio
    // button and a typed field.
    EXPECT_EQ(std::vector<int>(numbers.begin() + static_cast<long>(before), numbers.end()),
              (std::vector<int>{52, 58, 60, 61, 59, 53, 54, 60, 61, 55}));
}

// An entry page by the single bit that chooses it, with its entries in the order the test presses
// them.
struct PageCase {
    DWORD pageSet;
    // The index of an entry also fixes the colour picked for it. On the first page Background has
    // to stay at index 0, because the samples of the text entries are expected on the background
    // picked(0).
    std::vector<Entry> entries;
};

const std::vector<PageCase>& Pages() {
    // Built once, at the first call. The getters are lambdas that capture nothing, which is what
    // lets them convert to the plain function pointer an Entry holds.
    static const std::vector<PageCase> pages = {
        {1,
         {{1089, "Background", [](const CTextColourTable& t) { return t.GetBackground(); },
           Rule::BackgroundUnderLastText},
          {1091, "Normal Text", [](const CTextColourTable& t) { return t.GetText(0); },
           Rule::TextOnBackground},
          {1090, "Colour 1", [](const CTextColourTable& t) { return t.GetText(1); },
           Rule::TextOnBackground},
          {1092, "Colour 2", [](const CTextColourTable& t) { return t.GetText(2); },
           Rule::TextOnBackground},
          {1093, "Colour 3", [](const CTextColourTable& t) { return t.GetText(3); },
           Rule::TextOnBackground},
          {1094, "Colour 4", [](const CTextColourTable& t) { return t.GetText(4); },
           Rule::TextOnBackground}}},
        {4,
         {{1095, "Not Captioned",
           [](const CTextColourTable& t) { return t.GetNotCaptionedColour(); },
           Rule::BackgroundUnderNormalText},
          {1096, "Not Prompted", [](const CTextColourTable& t) { return t.GetNotPromptedColour(); },
           Rule::BackgroundUnderNormalText}}},
        {8,
         {{1095, "Not Captioned",
           [](const CTextColourTable& t) { return t.GetNotCaptionedColour(); },
           Rule::BackgroundUnderNormalText},
          {1096, "Not Prompted", [](const CTextColourTable& t) { return t.GetNotPromptedColour(); },
           Rule::BackgroundUnderNormalText},
          {1097, "Selection", [](const CTextColourTable& t) { return t.GetSelectionColour(); },
           Rule::BackgroundUnderNormalText},
          {1098, "End Lines", [](const CTextColourTable& t) { return t.GetEndLineColour(); },
           Rule::Solid},
          {1032, "Search Hit Underlines",
           [](const CTextColourTable& t) { return t.GetHitTextColour(); }, Rule::Solid},
          {1033, "Spell Error Underlines",
           [](const CTextColourTable& t) { return t.GetSpellingErrorColour(); }, Rule::Solid},
          {1058, "URLs", [](const CTextColourTable& t) { return t.GetURLTextColour(); },
           Rule::Solid},
          {1059, "Background", [](const CTextColourTable& t) { return t.GetBackground(); },
           Rule::Solid},
          {1060, "Shot Locks", [](const CTextColourTable& t) { return t.GetShotLockColour(); },
           Rule::Solid},
          {1061, "Presenters", [](const CTextColourTable& t) { return t.GetPresenterTextColour(); },
           Rule::Solid},
          {1062, "Presenter Boxes",
           [](const CTextColourTable& t) { return t.GetPresenterBoxColour(); }, Rule::Solid},
          {1063, "Highlight Boxes",
           [](const CTextColourTable& t) { return t.GetHighlightBoxColour(); }, Rule::Solid},
          {1034, "Style Guide Word",
           [](const CTextColourTable& t) { return t.GetStyleGuideWordColour(); }, Rule::Solid}}},
    };
    return pages;
}

// Goes through each page's entries twice. The first pass checks the table's own colours and picks
// new ones; the second finds the picked colours again after all the moving between radio buttons,
// so an entry that lost its colour or took a neighbour's would show.
TEST_F(ColourPages, EveryEntryEditsItsColourUnderItsTitleWithItsSample) {
    for (const PageCase& page : Pages()) {
        CTextColourTable table = Table(page.pageSet);
        // A copy taken before the sheet opens, so that the expected first values do not depend on
        // when the page writes to the table.
        const CTextColourTable before(table);
        const size_t count = page.entries.size();
        // A colour of its own for each entry.
        auto picked = [](size_t i) { return RGB(10 + i, 100 + i, 200 - i); };
        Run([&](CWJPropertySheet& s) { table.AddPropertyPages(s); }, {[&](HWND sheet) {
                HWND p = PageOf(sheet);
                // The Background sample is drawn with the text colour shown last. That is Normal
                // Text at the start; in the second pass it is entry 5, the last one picked, so
                // picked(5) = RGB(15, 105, 195).
                COLORREF lastText = before.GetText(0);
                // Each entry twice: as the table has it, then as picked.
                for (size_t pass = 0; pass < 2; ++pass) {
                    for (size_t i = 0; i < count; ++i) {
                        const Entry& e = page.entries[i];
                        Press(p, e.radio);
                        // In the first pass the entry still has the table's colour when its button
                        // is pressed; in the second it has the one picked before. For entry 2 that
                        // is RGB(12, 102, 198).
                        const COLORREF shown = pass == 0 ? e.get(before) : picked(i);
                        EXPECT_EQ(dialoghost::ItemText(p, kTitle), e.title) << e.radio;
                        EXPECT_EQ(SelectorColour(p, kSelector), static_cast<long>(shown))
                            << e.radio;
                        if (pass == 0)
                            PickColour(p, kSelector, picked(i));
                        // By now the entry has its picked colour in either pass, so the sample is
                        // checked against that and never against the table's old colour.
                        const COLORREF colour = picked(i);
                        COLORREF background = colour;
                        COLORREF text = colour;
                        switch (e.rule) {
                            case Rule::BackgroundUnderLastText:
                                text = lastText;
                                break;
                            // Entry 0 was picked before any text entry was reached, so its colour
                            // is the background already. The text colour is remembered for the
                            // Background entry of the next pass.
                            case Rule::TextOnBackground:
                                background = picked(0);
                                lastText = colour;
                                break;
                            // The pages with this rule have no entry for the normal text, so its
                            // colour in the copy still holds.
                            case Rule::BackgroundUnderNormalText:
                                text = before.GetText(0);
                                break;
                            case Rule::Solid:
                                break;
                        }
                        CFancyTextCtrl* sample = Fancy(p, kSample);
                        EXPECT_EQ(sample->GetBackgroundColour(), static_cast<long>(background))
                            << e.radio;
                        EXPECT_EQ(sample->GetTextColour(), static_cast<long>(text)) << e.radio;
                        EXPECT_FALSE(sample->GetBold());
                        EXPECT_FALSE(sample->GetItalic());
                    }
                }
                Press(sheet, IDOK);
            }});
        // Checked through the getters after the sheet has closed: OK has to have written each
        // entry to its own place in the table.
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(page.entries[i].get(table), picked(i)) << page.entries[i].radio;
    }
}

TEST_F(ColourPages, PagesShowingOneColourShowTheLatestValue) {
    // The pages of bits 4 and 8 both have Not Captioned, and both open on it, so no radio button
    // needs pressing on either.
    CTextColourTable table = Table(4 | 8);
    const COLORREF changed = RGB(1, 2, 3);
    Run([&](CWJPropertySheet& s) { table.AddPropertyPages(s); }, {[&](HWND sheet) {
            HWND p = PageOf(sheet);
            PickColour(p, kSelector, changed);
            SheetOf(sheet)->SetActivePage(1);
            HWND q = PageOf(sheet);
            EXPECT_EQ(dialoghost::ItemText(q, kTitle), "Not Captioned");
            EXPECT_EQ(SelectorColour(q, kSelector), static_cast<long>(changed));
            EXPECT_EQ(Fancy(q, kSample)->GetBackgroundColour(), static_cast<long>(changed));
            // Cancel rather than OK, so that the new colour in the table can be put down to the
            // change of page alone.
            Press(sheet, IDCANCEL);
        }});
    // Leaving the first page wrote the table.
    EXPECT_EQ(table.GetNotCaptionedColour(), changed);
}

// The order is fixed by the table and not by the value of the bits: 15 gives the pages of 1, 4, 8
// and then 2. From the cases, 1 is template 5081, 4 is 5080, 8 is 5045 and 2 is 5178.
TEST_F(ColourPages, PageSetChoosesThePagesInItsOrder) {
    struct Case {
        DWORD pageSet;
        std::vector<UINT> templates;
    };
    for (const Case& c : {Case{0, {}}, Case{15, {5081, 5080, 5045, 5178}}, Case{2, {5178}},
                          Case{9, {5081, 5045}}}) {
        CTextColourTable table = Table(c.pageSet);
        CWJPropertySheet sheet("Colours", &m_parent, 0);
        sheet.SetAutoDeleteMode(TRUE);
        table.AddPropertyPages(sheet);
        std::vector<UINT> templates;
        // The sheet is not shown: the pages are known by their template numbers as soon as they
        // are added.
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            templates.push_back(sheet.GetPage(i)->m_nIDTemplate);
        EXPECT_EQ(templates, c.templates) << c.pageSet;
    }
}

TEST_F(ColourPages, PaletteEditsTheTablesTextColoursAndTraces) {
    TempFolder folder;
    CLogTarget log;
    ASSERT_EQ(log.CreateLogFile("colours", folder.Path().c_str(), 0), 1);
    CTextColourTable table = Table(2, &log);
    // Gives swatch 9 a colour known beforehand, so the later change to RGB(90, 91, 92) is sure to
    // be a change.
    table.SetText(9, RGB(9, 9, 9));
    Run([&](CWJPropertySheet& s) { table.AddPropertyPages(s); },
        {[&](HWND sheet) {
             HWND p = PageOf(sheet);
             for (int i = 0; i < 16; ++i) {
                 EXPECT_EQ(Fancy(p, 1041 + i)->GetBackgroundColour(),
                           static_cast<long>(table.GetText(i)));
                 EXPECT_EQ(Fancy(p, 1041 + i)->GetTextColour(),
                           static_cast<long>(table.GetText(i)));
             }
             ::PostMessageA(::GetDlgItem(p, 1041 + 9), WM_LBUTTONDOWN, MK_LBUTTON, 0);
         },
         [&](HWND sub) {
             // This step gets the swatch's own sheet. The click was posted, not sent, so the step
             // before could return first; a sent click would have opened this modal sheet inside
             // that step.
             EXPECT_EQ(dialoghost::Text(sub), "Modify Field State");
             PickColour(PageOf(sub), 1101, RGB(90, 91, 92));
             Press(sub, IDOK);
         },
         [&](HWND sheet) { Press(sheet, IDOK); }});
    EXPECT_EQ(table.GetText(9), RGB(90, 91, 92));
    std::vector<int> expected = {62, 65};
    expected.insert(expected.end(), 16, 67);
    expected.insert(expected.end(), {66, 64, 67, 63});
    const std::vector<std::string> lines = Logged(folder);
    EXPECT_EQ(Numbers(lines), expected);
    EXPECT_EQ(lines[1], "65. PPage_RGB_Palette_16::On Init Dialog");
}

TEST_F(ColourPages, SwatchSheetOverOneColourRefreshesOnlyWhenAccepted) {
    // Form 0 adds the page by the free function, form 1 by the table's static one; both have to
    // behave alike.
    for (int form = 0; form < 2; ++form) {
        COLORREF palette[16];
        // Sixteen different greys, so that a swatch showing or writing a neighbour's colour is
        // caught.
        for (int i = 0; i < 16; ++i)
            palette[i] = RGB(i, i, i);
        const COLORREF chosen = RGB(200, 100, 50);
        // Makes a step that clicks swatch i. The index is captured by value because the step runs
        // later, after this call has returned.
        auto click = [](int i) {
            return [i](HWND sheet) {
                ::PostMessageA(::GetDlgItem(PageOf(sheet), 1041 + i), WM_LBUTTONDOWN, MK_LBUTTON,
                               0);
            };
        };
        Run(
            [&](CWJPropertySheet& s) {
                if (form == 0)
                    AddRGBPalette16PPage(s, palette);
                else
                    CTextColourTable::Add16ColourPalettePage(s, palette);
            },
            {click(3),
             [&](HWND sub) {
                 HWND p = PageOf(sub);
                 EXPECT_EQ(SheetOf(sub)->GetPageCount(), 1);
                 EXPECT_EQ(SelectorColour(p, 1101), static_cast<long>(RGB(3, 3, 3)));
                 PickColour(p, 1101, chosen);
                 Press(sub, IDCANCEL);
             },
             [&](HWND sheet) {
                 // After the cancelled sheet, 1041 + 3 = 1044 still shows the old grey. The same
                 // swatch is then clicked again from inside this step, so the next step gets a
                 // second sheet for it.
                 EXPECT_EQ(Fancy(PageOf(sheet), 1044)->GetBackgroundColour(),
                           static_cast<long>(RGB(3, 3, 3)));
                 click(3)(sheet);
             },
             [&](HWND sub) {
                 PickColour(PageOf(sub), 1101, chosen);
                 Press(sub, IDOK);
             },
             [&](HWND sheet) {
                 CFancyTextCtrl* swatch = Fancy(PageOf(sheet), 1044);
                 EXPECT_EQ(swatch->GetBackgroundColour(), static_cast<long>(chosen));
                 EXPECT_EQ(swatch->GetTextColour(), static_cast<long>(chosen));
                 // Not yet the caller's.
                 EXPECT_EQ(palette[3], RGB(3, 3, 3));
                 Press(sheet, IDOK);
             }});
        // After OK the caller's array differs at index 3 and nowhere else.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(palette[i], i == 3 ? chosen : RGB(i, i, i)) << i << " " << form;
    }
}

TEST_F(ColourPages, SingleColourPageCommitsThroughItsPointer) {
    // Four runs: cancelled and accepted, each with both functions that add the page.
    for (bool accept : {false, true}) {
        for (int form = 0; form < 2; ++form) {
            // The page works through a pointer to this variable, so it has to outlive the sheet;
            // it does, as Run returns after the sheet has closed.
            COLORREF colour = RGB(5, 6, 7);
            Run(
                [&](CWJPropertySheet& s) {
                    if (form == 0)
                        AddRGBSettingPPage(s, &colour);
                    else
                        CTextColourTable::AddRgbPropPage(s, &colour);
                },
                {[&](HWND sheet) {
                    HWND p = PageOf(sheet);
                    EXPECT_EQ(Fancy(p, kSample)->GetBackgroundColour(),
                              static_cast<long>(RGB(5, 6, 7)));
                    PickColour(p, 1101, RGB(50, 60, 70));
                    // The sample follows the fields at once, before anything is committed.
                    EXPECT_EQ(Fancy(p, kSample)->GetBackgroundColour(),
                              static_cast<long>(RGB(50, 60, 70)));
                    EXPECT_EQ(Fancy(p, kSample)->GetTextColour(),
                              static_cast<long>(RGB(50, 60, 70)));
                    Press(sheet, accept ? IDOK : IDCANCEL);
                }});
            EXPECT_EQ(colour, accept ? RGB(50, 60, 70) : RGB(5, 6, 7)) << accept << form;
        }
    }
}

TEST_F(ColourPages, TwinPageShowsBothLabelsAndCommitsBothColours) {
    COLORREF a = RGB(1, 1, 1);
    COLORREF b = RGB(2, 2, 2);
    Run(
        [&](CWJPropertySheet& s) {
            CTextColourTable::AddTwinPropPage(s, 5041, &a, &b, 12006, 12007);
        },
        {[&](HWND sheet) {
            HWND p = PageOf(sheet);
            EXPECT_EQ(dialoghost::ItemText(p, 1073), "Not Captioned");
            EXPECT_EQ(dialoghost::ItemText(p, 1074), "Not Prompted");
            // Selector 1081 goes with sample 1080 for the first colour, selector 1102 with sample
            // 1042 for the second. Two different colours show up any crossing of the pairs.
            EXPECT_EQ(SelectorColour(p, 1081), static_cast<long>(a));
            EXPECT_EQ(SelectorColour(p, 1102), static_cast<long>(b));
            EXPECT_EQ(Fancy(p, 1080)->GetBackgroundColour(), static_cast<long>(a));
            EXPECT_EQ(Fancy(p, 1042)->GetBackgroundColour(), static_cast<long>(b));
            EXPECT_STREQ(static_cast<LPCSTR>(Fancy(p, 1080)->GetText()), "");
            PickColour(p, 1081, RGB(10, 20, 30));
            PickColour(p, 1102, RGB(40, 50, 60));
            EXPECT_EQ(Fancy(p, 1080)->GetBackgroundColour(), static_cast<long>(RGB(10, 20, 30)));
            EXPECT_EQ(Fancy(p, 1042)->GetBackgroundColour(), static_cast<long>(RGB(40, 50, 60)));
            TCITEMA item{};
            char tab[64] = {};
            // The tab control copies the text out only if the mask asks for it and a buffer with
            // its size is given. The buffer starts zeroed, so a failed call leaves an empty text
            // and the comparison fails.
            item.mask = TCIF_TEXT;
            item.pszText = tab;
            item.cchTextMax = sizeof tab;
            SheetOf(sheet)->GetTabControl()->GetItem(0, &item);
            EXPECT_STREQ(tab, "Modify Field State");
            Press(sheet, IDOK);
        }});
    EXPECT_EQ(a, RGB(10, 20, 30));
    EXPECT_EQ(b, RGB(40, 50, 60));
}

// A red, green or blue field shows the part the colour keeps: a number past 255 shows as
// 255 as it is typed, an emptied field as 0 once it is left, and the page commits what
// the fields show.
TEST_F(ColourPages, ColourFieldsShowThePartTheyKeep) {
    COLORREF colour = RGB(5, 6, 7);
    // Filled inside the step, because the fields are gone once Run returns.
    std::string red, green;
    Run([&](CWJPropertySheet& s) { AddRGBSettingPPage(s, &colour); }, {[&](HWND sheet) {
            HWND page = PageOf(sheet);
            HWND selector = ::GetDlgItem(page, 1101);
            // Types as a person would: with the focus in the field and its text selected, so the
            // first key replaces what was there and the rest follow it.
            auto typeInto = [](HWND field, const std::string& keys) {
                ::SetFocus(field);
                ::SendMessageA(field, EM_SETSEL, 0, -1);
                for (char key : keys)
                    ::SendMessageA(field, WM_CHAR, static_cast<WPARAM>(key), 0);
            };
            // The third 9 takes the number past 255. The text is read while the focus is still in
            // this field, so the correction is seen to come with the typing.
            typeInto(::GetDlgItem(selector, 1), "999");
            red = dialoghost::Text(::GetDlgItem(selector, 1));
            // The backspace deletes the selected text and leaves the field empty. The focus then
            // goes to the blue field before the green is read, since leaving the field is what
            // brings the 0.
            typeInto(::GetDlgItem(selector, 2), "\b");
            ::SetFocus(::GetDlgItem(selector, 3));
            green = dialoghost::Text(::GetDlgItem(selector, 2));
            // The blue field was given the focus but no key, so it keeps its 7.
            EXPECT_EQ(SelectorColour(page, 1101), static_cast<long>(RGB(255, 0, 7)));
            Press(sheet, IDOK);
        }});
    EXPECT_EQ(red, "255");
    EXPECT_EQ(green, "0");
    EXPECT_EQ(colour, RGB(255, 0, 7));
}

} // namespace
