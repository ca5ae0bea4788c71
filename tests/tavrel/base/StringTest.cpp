/*
 * Tests the 8-bit and the 16-bit string class, which share buffers between copies and split them
 * when one is changed. A header in front of the characters holds the reference count, the length
 * and the room; the helpers below step back to it, so the tests can check sharing itself and not
 * only the text. A count of -1 marks a block that is not counted: the static empty one or a locked
 * one. Behaviour common to both classes runs once per type as typed tests, and conversions,
 * formatting, resources, variants, exhausted memory and threads follow as separate tests.
 * Conversions depend on the process-wide ANSI code page, which a guard object switches and
 * restores.
 */
#include "tavrel/StringA.h"
#include "tavrel/StringW.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Resources.h"
#include "platform/Variant.h"

namespace {

// The buffer header lies right in front of the characters.
const StringAData* Header(const StringA& s) {
    // The cast makes "- 1" step back one whole header rather than one character. The pointer is
    // good only until the string changes its buffer, so the tests fetch it anew for each check.
    return reinterpret_cast<const StringAData*>(static_cast<const char*>(s)) - 1;
}
const StringWData* Header(const StringW& s) {
    return reinterpret_cast<const StringWData*>(static_cast<const WCHAR*>(s)) - 1;
}
const void* Buffer(const StringA& s) {
    return static_cast<const char*>(s);
}
const void* Buffer(const StringW& s) {
    return static_cast<const WCHAR*>(s);
}
// The parameter serves only to pick the overload and is never read. A typed test passes a null
// pointer of its string type to reach the matching empty string.
const StringA& EmptyOf(const StringA*) {
    return AfxGetEmptyStringA();
}
const StringW& EmptyOf(const StringW*) {
    return AfxGetEmptyStringW();
}

std::string Std(const StringA& s) {
    // Copies by length rather than up to a terminator, so zeros inside the text survive the
    // comparison.
    return std::string(static_cast<const char*>(s), static_cast<size_t>(s.GetLength()));
}
std::u16string Std(const StringW& s) {
    return std::u16string(static_cast<const WCHAR*>(s), static_cast<size_t>(s.GetLength()));
}

// Switches the process's ANSI code page for one test and restores 1252 afterwards.
class AnsiCodePage {
public:
    explicit AnsiCodePage(UINT codePage) { EXPECT_TRUE(SetAnsiCodePage(codePage)); }
    // Runs also when a failed ASSERT leaves the test early, so later tests do not inherit the
    // changed code page.
    ~AnsiCodePage() { SetAnsiCodePage(1252); }
};

// Runs body and reports whether it raised the framework's memory exception.
template <class Body> bool RaisesMemoryException(Body body) {
    try {
        body();
    } catch (CMemoryException* e) {
        // Framework exceptions are thrown by pointer and must be released with Delete. Others pass
        // through and fail the test.
        e->Delete();
        return true;
    }
    return false;
}

} // namespace

// What both widths do alike, with ASCII text (StringW converts it from 8-bit).
template <class S> class BothWidths : public ::testing::Test {};
using StringTypes = ::testing::Types<StringA, StringW>;
TYPED_TEST_SUITE(BothWidths, StringTypes);

TYPED_TEST(BothWidths, EmptyStringsShareTheStaticBlock) {
    using S = TypeParam;
    const S& empty = EmptyOf(static_cast<const S*>(nullptr));
    S fromDefault;
    S fromNull(static_cast<const char*>(nullptr));
    S fromEmptyText("");
    S fromZeroCount('x', 0);
    for (const S* s : std::initializer_list<const S*>{&empty, &fromDefault, &fromNull,
                                                      &fromEmptyText, &fromZeroCount}) {
        // Equal addresses prove that none of the ways to make an empty string allocates a block.
        EXPECT_EQ(Buffer(*s), Buffer(empty));
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_EQ(s->GetAllocLength(), 0);
    }
    EXPECT_EQ(Header(empty)->m_refCount, -1);

    // Copies of the empty string stay on the block and never count it.
    S copy(fromDefault);
    // Assigning one empty string to another must neither count nor free the static block.
    copy = fromEmptyText;
    EXPECT_EQ(Buffer(copy), Buffer(empty));
    EXPECT_EQ(Header(empty)->m_refCount, -1);
    EXPECT_EQ(Header(empty)->m_length, 0);
}

