/*
 * Feeds small wide strings to the target's script parser and string writer, then compares what
 * comes out with expected logs. A recording target turns each operation it receives into a text
 * line, so a test can check the order of calls, their arguments and the returned result code
 * together. The recorder can also be told to answer a chosen call with a given code, which shows
 * how the parser reacts to failures. The last test leaves parsing aside: it reads virtual table
 * positions out of member function pointers, then calls the operations through a base reference to
 * see that they reach the recorder.
 */
#include "kolvane/ImportTarget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kolvane/support/RecordingImportTarget.h"
#include "tavrel/MemoryStream.h"

namespace {

using Calls = std::vector<std::string>;

// The result points into the given string and is valid only while that string lives. A temporary
// built from a literal in the call's argument lasts until the full expression ends, which covers
// the parse. The cast relies on WCHAR being a 16-bit unit like char16_t.
const WCHAR* W(const std::u16string& s) {
    return reinterpret_cast<const WCHAR*>(s.c_str());
}

// Function, source and line of a bug check, as its first three parameters.
std::string BugCheckWhere(const resultCode& r) {
    // The rendered text shows a line feed as the visible mark <U+000A>, so the search below looks
    // for that mark and not for a raw newline.
    const std::string extra = calltext::Text(r.GetExtraData());
    size_t end = 0;
    // The first search starts at 0 and later ones a character past the previous hit, otherwise the
    // same mark would be found again. With "A<U+000A>B<U+000A>212<U+000A>rest" the third hit lies
    // after 212, so "A<U+000A>B<U+000A>212" is kept. With fewer than three marks end becomes npos
    // and substr returns the whole text.
    for (int i = 0; i < 3 && end != std::string::npos; ++i)
        end = extra.find("<U+000A>", end + (i ? 1 : 0));
    return extra.substr(0, end);
}

// One input with the log and result code it must give. A failing row still lists the calls made
// before the failure, because the parser sends operations as it goes and does not take them back.
struct ParseCase {
    const char* name;
    std::u16string text;
    Calls calls;
    resultCodeNumber code = rcSuccess;
};

} // namespace

TEST(ImportTarget, ScriptFormatStringBecomesCalls) {
    const std::u16string lf = u"\n";
    // Several literals are split after an escape because \x swallows as many hex digits as follow:
    // "\xF001b" would be read as one oversized number, while "\xF001" "b" gives two units. A group
    // opens with a code in 0xF2xx or 0xF3xx and runs to the next occurrence of that same code, so
    // 0xF000 inside a presenter name is plain data; without a closing code it runs to the end of
    // the string. The locale number is cut to 16 bits: 70000 - 65536 = 4464.
    const ParseCase cases[] = {
        {"empty", u"", {}},
        {"bold and return",
         u"a\xF001"
         u"b\xF100",
         {"WriteChar(a)", "SetBold(1)", "WriteChar(b)", "WriteHardReturn()"}},
        {"marker and other hard controls", u"\xF101\xF102\xF1FF", {"WriteMarker()"}},
        {"units outside the control range",
         u"\xEFFF\xF400",
         {"WriteChar(<U+EFFF>)", "WriteChar(<U+F400>)"}},
        {"locale",
         u"\xF201"
         u"49\xF201",
         {"SetLocale(49)"}},
        {"locale kept in 16 bits", u"\xF201 70000\xF201", {"SetLocale(4464)"}},
        {"locale without digits", u"\xF201x\xF201", {"SetLocale(0)"}},
        {"font",
         u"\xF200"
         u"14\n1\nCourier\n\xF200",
         {"SetFontDescriptor(14 1 Courier )"}},
        {"presenter",
         u"\xF300"
         u"Anna\xF300",
         {"WritePresenterName(Anna)"}},
        {"presenter data runs to the same code",
         u"\xF300"
         u"a\xF000"
         u"b\xF300",
         {"WritePresenterName(a<U+F000>b)"}},
        {"powerpoint event",
         u"\xF302"
         u"deck\nnote\ngo\xF302",
         {"WritePowerPointCode(deck<U+000A>note<U+000A>go)"}},
        {"stand event", u"\xF303P\nX\n7B\xF303", {"WriteTR55Code(P<U+000A>X<U+000A>7B)"}},
        {"external marker event",
         u"\xF312"
         u"0000000D\n00000002\nenter\xF312",
         {"WriteExtMarkerTextEvent(0000000D<U+000A>00000002<U+000A>enter)"}},
        {"reserved and unknown objects", u"\xF301x\xF301\xF304y\xF304\xF3FF\xF3FF", {}},
        {"unclosed group runs to the end",
         u"x\xF300"
         u"Anna",
         {"WriteChar(x)", "WritePresenterName(Anna)"}},
        {"unclosed locale",
         u"\xF201"
         u"49",
         {"SetLocale(49)"}},
        {"lone opener at the end",
         u"x\xF302",
         {"WriteChar(x)", "WritePowerPointCode(<U+000A><U+000A><U+000A>)"}},
        {"selection ends the parse",
         u"a\xF001\xF009"
         u"b",
         {"WriteChar(a)", "SetBold(1)"},
         rcBugCheck},
        {"unknown format code", u"\xF013x", {}, rcBugCheck},
        {"unknown format group",
         u"a\xF202x\xF202"
         u"b",
         {"WriteChar(a)"},
         rcBugCheck},
    };
    for (const ParseCase& c : cases) {
        // A fresh recorder for each row keeps one row's calls out of the next row's log.
        RecordingImportTarget target;
        const resultCode r = target.WriteScriptFormatString(W(c.text));
        // The log is compared for failing rows too. EXPECT is used so that one bad row does not
        // hide the rows after it, and the row's name tells which one failed.
        EXPECT_EQ(target.calls, c.calls) << c.name;
        EXPECT_EQ(r.GetCode(), c.code) << c.name;
    }
}

