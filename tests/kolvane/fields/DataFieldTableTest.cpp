/*
 * Checks the lookups of CDataFieldTable against known rows and against totals taken over ids 1 to
 * 650. Single-row checks pin the values callers get back, while the loops count rows by type,
 * format, flag bit, name and tag, so a change to the table tends to shift a total here as well.
 * Search bounds are checked as chains of associated ids. The tests keep their counters local and
 * can run in any order.
 */
#include "kolvane/DataFieldTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

// Inclusive, since ids start at 1. The literal 651 in the first test is tied to it.
constexpr int kLastField = 650;

// pred is a plain function pointer, so only lambdas that capture nothing can be passed.
int CountRows(bool (*pred)(int id)) {
    int n = 0;
    for (int id = 1; id <= kLastField; ++id)
        n += pred(id) ? 1 : 0;
    return n;
}

// bit is a position, not a mask. The flags are shifted down because position 39 is used below, and
// shifting an int 1 up that far would overflow it.
bool HasBit(int id, int bit) {
    return (CDataFieldTable::GetFieldAttributeFlags(id) >> bit) & 1;
}

} // namespace

TEST(DataFieldTable, IdsOutsideTheTableReadTheDefaultRow) {
    // 0 and 651 sit right beside the two ends of the table, so an off-by-one in the range check
    // shows here.
    for (int id : {0, 651, -5, 700, 65536}) {
        EXPECT_EQ(CDataFieldTable::GetFieldDataType(id), eFieldDataTypeNone) << id;
        EXPECT_EQ(CDataFieldTable::GetFieldAttributeFlags(id), 0u) << id;
        EXPECT_EQ(CDataFieldTable::GetAssociatedFieldID(id), -1) << id;
        EXPECT_EQ(CDataFieldTable::GetFieldFormat(id), eDataFieldFormat(0)) << id;
        EXPECT_TRUE(CDataFieldTable::GetFieldTagName(id).IsEmpty()) << id;
    }
    // The placeholder is built from the id itself; -5 keeps its sign, hence the two dashes.
    EXPECT_EQ(CDataFieldTable::GetFieldName(700).str(), "<field-700>");
    EXPECT_EQ(CDataFieldTable::GetFieldName(-5).str(), "<field--5>");
}

TEST(DataFieldTable, NamesAndTags) {
    // Id 5 lies inside the table but has no name of its own, so a placeholder does not prove that
    // an id is invalid.
    EXPECT_EQ(CDataFieldTable::GetFieldName(5).str(), "<field-5>");
    EXPECT_EQ(CDataFieldTable::GetFieldName(1).str(), "Item Title");
    EXPECT_EQ(CDataFieldTable::GetFieldIDFromTag("readrate"), 9);
    EXPECT_EQ(CDataFieldTable::GetFieldIDFromTag("Read Rate"), -1);
    EXPECT_EQ(CDataFieldTable::GetFieldIDFromTag(""), -1);
    EXPECT_EQ(CDataFieldTable::GetFieldIDFromTag(nullptr), -1);
    EXPECT_EQ(CDataFieldTable::GetFieldIDFromTag("GENERICDATASTRING80"), 329);
    EXPECT_EQ(std::string(CDataFieldTable::GetFieldTagName(7)), "Presenter");
    EXPECT_TRUE(CDataFieldTable::GetFieldTagName(8).IsEmpty());
    // Ranges count up, zero-padded where the first name is.
    EXPECT_EQ(CDataFieldTable::GetFieldName(190).str(), "Generic String Prefill Table #01");
    EXPECT_EQ(CDataFieldTable::GetFieldName(199).str(), "Generic String Prefill Table #10");
    // The numbering jumps between id blocks: 190 to 199 hold #01 to #10 and #11 follows at 330, so
    // no single offset turns an id into its number.
    EXPECT_EQ(CDataFieldTable::GetFieldName(330).str(), "Generic String Prefill Table #11");
    EXPECT_EQ(CDataFieldTable::GetFieldName(80).str(), "Generic Data String #10");
    EXPECT_EQ(std::string(CDataFieldTable::GetFieldTagName(451)), "Tape Duration 4");
    // The slips stay as the product always showed them.
    EXPECT_EQ(CDataFieldTable::GetFieldName(24).str(), "Hard Brek Hit time");
    EXPECT_EQ(CDataFieldTable::GetFieldName(43).str(), "Creatoin Item Version");
    EXPECT_EQ(CDataFieldTable::GetFieldName(444).str(), "Tape 3 Format");
    // 441 and 444 share one name, so a display name cannot serve as a key.
    EXPECT_EQ(CDataFieldTable::GetFieldName(441).str(), "Tape 3 Format");
}