TYPED_TEST(BothWidths, CopiesShareUntilOneIsChanged) {
    using S = TypeParam;
    S first("hello");
    EXPECT_EQ(Header(first)->m_refCount, 1);
    {
        S second(first);
        S third;
        third = first;
        EXPECT_EQ(Buffer(second), Buffer(first));
        EXPECT_EQ(Buffer(third), Buffer(first));
        // One original and two copies, a copy constructed and a copy assigned one.
        EXPECT_EQ(Header(first)->m_refCount, 3);

        // Changing a shared string first gives it its own block, which drops the old block's count
        // from 3 to 2.
        second.SetAt(0, 'J');
        EXPECT_NE(Buffer(second), Buffer(first));
        EXPECT_EQ(second, S("Jello"));
        EXPECT_EQ(first, S("hello"));
        EXPECT_EQ(Header(first)->m_refCount, 2);

        // The same split happens here, so only the first string still uses the old block.
        third.MakeUpper();
        EXPECT_EQ(third, S("HELLO"));
        EXPECT_EQ(first, S("hello"));
    }
    EXPECT_EQ(Header(first)->m_refCount, 1);
}

TYPED_TEST(BothWidths, GetBufferMakesThePrivateRoomAsked) {
    using S = TypeParam;
    S original("abc");
    S copy(original);
    // The block is shared, so writing through the pointer would change the original too. The call
    // therefore moves the copy to a block of its own with the room asked for.
    auto* p = copy.GetBuffer(10);
    EXPECT_NE(Buffer(copy), Buffer(original));
    EXPECT_EQ(Header(original)->m_refCount, 1);
    EXPECT_EQ(copy.GetAllocLength(), 10);
    EXPECT_EQ(copy.GetLength(), 3);
    // Written past the old length of 3 but within the room of 10. The new terminator is needed
    // because ReleaseBuffer without an argument measures the text up to the first zero.
    p[3] = 'd';
    p[4] = 0;
    copy.ReleaseBuffer();
    EXPECT_EQ(copy, S("abcd"));
    EXPECT_EQ(original, S("abc"));

    // Room that is already there is handed out as it stands.
    EXPECT_EQ(static_cast<const void*>(copy.GetBuffer(6)), Buffer(copy));
    copy.ReleaseBuffer(2);
    EXPECT_EQ(copy, S("ab"));
    // A given length of 2 cuts the text but gives no room back.
    EXPECT_EQ(copy.GetAllocLength(), 10);

    // A request smaller than the text still keeps the whole text.
    S shared(original);
    // One unit is asked for, but the text needs three, so the larger number wins.
    shared.GetBuffer(1);
    EXPECT_EQ(shared.GetAllocLength(), 3);
    EXPECT_EQ(shared, S("abc"));

    S sized;
    // The length is set at once, so no ReleaseBuffer has to follow. The caller must fill all four
    // places.
    auto* q = sized.GetBufferSetLength(4);
    for (int i = 0; i < 4; ++i)
        q[i] = static_cast<char>('w' + i);
    EXPECT_EQ(sized.GetLength(), 4);
    EXPECT_EQ(sized, S("wxyz"));

    sized.FreeExtra();
    copy.FreeExtra();
    // The room shrinks from 10 to the 2 units in use, with the text unchanged.
    EXPECT_EQ(copy.GetAllocLength(), 2);
    EXPECT_EQ(copy, S("ab"));
}

TYPED_TEST(BothWidths, ReleaseBufferStaysWithinTheRoom) {
    using S = TypeParam;
    S s;
    auto* p = s.GetBuffer(4);
    for (int i = 0; i <= 4; ++i)
        p[i] = 'q'; // the terminator's place overwritten as well
    // No zero is left within the block to mark the end, so measuring must stop at the room of 4
    // and not run on.
    s.ReleaseBuffer(-1);
    EXPECT_EQ(s.GetLength(), 4);
    // A length given outright is cut to the room as well.
    s.ReleaseBuffer(50);
    EXPECT_EQ(s.GetLength(), 4);
}

