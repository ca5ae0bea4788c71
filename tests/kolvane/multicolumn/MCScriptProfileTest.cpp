/*
 * Saves script profiles to a store double and loads them back, checking which result code each
 * outcome gives. The stored record is read out as raw bytes, so a test can compare it before and
 * after a refused call, or patch a copy and file it in a second store. Both tests start the
 * Unicode manager before they build a profile.
 */
#include <gtest/gtest.h>

#include "kolvane/MCScriptProfile.h"
#include "kolvane/support/ConfigTestDoubles.h"
#include "kolvane/support/ScriptedFontReplaceSink.h"
#include "kolvane/support/RecordStreams.h"
#include "support/UnicodeManager.h"

namespace {

std::string Stored(CountingConfigStore& store, const std::string& name) {
    for (const auto& object : store.objects[kMCScriptProfileObjectType])
        if (Narrow(object.header.name) == name)
            return object.data;
    return "<none>";
}

std::string Message(const resultCode& result) {
    return std::string(result.GetMessageString());
}

} // namespace

TEST(MCScriptProfile, SaveLoadAndCreate) {
    StartUnicodeManager(0);
    CountingConfigStore store;
    CMCScriptProfile profile;
    profile.InitNewProfile(u"News");
    profile.GetMCLayout()->SetColumnWidth(2, 321);
    ASSERT_TRUE(profile.Create(&store).Success());
    const std::string data = Stored(store, "News");
    ASSERT_GE(data.size(), 8u);
    // The length 4 must be given: built from the literal alone, the expected string would stop at
    // the first zero byte and be empty.
    EXPECT_EQ(data.substr(0, 4), std::string("\x00\x01\x00\x00", 4));

    CMCScriptProfile loaded;
    ASSERT_TRUE(loaded.Load(&store, u"News", nullptr).Success());
    EXPECT_EQ(Str(loaded.GetName()), u"News");
    EXPECT_TRUE(*loaded.GetMCLayout() == *profile.GetMCLayout());

    CMCScriptProfile other;
    other.InitNewProfile(u"News");
    // Create refuses a taken name and leaves the stored bytes as they were, while Save overwrites
    // them. The width read back therefore changes from 321 to 99 only after Save.
    EXPECT_EQ(other.Create(&store).GetCode(), rcObjectAlreadyExists);
    EXPECT_EQ(Stored(store, "News"), data);
    other.GetMCLayout()->SetColumnWidth(2, 99);
    ASSERT_TRUE(other.Save(&store).Success());
    ASSERT_TRUE(loaded.Load(&store, u"News", nullptr).Success());
    EXPECT_EQ(loaded.GetMCLayout()->GetWidth(2), 99);

    CMCScriptProfile missing;
    EXPECT_EQ(missing.Load(&store, u"Nothing", nullptr).GetCode(), rcObjectNotFound);
    EXPECT_EQ(Str(missing.GetName()), u"");
}

TEST(MCScriptProfile, CorruptAndUninstalledData) {
    StartUnicodeManager(0);
    CountingConfigStore store;
    CMCScriptProfile good;
    good.InitNewProfile(u"Good");
    ASSERT_TRUE(good.Create(&store).Success());
    CountingConfigStore bad;
    std::string newer = Stored(store, "Good");
    // The first four bytes are 00 01 00 00, so this makes the little-endian number 257 instead of
    // 256, one above the version the profile writes.
    newer[0] = 0x01;
    bad.Put(kMCScriptProfileObjectType, "Newer", newer);
    std::string noColumns = Stored(store, "Good");
    noColumns[8] = 0;
    bad.Put(kMCScriptProfileObjectType, "Empty", noColumns);
    bad.Put(kMCScriptProfileObjectType, "Short", Stored(store, "Good").substr(0, 30));

    CMCScriptProfile profile;
    const resultCode versioned = profile.Load(&bad, u"Newer", nullptr);
    EXPECT_EQ(versioned.GetCode(), rcObjectCorrupt);
    EXPECT_NE(Message(versioned).find("Multicolumn script profile"), std::string::npos);
    EXPECT_NE(Message(versioned).find("[Newer]"), std::string::npos);
    EXPECT_NE(Message(versioned).find("CMCScriptProfile"), std::string::npos);
    // A corrupt record still leaves its name in the profile, whereas a name that is not found
    // leaves a new profile's name empty.
    EXPECT_EQ(Str(profile.GetName()), u"Newer");
    for (const char16_t* name : {u"Empty", u"Short"}) {
        const resultCode corrupt = profile.Load(&bad, name, nullptr);
        EXPECT_EQ(corrupt.GetCode(), rcObjectCorrupt);
        EXPECT_NE(Message(corrupt).find("is corrupt"), std::string::npos);
    }

    // A face that is not installed: code 19 without a sink, replaced through one.
    CMCScriptProfile odd;
    odd.InitNewProfile(u"Odd");
    odd.GetMCLayout()->SetDefaultFont("NoSuchFace Sans", 12, 6);
    ASSERT_TRUE(odd.Create(&store).Success());
    const resultCode uninstalled = profile.Load(&store, u"Odd", nullptr);
    EXPECT_EQ(uninstalled.GetCode(), rcFontNotInstalled);
    ScriptedFontReplaceSink sink({{rcSuccess, "Arial"}});
    ASSERT_TRUE(profile.Load(&store, u"Odd", &sink).Success());
    EXPECT_EQ(std::string(profile.GetMCLayout()->GetFont(6).GetFont(0)), "Arial");
}