TEST(DataFieldTable, TypesOfEveryField) {
    int counts[6] = {};
    for (int id = 1; id <= kLastField; ++id) {
        int type = CDataFieldTable::GetFieldDataType(id);
        // These stop the test instead of only recording a failure, because type indexes counts
        // next and a value above 5 would write past its end.
        ASSERT_GE(type, 1) << id;
        ASSERT_LE(type, 5) << id;
        ++counts[type];
    }
    // The five totals add up to 650 (283 + 303 + 50 + 12 + 2), so retyping a row moves two of
    // them.
    EXPECT_EQ(counts[eFieldDataTypeInteger], 283);
    EXPECT_EQ(counts[eFieldDataTypeString], 303);
    EXPECT_EQ(counts[eFieldDataTypeTimecode], 50);
    EXPECT_EQ(counts[eFieldDataTypeBlob], 12);
    EXPECT_EQ(counts[eFieldDataTypeGUID], 2);
    EXPECT_EQ(CDataFieldTable::GetFieldDataType(125), eFieldDataTypeGUID);
    EXPECT_EQ(CDataFieldTable::GetFieldDataType(56), eFieldDataTypeBlob);
    EXPECT_EQ(CDataFieldTable::GetFieldDataType(154), eFieldDataTypeTimecode);
}

TEST(DataFieldTable, AttributeBits) {
    EXPECT_EQ(CountRows([](int id) { return HasBit(id, 0); }), 510);
    EXPECT_EQ(CountRows([](int id) { return HasBit(id, 13); }), 83);
    EXPECT_EQ(CountRows([](int id) { return HasBit(id, 14); }), 98);
    EXPECT_EQ(CountRows([](int id) { return HasBit(id, 39); }), 229);
    EXPECT_FALSE(HasBit(6, 0));
    EXPECT_TRUE(HasBit(1, 0));
    // Bits nothing interprets are clear.
    const ULONGLONG known = kFieldPersistent | kFieldBannerable | kFieldCopiedToWireMessage |
                            kFieldSearchLowerBound | kFieldSearchUpperBound |
                            kFieldSearchWholeDays | kFieldExportList;
    // Clearing the seven known masks must leave zero, so a row that uses a new flag also needs
    // that flag added to known.
    for (int id = 1; id <= kLastField; ++id)
        EXPECT_EQ(CDataFieldTable::GetFieldAttributeFlags(id) & ~known, 0u) << id;
}

TEST(DataFieldTable, Formats) {
    int counts[9] = {};
    for (int id = 1; id <= kLastField; ++id) {
        int format = CDataFieldTable::GetFieldFormat(id);
        ASSERT_GE(format, 0);
        ASSERT_LE(format, 8);
        ++counts[format];
        auto type = CDataFieldTable::GetFieldDataType(id);
        // The rule runs one way: blobs and GUIDs make up 14 of the 20 rows with format 0, so other
        // types use it too.
        if (type == eFieldDataTypeBlob || type == eFieldDataTypeGUID) {
            EXPECT_EQ(format, 0) << id;
        }
        // One way again: 46 rows have format 8 but 50 are timecodes, so four timecode rows use
        // another format.
        if (format == 8) {
            EXPECT_EQ(type, eFieldDataTypeTimecode) << id;
        }
    }
    const int expected[9] = {20, 86, 300, 47, 67, 15, 61, 8, 46};
    for (int f = 0; f < 9; ++f)
        EXPECT_EQ(counts[f], expected[f]) << f;
}

