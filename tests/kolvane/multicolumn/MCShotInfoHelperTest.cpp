/*
 * Fills a shot information helper by hand and checks its answers about cameras, positions and
 * description lines. A shot has to be added first, since cameras and lines for an unknown shot are
 * refused with 0. The camera "*" acts as a wildcard, with a different reach for positions than for
 * description lines. Later queries build on the shots added earlier in the same test.
 */
#include "kolvane/MCShotInfoHelper.h"

#include <gtest/gtest.h>

#include <string>

#include "kolvane/MCScriptDraw.h"
#include "kolvane/TextColourTable.h"
#include "kolvane/support/MultiColumnDoubles.h"

namespace {

// Cuts each character to one byte, which keeps only plain ASCII texts such as those used here
// intact.
std::string Narrow(const StringW& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i)
        out += static_cast<char>(s[i]);
    return out;
}

__mc_direction_state Dir(int level, int override) {
    __mc_direction_state d;
    d.level = level;
    d.override = override;
    return d;
}

TEST(MCShotInfoHelperTest, ShotsCamerasAndPositions) {
    CMCShotInfoHelper info;
    EXPECT_TRUE(info.IsEmpty());
    EXPECT_EQ(info.AddShot(u"1", 10), 1);
    EXPECT_EQ(info.AddShot(u"1", 11), 0); // the first record's id stays
    EXPECT_EQ(info.GetItemIDForShot(u"1"), 10);
    EXPECT_EQ(info.GetItemIDForShot(u"9"), -1);
    EXPECT_EQ(info.AddCamerasToShot(u"9", u"1", u""), 0);
    // Cameras and positions pair up by their place in the two lists: "1,3" with "left," gives
    // camera 1 "left" and camera 3 an empty position.
    EXPECT_EQ(info.AddCamerasToShot(u"1", u"1,3", u"left,"), 1);
    EXPECT_EQ(Narrow(info.GetPositionForCamera(u"1", u"1")), "left");
    EXPECT_EQ(Narrow(info.GetPositionForCamera(u"1", u"3")), "");
    EXPECT_EQ(Narrow(info.GetPositionForCamera(u"1", u"2")), "");
    EXPECT_EQ(Narrow(info.GetPositionForCamera(u"9", u"1")), "");

    info.AddShot(u"2", 20);
    // Camera 5 is listed and gets "high"; camera 7 is not and falls back to the "*" entry, "wide".
    info.AddCamerasToShot(u"2", u"5,*", u"high,wide");
    EXPECT_EQ(Narrow(info.GetPositionForCamera(u"2", u"7")), "wide");
    EXPECT_EQ(Narrow(info.GetPositionForCamera(u"2", u"5")), "high");
    info.AddShot(u"3", 30);

    // The filled string shows that a search without a result leaves the argument alone, here for
    // an unknown shot and later for shot 3, which has no cameras and no shot after it.
    StringW out(u"unchanged");
    info.GetNextShotNoForCamera(u"9", u"1", out);
    EXPECT_EQ(Narrow(out), "unchanged");
    info.GetNextShotNoForCamera(u"1", u"7", out); // "*" of shot 2
    EXPECT_EQ(Narrow(out), "2");
    out = u"unchanged";
    info.GetNextShotNoForCamera(u"3", u"7", out);
    EXPECT_EQ(Narrow(out), "unchanged");
    info.GetNextPositionForCamera(u"1", u"7", out);
    EXPECT_EQ(Narrow(out), "wide");
    // Shot 1 lists only 1 and 3, so the yes comes from shot 2 further on.
    EXPECT_EQ(info.InformationExistsForSpecificCamera(u"1", u"7"), 1);
    EXPECT_EQ(info.InformationExistsForSpecificCamera(u"3", u"7"), 0);
    EXPECT_EQ(info.InformationExistsForSpecificCamera(u"9", u"1"), 0);
    CArray<StringW, const WCHAR*> cameras;
    cameras.Add(u"8");
    EXPECT_EQ(info.InformationExistsForCameras(cameras), 1); // shot 2 lists "*"

    CArray<StringW, const WCHAR*> names;
    // GetShotList replaces the array's contents: with the stale name kept, the size would be 4.
    names.Add(u"stale");
    info.GetShotList(names);
    ASSERT_EQ(names.GetSize(), 3);
    EXPECT_EQ(Narrow(names[2]), "3");
    info.Empty();
    EXPECT_EQ(info.GetCount(), 0);
}

TEST(MCShotInfoHelperTest, DescriptionLinesOfBothCases) {
    CMCShotInfoHelper info;
    info.AddShot(u"1", 0);
    info.AddCamerasToShot(u"1", u"2", u"");
    CMCEntry everyLine = MakeEntry(u"all cameras");
    CMCEntry line1 = MakeEntry(u"for two");
    CMCEntry line2 = MakeEntry(u"for three");
    CMCEntry line3 = MakeEntry(u"three again");
    __mc_direction_state d1 = Dir(1, 0), d2 = Dir(0, 2), d3 = Dir(2, 1), d4 = Dir(3, 0);
    EXPECT_EQ(info.AddDescriptionToShot(u"9", u"2", &line1, d1), 0);

    // Shot 1 lists camera 2 but has no lines: one empty line, which is no entry.
    __mc_direction_state dir;
    EXPECT_EQ(info.GetNumberOfDescriptionLines(u"1", u"2"), 1);
    EXPECT_EQ(info.GetDescriptionEntry(u"1", u"2", 0, dir), nullptr);
    // Camera 3 is not listed: its own two lines, with their direction states.
    info.AddDescriptionToShot(u"1", u"3", &line2, d2);
    info.AddDescriptionToShot(u"1", u"3", &line3, d3);
    EXPECT_EQ(info.GetNumberOfDescriptionLines(u"1", u"3"), 2);
    CMCEntry* e = info.GetDescriptionEntry(u"1", u"3", 1, dir);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Codes(e->GetArray()), u"three again");
    EXPECT_EQ(dir.level, 2);
    EXPECT_EQ(dir.override, 1);
    EXPECT_EQ(info.GetDescriptionEntry(u"1", u"3", 2, dir), nullptr);
    // The lines for every camera come before a listed camera's own.
    info.AddDescriptionToShot(u"1", u"2", &line1, d1);
    // Added after the camera's own line yet returned before it, so the order comes from the helper
    // and not from the order of the calls. Camera 2 now has 1 + 1 = 2 lines.
    info.AddDescriptionToShot(u"1", u"*", &everyLine, d4);
    EXPECT_EQ(info.GetNumberOfDescriptionLines(u"1", u"2"), 2);
    e = info.GetDescriptionEntry(u"1", u"2", 0, dir);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Codes(e->GetArray()), u"all cameras");
    EXPECT_EQ(dir.level, 3);
    e = info.GetDescriptionEntry(u"1", u"2", 1, dir);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Codes(e->GetArray()), u"for two");
    EXPECT_EQ(dir.level, 1);
    // The stored lines are copies.
    line1 = MakeEntry(u"changed");
    EXPECT_EQ(Codes(info.GetDescriptionEntry(u"1", u"2", 1, dir)->GetArray()), u"for two");
    // Not listed: the "*" lines do not apply.
    EXPECT_EQ(info.GetNumberOfDescriptionLines(u"1", u"3"), 2);
    EXPECT_EQ(info.GetMaxDescriptionWidth(), 0); // no renderer attached
}

} // namespace