TYPED_TEST(BothWidths, LockedBuffersAreNeverShared) {
    using S = TypeParam;
    S s("abc");
    // Whoever holds this pointer relies on the address and on sole ownership. The count of -1
    // tells copies to take their own block.
    auto* locked = s.LockBuffer();
    EXPECT_EQ(Header(s)->m_refCount, -1);
    {
        S copy(s);
        EXPECT_NE(Buffer(copy), Buffer(s));
        EXPECT_EQ(copy, S("abc"));
        S assigned;
        assigned = s;
        EXPECT_NE(Buffer(assigned), Buffer(s));
        EXPECT_EQ(Header(s)->m_refCount, -1);

        // Assigning into the locked buffer copies the text into it.
        s = S("xy");
        // The two units fit into the room of three, so the text is copied in and the address stays
        // good. Sharing the source's block would have replaced the locked one.
        EXPECT_EQ(static_cast<const void*>(locked), Buffer(s));
        EXPECT_EQ(s, S("xy"));
        EXPECT_EQ(Header(s)->m_refCount, -1);
    }
    s.Empty();
    // An unlocked string would switch to the static empty block here. A locked one keeps its
    // address and only drops its text.
    EXPECT_EQ(static_cast<const void*>(locked), Buffer(s));
    EXPECT_TRUE(s.IsEmpty());

    s.UnlockBuffer();
    // Back to an ordinary count of one owner, so copies may share again.
    EXPECT_EQ(Header(s)->m_refCount, 1);
    s = "abc";
    S shared(s);
    EXPECT_EQ(Buffer(shared), Buffer(s));
    EXPECT_EQ(Header(s)->m_refCount, 2);

    // Unlocking a buffer that is not locked leaves its count alone.
    s.UnlockBuffer();
    EXPECT_EQ(Header(s)->m_refCount, 2);

    // Growing a locked buffer replaces it with an ordinary one.
    S grown("ab");
    grown.LockBuffer();
    // Eight units do not fit into a room of two. The replacement block has a count of 1, so the
    // lock is lost and the pointer from LockBuffer no longer belongs to the string.
    grown += "cdefgh";
    EXPECT_EQ(Header(grown)->m_refCount, 1);
    EXPECT_EQ(grown, S("abcdefgh"));
}

TYPED_TEST(BothWidths, BuffersAreSizedExactly) {
    using S = TypeParam;
    S s('x', 1000);
    ASSERT_EQ(s.GetAllocLength(), 1000);
    // Kept to check that the following steps work in place.
    const void* big = Buffer(s);

    // A shorter assignment into an unshared buffer keeps the buffer.
    s = "y";
    EXPECT_EQ(Buffer(s), big);
    EXPECT_EQ(s.GetLength(), 1);
    EXPECT_EQ(s.GetAllocLength(), 1000);
    s += "z";
    EXPECT_EQ(Buffer(s), big);
    EXPECT_EQ(s, S("yz"));

    // Shared, it gets a buffer of its own of exactly the new length.
    S copy(s);
    // The block of 1000 is now shared, so writing into it would change the copy. A new block of
    // three units is taken instead.
    s = "abc";
    EXPECT_EQ(s.GetAllocLength(), 3);
    EXPECT_EQ(copy, S("yz"));

    // Appends allocate exactly the sum: there is no growth reserve.
    s += "d";
    // Three units plus one, so the room is exactly four.
    EXPECT_EQ(s.GetAllocLength(), 4);
    EXPECT_EQ(S("ab") + S("cde"), S("abcde"));
    EXPECT_EQ((S("ab") + S("cde")).GetAllocLength(), 5);
    // Joining two empty strings yields the static block, with nothing allocated.
    EXPECT_EQ(Buffer(S() + S()), Buffer(EmptyOf(static_cast<const S*>(nullptr))));

    // A string appended to itself.
    s += s;
    // Source and target are the same block, and four more units do not fit into it. The source
    // text must still be read correctly although the block is replaced or resized.
    EXPECT_EQ(s, S("abcdabcd"));

    // One character at a time, whether the heap block has room or is resized: the
    // allocated length follows the length exactly.
    using Char = std::remove_cvref_t<decltype(S()[0])>;
    S grown;
    // The steps pass many allocation sizes, so both ways of growing are likely to be met.
    for (int i = 1; i <= 300; ++i) {
        grown += static_cast<Char>('a' + i % 26);
        ASSERT_EQ(grown.GetLength(), i);
        ASSERT_EQ(grown.GetAllocLength(), i);
        ASSERT_EQ(grown[i - 1], static_cast<Char>('a' + i % 26));
    }
}