TEST(DataFieldTable, NamesAndTagsCounted) {
    int names = 0;
    std::set<std::string> tags;
    int tagged = 0;
    for (int id = 1; id <= kLastField; ++id) {
        std::string name = CDataFieldTable::GetFieldName(id).str();
        // A row counts as named when its name differs from the placeholder; 335 named rows leave
        // 315 without a name.
        names += name != "<field-" + std::to_string(id) + ">";
        StringA tag = CDataFieldTable::GetFieldTagName(id);
        if (!tag.IsEmpty()) {
            ++tagged;
            std::string lower(tag);
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            // insert reports false for a tag already seen. Tags are compared in lowercase so that
            // two differing only in case count as duplicates.
            EXPECT_TRUE(tags.insert(lower).second) << "tag twice: " << lower;
            // Looking the tag up must lead back to this row, not to another one.
            EXPECT_EQ(CDataFieldTable::GetFieldIDFromTag(tag), id);
        }
    }
    EXPECT_EQ(names, 335);
    EXPECT_EQ(tagged, 168);
}

TEST(DataFieldTable, SearchBoundRows) {
    struct Bound {
        int searched, lower, upper;
        bool wholeDays;
    };
    // Field 36 appears twice because two separate pairs of bound rows refer to it.
    const Bound bounds[] = {{109, 114, 115, true}, {26, 121, 122, false},  {203, 206, 207, true},
                            {211, 212, 213, true}, {100, 416, 417, false}, {210, 503, 504, true},
                            {40, 513, 514, true},  {104, 590, 591, true},  {49, 621, 622, true},
                            {36, 646, 647, true},  {36, 648, 649, true}};
    std::set<int> boundRows;
    for (const Bound& b : bounds) {
        EXPECT_TRUE(HasBit(b.lower, 17)) << b.lower;
        EXPECT_TRUE(HasBit(b.upper, 18)) << b.upper;
        EXPECT_EQ(HasBit(b.lower, 19), b.wholeDays) << b.lower;
        EXPECT_EQ(HasBit(b.upper, 19), b.wholeDays) << b.upper;
        EXPECT_EQ(CDataFieldTable::GetAssociatedFieldID(b.lower), b.searched);
        // An upper row leads to the searched field through its lower row, so it takes two hops:
        // 115 gives 114, which gives 109.
        EXPECT_EQ(
            CDataFieldTable::GetAssociatedFieldID(CDataFieldTable::GetAssociatedFieldID(b.upper)),
            b.searched);
        for (int id : {b.searched, b.lower, b.upper})
            EXPECT_EQ(CDataFieldTable::GetFieldDataType(id), eFieldDataTypeInteger) << id;
        boundRows.insert(b.lower);
        boundRows.insert(b.upper);
    }
    EXPECT_EQ(CDataFieldTable::GetAssociatedFieldID(115), 114);
    EXPECT_EQ(CDataFieldTable::GetAssociatedFieldID(114), 109);
    // Bit 19 alone does not make a row a bound: these four carry it with no associated field.
    for (int id = 640; id <= 643; ++id) {
        EXPECT_TRUE(HasBit(id, 19));
        EXPECT_EQ(CDataFieldTable::GetAssociatedFieldID(id), -1);
    }
    // Eleven pairs make 22 distinct rows, so a bound row not listed in bounds would push the count
    // higher.
    EXPECT_EQ(CountRows([](int id) { return HasBit(id, 17) || HasBit(id, 18); }), 22);
    EXPECT_EQ(CDataFieldTable::GetAssociatedFieldID(22), 4);
    EXPECT_EQ(CDataFieldTable::GetAssociatedFieldID(625), 104);
    // 0 and -1 are different answers, though neither is a row of the table, so code that follows
    // an association has to allow for both.
    EXPECT_EQ(CDataFieldTable::GetAssociatedFieldID(214), 0);
    EXPECT_EQ(CDataFieldTable::GetAssociatedFieldID(580), 0);
    EXPECT_EQ(CDataFieldTable::GetAssociatedFieldID(1), -1);
}