TEST(ImportTarget, BugChecksNameTheirPlace) {
    // One recorder can serve both inputs because neither may send an operation, which the last
    // check confirms.
    RecordingImportTarget target;
    // The expected text holds the function, source and line exactly as the bug check reports them,
    // including the parentheses that only the first function name has. These are literal values,
    // so a change to any of the three reported parts has to be matched here.
    EXPECT_EQ(BugCheckWhere(target.WriteScriptFormatString(W(u"\xF008"))),
              "CImportTarget::WriteFormatChar()<U+000A>ImportTarget<U+000A>212");
    EXPECT_EQ(BugCheckWhere(target.WriteScriptFormatString(W(u"\xF202x\xF202"))),
              "CImportTarget::WriteFormatString<U+000A>ImportTarget<U+000A>228");
    EXPECT_TRUE(target.calls.empty());
}

// Every format code, through the parser one code at a time.
TEST(ImportTarget, FormatCodeTable) {
    // Up to 0xF00D the codes come in pairs, the even one sending 0 and the odd one 1. From 0xF00E
    // the argument is the distance from that code, so 0xF012 sends SetColour(4). Codes missing
    // from the table, such as 0xF008, 0xF009 and those from 0xF013 up, are expected to be refused.
    const std::map<WCHAR, std::string> sent = {
        {0xF000, "SetBold(0)"},         {0xF001, "SetBold(1)"},
        {0xF002, "SetUnderline(0)"},    {0xF003, "SetUnderline(1)"},
        {0xF004, "SetItalic(0)"},       {0xF005, "SetItalic(1)"},
        {0xF006, "SetInverse(0)"},      {0xF007, "SetInverse(1)"},
        {0xF00A, "SetNotPrompted(0)"},  {0xF00B, "SetNotPrompted(1)"},
        {0xF00C, "SetNotCaptioned(0)"}, {0xF00D, "SetNotCaptioned(1)"},
        {0xF00E, "SetColour(0)"},       {0xF00F, "SetColour(1)"},
        {0xF010, "SetColour(2)"},       {0xF011, "SetColour(3)"},
        {0xF012, "SetColour(4)"},
    };
    for (unsigned code = 0xF000; code <= 0xF0FF; ++code) {
        RecordingImportTarget target;
        // A single unit and its terminator, so the log and the result can only stem from this
        // code.
        const WCHAR text[] = {static_cast<WCHAR>(code), 0};
        const resultCode r = target.WriteScriptFormatString(text);
        auto it = sent.find(static_cast<WCHAR>(code));
        if (it != sent.end()) {
            EXPECT_EQ(target.calls, Calls{it->second}) << std::hex << code;
            EXPECT_EQ(r.GetCode(), rcSuccess) << std::hex << code;
        } else {
            // A refused code must give a bug check and also leave no call behind.
            EXPECT_TRUE(target.calls.empty()) << std::hex << code;
            EXPECT_EQ(r.GetCode(), rcBugCheck) << std::hex << code;
        }
    }
}