// Pieces of every short length, appended from outside and from the string's own text
// (which lies in the block being appended to), give what the standard string gives, with
// the allocated length exact after each.
TYPED_TEST(BothWidths, AppendsOfEveryShortLengthMatchTheStandardString) {
    using S = TypeParam;
    using Char = std::remove_cvref_t<decltype(S()[0])>;
    S s;
    std::basic_string<Char> expected;
    const Char* alphabet = nullptr;
    S letters("abcdefghijklmnopqrstuvwxyz");
    // Points into the buffer of letters, which therefore must stay alive and unchanged for the
    // rest of the test.
    alphabet = letters;
    for (int round = 0; round < 3; ++round) {
        for (int n = 1; n <= 20; ++n) {
            // Starting places vary from 0 to 6. The furthest read is at n = 20: 6 + 20 = 26,
            // exactly the end of the alphabet.
            std::basic_string<Char> piece(alphabet + n % 7, static_cast<size_t>(n));
            s += piece.c_str();
            expected += piece;
            ASSERT_EQ(Std(s), expected) << n;
            ASSERT_EQ(s.GetAllocLength(), s.GetLength());
            // The string's own last n characters, read from its block.
            const Char* own = static_cast<const Char*>(s) + s.GetLength() - n;
            // Copied before the append, since "own" may point into a released block afterwards.
            std::basic_string<Char> tail(own, static_cast<size_t>(n));
            // The pointer leads to the string's own end, so the piece is n units long. There are
            // always enough, because a piece of n units was appended just before.
            s += own;
            expected += tail;
            ASSERT_EQ(Std(s), expected) << "own " << n;
            ASSERT_EQ(s.GetAllocLength(), s.GetLength());
        }
        // Shared, an append leaves the other owner as it was.
        S copy(s);
        s += alphabet;
        // The copy is checked before the expected text grows, since it must still hold the old
        // contents.
        EXPECT_EQ(Std(copy), expected);
        expected += std::basic_string<Char>(alphabet);
        EXPECT_EQ(Std(s), expected);
    }
}

TYPED_TEST(BothWidths, EmptyLeavesAnUnlockedBuffer) {
    using S = TypeParam;
    S s('x', 10);
    s.Empty();
    EXPECT_EQ(Buffer(s), Buffer(EmptyOf(static_cast<const S*>(nullptr))));
    // Emptying a string that is already on the static block must leave it there.
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
}

