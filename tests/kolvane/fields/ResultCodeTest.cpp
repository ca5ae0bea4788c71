/*
 * Pins down how a resultCode carries a code with up to ten text parameters and turns them into a
 * message, a message box or an exception. The parameters are held as one string joined by line
 * feeds; building a message puts them into the template for the code and expands #RES# and #SYS#
 * marks, while the Dorv form keeps a system error as a number. A result is shown through a window
 * or a progress sink, and silent codes show nothing. Expected texts depend on the loaded string
 * resources and the current ANSI code page.
 */
#include "kolvane/ResultCode.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/CodePage.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/Resources.h"
#include "support/MessageBoxRecorder.h"
#include "tavrel/support/DialogHost.h"
#include "kolvane/support/RecordingProgressSink.h"
#include "tavrel/ChainedException.h"
#include "tavrel/ResourceStrings.h"

namespace {

// Copies by the length the string reports instead of scanning for a terminator, so a stray null
// inside the data would make a comparison fail.
std::u16string Extra(const resultCode& r) {
    StringW data = r.GetExtraData();
    return std::u16string(static_cast<const WCHAR*>(data), static_cast<size_t>(data.GetLength()));
}

std::string Message(const resultCode& r) {
    return r.GetMessageString().str();
}

std::string Dorv(const resultCode& r) {
    return r.GetEncodedMessageForDorv().str();
}

// String 5038 is the text for a code that has no message of its own. It names the code and ends
// with a line feed, and the bracketed parameters follow it.
std::string Generic(int code) {
    return scFormatString(5038u, code).str();
}

// Holds an ANSI code page for one scope and puts the earlier one back, even when a failed ASSERT
// returns from the test. Nested objects have to end in reverse order, or an older page would be
// restored over a newer one.
class AnsiCodePage {
public:
    explicit AnsiCodePage(UINT codePage) : m_saved(GetACP()) {
        // A constructor cannot use ASSERT, so a page that cannot be set is only reported and the
        // test goes on.
        EXPECT_TRUE(SetAnsiCodePage(codePage));
    }
    ~AnsiCodePage() { SetAnsiCodePage(m_saved); }

private:
    UINT m_saved;
};

} // namespace

TEST(ResultCode, DefaultSucceedsSilently) {
    resultCode r;
    EXPECT_TRUE(r.Success());
    EXPECT_FALSE(r.Failed());
    EXPECT_TRUE(r.SilentMessage());
    EXPECT_EQ(Message(r), "(Success)");
}

TEST(ResultCode, SuccessAndSilenceByCode) {
    struct Case {
        resultCodeNumber code;
        bool success;
        bool silent;
    };
    // Success and silence are independent: a queued mirror creation succeeds but has something to
    // say, while a cancelled action fails without a word. A code outside the known range, such as
    // -3, counts as a failure that is shown.
    for (Case c : {Case{rcSuccess, true, true}, Case{rcMirrorCreationQueued, true, false},
                   Case{rcCancelledByUser, false, true}, Case{rcSilentFail, false, true},
                   Case{rcObjectNotFound, false, false}, Case{rcBugCheck, false, false},
                   Case{static_cast<resultCodeNumber>(-3), false, false}}) {
        resultCode r(c.code);
        EXPECT_EQ(r.Success(), c.success) << c.code;
        EXPECT_EQ(r.Failed(), !c.success) << c.code;
        EXPECT_EQ(r.SilentMessage(), c.silent) << c.code;
    }
}