// The target's answer at each call in turn: a failure ends the parse there and comes back
// unchanged; 159 lets everything through.
TEST(ImportTarget, FirstFailingAnswerEndsTheParse) {
    // Gives six calls: the character a, bold on, presenter P, locale 9, a hard return and the
    // character z. They cover plain characters, format codes, both kinds of group and a hard
    // control, so a failure is tried on each of these paths. The literal is split before 9 because
    // 9 is a hex digit.
    const std::u16string text = u"a\xF001\xF300P\xF300\xF201"
                                u"9\xF201\xF100z";
    RecordingImportTarget all;
    // The undisturbed run supplies the reference log. ASSERT stops the test here if it is wrong,
    // since the loop below takes its bounds and expectations from it.
    ASSERT_TRUE(all.WriteScriptFormatString(W(text)).Success());
    ASSERT_EQ(all.calls.size(), 6u);
    for (size_t at = 0; at < all.calls.size(); ++at) {
        RecordingImportTarget target;
        // Calls are counted from 0, so this makes call number at the first to get the failing
        // answer.
        target.answerFrom = static_cast<int>(at);
        target.answerCode = rcCancelledByUser;
        EXPECT_EQ(target.WriteScriptFormatString(W(text)).GetCode(), rcCancelledByUser) << at;
        // The refused call is itself recorded, hence at + 1 entries. With at = 2 the log must hold
        // the character, the bold call and the presenter name, and nothing later.
        EXPECT_EQ(target.calls, Calls(all.calls.begin(), all.calls.begin() + at + 1)) << at;
    }
    RecordingImportTarget queued;
    queued.answerFrom = 0;
    queued.answerCode = rcMirrorCreationQueued;
    // This answer does not count as a failure: the parse runs to its end and reports plain
    // success, not the queued code it was given.
    EXPECT_EQ(queued.WriteScriptFormatString(W(text)).GetCode(), rcSuccess);
    EXPECT_EQ(queued.calls, all.calls);
}

TEST(ImportTarget, WriteStringSendsEveryUnit) {
    RecordingImportTarget target;
    EXPECT_EQ(target.WriteString(W(u"")).GetCode(), rcSuccess);
    EXPECT_TRUE(target.calls.empty());

    // Control units are characters here.
    EXPECT_EQ(target
                  .WriteString(W(u"a\xF001"
                                 u"b"))
                  .GetCode(),
              rcSuccess);
    EXPECT_EQ(target.calls, (Calls{"WriteChar(a)", "WriteChar(<U+F001>)", "WriteChar(b)"}));

    RecordingImportTarget failing;
    // The second call is refused, so b still appears in the log but c is never sent.
    failing.answerFrom = 1;
    failing.answerCode = rcAccessDenied;
    EXPECT_EQ(failing.WriteString(W(u"abc")).GetCode(), rcAccessDenied);
    EXPECT_EQ(failing.calls, (Calls{"WriteChar(a)", "WriteChar(b)"}));
}

namespace {

// A virtual member function's slot in the virtual table (Itanium C++ ABI: the pointer
// holds one plus the slot's byte offset).
template <class F, class C> long Slot(F C::*member) {
    // Mirrors the two words of a member function pointer so they can be read by copying the bytes.
    // The static_assert stops the build where the pointer has another size.
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } rep;
    static_assert(sizeof(member) == sizeof(rep));
    std::memcpy(&rep, &member, sizeof rep);
    // A virtual member gives an odd value. With 8-byte pointers slot 3 has byte offset 24 and is
    // stored as 25: 25 % 8 is 1, and (25 - 1) / 8 gives 3 again. The check is an EXPECT because
    // gtest's ASSERT macros need a function returning void.
    EXPECT_EQ(rep.ptr % sizeof(void*), 1u) << "not a virtual function";
    return static_cast<long>((rep.ptr - 1) / sizeof(void*));
}

} // namespace

