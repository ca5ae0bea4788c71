// The bug-check dialog's report and its printing on the recording printer (every character
// of the default font advances 8 when its height is 16).

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Print.h"
#include "support/TempFolder.h"
#include "kolvane/BugCheckDialog.h"
#include "kolvane/support/DialogControls.h"

namespace {

using dialoghost::Press;
using dialoghost::PressLater;
using dialoghost::ScriptedLoops;

// The print button's id on the bug-check dialog.
constexpr int kPrint = 1134;

// The printer's document calls and text lines, from its drawing log.
std::vector<std::string> Printed(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    // Keeps the text output and the lines beginning with Start or End; other drawing calls in the
    // log are dropped, so the tests do not depend on them.
    for (const std::string& line : log) {
        if (line.rfind("ExtTextOut", 0) == 0) {
            // "ExtTextOutA x,y ... "text" ..." -> "x,y text"
            const size_t space = line.find(' ');
            const size_t at = line.find(' ', space + 1);
            // The text runs from the first quote to the next one, so a report that itself holds a
            // quote would be cut short here. An empty text gives two adjacent quotes and leaves
            // the position with a trailing space, as in "0,16 ".
            const size_t open = line.find('"');
            const size_t close = line.find('"', open + 1);
            out.push_back(line.substr(space + 1, at - space - 1) + " " +
                          line.substr(open + 1, close - open - 1));
        } else if (line.rfind("Start", 0) == 0 || line.rfind("End", 0) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

// Lets a test call PrintReport directly on a recording printer, without showing the dialog or
// asking for a printer.
class BugCheckDialog : public dialogtest::DialogFixture {
protected:
    // Prints the report on a recording printer of that size with a 16-high font.
    std::vector<std::string> Print(const std::string& report, int width, int height = 10000) {
        PRINTER_CHOICE choice;
        choice.width = width;
        choice.height = height;
        HDC printer = CreatePrinterDC(choice);
        EXPECT_TRUE(IsPrinterDC(printer));
        HFONT font = CreateFontA(16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        // The font fixes the measures the expected positions rest on: 8 across for a character and
        // 16 down for a line.
        HGDIOBJ old = SelectObject(printer, font);
        DLG_BugCheck dialog(&m_parent, report.c_str());
        CDC dc;
        dc.Attach(printer);
        EXPECT_TRUE(dialog.PrintReport(dc));
        // A CDC deletes the device context it holds when it is destroyed. Detaching leaves the
        // printer to this method, which still reads its log and deletes it below.
        dc.Detach();
        std::vector<std::string> printed = Printed(GetDrawingLog(printer));
        // The old font goes back in before the new one is deleted, because a font should not be
        // deleted while a device context has it selected.
        SelectObject(printer, old);
        DeleteObject(font);
        DeleteDC(printer);
        return printed;
    }
};

TEST_F(BugCheckDialog, ShowsTheReportWordForWord) {
    DLG_BugCheck dialog(&m_parent, "BugCheck: op\nline two");
    ScriptedLoops steps([](HWND d) {
        EXPECT_EQ(dialoghost::Text(d), "Bug Check");
        EXPECT_EQ(dialoghost::ItemText(d, 1105), "BugCheck: op\nline two");
        EXPECT_EQ(dialoghost::ItemText(d, kPrint), "Print...");
        Press(d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(BugCheckDialog, LongLinesBreakWhereTheyReachTwoThirdsOfThePage) {
    // Two thirds of a width of 600 is 400, which 50 characters of 8 reach exactly. The 120
    // characters therefore break into 50, 50 and 20.
    const std::string a(50, 'a'), b(50, 'b'), c(20, 'c');
    EXPECT_EQ(Print(a + b + c, 600),
              (std::vector<std::string>{"StartDocA \"Bug Check Print\"", "StartPage", "0,0 " + a,
                                        "0,16 " + b, "0,32 " + c, "EndPage", "EndDoc"}));
}

// An empty line still takes its 16 of height, so "cd" lands at 32, while the line feed at the very
// end adds no further line.
TEST_F(BugCheckDialog, LineFeedsEndLinesAndAreNotPrinted) {
    EXPECT_EQ(Print("ab\n\ncd\n", 600),
              (std::vector<std::string>{"StartDocA \"Bug Check Print\"", "StartPage", "0,0 ab",
                                        "0,16 ", "0,32 cd", "EndPage", "EndDoc"}));
}

// At width 0 each line still has to take one character, or the printing would never get through
// the report. With a height of 40, lines at 0 and 16 end at 32, but a third would end at 48, so it
// starts a new page at 0.
TEST_F(BugCheckDialog, ZeroWidthPrinterStillEndsAndLongReportsBreakPages) {
    // No page width: a character a line.
    EXPECT_EQ(Print("xyz", 0),
              (std::vector<std::string>{"StartDocA \"Bug Check Print\"", "StartPage", "0,0 x",
                                        "0,16 y", "0,32 z", "EndPage", "EndDoc"}));
    // Two lines to a page of 40.
    EXPECT_EQ(
        Print("1\n2\n3", 600, 40),
        (std::vector<std::string>{"StartDocA \"Bug Check Print\"", "StartPage", "0,0 1", "0,16 2",
                                  "EndPage", "StartPage", "0,0 3", "EndPage", "EndDoc"}));
}

TEST_F(BugCheckDialog, CancelledOrRefusedPrintingPrintsNothingAndTheDialogStays) {
    std::vector<std::string> log;
    // The sink and the handler below capture locals by reference, so the previous ones have to be
    // put back before the test ends.
    DrawingLogSink previous = SetDrawingLogSink([&](const std::string& line) {
        if (line.rfind("StartDoc", 0) == 0 || line.rfind("ExtTextOut", 0) == 0)
            log.push_back(line);
    });
    int asked = 0;
    bool refuse = false;
    PrintDialogHandler handler = SetPrintDialogHandler(
        [&](const PRINTDIALOG_REQUEST& request) -> std::optional<PRINTER_CHOICE> {
            ++asked;
            EXPECT_EQ(request.flags & (PD_NOSELECTION | PD_NOPAGENUMS),
                      PD_NOSELECTION | PD_NOPAGENUMS);
            // The first press gets no printer, as when the chooser is cancelled; the second gets a
            // printer that refuses the document.
            if (!refuse)
                return std::nullopt;
            PRINTER_CHOICE choice;
            choice.refuseDocument = true;
            return choice;
        });
    DLG_BugCheck dialog(&m_parent, "report");
    ScriptedLoops steps([&](HWND d) {
        Press(d, kPrint);
        refuse = true;
        Press(d, kPrint);
        EXPECT_TRUE(::IsWindowVisible(d));
        Press(d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Shows that both presses reached the chooser, so the empty log means that printing was held
    // back and not that the button did nothing.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(log.empty());
    SetPrintDialogHandler(handler);
    SetDrawingLogSink(previous);
}

TEST_F(BugCheckDialog, PrintButtonPrintsOnTheChosenPrinter) {
    std::vector<std::string> log;
    DrawingLogSink previous = SetDrawingLogSink([&](const std::string& line) {
        if (line.rfind("StartDoc", 0) == 0 || line.rfind("ExtTextOut", 0) == 0 ||
            line.rfind("End", 0) == 0)
            log.push_back(line);
    });
    PrintDialogHandler handler =
        SetPrintDialogHandler([](const PRINTDIALOG_REQUEST&) -> std::optional<PRINTER_CHOICE> {
            return PRINTER_CHOICE{};
        });
    DLG_BugCheck dialog(&m_parent, "one\ntwo");
    ScriptedLoops steps([&](HWND d) {
        Press(d, kPrint);
        Press(d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The five are StartDoc, the two text lines, EndPage and EndDoc. StartPage is not counted
    // because the sink lets through only the start of the document.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "StartDocA \"Bug Check Print\"");
    EXPECT_NE(log[1].find("\"one\""), std::string::npos);
    EXPECT_NE(log[2].find("\"two\""), std::string::npos);
    SetPrintDialogHandler(handler);
    SetDrawingLogSink(previous);
}

// Relies on no print handler being installed, which is why the tests that set one restore what was
// there. EndedUnanswered tells this outcome apart from a cancel that a handler gave.
TEST_F(BugCheckDialog, HeadlessWithoutHandlerIsCancelledAsUnanswered) {
    CPrintDialog chooser(FALSE, PD_NOSELECTION | PD_NOPAGENUMS, &m_parent);
    EXPECT_EQ(chooser.DoModal(), IDCANCEL);
    EXPECT_TRUE(chooser.EndedUnanswered());
    EXPECT_EQ(chooser.GetPrinterDC(), nullptr);
}

TEST_F(BugCheckDialog, AFailedPrintIsToldWithItsReasonAndLeavesNoFile) {
    TempFolder folder;
    // Because "plain" is a file, a path that goes through it as if it were a folder cannot be
    // opened.
    TempFolder::WriteText(folder / "plain", "a file, not a folder");
    struct Case {
        PRINTER_CHOICE printer;
        const char* reason;
    };
    auto pdf = [](const std::string& file) {
        PRINTER_CHOICE choice;
        choice.pdfFile = file;
        return choice;
    };
    PRINTER_CHOICE refusing;
    refusing.refuseDocument = true;
    // Four ways to fail: a folder that does not exist, a file used as a folder, a folder given as
    // the output file, and a printer that refuses the document. The first two share one reason.
    const Case cases[] = {
        {pdf(folder / "missing/report.pdf"), "the system cannot find the path specified."},
        {pdf(folder / "plain/report.pdf"), "the system cannot find the path specified."},
        {pdf(folder.Path()), "access is denied."},
        {refusing, "the parameter is incorrect."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer.pdfFile);
        PrintDialogHandler handler = SetPrintDialogHandler(
            [&](const PRINTDIALOG_REQUEST&) -> std::optional<PRINTER_CHOICE> { return c.printer; });
        // Has to exist before the print is tried, so that the message about the failure is
        // recorded.
        MessageBoxRecorder boxes;
        DLG_BugCheck dialog(&m_parent, "report");
        ScriptedLoops steps([&](HWND d) {
            // A printer that draws, so that its file is written when the document ends.
            SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
            Press(d, kPrint);
            // The recording back end is put back as soon as the print has been tried, so the
            // raster one is in use for that press alone.
            SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
            EXPECT_TRUE(::IsWindowVisible(d));
            Press(d, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // Stops the test unless there is exactly one box, since its first entry is read next.
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text,
                  std::string("The print job [Bug Check Print] has been aborted because ") +
                      c.reason + "\r\n");
        // The low four bits of the type hold the button set; masking them leaves any icon flags
        // out of the comparison.
        EXPECT_EQ(boxes.Shown()[0].type & 0xF, static_cast<UINT>(MB_OK));
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        // Only the file the test wrote itself may remain, so a failed print must not leave a
        // partial report behind.
        EXPECT_EQ(names, std::vector<std::string>{"plain"});
        // Restored on every pass, because the handler refers to this pass's case.
        SetPrintDialogHandler(handler);
    }
}

} // namespace