TYPED_TEST(BothWidths, SubstringsClampTheirArguments) {
    using S = TypeParam;
    const S text("abcdef");
    // A start below 0 counts as 0 and does not shorten the count: Mid(-3, 2) is "ab", not "". A
    // start at or past the end, or a negative count, gives an empty string. With Mid(1, INT_MAX),
    // adding start and count would overflow, so the limit has to be found another way.
    // SpanIncluding takes leading characters found in the set, and SpanExcluding stops at the
    // first one found there, here "d".
    struct Case {
        S result;
        const char* expected;
    } cases[] = {
        {text.Mid(-3, 2), "ab"},
        {text.Mid(4, 10), "ef"},
        {text.Mid(9, 1), ""},
        {text.Mid(2), "cdef"},
        {text.Mid(-1), "abcdef"},
        {text.Mid(6), ""},
        {text.Mid(1, -4), ""},
        {text.Mid(1, INT_MAX), "bcdef"},
        {text.Left(-1), ""},
        {text.Left(2), "ab"},
        {text.Left(99), "abcdef"},
        {text.Right(10), "abcdef"},
        {text.Right(2), "ef"},
        {text.Right(-5), ""},
        {text.SpanIncluding(S("cba")), "abc"},
        {text.SpanExcluding(S("ed")), "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, S(c.expected)) << c.expected;

    // A substring is always a buffer of its own.
    S whole = text.Mid(0);
    // Even the whole text is copied, not shared, so both blocks have a single owner.
    EXPECT_NE(Buffer(whole), Buffer(text));
    EXPECT_EQ(Header(whole)->m_refCount, 1);
    EXPECT_EQ(Header(text)->m_refCount, 1);
}

TYPED_TEST(BothWidths, SearchGivesIndexesOrMinusOne) {
    using S = TypeParam;
    const S s("abcabc");
    EXPECT_EQ(s.Find('c'), 2);
    // The start narrows the search, but the index returned still counts from the beginning of the
    // string.
    EXPECT_EQ(s.Find('c', 3), 5);
    EXPECT_EQ(s.Find('c', -4), 2);
    // A start past the end finds nothing and must not read beyond the text.
    EXPECT_EQ(S("abc").Find('c', 10), -1);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.ReverseFind('b'), 4);
    EXPECT_EQ(s.ReverseFind('z'), -1);
    EXPECT_EQ(s.Find(S("ca")), 2);
    EXPECT_EQ(s.Find(S("bc"), 2), 4);
    EXPECT_EQ(s.Find(S("bc"), 7), -1);
    // The set is not searched for in its own order: "x" does not occur, and the first "c" stands
    // at 2.
    EXPECT_EQ(s.FindOneOf(S("xc")), 2);
    EXPECT_EQ(s.FindOneOf(S("xyz")), -1);
}

TYPED_TEST(BothWidths, TrimsKeepTheRoom) {
    using S = TypeParam;
    S s(" \t ab c \r\n");
    s.TrimLeft();
    EXPECT_EQ(s, S("ab c \r\n"));
    // The ten units are the original length. Trimming moves the text or its end within the block
    // and gives nothing back.
    EXPECT_EQ(s.GetAllocLength(), 10);
    s.TrimRight();
    EXPECT_EQ(s, S("ab c"));
    EXPECT_EQ(s.GetAllocLength(), 10);

    S blank("   ");
    S shared(blank);
    // The whole text is white space, so nothing remains. The block was shared, so the other owner
    // must keep its three spaces.
    blank.TrimRight();
    EXPECT_TRUE(blank.IsEmpty());
    EXPECT_EQ(shared, S("   "));

    S word("AbC");
    word.MakeLower();
    EXPECT_EQ(word, S("abc"));
    word.MakeReverse();
    EXPECT_EQ(word, S("cba"));
}

TYPED_TEST(BothWidths, ComparisonIsOrdinalAndStopsAtTheFirstZero) {
    using S = TypeParam;
    const S abc("abc");
    EXPECT_EQ(abc.Compare(S("abc")), 0);
    EXPECT_LT(abc.Compare(S("abd")), 0);
    EXPECT_GT(abc.Compare(S("ab")), 0);
    // Capital letters have the smaller codes, 65 against 97 for the letter a.
    EXPECT_LT(S("ABC").Compare(S("abc")), 0);
    EXPECT_EQ(S("ABC").CompareNoCase(S("abc")), 0);
    EXPECT_EQ(abc.Collate(S("abc")), 0);
    EXPECT_TRUE(abc == S("abc"));
    EXPECT_TRUE(abc != S("abd"));
    EXPECT_TRUE(abc < S("abd") && S("abd") > abc);
    EXPECT_TRUE(abc <= S("abc") && abc >= S("abc"));
}

TEST(StringA, EmbeddedZerosAreKeptByCountedOperationsOnly) {
    // The count is given, so the zero in the middle belongs to the text. Without it the string
    // would end after "ab".
    StringA s("ab\0cd", 5);
    EXPECT_EQ(s.GetLength(), 5);
    StringA copy(s);
    EXPECT_EQ(copy.GetLength(), 5);
    EXPECT_EQ(Std(s + s), std::string("ab\0cdab\0cd", 10));
    EXPECT_EQ(Std(s.Mid(3)), "cd");
    EXPECT_EQ(Std(s.Right(4)), std::string("b\0cd", 4));

    // Search, comparison and case mapping see the text up to the zero.
    EXPECT_EQ(s.Find('c'), -1);
    EXPECT_EQ(s.Compare("ab"), 0);
    EXPECT_TRUE(s == "ab");
    s.MakeUpper();
    // Only the part before the zero is changed to capitals, yet the length of 5 stays.
    EXPECT_EQ(Std(s), std::string("AB\0cd", 5));
    // Measuring up to the zero cuts the string to "ab". The copy is unaffected, since MakeUpper
    // had already given this string its own block.
    s.ReleaseBuffer(-1);
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_EQ(copy.GetLength(), 5);
}

TEST(StringW, EmbeddedZerosAreKeptByCountedOperationsOnly) {
    StringW s(u"ab\0cd", 5);
    EXPECT_EQ(s.GetLength(), 5);
    StringW copy(s);
    EXPECT_EQ(copy.GetLength(), 5);
    StringW twice = s;
    // Appending a string object uses its length and keeps the zeros. Passing a plain pointer would
    // stop at the first one.
    twice += s;
    EXPECT_EQ(Std(twice), std::u16string(u"ab\0cdab\0cd", 10));
    EXPECT_EQ(Std(s.Mid(3)), u"cd");

    EXPECT_EQ(s.Find(u'c'), -1);
    EXPECT_EQ(s.Find(u"cd"), -1);
    EXPECT_EQ(s.Compare(u"ab"), 0);
    EXPECT_TRUE(s == u"ab");
    // A conversion takes the text up to the zero.
    EXPECT_EQ(StringA(static_cast<const WCHAR*>(s)).GetLength(), 2);
    // Replace is counted: the zero itself can be replaced.
    EXPECT_EQ(s.Replace(0, u'-'), 1);
    EXPECT_EQ(Std(s), u"ab-cd");
}

TEST(StringW, ReplaceOfAUnitWithItselfChangesNothing) {
    StringW s(u"banana");
    StringW shared(s);
    // Nothing would change, so the result is 0 and the buffer stays shared rather than being
    // copied for no gain.
    EXPECT_EQ(s.Replace(u'a', u'a'), 0);
    EXPECT_EQ(Buffer(s), Buffer(shared));
    EXPECT_EQ(s.Replace(u'a', u'o'), 3);
    EXPECT_EQ(s, u"bonono");
    EXPECT_EQ(shared, u"banana");
    // A unit that does not occur also gives 0.
    EXPECT_EQ(s.Replace(u'x', u'y'), 0);
}

TEST(StringW, CaseAndSpaceFollowUnicodeRatherThanTheLocale) {
    // Starts with an ideographic space and ends with a no-break space. Only the left side is
    // trimmed, so the trailing one is still there in the last comparison.
    StringW s(u"\u3000\u00e9t\u00e9\u00a0");
    s.TrimLeft();
    s.MakeUpper();
    EXPECT_EQ(s[0], u'\u00c9');
    EXPECT_EQ(s.CompareNoCase(u"\u00e9T\u00c9\u00a0"), 0);
}

TEST(StringA, ComparesBytesAsUnsignedValues) {
    // 0xE9 is 233 and "z" is 122. Taken as signed, the byte would be -23 and sort first.
    EXPECT_GT(StringA("\xE9").Compare("z"), 0);
    EXPECT_TRUE(StringA("z") < "\xE9");
    EXPECT_TRUE("a" < StringA("b"));
}

TEST(StringW, FormatTakesUnitsAndTextsOfBothWidths) {
    StringW s;
    // The quotation marks are passed as numbers and must come out as whole 16-bit units, not cut
    // to a byte.
    s.Format(u"%c%s%c", 0x2018, u"quoted", 0x2019);
    EXPECT_EQ(s, u"\u2018quoted\u2019");

    // In a wide format, %s and %C-style capitals differ by width: %s takes wide text, while %S and
    // %C take 8-bit arguments and convert them.
    s.Format(u"%S|%s|%C|%d", "caf\xE9", u"\u65E5", 'x', -7);
    EXPECT_EQ(s, u"caf\u00e9|\u65E5|x|-7");

    std::u16string big(10000, u'\u00e9');
    s.Format(u"<%s>", big.c_str());
    // 10000 units and two brackets, long enough to show that the result is not cut to some small
    // fixed size.
    EXPECT_EQ(s.GetLength(), 10002);
    EXPECT_EQ(Std(s), u"<" + big + u">");
}

TEST(StringA, FormatTakesTextsOfBothWidths) {
    StringA s;
    // The roles are reversed in the 8-bit class: here %S and %C take wide arguments and convert
    // them to the ANSI code page.
    s.Format("%s-%S-%c-%C", "a", u"b\u00e9", 'c', u'd');
    EXPECT_EQ(Std(s), "a-b\xE9-c-d");

    std::string big(10000, 'x');
    s.Format("%s%s", big.c_str(), "!");
    EXPECT_EQ(s.GetLength(), 10001);

    // A shorter result reuses the unshared buffer.
    s.Format("%d", 12);
    EXPECT_EQ(Std(s), "12");
    // The room from the long result remains, although only two characters are in use.
    EXPECT_EQ(s.GetAllocLength(), 10001);
}

TEST(StringConversion, LengthsUnderADoubleByteAnsiCodePage) {
    AnsiCodePage japanese(932);
    const WCHAR cjk[] = u"\u65E5\u672C";
    StringA bytes(cjk);
    EXPECT_EQ(bytes.GetLength(), 4);
    // The room is set from the number of units before the converted length is known: 2 units times
    // 4 is 8, of which 4 are used.
    EXPECT_EQ(bytes.GetAllocLength(), 8); // room for 4 bytes per unit
    EXPECT_EQ(Std(bytes), "\x93\xfa\x96\x7b");

    StringW units(static_cast<const char*>(bytes));
    EXPECT_EQ(units.GetLength(), 2);
    // Each byte could have been a character of its own, so there is room for 4 units, of which 2
    // are used.
    EXPECT_EQ(units.GetAllocLength(), 4); // one unit per byte
    EXPECT_EQ(units, cjk);

    StringA assigned("a much longer text than four bytes");
    assigned = cjk;
    EXPECT_EQ(assigned.GetLength(), 4);

    StringA appended("x");
    appended += u'\u65E5';
    // A single unit may add more than one byte. Here the length goes from 1 to 3.
    EXPECT_EQ(Std(appended), "x\x93\xfa");
}

TEST(StringConversion, AnsiCodePage1252) {
    StringW w("caf\xE9 \x80");
    EXPECT_EQ(w, u"caf\u00e9 \u20ac");
    EXPECT_EQ(w.GetAllocLength(), 6);
    StringA a(static_cast<const WCHAR*>(w));
    EXPECT_EQ(Std(a), "caf\xE9 \x80");
    // Six units times four bytes, although each needs only one in this code page.
    EXPECT_EQ(a.GetAllocLength(), 24);
    a = u"\u4E00"; // not in the code page
    // A character the code page lacks becomes a question mark instead of an error.
    EXPECT_EQ(Std(a), "?");
    EXPECT_EQ(Std(StringA("x") + u'\u00e9'), "x\xE9");
    EXPECT_EQ(Std(u'\u00e9' + StringA("x")), "\xE9x");
    EXPECT_EQ(Std(StringA(reinterpret_cast<const unsigned char*>("ok"))), "ok");
}

TEST(StringConversion, CharAppendedToStringWGoesThroughTheAnsiCodePage) {
    StringW s(u"x");
    // Widening the char directly would give a wrong unit, 0xFFE9 where char is signed. The
    // conversion gives 0x00E9, and 0x80 becomes 0x20AC.
    s += '\xE9';
    s += '\x80';
    s += 'A';
    EXPECT_EQ(s, u"x\u00e9\u20acA");
    EXPECT_EQ(StringW(u"a") + '\xE9', u"a\u00e9");
    EXPECT_EQ('\xE9' + StringW(u"a"), u"\u00e9a");
    StringW one;
    one = '\x80';
    EXPECT_EQ(one, u"\u20ac");

    AnsiCodePage japanese(932);
    CPINFO info{};
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    StringW lead;
    lead += '\x82'; // a lead byte alone is no character
    ASSERT_EQ(lead.GetLength(), 1);
    // The replacement is asked from the code page rather than written as a constant.
    EXPECT_EQ(lead[0], static_cast<WCHAR>(info.DefaultChar[0]));
    lead += 'A';
    // Each char is converted alone: the lead byte is not held back to be joined with the one that
    // follows.
    EXPECT_EQ(lead[1], u'A');
}

TEST(StringResources, LoadStringSearchesTheChainAndAlwaysSucceeds) {
    static const WCHAR kFormat[] = u"%d of %s";
    static const WCHAR kAccented[] = u"caf\u00e9";
    static const RESOURCE_STRING kStrings[] = {{61001, kFormat}, {61002, kAccented}};
    // The 2 is the number of rows in the string table and must change with it.
    static const RESOURCE_MODULE_DATA kModule = {"StringTest", kStrings, 2};
    HINSTANCE module = RegisterResourceModule(&kModule);
    AfxAddResourceModule(module);

    StringA a;
    EXPECT_EQ(a.LoadStringA(61002), 1);
    EXPECT_EQ(Std(a), "caf\xE9");
    StringW w;
    EXPECT_EQ(w.LoadStringA(61002), 1);
    EXPECT_EQ(w, kAccented);
    // The room matches the text's four units.
    EXPECT_EQ(w.GetAllocLength(), 4);

    // Tavrel's own table is in the chain as well.
    EXPECT_EQ(a.LoadStringA(4102), 1);
    EXPECT_EQ(a.Find("Invalid object version found."), 0);

    // The unsigned number picks the overload that loads the format from the resources. The text
    // argument must have the width of the string class, narrow here and wide below.
    a.Format(61001u, 3, "five");
    EXPECT_EQ(Std(a), "3 of five");
    w.Format(61001u, 3, u"five");
    EXPECT_EQ(w, u"3 of five");

    // An unknown number still returns 1 and empties the string, so a caller cannot learn from the
    // return value that the text was not found.
    EXPECT_EQ(a.LoadStringA(61999), 1);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(w.LoadStringA(61999), 1);
    EXPECT_TRUE(w.IsEmpty());

    // The chain is shared by the process, so the module is taken out again for the tests that
    // follow.
    AfxRemoveResourceModule(module);
}

TEST(StringW, VariantsHoldACopyOfTheText) {
    StringW s(u"text");
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"old");
    s.StoreToVariant(v); // frees "old" first
    EXPECT_EQ(v.vt, VT_BSTR);
    // Different addresses: the variant owns its own copy, and clearing it leaves the string alone.
    EXPECT_NE(static_cast<const WCHAR*>(v.bstrVal), static_cast<const WCHAR*>(s));
    EXPECT_EQ(StringW(v), u"text");
    VariantClear(&v);

    VARIANT fresh = s;
    EXPECT_EQ(fresh.vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(fresh.bstrVal), 4u);
    // The conversion also allocates a copy, which the receiver has to release.
    VariantClear(&fresh);

    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 12345;
    // Only text variants are taken. The number is not turned into "12345" but gives an empty
    // string.
    EXPECT_TRUE(StringW(number).IsEmpty());
    VARIANT nullText;
    VariantInit(&nullText);
    nullText.vt = VT_BSTR;
    nullText.bstrVal = nullptr;
    // A null BSTR is a valid way to store an empty text.
    EXPECT_TRUE(StringW(nullText).IsEmpty());
}

TEST(StringFailure, ExhaustionRaisesAndLeavesTheStringAsItWas) {
    StringW w(u"keep");
    // Memory must be obtained before the old block is given up, or the text would be lost when the
    // exception is raised.
    EXPECT_TRUE(RaisesMemoryException([&] { w.GetBuffer(INT_MAX); }));
    EXPECT_EQ(w, u"keep");
    StringA a("keep");
    EXPECT_TRUE(RaisesMemoryException([&] { a.GetBufferSetLength(INT_MAX); }));
    EXPECT_EQ(Std(a), "keep");
}

TEST(StringConcurrency, CopiesOnManyThreadsKeepTheCountRight) {
    const StringW shared(u"shared text");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The string is captured by reference, so it must outlive the threads. They are joined
        // before it goes out of scope.
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                StringW copy(shared);
                StringW other;
                // Each pass adds two owners and removes them again at the closing brace. With four
                // threads doing this 20000 times on one count, an update that was not atomic would
                // very likely lose some.
                other = copy;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Read only after the joins, when no thread still changes it. Each of the temporary owners
    // must be gone, leaving one.
    EXPECT_EQ(Header(shared)->m_refCount, 1);
}