TEST(ResultCode, ParametersStopAtNullAndLoseLineFeeds) {
    // The first null ends the parameter list, so the "c" after it is not taken up.
    EXPECT_EQ(Extra(resultCode(rcObjectNotFound, u"a", nullptr, u"c")), u"a");
    EXPECT_EQ(Extra(resultCode(rcObjectNotFound, u"p", u"q")), u"p\nq");
    // A line feed separates parameters in the joined string, so one inside a parameter has to
    // become a space. Left as it is, "\nx\n" would read back as three elements instead of one.
    EXPECT_EQ(Extra(resultCode(rcObjectNotFound, u"\nx\n", u"y\n")), u" x \ny ");
    EXPECT_EQ(Extra(resultCode(rcObjectNotFound, u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8",
                               u"9", u"10")),
              u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    resultCode copy = resultCode(rcObjectNotFound, u"a");
    resultCode assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetCode(), rcObjectNotFound);
    EXPECT_EQ(Extra(assigned), u"a");
}

TEST(ResultCode, MessagesFillTheTemplate) {
    // The template is "The %1 [%2] could not be found."; a place with no parameter is filled with
    // the "-- unknown --" text.
    EXPECT_EQ(Message(resultCode(rcObjectNotFound, u"presenter table")),
              "The presenter table [-- unknown --] could not be found.");
    EXPECT_EQ(Message(resultCode(rcMirrorCreationQueued, u"Evening", u"srv2")),
              "Mirror creation for queue [Evening] to server [srv2] has been queued.");
    EXPECT_EQ(Message(resultCode(rcFontNotInstalled, u"Arial")),
              "Font Arial is not installed on this system.");
    // Inserted texts are not expanded again.
    EXPECT_EQ(Message(resultCode(rcMessage, u"50%1 %n", u"b")), "50%1 %n");
    // Elements beyond the tenth are ignored; %10 is the tenth.
    EXPECT_EQ(Message(resultCode::MakeFromPacket(201, 2 * 5, u"a\nb\nc")), "a");
}

TEST(ResultCode, ResourceAndSystemParameters) {
    // ResID and SysErr only write a mark and a number into the parameter. The text is looked up
    // when the message is built, which is why a mark typed by hand works the same way.
    EXPECT_EQ(resultCode::ResID(5086), StringW(u"#RES#5086"));
    EXPECT_EQ(resultCode::SysErr(5), StringW(u"#SYS#5"));
    EXPECT_EQ(Message(resultCode(rcMessage, resultCode::ResID(5086))), "-- unknown --");
    EXPECT_EQ(Message(resultCode(rcMessage, resultCode::SysErr(5))), GetSystemErrorString(5).str());
    // Automatic base: hexadecimal works too.
    EXPECT_EQ(Message(resultCode(rcMessage, u"#SYS#0x5")), GetSystemErrorString(5).str());
    // An id the table lacks gives an empty text.
    EXPECT_EQ(Message(resultCode(rcMessage, u"#RES#1")), "");
    // The error is set directly before the call, since other system calls may overwrite it.
    SetLastError(2);
    EXPECT_EQ(resultCode::GetLastError(), StringW(u"#SYS#2"));
}

