/*
 * Checks the formatting state of a script, the line entry that can cache such a state, and the
 * interface a text owner implements. Arial15 and kArial15Record hold one state as an object and as
 * bytes, so writing and reading are each compared with a fixed layout rather than only with each
 * other. Written collects the bytes a writer produces, and ReadError gives the error text of a
 * read, empty on success. Cutting the records at each length shows that a failed read leaves its
 * target as it was.
 */
#include "kolvane/SCTEntry.h"
#include "kolvane/SCTextOwnerInterface.h"
#include "kolvane/ScriptState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/RegistryFolder.h"
#include "platform/HostSettings.h"
#include "kolvane/support/RecordStreams.h"
#include "tavrel/UnicodeManager.h"

namespace {

// Gives flags, locale, font and direction state values other than those of a new state, so a field
// lost on the way shows up.
CScriptState Arial15() {
    CScriptState state;
    state.SetFlags(0x31);
    state.SetLocale(0x0409);
    CFontDescriptor font;
    font.SetSize(15);
    font.AddFont("Arial");
    state.SetFont(font);
    state.SetDirectionState({1, 2});
    return state;
}

// Numbers are stored low byte first: the version, flags 0x31, the locale in two bytes, the font,
// then direction level 1 and override 2. The font part holds size 15 (0F) and the face name as its
// length, 5, followed by 16-bit units.
const Bytes kArial15Record = {0x00, 0x01, 0x00, 0x00, 0x31, 0x00, 0x00, 0x00, 0x09, 0x04,
                              0x01, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x05, 0x00,
                              0x41, 0x00, 0x72, 0x00, 0x69, 0x00, 0x61, 0x00, 0x6C, 0x00,
                              0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};

TEST(ScriptState, DefaultTakesTheKeyboardLocale) {
    // The manager builds its keyboards once per process, so the check runs in a process of
    // its own: started afresh, since a forked child would keep a manager an earlier test
    // of this process built.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block has to end the process itself, so the outcome travels as the exit code. The active
    // layout is the second in the list, and its low word, 040D, must become the locale; taking the
    // first layout would give 0409.
    EXPECT_EXIT(
        {
            RegistryFolder registry;
            SetKeyboardLayouts(
                {reinterpret_cast<HKL>(0x04090409), reinterpret_cast<HKL>(0x040D040D)},
                reinterpret_cast<HKL>(0x040D040D));
            CUnicodeManager::Initialise(0);
            const CScriptState state;
            const bool ok = state.GetLocale() == 0x040D && state.GetFlags() == 0 &&
                            state.GetFont() == CFontDescriptor() &&
                            state.GetDirectionState().level == 0 &&
                            state.GetDirectionState().override == 0;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ScriptState, ComparesAllButTheDirectionState) {
    const CScriptState a = Arial15();
    CScriptState b = a;
    // The getter returns the member itself, so this edits b in place, and the states still compare
    // equal.
    b.GetDirectionState() = {3, 0};
    EXPECT_TRUE(a == b);
    b.SetLocale(0x040D);
    EXPECT_FALSE(a == b);
    // Starting again from a lets each comparison differ in one compared field only.
    b = a;
    b.SetFlags(0x30);
    EXPECT_TRUE(a != b);
    b = a;
    b.GetFont().SetSize(16);
    EXPECT_FALSE(a == b);
}

TEST(ScriptState, Record) {
    EXPECT_EQ(Written([](CStream& s) { Arial15().WriteStream(s); }), kArial15Record);
    CScriptState read;
    ASSERT_EQ(ReadError(kArial15Record, [&](CStream& s) { read.ReadStream(s); }), "");
    EXPECT_TRUE(read == Arial15());
    // Equality ignores the direction state, so its two parts need checks of their own.
    EXPECT_EQ(read.GetDirectionState().level, 1);
    EXPECT_EQ(read.GetDirectionState().override, 2);

    // A faceless font stays faceless.
    CScriptState faceless = Arial15();
    CFontDescriptor free;
    free.SetSize(20);
    faceless.SetFont(free);
    const Bytes bytes = Written([&](CStream& s) { faceless.WriteStream(s); });
    // Starts out with Arial, so a read that added to the old faces instead of replacing them would
    // fail.
    CScriptState back = Arial15();
    ASSERT_EQ(ReadError(bytes, [&](CStream& s) { back.ReadStream(s); }), "");
    EXPECT_EQ(back.GetFont().GetCount(), 0);
    EXPECT_EQ(back.GetFont().GetSize(), 20);
    EXPECT_TRUE(back == faceless);
}

TEST(ScriptState, RefusesOtherVersionsAndShortRecords) {
    Bytes later = kArial15Record;
    // The first byte is the minor version: 01 01 reads as 1.01, above the 1.00 this class accepts.
    later[0] = 0x01;
    CScriptState state = Arial15();
    // Differs from the 0x31 in the record, so flags taken over before the read has failed would be
    // noticed.
    state.SetFlags(7);
    const std::string error = ReadError(later, [&](CStream& s) { state.ReadStream(s); });
    EXPECT_NE(error.find("Object=[CScriptState], version found=1.01, max supported "
                         "version=1.00"),
              std::string::npos)
        << error;
    // Cuts the 38-byte record at each length from 0 to 37. Even with one byte missing the object
    // must not change, so fields may be taken over only once the whole record has been read.
    for (size_t n = 0; n < kArial15Record.size(); ++n) {
        const Bytes prefix(kArial15Record.begin(), kArial15Record.begin() + long(n));
        EXPECT_NE(ReadError(prefix, [&](CStream& s) { state.ReadStream(s); }), "") << n;
        EXPECT_EQ(state.GetFlags(), 7u);
        EXPECT_EQ(state.GetFont().GetCount(), 1);
        EXPECT_EQ(state.GetDirectionState().override, 2);
    }
}

TEST(SCTEntry, NewLine) {
    const SCTEntry line;
    EXPECT_EQ(line.GetCharCount(), 0);
    EXPECT_EQ(line.GetJustifyMode(), 0);
    EXPECT_EQ(line.GetSize().cx, 0);
    // The positions start at -1 because 0 is a position a line can really hold.
    EXPECT_EQ(line.GetEditPos(), -1);
    EXPECT_EQ(line.GetPromptPos(), -1);
    EXPECT_FALSE(line.IsCacheValid());
    EXPECT_EQ(line.GetHeight(), 0);
}

// Positive extra scanlines are added to the line's own height and the spacing is then ignored: 20
// + 5 = 25, even with spacing 2. Otherwise the height is multiplied by the spacing, so 20 * 3 = 60
// with -1 extra, and spacing 0 gives 0.
TEST(SCTEntry, Height) {
    const struct {
        int spacing, extra, height;
    } cases[] = {{2, 0, 40}, {2, 5, 25}, {0, 5, 25}, {0, 0, 0}, {3, -1, 60}};
    for (const auto& c : cases) {
        SCTEntry line;
        line.SetSize(CSize(100, 20));
        line.SetLineSpacing(c.spacing);
        line.SetExtraScanlines(c.extra);
        EXPECT_EQ(line.GetHeight(), c.height) << c.spacing << " " << c.extra;
    }
}

// The name runs from the first F300 to the next one or to the end of the text. An empty name still
// counts as found; without an F300 the answer is 0 and the caller's string is left alone.
TEST(SCTEntry, PresenterName) {
    const struct {
        std::u16string text;
        int found;
        std::u16string name;
    } cases[] = {
        {u"Hi \uF300Ann\uF300 there", 1, u"Ann"},
        {u"\uF300Bob", 1, u"Bob"},
        {u"abc\uF300", 1, u""},
        {u"\uF300\uF300", 1, u""},
        {u"abc\uF200x\uF200", 0, u"unchanged"},
    };
    for (const auto& c : cases) {
        SCTEntry line;
        line.SetData(c.text.c_str());
        StringW name(u"unchanged");
        EXPECT_EQ(line.GetPresenterName(name), c.found);
        EXPECT_EQ(Str(name), c.name);
    }
}

TEST(SCTEntry, CachedStateAndCopies) {
    SCTEntry line;
    CScriptState state = Arial15();
    // With no valid cache the call answers false and must not touch the state passed in.
    EXPECT_FALSE(line.GetCachedState(state));
    EXPECT_TRUE(state == Arial15());
    CScriptState cached = Arial15();
    cached.SetFlags(0x200);
    line.SetCachedState(cached);
    line.SetData(u"text\uF100");
    line.SetJustifyMode(2);
    line.SetLineSpacing(2);
    const SCTEntry copy(line);
    EXPECT_TRUE(copy.GetCachedState(state));
    EXPECT_EQ(state.GetFlags(), 0x200u);
    EXPECT_EQ(copy.GetJustifyMode(), 2);
    EXPECT_EQ(copy.GetLineSpacing(), 2);
    EXPECT_TRUE(copy.HardEnd());
    // The copy has a cache of its own, so dropping the one in the original leaves it valid.
    line.InvalidateStateCache();
    EXPECT_FALSE(line.IsCacheValid());
    EXPECT_TRUE(copy.IsCacheValid());

    SCTEntry other;
    // Right justification is the value 1 of the justify mode, not a separate flag, and switching
    // it off returns the mode to 0.
    other.SetRightJustify(1);
    EXPECT_TRUE(other.RightJustified());
    // Takes over the justify mode, here from 2 to 1, but not the text.
    line.CopyFlags(other);
    EXPECT_EQ(line.GetJustifyMode(), 1);
    EXPECT_EQ(Str(line.GetData()), u"text\uF100");
    other.SetRightJustify(0);
    EXPECT_EQ(other.GetJustifyMode(), 0);
}

TEST(SCTEntry, RecordAndShortRecords) {
    SCTEntry line;
    line.SetData(u"ab");
    line.SetRightJustify(1);
    // The record keeps only 16 bits of the width: 70000 - 65536 = 4464, stored as 70 11.
    line.SetSize(CSize(70000, 20));
    line.SetEditPos(0);
    line.SetPromptPos(12);
    line.SetCachedState(Arial15());
    line.SetLineSpacing(3);
    // Text length and units, justify mode in four bytes, width and height in two each, then the
    // edit and prompt positions in four each. Line spacing and the cached state aren't stored.
    const Bytes expected = {0x02, 0x00, 0x61, 0x00, 0x62, 0x00, 0x01, 0x00, 0x00, 0x00, 0x70,
                            0x11, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00};
    EXPECT_EQ(Written([&](CStream& s) { line.WriteStream(s); }), expected);

    // Starts as a copy with a valid cache and spacing 3, which shows that a read resets both.
    SCTEntry read(line);
    ASSERT_EQ(ReadError(expected, [&](CStream& s) { read.ReadStream(s); }), "");
    EXPECT_EQ(Str(read.GetData()), u"ab");
    EXPECT_EQ(read.GetSize().cx, 4464);
    EXPECT_EQ(read.GetSize().cy, 20);
    EXPECT_EQ(read.GetEditPos(), 0);
    EXPECT_EQ(read.GetPromptPos(), 12);
    EXPECT_TRUE(read.RightJustified());
    EXPECT_FALSE(read.IsCacheValid());
    EXPECT_EQ(read.GetLineSpacing(), 0);

    // A record cut at any of its 22 lengths below full size must be refused, with the old text and
    // edit position kept.
    for (size_t n = 0; n < expected.size(); ++n) {
        SCTEntry target;
        target.SetData(u"keep");
        target.SetEditPos(5);
        const Bytes prefix(expected.begin(), expected.begin() + long(n));
        EXPECT_NE(ReadError(prefix, [&](CStream& s) { target.ReadStream(s); }), "") << n;
        EXPECT_EQ(Str(target.GetData()), u"keep");
        EXPECT_EQ(target.GetEditPos(), 5);
    }
}

TEST(SCTEntry, LineQueriesFollowTheCharacterClasses) {
    SCTEntry line;
    // Indexes: format code 0, marker 1, a 2, b 3, hard return 4, c 5, hard return 6. The leading
    // format code is passed over, so the line still counts as having a hard start, and its first
    // legal position is 1.
    line.SetData(u"\uF001\uF101ab\uF100c\uF100");
    EXPECT_TRUE(line.HardStart());
    EXPECT_TRUE(line.HardEnd());
    EXPECT_EQ(line.GetFirstLegalPos(), 1);
    EXPECT_EQ(line.GetLastLegalPos(), 6);
    EXPECT_EQ(line.FindHardStartChar(0), 1);
    EXPECT_EQ(line.FindHardEndChar(0), 4);
    // The search begins at the index given, so starting from 5 skips the hard return at 4.
    EXPECT_EQ(line.FindHardEndChar(5), 6);
    EXPECT_TRUE(line.ContainsChar(0xF101));
    EXPECT_FALSE(line.ContainsChar(0xF300));
}

// Smallest host that can be created: it supplies the four overrides and has no presenter table.
// The numbers differ from each other, so a mixed-up getter would show.
class CTestOwner : public CSCTextOwnerInterface {
public:
    int GetPromptWidth() override { return 640; }
    CPresenterTable* GetPresenterTable() override { return nullptr; }
    CFontDescriptor GetDefaultFont() override { return CFontDescriptor(u"14\n1\nArial\n"); }
    int GetDefaultReadRate() override { return 180; }
};

// All calls go through the base pointer, as the overrides must be reached that way. CTestOwner
// declares no runtime class of its own and is recognised by the one it inherits.
TEST(SCTextOwnerInterface, IsARuntimeClassHostsImplement) {
    CTestOwner owner;
    CSCTextOwnerInterface* base = &owner;
    EXPECT_TRUE(base->IsKindOf(RUNTIME_CLASS(CSCTextOwnerInterface)));
    EXPECT_EQ(base->GetPromptWidth(), 640);
    EXPECT_EQ(base->GetDefaultFont().GetSize(), 14);
    EXPECT_EQ(base->GetDefaultReadRate(), 180);
}

} // namespace
