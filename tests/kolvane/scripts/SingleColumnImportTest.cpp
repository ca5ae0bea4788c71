// The single-column import target: script text, attribute codes, word wrap, columns and
// fields.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kolvane/CGTextEvent.h"
#include "kolvane/ImpTarget_SingleColumnScript.h"
#include "kolvane/ImportTarget.h"
#include "kolvane/Presenter.h"
#include "kolvane/ScriptRenderer.h"
#include "kolvane/SingleColumnText.h"
#include "kolvane/TextColourTable.h"
#include "kolvane/TR55TextEvent.h"
#include "kolvane/UserTextEvent.h"
#include "kolvane/support/LoggingExportFilter.h"
#include "kolvane/support/MarkTexts.h"
#include "kolvane/support/SingleColumnDoubles.h"
#include "support/MoreFonts.h"
#include "tavrel/ClusterBounds.h"

namespace {

// An export filter that hands every call of an export on to an import target, and logs it.
class ForwardingFilter : public LoggingExportFilter {
public:
    explicit ForwardingFilter(CImportTarget& target) : t(target) {}
    CImportTarget& t;

    resultCode Prepare(CProgressSink* p, int f) override {
        LoggingExportFilter::Prepare(p, f);
        return t.Prepare(p, f);
    }
    resultCode Complete() override {
        LoggingExportFilter::Complete();
        return t.Complete();
    }
    resultCode BeginFields() override {
        LoggingExportFilter::BeginFields();
        return t.BeginFields();
    }
    resultCode EndFields() override {
        LoggingExportFilter::EndFields();
        return t.EndFields();
    }
    resultCode SetItemBreakState(int v) override {
        LoggingExportFilter::SetItemBreakState(v);
        return t.SetItemBreakState(v);
    }
    resultCode WriteField(int id, const GUID& v) override {
        LoggingExportFilter::WriteField(id, v);
        return t.WriteField(id, v);
    }
    resultCode WriteField(int id, unsigned char* d, DWORD n) override {
        LoggingExportFilter::WriteField(id, d, n);
        return t.WriteField(id, d, n);
    }
    resultCode WriteField(int id, const CTimecode& v) override {
        LoggingExportFilter::WriteField(id, v);
        return t.WriteField(id, v);
    }
    resultCode WriteField(int id, const WCHAR* v) override {
        LoggingExportFilter::WriteField(id, v);
        return t.WriteField(id, v);
    }
    resultCode WriteField(int id, int v) override {
        LoggingExportFilter::WriteField(id, v);
        return t.WriteField(id, v);
    }
    resultCode DeleteField(int id) override {
        LoggingExportFilter::DeleteField(id);
        return t.DeleteField(id);
    }
    resultCode BeginText(int s, WORD l) override {
        LoggingExportFilter::BeginText(s, l);
        return t.BeginText(s, l);
    }
    resultCode EndText() override {
        LoggingExportFilter::EndText();
        return t.EndText();
    }
    resultCode SetBold(int v) override {
        LoggingExportFilter::SetBold(v);
        return t.SetBold(v);
    }
    resultCode SetUnderline(int v) override {
        LoggingExportFilter::SetUnderline(v);
        return t.SetUnderline(v);
    }
    resultCode SetItalic(int v) override {
        LoggingExportFilter::SetItalic(v);
        return t.SetItalic(v);
    }
    resultCode SetInverse(int v) override {
        LoggingExportFilter::SetInverse(v);
        return t.SetInverse(v);
    }
    resultCode SetNotPrompted(int v) override {
        LoggingExportFilter::SetNotPrompted(v);
        return t.SetNotPrompted(v);
    }
    resultCode SetNotCaptioned(int v) override {
        LoggingExportFilter::SetNotCaptioned(v);
        return t.SetNotCaptioned(v);
    }
    resultCode SetLocale(WORD v) override {
        LoggingExportFilter::SetLocale(v);
        return t.SetLocale(v);
    }
    resultCode SetFontDescriptor(const CFontDescriptor& f) override {
        LoggingExportFilter::SetFontDescriptor(f);
        return t.SetFontDescriptor(f);
    }
    resultCode SetColour(int v) override {
        LoggingExportFilter::SetColour(v);
        return t.SetColour(v);
    }
    resultCode SetBGColour(int v) override {
        LoggingExportFilter::SetBGColour(v);
        return t.SetBGColour(v);
    }
    resultCode WriteChar(WCHAR c) override {
        LoggingExportFilter::WriteChar(c);
        return t.WriteChar(c);
    }
    resultCode WriteHardReturn() override {
        LoggingExportFilter::WriteHardReturn();
        return t.WriteHardReturn();
    }
    resultCode WriteMarker() override {
        LoggingExportFilter::WriteMarker();
        return t.WriteMarker();
    }
    resultCode WritePresenterName(const WCHAR* n) override {
        LoggingExportFilter::WritePresenterName(n);
        return t.WritePresenterName(n);
    }
    resultCode WriteTR55Code(CTR55TextEvent& e) override {
        LoggingExportFilter::WriteTR55Code(e);
        return t.WriteTR55Code(e);
    }
    resultCode WritePowerPointCode(CPowerPointTextEvent& e) override {
        LoggingExportFilter::WritePowerPointCode(e);
        return t.WritePowerPointCode(e);
    }
    resultCode WriteExtMarkerTextEvent(CExtMarkerTextEvent& e) override {
        LoggingExportFilter::WriteExtMarkerTextEvent(e);
        return t.WriteExtMarkerTextEvent(e);
    }
};

// The calls of an export that carry text: characters, hard returns, markers, presenters
// and events.
std::vector<std::string> TextCalls(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    for (const std::string& call : calls)
        for (const char* name :
             {"WriteChar(", "WriteHardReturn(", "WriteMarker(", "WritePresenterName(",
              "WriteTR55Code(", "WritePowerPointCode(", "WriteExtMarkerTextEvent("})
            if (call.rfind(name, 0) == 0)
                out.push_back(call);
    return out;
}

using Texts_t = std::vector<std::u16string>;

class SingleColumnImportTest : public SingleColumnFixture {
protected:
    std::unique_ptr<CImportTarget> Target() {
        return std::unique_ptr<CImportTarget>(
            CSingleColumnText::CreateImportTarget(&owner, &fields));
    }