// A system's reason joined into a sentence reads as part of it; one that starts a
// sentence or stands alone is as the system gives it, and so is a first word of capitals.
TEST(ResultCode, ASystemReasonWithinASentenceStartsInLowerCase) {
    // The reason goes to lower case after "because", a semicolon or a dash, but keeps its capital
    // after "Error was:". "Access denied" given as a plain parameter stays unchanged even after
    // "because", as only text that came through a #SYS# mark is altered.
    struct Case {
        resultCode code;
        std::string message;
    } cases[] = {
        {resultCode(rcPrintJobAborted, u"Job", resultCode::SysErr(3)),
         "The print job [Job] has been aborted because the system cannot find the path "
         "specified.\r\n"},
        {resultCode(rcConfigDatabaseCorrupt, u"db", resultCode::SysErr(5)),
         "The configuration database file [db] is corrupt; access is denied.\r\n"},
        {resultCode(rcFileAccessProblem, u"f", resultCode::SysErr(87)),
         "There was a problem accessing the file [f] - the parameter is incorrect.\r\n"},
        {resultCode(rcDeviceHardwareError, u"d", resultCode::SysErr(5)),
         "Hardware I/O error detected on device [d].  Error was: Access is denied.\r\n"},
        {resultCode(rcPrintJobAborted, u"Job", resultCode::SysErr(10091)),
         "The print job [Job] has been aborted because " + GetSystemErrorString(10091).str()},
        {resultCode(rcPrintJobAborted, u"Job", u"Access denied"),
         "The print job [Job] has been aborted because Access denied"},
        {resultCode(rcMessage, resultCode::SysErr(5)), GetSystemErrorString(5).str()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Message(c.code), c.message);
}

TEST(ResultCode, CodesWithoutAMessageUseTheGenericText) {
    // With no template to fill, each parameter is listed in brackets on its own line so that
    // nothing is lost.
    EXPECT_EQ(Message(resultCode(static_cast<resultCodeNumber>(300), u"a", u"b")),
              Generic(300) + "[a]\n[b]\n");
    EXPECT_EQ(Message(resultCode(static_cast<resultCodeNumber>(300))), Generic(300) + "[]\n");
    EXPECT_EQ(Message(resultCode(static_cast<resultCodeNumber>(54), u"a")), Generic(54) + "[a]\n");
    // An empty parameter and no parameter at all give the same "[]" line.
    EXPECT_EQ(Message(resultCode(static_cast<resultCodeNumber>(-1), u"")), Generic(-1) + "[]\n");
    EXPECT_NE(Generic(54).find("[54]"), std::string::npos);
    EXPECT_EQ(Generic(54).back(), '\n');
}

TEST(ResultCode, OneHundredAndEightyThreeMessages) {
    const int withoutText[] = {54,  62,  75,  76,  79,  80,  88,  93,  127, 147, 148, 149,
                               158, 160, 163, 164, 165, 182, 186, 189, 191, 192, 199};
    int messages = 0;
    // Codes 0 to 205 make 206 values; the 23 listed above have no text, which leaves 183. A code
    // that gains or loses its message has to be changed in the list and in the total.
    for (int code = 0; code <= 205; ++code) {
        resultCode r(static_cast<resultCodeNumber>(code));
        // The result has no parameters, so the generic form ends in a single "[]" line.
        bool generic = Message(r) == Generic(code) + "[]\n";
        bool listed = std::find(std::begin(withoutText), std::end(withoutText), code) !=
                      std::end(withoutText);
        EXPECT_EQ(generic, listed) << code;
        messages += generic ? 0 : 1;
    }
    EXPECT_EQ(messages, 183);
    // The ids other pieces name.
    EXPECT_EQ(LoadResourceString(5248).str(), "Font %1 is not installed on this system.");
    EXPECT_EQ(LoadResourceString(5086).str(), "-- unknown --");
    EXPECT_EQ(LoadResourceString(5095).str().rfind("BugCheck: ", 0), 0u);
    EXPECT_EQ(LoadResourceString(23004).str(), "The %1 [%2] could not be found.");
}

TEST(ResultCode, NoStringIdTwiceAcrossTheLibraries) {
    HINSTANCE tavrel = GetResourceModule("tavrel");
    HINSTANCE kolvane = GetResourceModule("kolvane");
    ASSERT_NE(tavrel, nullptr);
    ASSERT_NE(kolvane, nullptr);
    // LoadResourceString takes an id without a module, so an id present in both libraries would be
    // ambiguous. The total is checked as well: a string added to this library needs its group's
    // number raised in the sum below.
    int kolvaneStrings = 0;
    // The counter is wider than 16 bits; a WORD would wrap from 0xFFFF to 0 and the loop would not
    // end.
    for (UINT id = 0; id <= 0xFFFF; ++id) {
        bool inKolvane = FindResourceString(kolvane, id) != nullptr;
        kolvaneStrings += inKolvane;
        EXPECT_FALSE(inKolvane && FindResourceString(tavrel, id)) << id;
    }
    // 42: the configuration store's type names and database messages; 65: session types
    // and queue suffixes; 1: the bitmap objects' display name; 23: the text events' tooltip
    // headings and labels; 2: the wire text's type name and the wire story's message;
    // 19: the clip, tape and audio events' labels and tape formats; 14: the kinds of network
    // server; 1: the scripts' question before a presenter name is deleted; 1: the
    // multi-column text's type name; 2: the multi-column break bars' labels; 3: the
    // single-column text's type name and its two progress messages; 3: the naming and
    // prefill-table dialogs' messages; 1: the assignment text's type name; 12: the
    // configuration pages' messages; 5: the multi-column layout change's questions, its
    // wrapping caption and the validation status; 24: the presenter and colour pages' titles
    // and messages; 8: the layout, export-profile and code-page sheets' captions.
    EXPECT_EQ(kolvaneStrings, 5 + 181 + 335 + 42 + 65 + 1 + 23 + 2 + 19 + 14 + 1 + 1 + 2 + 3 + 3 +
                                  1 + 12 + 5 + 24 + 8);
}

TEST(ResultCode, ComObjectMessageInBothEncodings) {
    resultCode r(rcCOMObjectNotResponding, u"x", u"y");
    const std::string prefix = "A COM Object is not installed or is not responding to requests ";
    EXPECT_EQ(Message(r), prefix + "\r\nx\r\ny");
    // The Dorv form puts a carriage return before each line feed, so the "\r\n" of the plain
    // message comes out as "\r\r\n".
    EXPECT_EQ(Dorv(r), prefix + "\r\r\nx\r\r\ny");
}

TEST(ResultCode, DorvEncodesSystemAndResourceParameters) {
    // A system error goes out as "%%" and its number, with no text looked up.
    EXPECT_EQ(Dorv(resultCode(rcMessage, u"#SYS#5")), "%%5");
    // The inserted text keeps its marks: the displays expand them.
    std::string bugCheck;
    const CString template5095 = LoadResourceString(5095);
    for (char c : template5095.str())
        bugCheck += c == '\n' ? std::string("%n") : std::string(1, c);
    // Line feeds within the inserted resource text are written as "%n", unlike those in the
    // message above.
    EXPECT_EQ(Dorv(resultCode(rcMessage, resultCode::ResID(5095))), bugCheck);
    EXPECT_EQ(Dorv(resultCode(static_cast<resultCodeNumber>(300), u"#SYS#7")),
              Generic(300) + "[%%7]\n");
    EXPECT_EQ(Dorv(resultCode()), "(Success)");
}

TEST(ResultCode, ParametersKeepTheirCharactersWhereTheCodePageHoldsThem) {
    const WCHAR name[] = u"\u041D\u043E\u0432\u043E\u0441\u0442\u0438"; // Cyrillic "news"
    resultCode r(rcQueueDoesNotExist, name);
    // The Dorv form keeps only the low byte of each UTF-16 unit, whatever the code page: U+041D
    // gives 0x1D.
    std::string lowBytes;
    for (const WCHAR* p = name; *p; ++p)
        lowBytes += static_cast<char>(*p & 0xFF);
    for (UINT codePage : {1251u, 65001u}) {
        // Ends with each pass, so the first page is restored before the next one is set.
        AnsiCodePage acp(codePage);
        EXPECT_EQ(Message(r), "Queue " + CString(name).str() + " does not exist.") << codePage;
        // Guards the check above: if the page could not hold the name, both sides there would be
        // question marks and still agree.
        EXPECT_EQ(CString(name).GetLength() > 0 && CString(name).Find('?') < 0, true);
        EXPECT_EQ(Dorv(r), "Queue " + lowBytes + " does not exist.") << codePage;
    }
    // Code page 1252 has no Cyrillic letters, so each of the seven becomes one question mark. The
    // page stays in force to the end of the test, which the Latin-1 check below needs.
    AnsiCodePage acp(1252);
    EXPECT_EQ(Message(r), "Queue ??????? does not exist.");
    EXPECT_EQ(Dorv(r), "Queue " + lowBytes + " does not exist.");
    // Latin-1 characters give the bytes they always gave.
    EXPECT_EQ(Message(resultCode(rcQueueDoesNotExist, u"caf\u00E9")),
              "Queue caf\xE9 does not exist.");
}

TEST(ResultCode, MakeBugCheckGivesFiveParameters) {
    // The version text is added by the call itself as the fourth parameter, and a null last
    // argument becomes "(none)", so the template's five places are filled.
    resultCode r = resultCode::MakeBugCheck("Op", "File", 12, nullptr);
    EXPECT_EQ(r.GetCode(), rcBugCheck);
    EXPECT_EQ(Extra(r), u"Op\nFile\n12\nVersion 1.50 (Build 1891)\n(none)");
    resultCode wide = resultCode::MakeBugCheck(u"Op", "Kolvane\\FieldStore", -4, u"why");
    EXPECT_EQ(Extra(wide), u"Op\nKolvane\\FieldStore\n-4\nVersion 1.50 (Build 1891)\nwhy");
    std::string text = Message(r);
    EXPECT_NE(text.find("Operation: Op\nExtra data: [(none)]\n\nFile: \"File\"\nLine: 12\n"
                        "Version: Version 1.50 (Build 1891)"),
              std::string::npos);
}

TEST(ResultCode, FromPacket) {
    const char16_t text[] = u"queue\nserver";
    // Codes 72 and 0 drop the text that came with the packet, while code 4 below keeps it.
    EXPECT_EQ(Extra(resultCode::MakeFromPacket(72, 10, text)), u"");
    EXPECT_EQ(resultCode::MakeFromPacket(72, 10, text).GetCode(), rcOperationInProgress);
    EXPECT_EQ(Extra(resultCode::MakeFromPacket(0, 10, text)), u"");
    EXPECT_EQ(Extra(resultCode::MakeFromPacket(4, 10, text)), u"queue");
    // The size is in bytes: 10 bytes are the five units of "queue", and the odd eleventh byte is
    // ignored. All 12 units take 24 bytes.
    EXPECT_EQ(Extra(resultCode::MakeFromPacket(4, 11, text)), u"queue");
    EXPECT_EQ(Extra(resultCode::MakeFromPacket(4, 24, text)), u"queue\nserver");
    EXPECT_EQ(Extra(resultCode::MakeFromPacket(4, 10, nullptr)), u"");
    // Unaligned data is read as it lies.
    const unsigned char bytes[] = {0, 'a', 0, 'b', 0};
    EXPECT_EQ(Extra(resultCode::MakeFromPacket(4, 4, bytes + 1)), u"ab");
    // The code stays 65535 and is not turned into -1.
    EXPECT_EQ(resultCode::MakeFromPacket(0xFFFF, 0, nullptr).GetCode(), 0xFFFF);
}

TEST(ResultCode, FromExceptionTakesItsMessage) {
    CChainedException e("disk full", nullptr);
    resultCode r = resultCode::FromException(rcUnexpectedIOError, &e);
    EXPECT_EQ(r.GetCode(), rcUnexpectedIOError);
    EXPECT_EQ(Extra(r), u"disk full");
}

TEST(ResultCode, ThrowIfFailed) {
    // Neither call may throw: a queued mirror creation counts as success although it has a
    // message.
    resultCode().ThrowIfFailed();
    resultCode(rcMirrorCreationQueued).ThrowIfFailed();
    try {
        resultCode(rcObjectNotFound, u"profile", u"News").ThrowIfFailed();
        FAIL() << "no exception";
    } catch (CException* e) {
        auto* chained = DYNAMIC_DOWNCAST(CChainedException, e);
        ASSERT_NE(chained, nullptr);
        EXPECT_EQ(chained->GetMessage().str(), "The profile [News] could not be found.");
        EXPECT_EQ(chained->GetInnerException(), nullptr);
        // The exception is caught by pointer, so the handler has to release it through Delete.
        e->Delete();
    }
}

TEST(ResultCode, MessageBoxThroughAWindow) {
    MessageBoxRecorder boxes;
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Editor", 0, RECT{0, 0, 10, 10}, nullptr, 0));
    EXPECT_TRUE(resultCode(rcMirrorCreationQueued, u"q", u"s").MessageBoxA(&parent));
    EXPECT_FALSE(resultCode(rcCancelledByUser).MessageBoxA(&parent));
    EXPECT_FALSE(resultCode(rcSilentFail).MessageBoxA(&parent));
    EXPECT_TRUE(resultCode().MessageBoxA(&parent));
    EXPECT_FALSE(resultCode(rcAccessDenied).MessageBoxA(&parent));
    // Five calls leave two boxes: plain success, the cancelled action and the silent failure only
    // give their return value.
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "Mirror creation for queue [q] to server [s] has been queued.");
    EXPECT_EQ(boxes.Shown()[0].owner, parent.GetSafeHwnd());
    EXPECT_EQ(boxes.Shown()[0].type, MB_OK);
    EXPECT_EQ(boxes.Shown()[1].text, "Access Denied");
}

