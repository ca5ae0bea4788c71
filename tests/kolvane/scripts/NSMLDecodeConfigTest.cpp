/*
 * Checks that the decode settings survive being carried as a binary record, by copy or assignment,
 * and through a property store. Busy builds a record by hand, ReadInto feeds it to a config, and
 * Written turns the config back into bytes, so one byte comparison covers the fields together. The
 * carriers treat flags differently: the record keeps the byte it was given, while the property
 * store takes only 1 as on. The fixture pins the ANSI code page first, because a new config takes
 * its code page from it.
 */
#include "kolvane/NSMLDecodeConfig.h"

#include <gtest/gtest.h>

#include <string>

#include "kolvane/scripts/support/ScriptRecordTests.h"
#include "tavrel/PropertyStore.h"

namespace {

// Little-endian, in the field order of Busy: version 0x0100, locale 0x0809 (2057), code page
// 0x04E4 (1252), five flags, a four-byte 0, one flag, the tab setting 5, three flags, then the
// marker and the last two flags. The 1252 holds only under the fixture's pinned code page.
const Bytes kDefaultRecord = {0x00, 0x01, 0x00, 0x00, 0x09, 0x08, 0xE4, 0x04, 0x00, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// A record with every field away from its default; flags held as 2 where the test says.
Bytes Busy(uint8_t flag = 1) {
    Bytes b;
    PutU32(b, 256);
    PutU16(b, 1036);
    PutU32(b, 65001);
    // The eleven flags take one byte each and lie between the other fields in groups of 5, 1, 3
    // and 2.
    for (int i = 0; i < 5; ++i)
        b.push_back(flag);
    PutU32(b, 3);
    b.push_back(flag);
    PutU32(b, 8);
    for (int i = 0; i < 3; ++i)
        b.push_back(flag);
    PutAscii(b, "[M]");
    b.push_back(flag);
    b.push_back(flag);
    return b;
}

Bytes Written(const CNSMLDecodeConfig& config) {
    // The leading :: is needed: this function hides the stream helper of the same name, and an
    // unqualified call would find only this one, which takes no lambda.
    return ::Written([&](CStream& s) { config.WriteStream(s); });
}

// An empty result means the read went through; otherwise it is the error text, which the tests
// search.
std::string ReadInto(CNSMLDecodeConfig& config, const Bytes& bytes) {
    return ReadError(bytes, [&](CStream& s) { config.ReadStream(s); });
}

int IntegerOf(const CPropertyStore& store, const char* name) {
    // Starts at a value no test expects, so a failed lookup cannot pass for a stored 0 or 1.
    int value = -99;
    EXPECT_TRUE(store.GetValue(name, value)) << name;
    return value;
}

// Each flag's property-store name and getter.
const struct {
    const char* name;
    // A pointer to member lets one loop call a different getter for each row.
    bool (CNSMLDecodeConfig::*get)() const;
} kFlags[] = {
    {"Skip Float Files", &CNSMLDecodeConfig::GetSkipFloatFiles},
    {"Skip No Number Files", &CNSMLDecodeConfig::GetSkipFilesWithNoNumber},
    {"Skip No Title Files", &CNSMLDecodeConfig::GetSkipFilesWithNoTitle},
    {"Force Script Column Uppercase", &CNSMLDecodeConfig::GetForceScriptColumnUpperCase},
    {"Force Other Columns Uppercase", &CNSMLDecodeConfig::GetForceOtherColumnsUpperCase},
    {"Strip Extra Spaces", &CNSMLDecodeConfig::GetStripExtraSpaces},
    {"HRSpace to HRTab", &CNSMLDecodeConfig::GetHRSpaceToHRTab},
    {"Double Spaces", &CNSMLDecodeConfig::GetDoubleSpaces},
    {"Convert From UTF8", &CNSMLDecodeConfig::GetConvertFromUTF8},
    {"Strip Not Prompted", &CNSMLDecodeConfig::GetStripNotPrompted},
    {"Prompt Not Prompted", &CNSMLDecodeConfig::GetPromptNotPrompted},
};

class NSMLDecodeConfigTest : public ::testing::Test {
protected:
    PinnedAnsiCodePage codePage;
};

} // namespace

TEST_F(NSMLDecodeConfigTest, DefaultRecord) {
    CNSMLDecodeConfig config;
    EXPECT_EQ(config.GetLocale(), 2057);
    EXPECT_EQ(config.GetCodePageID(), 1252);
    EXPECT_EQ(config.GetConvertTabsToSpaces(), 5);
    EXPECT_EQ(Written(config), kDefaultRecord);

    // The code page is the ANSI one of the moment the settings are made.
    PinnedAnsiCodePage greek(1253);
    // Needs a new object: config above was made before the inner pin and has already taken 1252.
    EXPECT_EQ(CNSMLDecodeConfig().GetCodePageID(), 1253);
}

TEST_F(NSMLDecodeConfigTest, RecordsRoundTripWithTheFlagBytesAsHeld) {
    for (uint8_t flag : {1, 2}) {
        CNSMLDecodeConfig config;
        ASSERT_EQ(ReadInto(config, Busy(flag)), "");
        // For a flag of 2 the getters answer true just as for 1, so only the bytes show that the 2
        // was kept and not turned into 1.
        EXPECT_EQ(Written(config), Busy(flag));
        EXPECT_EQ(config.GetLocale(), 1036);
        EXPECT_EQ(config.GetCodePageID(), 65001);
        EXPECT_EQ(config.GetSuppressMoreThanReturns(), 3);
        EXPECT_EQ(config.GetConvertTabsToSpaces(), 8);
        EXPECT_STREQ(config.GetMarkerString(), "[M]");
        for (const auto& f : kFlags)
            EXPECT_TRUE((config.*f.get)()) << f.name;

        CNSMLDecodeConfig copy(config);
        CNSMLDecodeConfig assigned;
        assigned = config;
        EXPECT_EQ(Written(copy), Busy(flag));
        EXPECT_EQ(Written(assigned), Busy(flag));
    }
    CNSMLDecodeConfig config;
    config.SetCodePageID(932);
    EXPECT_EQ(config.GetCodePageID(), 932);
}

TEST_F(NSMLDecodeConfigTest, RefusedRecordsChangeNothing) {
    Bytes newer = Busy();
    // The version's low byte is the part after the point: 256 is 1.00, 257 is 1.01, one past the
    // highest accepted.
    newer[0] = 0x01; // 257
    CNSMLDecodeConfig config;
    const std::string error = ReadInto(config, newer);
    EXPECT_NE(error.find("NSML Decode Configuration"), std::string::npos) << error;
    EXPECT_NE(error.find("1.01"), std::string::npos) << error;
    EXPECT_NE(error.find("1.00"), std::string::npos) << error;
    EXPECT_EQ(Written(config), kDefaultRecord);

    const Bytes busy = Busy();
    // Cuts the record after n bytes, from none to one short of whole. The target must still write
    // the defaults, so a read may not leave the fields it got before the end behind in the config.
    for (size_t n = 0; n < busy.size(); ++n) {
        CNSMLDecodeConfig target;
        EXPECT_NE(ReadInto(target, Bytes(busy.begin(), busy.begin() + static_cast<long>(n))), "")
            << n;
        EXPECT_EQ(Written(target), kDefaultRecord) << n;
    }
}

TEST_F(NSMLDecodeConfigTest, PropertyStoreValues) {
    CNSMLDecodeConfig config;
    ASSERT_EQ(ReadInto(config, Busy(1)), "");
    CPropertyStore store;
    config.WriteToPropertyStore(store);
    // Eleven flags, plus code page, locale, the two counts and the marker.
    EXPECT_EQ(store.GetPropertyStoreValueCount(), 16);
    EXPECT_EQ(IntegerOf(store, "Code Page"), 65001);
    EXPECT_EQ(IntegerOf(store, "Locale"), 1036);
    EXPECT_EQ(IntegerOf(store, "Suppress More Than Returns"), 3);
    EXPECT_EQ(IntegerOf(store, "Convert Tabs To Spaces"), 8);
    StringA marker;
    EXPECT_TRUE(store.GetValue("Marker String", marker));
    EXPECT_STREQ(marker, "[M]");
    for (const auto& f : kFlags) {
        EXPECT_EQ(store.GetPropertyStoreValueType(f.name), PSE_INTEGER) << f.name;
        EXPECT_EQ(IntegerOf(store, f.name), 1) << f.name;
    }

    // The store carries everything back.
    CNSMLDecodeConfig back;
    back.ReadFromPropertyStore(store);
    EXPECT_EQ(Written(back), Busy(1));

    // A flag byte other than 1 is written as 0.
    ASSERT_EQ(ReadInto(config, Busy(2)), "");
    // Goes into the store that already holds 1 for each flag, so a flag of 2 has to overwrite that
    // value with 0; leaving it out would let the old 1 be found.
    config.WriteToPropertyStore(store);
    for (const auto& f : kFlags)
        EXPECT_EQ(IntegerOf(store, f.name), 0) << f.name;
}

TEST_F(NSMLDecodeConfigTest, ReadingFromAPropertyStore) {
    // Nothing there: every flag off, everything else kept.
    CNSMLDecodeConfig config;
    ASSERT_EQ(ReadInto(config, Busy(1)), "");
    config.ReadFromPropertyStore(CPropertyStore());
    // Differs from the record read above only in the eleven flag bytes, so one comparison shows
    // both the cleared flags and the kept fields.
    Bytes expected = Busy(0);
    EXPECT_EQ(Written(config), expected);

    // A flag is on only for the integer 1.
    const struct {
        int value;
        bool on;
    } values[] = {{1, true}, {2, false}, {0, false}, {-1, false}};
    // A plain non-zero test would turn the flags on for 2 and -1 as well; these rows hold the read
    // to an exact comparison with 1.
    for (const auto& v : values) {
        CPropertyStore store;
        for (const auto& f : kFlags)
            store.SetValue(f.name, v.value);
        CNSMLDecodeConfig read;
        read.ReadFromPropertyStore(store);
        for (const auto& f : kFlags)
            EXPECT_EQ((read.*f.get)(), v.on) << f.name << " " << v.value;
    }

    // "Locale" keeps its low 16 bits; names compare without regard to case.
    CPropertyStore store;
    store.SetValue("LOCALE", 0x12340C0Cu);
    store.SetValue("code page", 437);
    store.SetValue("Marker String", "**");
    CNSMLDecodeConfig read;
    read.ReadFromPropertyStore(store);
    EXPECT_EQ(read.GetLocale(), 0x0C0C);
    EXPECT_EQ(read.GetCodePageID(), 437);
    EXPECT_STREQ(read.GetMarkerString(), "**");
    // The store has no value of this name, so the default stays.
    EXPECT_EQ(read.GetConvertTabsToSpaces(), 5);
}