    // The lines of the document an import of the body builds.
    Texts_t Import(const std::function<void(CImportTarget&)>& body, int scale = 100) {
        std::unique_ptr<CImportTarget> target = Target();
        EXPECT_TRUE(target->Prepare(nullptr, 0).Success());
        EXPECT_TRUE(target->BeginText(scale, 0x0409).Success());
        body(*target);
        EXPECT_TRUE(target->EndText().Success());
        EXPECT_TRUE(target->Complete().Success());
        std::unique_ptr<CTextObject> result(target->DetachResult());
        auto* document = dynamic_cast<CSingleColumnText*>(result.get());
        EXPECT_NE(document, nullptr);
        return document ? Texts(*document) : Texts_t{};
    }

    static std::u16string Str(const StringW& s) {
        return std::u16string(static_cast<const WCHAR*>(s), static_cast<size_t>(s.GetLength()));
    }

    static void Write(CImportTarget& target, const char16_t* text) {
        EXPECT_TRUE(target.WriteString(text).Success());
    }

    static std::u16string FontGroup(int size) {
        CFontDescriptor font(u"20\n1\nArial\n");
        font.SetSize(size);
        const StringW embedding = font.GetEmbeddingString();
        return u"\uF200" +
               std::u16string(static_cast<const WCHAR*>(embedding),
                              static_cast<size_t>(embedding.GetLength())) +
               u"\uF200";
    }
};

TEST_F(SingleColumnImportTest, WordsHardReturnsAndTheFileEnd) {
    EXPECT_EQ(Import([](CImportTarget& t) {
                  Write(t, u"ab");
                  t.WriteHardReturn();
                  Write(t, u"cd");
              }),
              (Texts_t{u"ab\uF100", u"cd\uF103"}));
    // A carriage return is a hard return; a marker starts a line of its own.
    EXPECT_EQ(Import([](CImportTarget& t) {
                  Write(t, u"a\rb");
                  t.WriteMarker();
                  Write(t, u"c");
              }),
              (Texts_t{u"a\uF100", u"b", u"\uF101c\uF103"}));
    // An empty import is the file end alone.
    EXPECT_EQ(Import([](CImportTarget&) {}), (Texts_t{u"\uF103"}));
}

TEST_F(SingleColumnImportTest, AttributeCodesInTheirOrder) {
    EXPECT_EQ(Import([](CImportTarget& t) {
                  t.SetBold(1);
                  Write(t, u"x");
                  t.SetBold(0);
                  t.SetBold(0);
                  Write(t, u"y");
              }),
              (Texts_t{u"\uF001x\uF000y\uF103"}));
    // A change of everything, in one fixed order; the font scaled 7 times at scale 100.
    CFontDescriptor font(u"10\n1\nArial\n");
    EXPECT_EQ(Import([&](CImportTarget& t) {
                  t.SetFontDescriptor(font);
                  t.SetLocale(1036);
                  t.SetNotCaptioned(1);
                  t.SetNotPrompted(1);
                  t.SetColour(3);
                  t.SetInverse(1);
                  t.SetItalic(1);
                  t.SetUnderline(1);
                  t.SetBold(3);
                  t.SetBGColour(4);
                  Write(t, u"x");
              }),
              (Texts_t{u"\uF001\uF003\uF005\uF007\uF011\uF00B\uF00D\uF2011036\uF201" +
                       FontGroup(70) + u"x\uF103"}));
    // Requests that end where they began leave no code.
    EXPECT_EQ(Import([](CImportTarget& t) {
                  t.SetItalic(1);
                  t.SetItalic(0);
                  Write(t, u"x");
              }),
              (Texts_t{u"x\uF103"}));
}

TEST_F(SingleColumnImportTest, ColoursWithoutACodeChangeNothing) {
    // Indexes 5 to 7 once wrote U+F013-U+F015, which no reader knows.
    struct Case {
        int index;
        std::u16string line;
    } cases[] = {
        {0, u"x\uF103"}, {2, u"\uF010x\uF103"},  {4, u"\uF012x\uF103"}, {5, u"x\uF103"},
        {7, u"x\uF103"}, {10, u"\uF010x\uF103"}, {13, u"x\uF103"},      {-1, u"x\uF103"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Import([&](CImportTarget& t) {
                      t.SetColour(c.index);
                      Write(t, u"x");
                  }),
                  Texts_t{c.line})
            << c.index;
    // A colour without a code keeps the one asked for before it.
    EXPECT_EQ(Import([](CImportTarget& t) {
                  t.SetColour(1);
                  t.SetColour(6);
                  Write(t, u"x");
              }),
              (Texts_t{u"\uF00Fx\uF103"}));
}

TEST_F(SingleColumnImportTest, PresenterLocks) {
    owner.table.CreateDefault(0, 180);
    auto* ann = new CPresenter;
    ann->SetName(u"Ann");
    ann->SetAttributeBits(SCRIPT_STATE_BOLD | SCRIPT_STATE_ITALIC);
    owner.table.AddPresenter(ann);
    owner.table.SetLocks(CPresLocks{presLockBold});
    // A locked attribute leaves no code of its own.
    EXPECT_EQ(Import([](CImportTarget& t) {
                  t.SetBold(1);
                  t.SetItalic(1);
                  Write(t, u"x");
              }),
              (Texts_t{u"\uF005x\uF103"}));
    // A presenter stands alone on its line; the text after it carries its locked
    // attributes.
    EXPECT_EQ(Import([](CImportTarget& t) {
                  Write(t, u"a");
                  t.WritePresenterName(u"Ann");
                  Write(t, u"b");
              }),
              (Texts_t{u"a", u"\uF300Ann\uF300", u"\uF001b\uF103"}));
    // Field 7's presenter sets the state at the top.
    fields.SetValue(7, u"Ann");
    EXPECT_EQ(Import([](CImportTarget& t) { Write(t, u"b"); }), (Texts_t{u"b\uF103"}));
    EXPECT_EQ(Import([](CImportTarget& t) {
                  t.WritePresenterName(u"Default");
                  Write(t, u"b");
              }),
              (Texts_t{u"\uF300Default\uF300", u"\uF000b\uF103"}));
}

TEST_F(SingleColumnImportTest, WrapsToThePromptWidth) {
    // 10 units a character.
    owner.width = 50;
    EXPECT_EQ(Import([](CImportTarget& t) { Write(t, u"ab cd ef"); }),
              (Texts_t{u"ab ", u"cd ef\uF103"}));
    // A word longer than the width flows on in pieces.
    EXPECT_EQ(Import([](CImportTarget& t) { Write(t, u"abcdefghijkl"); }),
              (Texts_t{u"abcde", u"fghij", u"kl\uF103"}));
    // Narrower than one character: each stands alone (this never ended before).
    for (int width : {5, 0, -20}) {
        owner.width = width;
        const Texts_t lines = Import([](CImportTarget& t) { Write(t, u"ab c"); });
        ASSERT_GE(lines.size(), 4u) << width;
        EXPECT_EQ(lines[0], u"a") << width;
        EXPECT_EQ(lines[1], u"b") << width;
    }
}

// A word too wide for the line is cut between characters, never inside a surrogate pair.
TEST_F(SingleColumnImportTest, AWordCutToTheWidthKeepsCharactersPastTheFirstPlaneWhole) {
    std::u16string word;
    for (int i = 0; i < 7; ++i)
        word += u"\U0001F600a";
    for (int width : {5, 25, 50}) {
        owner.width = width;
        const Texts_t lines = Import([&](CImportTarget& t) { Write(t, word.c_str()); });
        std::u16string all;
        for (const std::u16string& line : lines) {
            ASSERT_FALSE(line.empty()) << width;
            EXPECT_FALSE(line.front() >= 0xDC00 && line.front() <= 0xDFFF) << width;
            EXPECT_FALSE(line.back() >= 0xD800 && line.back() <= 0xDBFF) << width;
            all += line;
        }
        EXPECT_EQ(all, word + u"\uF103") << width;
    }
}

TEST_F(SingleColumnImportTest, LongRunsAreCutAtTheLongestPieceThatFits) {
    // 10 units a character: five to a line.
    owner.width = 50;
    const std::u16string m5(5, u'm');
    struct Case {
        const char* name;
        std::function<void(CImportTarget&)> body;
        Texts_t lines;
        int bidi = 0;
    } cases[] = {
        {"one long word",
         [](CImportTarget& t) { Write(t, std::u16string(23, u'm').c_str()); },
         {m5, m5, m5, m5, u"mmm\uF103"}},
        {"a code inside the word goes with what is before it",
         [](CImportTarget& t) {
             Write(t, u"mmm");
             t.SetBold(1);
             Write(t, u"mmmmmmmm");
         },
         {u"mmm\uF001mm", u"mmmmm", u"m\uF103"}},
        {"a smaller font inside the word",
         [](CImportTarget& t) {
             Write(t, u"mmm");
             t.SetFontDescriptor(CFontDescriptor(u"2\n1\nArial\n"));
             Write(t, u"mmmmmmmmm");
         },
         {u"mmm" + FontGroup(14) + u"mm", u"mmmmmmm\uF103"}},
        {"a hyphen ends a piece",
         [](CImportTarget& t) { Write(t, u"mmmmmmm-mmmmmmm mm"); },
         {m5, u"mm-", m5, u"mm mm\uF103"}},
        {"marks take no room of their own",
         [](CImportTarget& t) { Write(t, u"m\u0301m\u0301m\u0301m\u0301m\u0301m\u0301m"); },
         {u"m\u0301m\u0301m\u0301m\u0301m\u0301", u"m\u0301m\uF103"}},
        {"lone surrogates",
         [](CImportTarget& t) { Write(t, std::u16string(12, u'\xD800').c_str()); },
         {std::u16string(5, u'\xD800'), std::u16string(5, u'\xD800'), u"\xD800\xD800\uF103"}},
        {"a marker inside the word starts a line, alone when it fits with nothing else",
         [](CImportTarget& t) {
             Write(t, u"mmmmmmm");
             t.WriteMarker();
             Write(t, u"mmmmmm");
         },
         {m5, u"mm", u"\uF101", m5, u"m\uF103"}},
        {"right to left, each run measured with its allowance",
         [](CImportTarget& t) { Write(t, std::u16string(10, u'\u05D0').c_str()); },
         {u"\u05D0\u05D0\u05D0\u05D0", u"\u05D0\u05D0\u05D0\u05D0", u"\u05D0\u05D0\uF103"},
         1},
    };
    for (const Case& c : cases) {
        manager->SetBIDIEnabled(c.bidi);
        EXPECT_EQ(Import(c.body), c.lines) << c.name;
    }
    manager->SetBIDIEnabled(0);
}

TEST_F(SingleColumnImportTest, AWordOfThousandsOfLettersFillsLineAfterLine) {
    owner.width = 50;
    const std::u16string m5(5, u'm');
    for (const std::u16string& before : {std::u16string(), std::u16string(u"ab ")}) {
        const std::u16string word(4000, u'm');
        const Texts_t lines = Import([&](CImportTarget& t) { Write(t, (before + word).c_str()); });
        const size_t first = before.empty() ? 0 : 1;
        ASSERT_EQ(lines.size(), first + 800) << before.size();
        if (!before.empty()) {
            EXPECT_EQ(lines[0], before);
        }
        for (size_t i = first; i < first + 799; ++i)
            ASSERT_EQ(lines[i], m5) << i;
        EXPECT_EQ(lines.back(), m5 + u"\uF103");
    }
}

namespace {

std::u16string Repeat(const std::u16string& piece, int times) {
    std::u16string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Lines as a C++ initialiser, to show what changed.
std::string Dump(const Texts_t& lines) {
    std::string out = "{";
    for (const std::u16string& line : lines) {
        out += "u\"";
        for (char16_t c : line) {
            char buffer[8];
            if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\')
                out += static_cast<char>(c);
            else {
                snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
                out += buffer;
            }
        }
        out += "\",\n";
    }
    return out + "}";
}

} // namespace

// Groups left open, closed by another code or holding codes, events holding codes, runs of
// zero-width breaks and words: the lines these imports have always given.
TEST_F(SingleColumnImportTest, GroupsOfEveryShapeAndLongRunsKeepTheirLines) {
    owner.width = 50;
    const std::u16string x40(40, u'x');
    struct Case {
        const char* name;
        std::function<void(CImportTarget&)> body;
        Texts_t lines;
    } cases[] = {
        {"a presenter group opened, a code, a long run",
         [&](CImportTarget& t) { t.WriteScriptFormatString((u"\uF300\uF001" + x40).c_str()); },
         {u"\uF300\uF001", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx",
          u"xxxxx", u"\uF300", u"\uF103"}},
        {"a presenter group closed by its own code, a font code inside",
         [&](CImportTarget& t) {
             t.WriteScriptFormatString((u"\uF300A\uF200X\uF300" + x40).c_str());
         },
         {u"\uF300A\uF200X\uF300", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx",
          u"xxxxx", u"xxxxx\uF103"}},
        {"a group closed by another code",
         [&](CImportTarget& t) { Write(t, (u"\uF300AB\uF001" + x40).c_str()); },
         {u"\uF300", u"AB\uF001xxx", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx",
          u"xxxxx", u"xx\uF103"}},
        {"codes inside a group without break opportunities",
         [&](CImportTarget& t) { Write(t, (u"ab\uF304c\uF001d\uF304" + x40).c_str()); },
         {u"ab\uF304c\uF001d\uF304xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\uF103"}},
        {"an event holding codes",
         [&](CImportTarget& t) {
             t.WriteScriptFormatString((u"x\uF303ev\uF001t\uF303" + x40).c_str());
             Write(t, (u"\uF312a\uF000b\uF312" + x40).c_str());
         },
         {u"x", u"\uF303\u000A\u000A0\uF303", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx",
          u"xxxxx", u"xxxxx", u"xxxxx", u"\uF312a\uF000b",
          u"\uF312xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\uF103"}},
        {"a group code alone before a run",
         [&](CImportTarget& t) { Write(t, (u"\uF300" + x40 + u"\uF304" + x40).c_str()); },
         {u"\uF300", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx",
          u"xxxxx\uF304xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\uF103"}},
        {"groups of one code in a row",
         [&](CImportTarget& t) {
             Write(t, (Repeat(u"\uF304", 7) + u"xx" + Repeat(u"\uF304x", 9) + x40).c_str());
         },
         {u"\uF304\uF304\uF304\uF304\uF304\uF304\uF304xx\uF304x\uF304x\uF304x\uF304x\uF304x\uF304x"
          u"\uF304x\uF304x\uF304x",
          u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx", u"xxxxx\uF103"}},
        {"a font group left open",
         [&](CImportTarget& t) { Write(t, (u"\uF200" + x40).c_str()); },
         {u"\uF200xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\uF103"}},
        {"zero-width breaks",
         [&](CImportTarget& t) { Write(t, Repeat(u"x\u200B", 40).c_str()); },
         {u"x\u200Bx\u200Bx\u200Bx\u200Bx\u200B", u"x\u200Bx\u200Bx\u200Bx\u200Bx\u200B",
          u"x\u200Bx\u200Bx\u200Bx\u200Bx\u200B", u"x\u200Bx\u200Bx\u200Bx\u200Bx\u200B",
          u"x\u200Bx\u200Bx\u200Bx\u200Bx\u200B", u"x\u200Bx\u200Bx\u200Bx\u200Bx\u200B",
          u"x\u200Bx\u200Bx\u200Bx\u200Bx\u200B", u"x\u200Bx\u200Bx\u200Bx\u200Bx\u200B\uF103"}},
        {"words",
         [&](CImportTarget& t) { Write(t, Repeat(u"word ", 20).c_str()); },
         {u"word ", u"word ", u"word ", u"word ", u"word ", u"word ",      u"word ",
          u"word ", u"word ", u"word ", u"word ", u"word ", u"word ",      u"word ",
          u"word ", u"word ", u"word ", u"word ", u"word ", u"word \uF103"}},
        {"mixed",
         [&](CImportTarget& t) {
             Write(t, Repeat(u"ab\u200Bc ", 6).c_str());
             t.SetBold(1);
             Write(t, (u"mm" + x40 + u"\u200Bmm-m").c_str());
             t.WriteMarker();
             t.SetBold(0);
             t.WritePresenterName(u"Ann");
             Write(t, (Repeat(u"\u200B", 30) + u"zz\uF300q\uF001" + x40 + u"\uF300").c_str());
         },
         {u"ab\u200Bc ",
          u"ab\u200Bc ",
          u"ab\u200Bc ",
          u"ab\u200Bc ",
          u"ab\u200Bc ",
          u"ab\u200Bc ",
          u"\uF001mmxxx",
          u"xxxxx",
          u"xxxxx",
          u"xxxxx",
          u"xxxxx",
          u"xxxxx",
          u"xxxxx",
          u"xxxxx",
          u"xx\u200Bmm-",
          u"m",
          u"\uF101",
          u"\uF000",
          u"\uF300Ann\uF300",
          u"\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B"
          u"\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B"
          u"\u200B\u200Bzz\uF300",
          u"q\uF001xxxx",
          u"xxxxx",
          u"xxxxx",
          u"xxxxx",
          u"xxxxx",
          u"xxxxx",
          u"xxxxx",
          u"xxxxx",
          u"x\uF300\uF103"}},
    };
    for (const Case& c : cases) {
        const Texts_t lines = Import(c.body);
        EXPECT_EQ(lines, c.lines) << c.name << "\n" << Dump(lines);
    }
}

// Thousands of letters after a group of any shape fill line after line: each line is cut
// from what follows without reading the whole rest again.
TEST_F(SingleColumnImportTest, LongRunsAfterGroupsOfEveryShapeFillLineAfterLine) {
    owner.width = 50;
    const std::u16string x5(5, u'x');
    const std::u16string run(3000, u'x');
    struct Case {
        const char* name;
        std::function<void(CImportTarget&)> body;
        Texts_t before;
        Texts_t after;
    } cases[] = {
        {"a presenter group opened, a code",
         [&](CImportTarget& t) { t.WriteScriptFormatString((u"\uF300\uF001" + run).c_str()); },
         {u"\uF300\uF001"},
         {u"\uF300", u"\uF103"}},
        {"a presenter group closed by its own code, a font code inside",
         [&](CImportTarget& t) {
             t.WriteScriptFormatString((u"\uF300A\uF200X\uF300" + run).c_str());
         },
         {u"\uF300A\uF200X\uF300"},
         {u"\uF103"}},
        {"a group closed by another code",
         [&](CImportTarget& t) { Write(t, (u"\uF300AB\uF001xxx" + run).c_str()); },
         {u"\uF300", u"AB\uF001xxx"},
         {u"\uF103"}},
    };
    for (const Case& c : cases) {
        Texts_t expected = c.before;
        expected.insert(expected.end(), 600, x5);
        if (c.after.size() == 1)
            expected.back() += c.after.front();
        else
            expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(Import(c.body), expected) << c.name;
    }
}

// A line that never fills takes each piece at the cost of the piece and of what the join
// can change at the line's end, not of the line: a few units measured a unit.
TEST_F(SingleColumnImportTest, LinesThatNeverFillTakeRunsOfBreaksAndWords) {
    const int width = owner.width;
    auto expectCheap = [&](const std::u16string& text) {
        const long long before = GetImportMeasuredUnits();
        EXPECT_EQ(Import([&](CImportTarget& t) { Write(t, text.c_str()); }),
                  Texts_t{text + u"\uF103"});
        EXPECT_LE(GetImportMeasuredUnits() - before, 6 * static_cast<long long>(text.size()));
    };
    for (int bidi : {0, 1}) {
        SCOPED_TRACE(bidi);
        manager->SetBIDIEnabled(bidi);
        owner.width = width;
        const std::u16string breaks(20000, u'\u200B');
        // Zero-width breaks after one right-to-left letter or Arabic-Indic digit, and each
        // followed by a direction mark, a joiner or a word joiner.
        for (const std::u16string& text :
             {breaks, u"\u05D0" + breaks, u"\u0661" + breaks, Repeat(u"\u200B\u200F", 10000),
              Repeat(u"\u200B\u200E", 10000), Repeat(u"\u200B\u200D", 10000),
              Repeat(u"\u200B\u2060", 10000)})
            expectCheap(text);
        owner.width = 10000000;
        expectCheap(Repeat(u"word ", 4000));
    }
}

TEST_F(SingleColumnImportTest, FontScales) {
    CFontDescriptor font(u"100\n1\nArial\n");
    struct Case {
        int scale;
        int size;
    } cases[] = {{100, 700}, {0, 700}, {-1, 100}, {14, 98}, {50, 350}};
    for (const Case& c : cases)
        EXPECT_EQ(Import(
                      [&](CImportTarget& t) {
                          t.SetFontDescriptor(font);
                          Write(t, u"x");
                      },
                      c.scale),
                  Texts_t{FontGroup(c.size) + u"x\uF103"})
            << c.scale;
    // The lock on fonts keeps them out.
    owner.table.CreateDefault(0, 180);
    owner.table.SetLocks(CPresLocks{presLockFont});
    EXPECT_EQ(Import([&](CImportTarget& t) {
                  t.SetFontDescriptor(font);
                  Write(t, u"x");
              }),
              (Texts_t{u"x\uF103"}));
}

TEST_F(SingleColumnImportTest, OtherColumnsAndEvents) {
    EXPECT_EQ(Import([](CImportTarget& t) {
                  Write(t, u"a");
                  t.SetColumnRelative(1);
                  t.SetBold(1);
                  Write(t, u"dropped");
                  t.WriteHardReturn();
                  t.WritePresenterName(u"Ann");
                  t.SetColumnRelative(-2);
                  Write(t, u"dropped");
                  t.SetColumnRelative(0);
                  t.SetColumnIndex(3);
                  t.AlignColumns();
                  Write(t, u"b");
              }),
              (Texts_t{u"ab\uF103"}));
    // Stand and automation events take their place (their data as the event writes it);
    // the others leave no trace.
    CTR55TextEvent stand;
    stand.SetData(u"S1");
    const std::u16string standData = Str(stand.GetData());
    EXPECT_EQ(Import([&](CImportTarget& t) {
                  Write(t, u"a");
                  CCGTextEvent cg;
                  t.WriteCapGenEvent(cg);
                  CUserTextEvent user;
                  t.WriteUserTextEvent(user);
                  t.WritePageBreak();
                  t.WriteTR55Code(stand);
                  Write(t, u"b");
              }),
              (Texts_t{u"a\uF303" + standData + u"\uF303b\uF103"}));
    // The script text's own events arrive the same way.
    const std::u16string script = u"a\uF303" + standData + u"\uF303b";
    EXPECT_EQ(Import([&](CImportTarget& t) {
                  Write(t, nullptr);
                  EXPECT_TRUE(t.WriteScriptFormatString(script.c_str()).Success());
              }),
              (Texts_t{script + u"\uF103"}));
}

TEST_F(SingleColumnImportTest, FieldsAndCompletion) {
    std::unique_ptr<CImportTarget> target = Target();
    target->BeginFields();
    EXPECT_TRUE(target->SetItemBreakState(1).Success());
    target->WriteField(3, u"Slug");
    target->WriteField(4, 12);
    target->WriteField(5, 1);
    target->DeleteField(5);
    target->EndFields();
    int value = 0;
    EXPECT_TRUE(fields.GetValue(90, value));
    EXPECT_EQ(value, 1);
    StringW slug;
    EXPECT_TRUE(fields.GetValue(3, slug));
    EXPECT_EQ(slug, StringW(u"Slug"));
    EXPECT_FALSE(fields.GetValue(5, value));

    target->BeginText(100, 0x0409);
    target->WriteString(u"one two");
    target->WriteHardReturn();
    target->WriteString(u"three");
    target->EndText();
    target->Complete();
    std::unique_ptr<CTextObject> result(target->DetachResult());
    EXPECT_EQ(target->DetachResult(), nullptr);
    auto* document = dynamic_cast<CSingleColumnText*>(result.get());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetLineCount(), 2);
    EXPECT_EQ(document->GetLineEditPos(0), 0);
    EXPECT_GT(document->GetLineEditPos(1), 0);
    EXPECT_TRUE(fields.GetValue(10, value));
    EXPECT_EQ(value, 3);
}

TEST_F(SingleColumnImportTest, ExportedAndImportedBack) {
    owner.table.CreateDefault(0, 180);
    CSingleColumnText source(&owner);
    Fill(source,
         {u"ab \uF001cd\uF100", u"\uF300Default\uF300", u"e\uF303S1\uF303\uF302P\uF302",
          u"\uF101f \uF312M\uF312\uF100", u"\uF200100\n1\nArial\n\uF200g\uF103"},
         600);
    fields.SetValue(3, u"Slug");
    std::unique_ptr<CImportTarget> target = Target();
    ForwardingFilter filter(*target);
    ASSERT_TRUE(filter.DoStandardExport(fields, &source, nullptr, 0).Success());
    std::unique_ptr<CTextObject> result(target->DetachResult());
    auto* back = dynamic_cast<CSingleColumnText*>(result.get());
    ASSERT_NE(back, nullptr);

    LoggingExportFilter again;
    ASSERT_TRUE(again.DoStandardExport(fields, back, nullptr, 0).Success());
    EXPECT_EQ(TextCalls(again.calls), TextCalls(filter.calls));
    EXPECT_FALSE(TextCalls(filter.calls).empty());
    // The font came back at 98 percent: 100 x 14 x 7 / 100.
    const auto font =
        std::find_if(again.calls.begin(), again.calls.end(), [](const std::string& c) {
            return c.rfind("SetFontDescriptor(", 0) == 0 && c.find("Arial") != std::string::npos &&
                   c.find("(20 ") == std::string::npos;
        });
    ASSERT_NE(font, again.calls.end());
    EXPECT_EQ(font->substr(0, 21), "SetFontDescriptor(98 ");
}

TEST_F(SingleColumnImportTest, UndetachedDocumentsAreDeleted) {
    // Without a field store the document was left behind; a second text replaces the
    // first. The leak checker of the test build sees either.
    std::unique_ptr<CImportTarget> target(CSingleColumnText::CreateImportTarget(&owner, nullptr));
    target->BeginText(100, 0);
    target->WriteString(u"first");
    target->BeginText(100, 0);
    target->WriteString(u"second");
    target->SetItemBreakState(1);
    target->WriteField(3, 1);
    target->EndText();
    target->EndText();
    target->Complete();
    // Calls before any text do nothing.
    std::unique_ptr<CImportTarget> idle = Target();
    idle->WriteString(u"x");
    idle->WriteHardReturn();
    idle->EndText();
    idle->Complete();
    EXPECT_EQ(idle->DetachResult(), nullptr);
}

} // namespace

namespace {

// Random texts of Latin, Hebrew and Arabic letters, digits of both kinds, marks, direction
// marks, zero-width spaces and joiners, brackets and spaces, in bold and italic by turns.
struct RandomText {
    std::u16string units;
    std::vector<std::pair<size_t, int>> styles; // before unit: 0 plain, 1 bold, 2 italic
};

RandomText MakeRandomText(std::mt19937& random) {
    static const char16_t kAlphabet[] =
        u"abcxyz \u05D0\u05D1\u05D2 \u0627\u0628\u0639\u0645 0123\u0661\u0662 \u0301\u05B7"
        u"\u064E\u200E\u200F\u200B\u200B\u200C\u200D\u2060()-,.";
    RandomText text;
    const int length = std::uniform_int_distribution<int>(1, 60)(random);
    for (int i = 0; i < length; ++i) {
        if (random() % 8 == 0)
            text.styles.emplace_back(text.units.size(), static_cast<int>(random() % 3));
        text.units += kAlphabet[random() % (std::size(kAlphabet) - 1)];
    }
    return text;
}

} // namespace

class SingleColumnSizesTest : public SingleColumnImportTest {
protected:
    // The document an import of the body builds.
    std::unique_ptr<CSingleColumnText>
    ImportDocument(const std::function<void(CImportTarget&)>& body) {
        std::unique_ptr<CImportTarget> target = Target();
        EXPECT_TRUE(target->BeginText(100, 0x0409).Success());
        body(*target);
        EXPECT_TRUE(target->EndText().Success());
        std::unique_ptr<CSingleColumnText> document(
            dynamic_cast<CSingleColumnText*>(target->DetachResult()));
        EXPECT_NE(document, nullptr);
        return document;
    }

    // Every stored size is that of the line's text measured whole in the document's
    // direction, from the line's state.
    void ExpectSizesOfWholeLines(CSingleColumnText& document, const std::string& label) {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        CTextColourTable colours;
        CScriptRenderer renderer;
        renderer.Initialise(&owner.table, &colours, owner.font);
        renderer.AttachDC(dc.GetSafeHdc());
        for (int i = 0; i < document.GetLineCount(); ++i) {
            CScriptState state;
            ASSERT_TRUE(document.GetLine(i)->GetCachedState(state));
            EXPECT_EQ(document.GetLine(i)->GetSize(),
                      renderer.CalcStringSize(sdmPromptEditor, state,
                                              document.GetLine(i)->GetData(),
                                              document.GetBaseDirection(0)))
                << label << " line " << i << "\n"
                << Dump(Texts(document));
        }
        renderer.DetachDC();
    }
};

// A first line whose first strong character is right-to-left, placed whole before the
// document has a direction, is measured in the direction that character gives it.
TEST_F(SingleColumnSizesTest, AFirstLineIsMeasuredInTheDirectionItsTextGives) {
    manager->SetBIDIEnabled(1);
    owner.width = 40;
    std::unique_ptr<CSingleColumnText> document = ImportDocument([](CImportTarget& t) {
        t.SetBold(1);
        Write(t, u"\u05D0a");
        t.SetBold(0);
        Write(t, u" yyyyyyyy");
    });
    ExpectSizesOfWholeLines(*document, "first line");
}

// Every line an import stores has the size of its text measured whole, with the ordering
// on and off: joining a piece to a line measures only what the join can change.
TEST_F(SingleColumnSizesTest, StoredSizesAreThoseOfTheLinesMeasuredWhole) {
    std::mt19937 random(94);
    for (ScreenBackEnd backEnd : {ScreenBackEnd::Raster, ScreenBackEnd::Recording}) {
        SetScreen(SCREEN_SETTINGS{backEnd, 800, 600});
        for (int round = 0; round < 300; ++round) {
            const int bidi = round % 2;
            manager->SetBIDIEnabled(bidi);
            owner.width = 60 + static_cast<int>(random() % 400);
            const RandomText text = MakeRandomText(random);
            std::unique_ptr<CSingleColumnText> document = ImportDocument([&](CImportTarget& t) {
                size_t style = 0;
                for (size_t i = 0; i < text.units.size(); ++i) {
                    for (; style < text.styles.size() && text.styles[style].first == i; ++style) {
                        t.SetBold(text.styles[style].second == 1);
                        t.SetItalic(text.styles[style].second == 2);
                    }
                    t.WriteChar(text.units[i]);
                }
            });
            ExpectSizesOfWholeLines(*document, "round " + std::to_string(round) + " bidi " +
                                                   std::to_string(bidi) + " width " +
                                                   std::to_string(owner.width));
        }
    }
}

// An event whose label passes the end of the int range in the largest font does not fit
// after a word on a line: the join's sum stops at the end of the range.
TEST_F(SingleColumnSizesTest, AJoinPastTheEndOfTheRangeDoesNotFit) {
    owner.width = 100000;
    owner.font.SetSize(4096);
    CTR55TextEvent stand;
    const std::u16string label(1100000, u'm');
    stand.SetData((u"P\n" + label + u"\n1A").c_str());
    for (int bidi : {0, 1}) {
        manager->SetBIDIEnabled(bidi);
        std::unique_ptr<CSingleColumnText> document = ImportDocument([&](CImportTarget& t) {
            Write(t, u"a ");
            t.WriteTR55Code(stand);
        });
        ASSERT_GE(document->GetLineCount(), 2) << bidi;
        EXPECT_EQ(Texts(*document).front(), u"a ") << bidi;
        EXPECT_EQ(document->GetLine(1)->GetSize().cx, INT_MAX) << bidi;
    }
}

// Letters that join across marks, the tilde and (as the platform shapes them) zero-width
// characters, in lines that never fill: a line settled after a letter in a run of what a
// joining reaches across is measured again when a letter joins it across them, with the
// system's own Arabic shaper and the platform's.
TEST_F(SingleColumnSizesTest, LettersThatJoinAcrossZeroWidthCharactersAreMeasuredJoined) {
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
    owner.width = 10000000;
    const std::u16string breaks(12, u'\u200B');
    const std::u16string texts[] = {
        u"\u0628" + breaks + u"\u0628",
        u"\u0628~~\u0628 \u0628~" + breaks + u"~\u0628",
        u"\u0628\u064E~\u064E~\u0644\u0627",
        u"\u0628" + breaks + u"\u064E" + breaks + u"\u0644\u0627",
        u"\u0628" + breaks + u"\u200D" + breaks + u"\u0628",
        u"x \u0628\u200B\u00AD\u200F\u2060\uFEFF\u0628 \u0628" + breaks + u"a\u0628",
    };
    for (int platformShapes : {0, 1})
        for (int bidi : {0, 1})
            for (bool whole : {false, true})
                for (const std::u16string& text : texts) {
                    manager->SetWindowsComplexLanguageHandling(platformShapes);
                    manager->SetBIDIEnabled(bidi);
                    std::unique_ptr<CSingleColumnText> document =
                        ImportDocument([&](CImportTarget& t) {
                            if (whole) {
                                Write(t, text.c_str());
                                return;
                            }
                            for (char16_t c : text)
                                t.WriteChar(c);
                        });
                    ExpectSizesOfWholeLines(*document, "bidi " + std::to_string(bidi) +
                                                           " platform shapes " +
                                                           std::to_string(platformShapes));
                }
    manager->SetWindowsComplexLanguageHandling(0);
}

// Marks another face holds, seated on their bases as drawing seats them: a keycap on an
// Arabic letter that the system's own shaper gives its presentation form, enclosing marks
// after a joiner on the space before it. Every stored line measures as the line whole, and
// none but a line of one cluster is wider than the width, with the ordering off and on.
TEST_F(SingleColumnSizesTest, MarksFromAnotherFaceAreMeasuredOnTheirBases) {
    MoreFonts more = MoreMarkFaces();
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
    for (const std::u16string& text : MarksFromAnotherFaceTexts())
        for (int bidi : {0, 1})
            for (int width : {20, 100}) {
                const std::string label = Dump({text}) + " bidi " + std::to_string(bidi) +
                                          " width " + std::to_string(width);
                manager->SetBIDIEnabled(bidi);
                owner.width = width;
                std::unique_ptr<CSingleColumnText> document =
                    ImportDocument([&](CImportTarget& t) { Write(t, text.c_str()); });
                for (int i = 0; i < document->GetLineCount(); ++i) {
                    const StringW& data = document->GetLine(i)->GetData();
                    CClusterBounds clusters;
                    clusters.Read(data, data.GetLength(), [](WCHAR c) { return c >= 0xF000; });
                    EXPECT_TRUE(document->GetLine(i)->GetSize().cx <= width ||
                                clusters.BoundAfter(0) == data.GetLength())
                        << label << " line " << i;
                }
                ExpectSizesOfWholeLines(*document, label);
            }
}

// Lines of Arabic letters and neutrals alone, which the ordering may settle in parts; with
// Latin letters and digits among them and nothing that moves a joining, which it may too;
// and with a joiner or a tilde among those, which it may not: written unit by unit, with
// the ordering on, in a width no line fills, through both Arabic shapers.
TEST_F(SingleColumnSizesTest, OrderedLinesOfJoinedLettersAreMeasuredAsWhole) {
    static const std::u16string kRightToLeft = u"\u0628\u0644\u0627\u0639\u0645\u064A\u064E~ -."
                                               u"\u060C\u200B\u200D\u200C\u061F!";
    static const std::u16string kMixed = u"\u0628\u0644\u0627\u0639\u064A\u064E  -.\u060C"
                                         u"\u200B\u200Cab xy 12\u0661";
    std::mt19937 random(9494);
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
    manager->SetBIDIEnabled(1);
    owner.width = 10000000;
    for (int round = 0; round < 600; ++round) {
        const int platformShapes = round % 2;
        manager->SetWindowsComplexLanguageHandling(platformShapes);
        const std::u16string& alphabet = round % 3 == 0 ? kRightToLeft : kMixed;
        std::u16string text;
        const int length = std::uniform_int_distribution<int>(2, 60)(random);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        if (round % 3 == 1) // a joiner or a tilde among the mixed, with either shaper
            text.insert(random() % text.size(), 1, round / 2 % 2 == 0 ? u'\u200D' : u'~');
        std::unique_ptr<CSingleColumnText> document = ImportDocument([&](CImportTarget& t) {
            for (char16_t c : text)
                t.WriteChar(c);
        });
        ExpectSizesOfWholeLines(*document, "round " + std::to_string(round));
    }
    manager->SetWindowsComplexLanguageHandling(0);
}
