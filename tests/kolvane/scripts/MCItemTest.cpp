/*
 * Checks an item of multi-column text that holds either one character or a string it owns,
 * together with a word of flags. The tests follow an item through construction, copying, moving,
 * array growth and flag changes, and then through its binary record in both directions. Two low
 * flag bits, control and string, follow from the content and cannot be set from outside. Small
 * helpers write an item to bytes and read it back, so records can be compared byte for byte.
 */
#include "kolvane/MCItem.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/Collections.h"
#include "kolvane/support/RecordStreams.h"

namespace {

// A null pointer becomes a visible marker, so a failed comparison can tell a missing string from
// an empty one.
std::u16string S(const WCHAR* text) {
    return text ? std::u16string(text) : u"<null>";
}

// Any error during the read is reported as a test failure at once, and the item is returned in
// whatever state the read left it.
CMCItem ReadItem(const Bytes& bytes) {
    CMCItem item;
    EXPECT_EQ(ReadError(bytes, [&](CStream& s) { item.ReadStream(s); }), "");
    return item;
}

Bytes Record(const CMCItem& item) {
    return Written([&](CStream& s) { item.WriteStream(s); });
}

TEST(MCItem, MadeFromFlagsAndContent) {
    const CMCItem blank;
    EXPECT_EQ(blank.GetFlags().value, 0u);
    EXPECT_EQ(blank.GetChar(), 0);
    EXPECT_EQ(blank.GetExtra(), 0);
    EXPECT_EQ(blank.GetString(), nullptr);

    // The value 3 sets exactly the two bits that the item decides for itself. A plain letter needs
    // neither, so both are dropped.
    EXPECT_EQ(CMCItem(__mc_item_flags(3), u'a').GetFlags().value, 0u);
    EXPECT_EQ(CMCItem(__mc_item_flags(0), WCHAR(0xF100)).GetFlags().value, 1u);
    // The caller's string bit is dropped because a single character is given, and the control bit
    // is added because 0xF3FF is a control code; bold passes through.
    const CMCItem bold(__mc_item_flags(MC_ITEM_BOLD | MC_ITEM_STRING), WCHAR(0xF3FF));
    EXPECT_EQ(bold.GetFlags().value, MC_ITEM_BOLD | MC_ITEM_CONTROL);
    EXPECT_EQ(bold.GetCode(), 0xF3FF);

    // For a string item the code is its first unit, and the string still includes that unit.
    // GetChar gives 0, so callers cannot mistake a string item for a character.
    const CMCItem presenter(__mc_item_flags(MC_ITEM_ITALIC), u"\uF300Ann");
    EXPECT_EQ(presenter.GetFlags().value, MC_ITEM_ITALIC | MC_ITEM_CONTROL | MC_ITEM_STRING);
    EXPECT_EQ(presenter.GetCode(), 0xF300);
    EXPECT_EQ(S(presenter.GetString()), u"\uF300Ann");
    EXPECT_EQ(presenter.GetChar(), 0);
    // The cast picks the string constructor; a null string must give an item with code 0.
    EXPECT_EQ(CMCItem(__mc_item_flags(0), static_cast<const WCHAR*>(nullptr)).GetCode(), 0);
}

// Each item owns its own string: copies, assignments and moves never share one (ASan
// reports a use after free or a double free if they did).
TEST(MCItem, CopiesNeverShareAString) {
    // Allocated on the heap so that it can be deleted before its copies are read, which exposes a
    // string that is still shared.
    auto* first = new CMCItem(__mc_item_flags(0), u"\uF302deck\nslide");
    CMCItem copy(*first);
    CMCItem assigned(__mc_item_flags(0), u"\uF300old");
    assigned = *first;
    EXPECT_NE(copy.GetString(), first->GetString());
    EXPECT_NE(assigned.GetString(), first->GetString());
    delete first;
    EXPECT_EQ(S(copy.GetString()), u"\uF302deck\nslide");
    EXPECT_EQ(S(assigned.GetString()), u"\uF302deck\nslide");

    // A string item overwritten by a character item gives its string up, and back.
    CMCItem character(__mc_item_flags(MC_ITEM_BOLD), u'x');
    character.SetExtra(7);
    assigned = character;
    EXPECT_EQ(assigned.GetString(), nullptr);
    EXPECT_EQ(assigned.GetChar(), u'x');
    EXPECT_EQ(assigned.GetExtra(), 7);
    assigned = copy;
    EXPECT_EQ(S(assigned.GetString()), u"\uF302deck\nslide");
    // Assigning through a second name for the same object tests self-assignment: freeing the old
    // string before copying would destroy the source.
    CMCItem& alias = assigned;
    assigned = alias;
    EXPECT_EQ(S(assigned.GetString()), u"\uF302deck\nslide");

    std::vector<CMCItem> items;
    for (int i = 0; i < 20; ++i)
        items.push_back(i % 2 ? copy : character); // moves on growth
    // The copied vector must have strings of its own, since the originals go with the clear that
    // follows. Index 19 is odd and therefore a string item.
    std::vector<CMCItem> others = items;
    items.clear();
    EXPECT_EQ(S(others[19].GetString()), u"\uF302deck\nslide");
    CMCItem moved(std::move(others[19]));
    EXPECT_EQ(others[19].GetString(), nullptr);
    EXPECT_EQ(S(moved.GetString()), u"\uF302deck\nslide");
}

// A moved-from item is a default item that can be used again; arrays of items take them
// over without duplicating strings and keep them whole when they grow.
TEST(MCItem, MovedFromItemsAreEmptyAndArraysTakeItemsOver) {
    const CMCItem blank;
    // Blank is judged by the accessors and also by the written record, so leftovers that would
    // reach a stream are found as well.
    auto expectBlank = [&](const CMCItem& item) {
        EXPECT_EQ(item.GetFlags().value, 0u);
        EXPECT_EQ(item.GetCode(), 0);
        EXPECT_EQ(item.GetExtra(), 0);
        EXPECT_EQ(item.GetString(), nullptr);
        EXPECT_EQ(Record(item), Record(blank));
    };
    CMCItem text(__mc_item_flags(MC_ITEM_BOLD), u"\uF300Ann");
    // The raw pointer is kept to show that a move hands over the very same buffer instead of
    // making an equal copy.
    const WCHAR* owned = text.GetString();
    CMCItem taken(std::move(text));
    EXPECT_EQ(taken.GetString(), owned);
    expectBlank(text);
    CMCItem character(__mc_item_flags(MC_ITEM_ITALIC), WCHAR(0xFFFF));
    character.SetExtra(9);
    taken = std::move(character); // frees the string it held
    expectBlank(character);
    EXPECT_EQ(taken.GetCode(), 0xFFFF);
    EXPECT_EQ(taken.GetExtra(), 9);
    EXPECT_EQ(taken.GetFlags().value, MC_ITEM_ITALIC);
    text = taken; // a moved-from item takes a value again
    EXPECT_EQ(text.GetExtra(), 9);

    CArray<CMCItem, const CMCItem&> items;
    std::vector<const WCHAR*> strings;
    // Two of every three items are strings: 0 is the character 0, while 1 is a string ending in b.
    // Their pointers are noted before the move, null for the characters.
    for (int i = 0; i < 100; ++i) {
        const std::u16string data = u"\uF302" + std::u16string(1, char16_t(u'a' + i % 26));
        CMCItem item = i % 3 ? CMCItem(__mc_item_flags(0), static_cast<const WCHAR*>(data.c_str()))
                             : CMCItem(__mc_item_flags(0), WCHAR(u'0' + i % 10));
        strings.push_back(item.GetString());
        EXPECT_EQ(items.Add(std::move(item)), i);
        expectBlank(item);
    }
    CArray<CMCItem, const CMCItem&> more;
    more.Add(CMCItem(__mc_item_flags(0), u"\uF300Bo"));
    const WCHAR* last = more[0].GetString();
    // Append returns the index of the first item added, 100 here, and leaves the source array
    // empty.
    EXPECT_EQ(items.Append(std::move(more)), 100);
    EXPECT_TRUE(more.IsEmpty());
    ASSERT_EQ(items.GetSize(), 101);
    EXPECT_EQ(items[100].GetString(), last);
    for (int i = 0; i < 100; ++i) {
        // Equal pointers after all the growth show that items were moved from block to block and
        // no string was duplicated.
        EXPECT_EQ(items[i].GetString(), strings[static_cast<size_t>(i)]) << i;
        if (i % 3)
            EXPECT_EQ(items[i].GetString()[1], u'a' + i % 26) << i;
        else
            EXPECT_EQ(items[i].GetChar(), u'0' + i % 10) << i;
    }
    CArray<CMCItem, const CMCItem&> empty;
    empty.Append(std::move(items));
    EXPECT_TRUE(items.IsEmpty());
    EXPECT_EQ(empty.GetSize(), 101);
    EXPECT_EQ(empty[1].GetString(), strings[1]);
}

TEST(MCItem, SetFlagsKeepsTheItemsOwnBits) {
    CMCItem text(__mc_item_flags(0), u"\uF300Ann");
    text.SetFlags(__mc_item_flags(MC_ITEM_UNDERLINE));
    EXPECT_EQ(text.GetFlags().value, MC_ITEM_UNDERLINE | MC_ITEM_CONTROL | MC_ITEM_STRING);
    CMCItem character(__mc_item_flags(0), u'a');
    // With all bits asked for, the two low ones are refused and 0xFFFFFFFC remains. A string bit
    // on a character item would claim a string that does not exist.
    character.SetFlags(__mc_item_flags(0xFFFFFFFF));
    EXPECT_EQ(character.GetFlags().value, 0xFFFFFFFCu);
    EXPECT_EQ(character.GetString(), nullptr);
}

TEST(MCItem, FlagFields) {
    __mc_item_flags flags;
    flags.SetColour(15);
    flags.SetLocaleIndex(63);
    flags.SetFontIndex(127);
    flags.SetBoxed(true);
    // Colour fills bits 8 to 11, the two indexes together bits 13 to 25, and boxed is bit 26. Bit
    // 12, the selection, lies between them and stays clear.
    EXPECT_EQ(flags.value, 0x07FFEF00u);
    EXPECT_EQ(flags.GetColour(), 15);
    EXPECT_EQ(flags.GetLocaleIndex(), 63);
    EXPECT_EQ(flags.GetFontIndex(), 127);
    flags.SetLocaleIndex(64 + 5); // only the field's bits
    // The field is six bits wide, so 69 keeps its low bits and reads as 5 without spilling into a
    // neighbour.
    EXPECT_EQ(flags.GetLocaleIndex(), 5);
    EXPECT_EQ(flags.GetFontIndex(), 127);
    flags.SetSpellingError(true);
    flags.SetSearchHit(true);
    flags.SetStyleGuideWord(true);
    flags.SetSelected(true);
    // The stream form drops the selection and the bits above boxed, so these marks are not stored
    // with the text.
    EXPECT_EQ(flags.ForStream(), flags.value & 0x07FFEFFF);
    EXPECT_EQ(flags.value & 0xF8001000, 0xD0001000u);

    // The single-column state word: bold, underline, italic, inverse, colour, not
    // prompted, not captioned, selection.
    const std::pair<DWORD, DWORD> pairs[] = {
        {0x001, 0x004}, {0x002, 0x008}, {0x004, 0x010}, {0x008, 0x020},  {0x070, 0x700},
        {0x030, 0x300}, {0x080, 0x080}, {0x100, 0x040}, {0x200, 0x1000},
    };
    // The two words order their bits differently, so every pair is checked both ways: bold moves
    // from 0x001 to 0x004, and colour 3 from 0x030 to 0x300.
    for (const auto& [state, item] : pairs) {
        EXPECT_EQ(__mc_item_flags::FromScriptStateFlags(state), item) << state;
        EXPECT_EQ(__mc_item_flags::ToScriptStateFlags(item), state) << state;
    }
    // The state word has three colour bits, so the item's fourth, 0x800, is lost, as are the
    // control, string and boxed bits.
    EXPECT_EQ(__mc_item_flags::ToScriptStateFlags(0x800 | 0x3 | MC_ITEM_BOXED), 0u);
}

TEST(MCItem, Record) {
    CMCItem all(__mc_item_flags(0xFFFFFFFF), u"\uF300Ann");
    const Bytes expected = {0xFF, 0xEF, 0xFF, 0x07, 4, 0, 0x00, 0xF3, 'A', 0, 'n', 0, 'n', 0};
    EXPECT_EQ(Record(all), expected);
    // The mask applies to reading too: a record with all flag bits set comes back as 0x07FFEFFF.
    // The word after the flags is the length in units, 2 here.
    const CMCItem read = ReadItem({0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0x02, 0xF3, 'x', 0});
    EXPECT_EQ(read.GetFlags().value, 0x07FFEFFFu);
    EXPECT_EQ(S(read.GetString()), u"\uF302x");

    // The extra word travels for U+FFFF and U+0000 only.
    const struct {
        WCHAR ch;
        Bytes bytes;
        // The extra word expected after reading back; it is 0 where the record has no room for it.
        WORD extraRead;
    } cases[] = {
        {0xFFFF, {0x04, 0, 0, 0, 0xFF, 0xFF, 0x34, 0x12}, 0x1234},
        {0x0000, {0x04, 0, 0, 0, 0x00, 0x00, 0x34, 0x12}, 0x1234},
        {u'a', {0x04, 0, 0, 0, 'a', 0}, 0},
        {0xF100, {0x05, 0, 0, 0, 0x00, 0xF1}, 0},
    };
    for (const auto& c : cases) {
        CMCItem item(__mc_item_flags(MC_ITEM_BOLD), c.ch);
        // Set in all the cases, so the shorter records for the letter and the hard return show
        // that it was left out on purpose.
        item.SetExtra(0x1234);
        EXPECT_EQ(Record(item), c.bytes) << int(c.ch);
        const CMCItem back = ReadItem(c.bytes);
        EXPECT_EQ(back.GetChar(), c.ch);
        EXPECT_EQ(back.GetExtra(), c.extraRead);
        EXPECT_EQ(back.GetFlags(), item.GetFlags());
    }
}

TEST(MCItem, TruncatedRecordsLeaveTheItemAsItWas) {
    CMCItem item(__mc_item_flags(0), WCHAR(0xFFFF));
    item.SetExtra(9);
    const Bytes records[] = {
        Record(CMCItem(__mc_item_flags(MC_ITEM_BOLD), u"\uF300Ann")),
        Record(item),
    };
    for (const Bytes& whole : records) {
        // Each proper prefix is tried, the empty one included: 14 lengths for the string record
        // and 8 for the other. A read must therefore have everything in hand before it changes the
        // item.
        for (size_t n = 0; n < whole.size(); ++n) {
            CMCItem target(__mc_item_flags(MC_ITEM_ITALIC), u"\uF312keep");
            const Bytes prefix(whole.begin(), whole.begin() + long(n));
            EXPECT_NE(ReadError(prefix, [&](CStream& s) { target.ReadStream(s); }), "") << n;
            EXPECT_EQ(S(target.GetString()), u"\uF312keep");
            EXPECT_TRUE(target.GetFlags().IsItalic());
        }
    }
}

} // namespace