// Importers built elsewhere call the target through its virtual table, so the operations
// keep their order, right after the root object's own.
TEST(ImportTarget, OperationsKeepTheirSlotOrder) {
    using T = CImportTarget;
    using R = resultCode;
    // The rows must stand in the order of the virtual table, as each is compared by its index.
    // Spelling out the function type picks one of the five WriteField overloads, and it also makes
    // a changed signature fail to compile.
    const long slots[] = {
        Slot<R(CProgressSink*, int)>(&T::Prepare),
        Slot<R()>(&T::Complete),
        Slot<CTextObject*()>(&T::DetachResult),
        Slot<R()>(&T::BeginFields),
        Slot<R()>(&T::EndFields),
        Slot<R(int)>(&T::SetItemBreakState),
        Slot<R(int, const GUID&)>(&T::WriteField),
        Slot<R(int, unsigned char*, DWORD)>(&T::WriteField),
        Slot<R(int, const CTimecode&)>(&T::WriteField),
        Slot<R(int, const WCHAR*)>(&T::WriteField),
        Slot<R(int, int)>(&T::WriteField),
        Slot<R(int)>(&T::DeleteField),
        Slot<R(int, WORD)>(&T::BeginText),
        Slot<R()>(&T::EndText),
        Slot<R(int)>(&T::SetBold),
        Slot<R(int)>(&T::SetUnderline),
        Slot<R(int)>(&T::SetItalic),
        Slot<R(int)>(&T::SetInverse),
        Slot<R(int)>(&T::SetNotPrompted),
        Slot<R(int)>(&T::SetNotCaptioned),
        Slot<R(WORD)>(&T::SetLocale),
        Slot<R(const CFontDescriptor&)>(&T::SetFontDescriptor),
        Slot<R(int)>(&T::SetColour),
        Slot<R(int)>(&T::SetBGColour),
        Slot<R(WCHAR)>(&T::WriteChar),
        Slot<R()>(&T::WriteHardReturn),
        Slot<R()>(&T::WriteMarker),
        Slot<R(const WCHAR*)>(&T::WritePresenterName),
        Slot<R(CTR55TextEvent&)>(&T::WriteTR55Code),
        Slot<R(CCGTextEvent&)>(&T::WriteCapGenEvent),
        Slot<R(CPowerPointTextEvent&)>(&T::WritePowerPointCode),
        Slot<R(CUserTextEvent&)>(&T::WriteUserTextEvent),
        Slot<R(CVideoClipTextEvent&)>(&T::WriteVideoClipTextEvent),
        Slot<R(CVTRTextEvent&)>(&T::WriteVTRTextEvent),
        Slot<R(CMemoryStream&)>(&T::WriteBitmap),
        Slot<R()>(&T::WritePageBreak),
        Slot<R(CAudioClipTextEvent&)>(&T::WriteAudioClipTextEvent),
        Slot<R(CDorvGraphicTextEvent&)>(&T::WriteDorvGraphicTextEvent),
        Slot<R(CMOSTextEvent&)>(&T::WriteMOSTextEvent),
        Slot<R(CExtMarkerTextEvent&)>(&T::WriteExtMarkerTextEvent),
        Slot<R(int)>(&T::SetColumnRelative),
        Slot<R(int)>(&T::SetColumnIndex),
        Slot<void()>(&T::AlignColumns),
    };
    // A row dropped from or added to the list by mistake is caught here, before the positions are
    // compared.
    ASSERT_EQ(std::size(slots), 43u);
    // GetRuntimeClass is taken as the last of the root's virtual functions, so the target's own
    // start one slot later. Measuring from it keeps the check free of a fixed number: slots added
    // ahead of it in the root move both sides alike.
    const long first = Slot<const CRuntimeClass*() const>(&CObject::GetRuntimeClass) + 1;
    for (size_t i = 0; i < std::size(slots); ++i)
        EXPECT_EQ(slots[i], first + static_cast<long>(i)) << i;

    // And a target reached through its base answers each operation as its own.
    RecordingImportTarget recording;
    // Calling through the base type makes the compiler choose among the base's overloads and
    // dispatch through the virtual table, as an importer would.
    CImportTarget& t = recording;
    // The event and stream operations take non-const references, which cannot bind to temporaries,
    // so these need named objects.
    CTR55TextEvent tr55;
    CCGTextEvent cg;
    CPowerPointTextEvent pp;
    CUserTextEvent user;
    CVideoClipTextEvent clip;
    CVTRTextEvent vtr;
    CAudioClipTextEvent audio;
    CDorvGraphicTextEvent dorv;
    CMOSTextEvent mos;
    CExtMarkerTextEvent ext;
    CMemoryStream bitmap;
    unsigned char bytes[] = {0xAB};
    // From here the calls follow the order of the slot list above. The name list and the indexes
    // checked at the end depend on that order, so an operation inserted here has to be added there
    // as well.
    t.Prepare(nullptr, 1);
    t.Complete();
    // The recorder has no text object to hand over and returns null, yet the call still gets its
    // place in the log.
    EXPECT_EQ(t.DetachResult(), nullptr);
    t.BeginFields();
    t.EndFields();
    t.SetItemBreakState(1);
    t.WriteField(1, GUID{0x12345678, 0x9ABC, 0xDEF0, {}});
    t.WriteField(2, bytes, 1);
    t.WriteField(3, CTimecode());
    t.WriteField(4, W(u"s"));
    t.WriteField(5, 6);
    t.DeleteField(7);
    t.BeginText(100, 1033);
    t.EndText();
    t.SetBold(1);
    t.SetUnderline(1);
    t.SetItalic(1);
    t.SetInverse(1);
    t.SetNotPrompted(1);
    t.SetNotCaptioned(1);
    t.SetLocale(2057);
    t.SetFontDescriptor(CFontDescriptor(u"14\n1\nCourier\n"));
    t.SetColour(3);
    t.SetBGColour(4);
    t.WriteChar(u'x');
    t.WriteHardReturn();
    t.WriteMarker();
    t.WritePresenterName(W(u"Anna"));
    t.WriteTR55Code(tr55);
    t.WriteCapGenEvent(cg);
    t.WritePowerPointCode(pp);
    t.WriteUserTextEvent(user);
    t.WriteVideoClipTextEvent(clip);
    t.WriteVTRTextEvent(vtr);
    t.WriteBitmap(bitmap);
    t.WritePageBreak();
    t.WriteAudioClipTextEvent(audio);
    t.WriteDorvGraphicTextEvent(dorv);
    t.WriteMOSTextEvent(mos);
    t.WriteExtMarkerTextEvent(ext);
    t.SetColumnRelative(-2);
    t.SetColumnIndex(3);
    t.AlignColumns();
    std::vector<std::string> names;
    // Cutting at the first parenthesis leaves the operation's name, so this comparison is about
    // which operation was reached and not about its arguments.
    for (const std::string& call : recording.calls)
        names.push_back(call.substr(0, call.find('(')));
    EXPECT_EQ(names, (Calls{"Prepare",
                            "Complete",
                            "DetachResult",
                            "BeginFields",
                            "EndFields",
                            "SetItemBreakState",
                            "WriteField",
                            "WriteField",
                            "WriteField",
                            "WriteField",
                            "WriteField",
                            "DeleteField",
                            "BeginText",
                            "EndText",
                            "SetBold",
                            "SetUnderline",
                            "SetItalic",
                            "SetInverse",
                            "SetNotPrompted",
                            "SetNotCaptioned",
                            "SetLocale",
                            "SetFontDescriptor",
                            "SetColour",
                            "SetBGColour",
                            "WriteChar",
                            "WriteHardReturn",
                            "WriteMarker",
                            "WritePresenterName",
                            "WriteTR55Code",
                            "WriteCapGenEvent",
                            "WritePowerPointCode",
                            "WriteUserTextEvent",
                            "WriteVideoClipTextEvent",
                            "WriteVTRTextEvent",
                            "WriteBitmap",
                            "WritePageBreak",
                            "WriteAudioClipTextEvent",
                            "WriteDorvGraphicTextEvent",
                            "WriteMOSTextEvent",
                            "WriteExtMarkerTextEvent",
                            "SetColumnRelative",
                            "SetColumnIndex",
                            "AlignColumns"}));
    // The five WriteField entries look the same by name, so the logged arguments show that the
    // GUID and byte overloads each reached their own override. Index 6 is the seventh call made
    // above.
    EXPECT_EQ(recording.calls[6], "WriteField(1,guid:12345678-9ABC-DEF0)");
    EXPECT_EQ(recording.calls[7], "WriteField(2,bytes:AB)");
    // The negative argument must arrive with its sign.
    EXPECT_EQ(recording.calls[40], "SetColumnRelative(-2)");
    // The recorder's runtime class must lead back to the target's class, so type checks made at
    // run time accept it as an import target.
    EXPECT_TRUE(recording.IsKindOf(RUNTIME_CLASS(CImportTarget)));
}