TEST(ResultCode, MessageBoxThroughASink) {
    MessageBoxRecorder boxes;
    RecordingProgressSink sink;
    EXPECT_TRUE(resultCode(rcMirrorCreationQueued, u"q", u"s").MessageBoxA(&sink));
    EXPECT_FALSE(resultCode(rcCancelledByUser).MessageBoxA(&sink));
    EXPECT_FALSE(resultCode(rcSilentFail).MessageBoxA(&sink));
    // The cast chooses between the window and sink overloads, which a bare nullptr would leave
    // ambiguous. Without a sink the message is dropped and no box takes its place.
    EXPECT_FALSE(resultCode(rcAccessDenied).MessageBoxA(static_cast<CProgressSink*>(nullptr)));
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0], "Mirror creation for queue [q] to server [s] has been queued.|0");
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(ResultCode, BugCheckReachesThePresenterWithItsOwner) {
    MessageBoxRecorder boxes;
    resultCode bug = resultCode::MakeBugCheck("Op", "File", 12, nullptr);
    RecordingProgressSink sink;
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Editor", 0, RECT{0, 0, 10, 10}, nullptr, 0));
    // The bug-check dialog, with the report, owned by the sink's window and then the parent.
    struct Shown {
        std::string caption, report;
        HWND owner;
    };
    std::vector<Shown> shown;
    // Stands in for the user: it notes the caption, the report in item 1105 and the owner while
    // the dialog is still open, then presses OK so that MessageBoxA can return.
    auto look = [&](HWND dialog) {
        shown.push_back({dialoghost::Text(dialog), dialoghost::ItemText(dialog, 1105),
                         ::GetWindow(dialog, GW_OWNER)});
        dialoghost::Press(dialog, IDOK);
    };
    {
        // The script is in force only for this block, so each of the two dialogs gets its own run
        // of look, sink first and parent second.
        dialoghost::ScriptedLoops steps(look);
        EXPECT_FALSE(bug.MessageBoxA(&sink));
    }
    {
        dialoghost::ScriptedLoops steps(look);
        EXPECT_FALSE(bug.MessageBoxA(&parent));
    }
    // Never through a box of its own or the sink's.
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_TRUE(boxes.Shown().empty());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, sink.owner.GetSafeHwnd());
    EXPECT_EQ(shown[1].owner, parent.GetSafeHwnd());
    for (const Shown& s : shown) {
        EXPECT_EQ(s.caption, "Bug Check");
        EXPECT_EQ(s.report, Message(bug));
    }
}
