/*
 * Checks how a banner record is built, streamed, stored and drawn, on a drawing context that logs
 * its calls as text. Free helpers build record bytes by hand and turn read failures into strings,
 * so that a test compares plain values. The fixture prepares the screen, the colours and a
 * two-field story; its render helpers empty the log, draw once and hand back the logged lines. The
 * BIDI flag and the armed font failure are not fixture members, so they are reset after a test.
 */
#include "kolvane/BannerData.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/TextColourTable.h"
#include "kolvane/support/MapConfigNode.h"
#include "kolvane/support/RecordStreams.h"
#include "kolvane/support/ScriptedFontReplaceSink.h"
#include "ostrel/Ostrel.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "support/RegistryFolder.h"
#include "tavrel/UnicodeManager.h"

namespace {

// The stream form of the default active banner, low byte first: version 0x0101 (257), enabled 1,
// trailing interval 0, padding 0, a count of 2 with the ids 2 and 1, the font with size 0x48 = 72
// and "Arial" as a two-byte length and UTF-16 units, then colour 0.
const Bytes kDefaultRecord = {0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00,
                              0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x48,
                              0x00, 0x00, 0x00, 0x05, 0x00, 0x41, 0x00, 0x72, 0x00, 0x69, 0x00,
                              0x61, 0x00, 0x6C, 0x00, 0x00, 0x00, 0x00, 0x00};

std::vector<DWORD> Ids(const CBannerData& banner) {
    CDWordArray ids;
    banner.GetFields(ids);
    return std::vector<DWORD>(ids.GetData(), ids.GetData() + ids.GetSize());
}

CFontDescriptor Font(const char* face, int size) {
    CFontDescriptor font;
    font.SetSize(size);
    font.AddFont(face);
    return font;
}

// A record of the given version with the given ids, font and colour.
Bytes Record(DWORD version, std::vector<DWORD> ids, const char16_t* face, int size, int colour) {
    Bytes b;
    PutU32(b, version);
    PutU32(b, 1);  // enabled
    PutU32(b, 4);  // trailing interval
    PutU32(b, 10); // padding
    // The count follows four 4-byte values, so it sits at offset 16 and the ids start at offset
    // 20. The tests that cut or damage a record rely on these offsets.
    PutU32(b, static_cast<uint32_t>(ids.size()));
    for (DWORD id : ids)
        PutU32(b, id);
    PutU32(b, 1);
    PutU32(b, static_cast<uint32_t>(size));
    PutText(b, face);
    if (version >= 257)
        PutU32(b, static_cast<uint32_t>(colour));
    return b;
}

std::string ReadInto(CBannerData& banner, const Bytes& bytes) {
    return ReadError(bytes, [&](CStream& s) { banner.ReadStream(s); });
}

// Whether the call throws a framework exception (which is deleted).
bool Throws(const std::function<void()>& call) {
    // The framework throws its exceptions by pointer, and the catcher has to free them with
    // Delete. Exceptions of other types pass through to the test runner.
    try {
        call();
    } catch (CException* e) {
        e->Delete();
        return true;
    }
    return false;
}

std::string Colour(COLORREF c) {
    char text[8];
    // A COLORREF holds red in its low byte, so 0x112233 comes out as "#332211". The buffer fits
    // '#', six digits and the terminator exactly.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

class BannerDataTest : public ::testing::Test {
protected:
    // Node keys are formatted by the platform's strings.
    static void SetUpTestSuite() {
        ASSERT_TRUE(OstrelLoadLibrary(ZELPLATFORM_PATH));
        ASSERT_TRUE(zelInitProcess("banner-tests"));
    }
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        CUnicodeManager* manager = CUnicodeManager::GetObjectA();
        try {
            CUnicodeManager::Initialise(0);
        } catch (CException* e) {
            e->Delete();
        }
        // The flag belongs to the manager and outlives the fixture, so its old value is kept for
        // TearDown before it is switched off.
        m_bidiBefore = manager->IsBIDIEnabled(0);
        manager->SetBIDIEnabled(0);
        ASSERT_TRUE(m_dc.CreateCompatibleDC(nullptr));
        m_colours.InitDefaultValues(0);
        m_colours.SetBackgroundAndMainTextColour(0x112233, 0x445566);
        m_story.SetValue(2, u"12");
        m_story.SetValue(1, u"Fire");
    }
    void TearDown() override {
        // A test may end with a font failure still armed; error 0 disarms it so that the next test
        // can make fonts.
        FailNextGdiCreation(GdiCreation::Font, 0);
        CUnicodeManager::GetObjectA()->SetBIDIEnabled(m_bidiBefore);
    }

    // The drawing calls of one render, the font selections left out.
    std::vector<std::string> Render(CBannerData& banner, const CFieldStore& story,
                                    const CRect& rect = CRect(20, 30, 420, 200)) {
        ClearDrawingLog(m_dc);
        banner.Render(m_dc, rect, story, m_colours);
        std::vector<std::string> calls;
        for (const std::string& line : GetDrawingLog(m_dc)) {
            if (line.rfind("SelectObject", 0) != 0)
                calls.push_back(line);
        }
        return calls;
    }
    // The text and font of the one text output of a render.
    std::string Drawn(CBannerData& banner, const CFieldStore& story) {
        std::string found;
        for (const std::string& line : Render(banner, story)) {
            if (line.rfind("ExtTextOutW", 0) != 0)
                continue;
            // The first quote opens the drawn text, ahead of the quoted face name. One output
            // gives, for example, "Fire  " font("Arial",72,400,0,0).
            size_t text = line.find('"');
            size_t font = line.find("font(");
            found += line.substr(text, line.find('"', text + 1) - text + 1) + " " +
                     line.substr(font, line.find(')', font) - font + 1);
        }
        return found;
    }

    RegistryFolder m_registry;
    CDC m_dc;
    CTextColourTable m_colours;
    CFieldStore m_story;
    int m_bidiBefore = 0;
};

} // namespace

TEST_F(BannerDataTest, DefaultsAndGoldenRecord) {
    CBannerData banner;
    EXPECT_FALSE(banner.IsValid());
    EXPECT_FALSE(banner.IsActive());
    EXPECT_EQ(banner.GetHeight(), 2);
    EXPECT_EQ(banner.GetTrailingInterval(), 0);
    EXPECT_EQ(banner.GetPaddingSize(), 0);

    banner.CreateDefaultActive();
    EXPECT_TRUE(banner.IsValid());
    EXPECT_TRUE(banner.IsActive());
    EXPECT_EQ(Ids(banner), (std::vector<DWORD>{2, 1}));
    EXPECT_TRUE(banner.ContainsField(1));
    EXPECT_FALSE(banner.ContainsField(7));
    EXPECT_STREQ(banner.GetFontDescriptor().GetCombinedString(), "72\n1\nArial\n");
    EXPECT_EQ(Written([&](CStream& s) { banner.WriteStream(s); }), kDefaultRecord);

    banner.CreateDefaultInactive();
    EXPECT_TRUE(banner.IsValid());
    EXPECT_FALSE(banner.IsActive());
    EXPECT_EQ(banner.GetHeight(), 2);
    EXPECT_TRUE(Render(banner, m_story).empty());
}

TEST_F(BannerDataTest, StreamVersionsAndShortRecords) {
    CBannerData banner;
    banner.SetColour(3);
    EXPECT_EQ(ReadInto(banner, Record(256, {1}, u"Arial", 20, 0)), "");
    EXPECT_TRUE(banner.IsValid());
    EXPECT_EQ(banner.WhichColour(), 3); // version 256 carries no colour
    EXPECT_EQ(banner.GetTrailingInterval(), 4);
    EXPECT_EQ(banner.GetPaddingSize(), 10);
    EXPECT_EQ(ReadInto(banner, Record(257, {7, 1}, u"Arial", 20, 2)), "");
    EXPECT_EQ(banner.GetColour(), 2);
    EXPECT_EQ(Ids(banner), (std::vector<DWORD>{7, 1}));

    // 258 is 0x0102 and is shown as 1.02. The refused version leaves the banner invalid, although
    // it held a good record before.
    EXPECT_EQ(ReadInto(banner, Record(258, {1}, u"Arial", 20, 0)),
              "Invalid object version found.  Object=[CBannerData], version found=1.02, max "
              "supported version=1.01");
    EXPECT_FALSE(banner.IsValid());

    const Bytes full = Record(257, {2, 1, 9}, u"Arial", 20, 1);
    // Tries each length short of the whole record. A cut of 27 holds the 20 bytes up to the count
    // and one complete id, (27 - 20) / 4 = 1, so at most one id may be kept. Up to 20 the limit is
    // 0, which shows that the two default ids are dropped even when nothing can be read. The
    // condition cut > 20 keeps the unsigned subtraction from wrapping.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        CBannerData target;
        target.CreateDefaultActive();
        ASSERT_NE(ReadInto(target, Bytes(full.begin(), full.begin() + cut)), "") << cut;
        EXPECT_FALSE(target.IsValid());
        EXPECT_LE(Ids(target).size(), std::min<size_t>(3, cut > 20 ? (cut - 20) / 4 : 0));
    }

    // A count far beyond the ids there: the one present is kept, then the stream ends.
    Bytes huge = Record(257, {5}, u"Arial", 20, 0);
    // Bytes 16 to 19 are the count, which becomes 0x7FFFFFFF. The 24 bytes left hold the first id
    // and no more, so ids have to be added as they arrive, not after room is made for the
    // announced number.
    huge[16] = 0xFF;
    huge[17] = 0xFF;
    huge[18] = 0xFF;
    huge[19] = 0x7F;
    huge.resize(24);
    EXPECT_NE(ReadInto(banner, huge), "");
    EXPECT_EQ(Ids(banner), (std::vector<DWORD>{5}));
}

TEST_F(BannerDataTest, RenderDrawsTheBandOnce) {
    CBannerData banner;
    banner.CreateDefaultActive();
    banner.SetPaddingSize(10);
    banner.SetTrailingInterval(4);
    EXPECT_EQ(banner.GetHeight(), 86);
    const std::vector<std::string> calls = Render(banner, m_story);
    ASSERT_EQ(calls.size(), 5u) << ::testing::PrintToString(calls);
    EXPECT_EQ(calls[0], "SaveDC 1");
    // The band is drawn in reverse: the table's background colour is used for the text, and its
    // main text colour fills the band.
    EXPECT_EQ(calls[1], "SetTextColor " + Colour(0x112233));
    EXPECT_EQ(calls[2], "SetBkColor " + Colour(0x445566));
    // The band ends at 30 + 72 + 10 = 112, so the trailing interval of 4 counts in the height of
    // 86 but is not painted. The text starts half the padding down, at 30 + 5 = 35. Options 0x6
    // are ETO_OPAQUE and ETO_CLIPPED, so one call both fills the rectangle and clips the text to
    // it. Two spaces follow each value.
    EXPECT_EQ(calls[3].rfind("ExtTextOutW 20,35 options=0x6 rect=20,30,420,112 \"12  Fire  \"", 0),
              0u)
        << calls[3];
    EXPECT_NE(calls[3].find("font(\"Arial\",72,400,0,0)"), std::string::npos) << calls[3];
    EXPECT_EQ(calls[4], "RestoreDC 1");
}

TEST_F(BannerDataTest, OnlyStringFieldsOfTheStoryAreDrawn) {
    CBannerData banner;
    banner.CreateDefaultActive();
    // Field 2 has no value here, so it is left out together with its two spaces.
    CFieldStore untitled;
    untitled.SetValue(1, u"Fire");
    EXPECT_EQ(Drawn(banner, untitled).substr(0, 8), "\"Fire  \"");

    // Field 9 is an integer field, 651 and 0xFFFFFFFF have no type: all skipped, even with
    // a text stored under them.
    CDWordArray ids;
    for (DWORD id : {9u, 651u, 0xFFFFFFFFu, 1u})
        ids.Add(id);
    banner.SetFields(ids);
    CFieldStore story = m_story;
    story.SetValue(9, u"180");
    story.SetValue(651, u"x");
    EXPECT_EQ(Drawn(banner, story).substr(0, 8), "\"Fire  \"");

    // Nothing to show still draws the empty band.
    CFieldStore empty;
    EXPECT_EQ(Drawn(banner, empty).substr(0, 2), "\"\"");
}

TEST_F(BannerDataTest, ColourOutsideThePaletteDrawsWithTheMainTextColour) {
    m_colours.SetBackgroundAndMainTextColour(0xFFFFFF, 0x000001);
    // 99, -1 and 16 fall back to palette entry 0, while 3 is used as it is. The fallback is for
    // drawing alone: the banner still reports the number it was given.
    for (int colour : {99, -1, 16, 3}) {
        CBannerData banner;
        banner.CreateDefaultActive();
        banner.SetColour(colour);
        std::vector<std::string> calls = Render(banner, m_story);
        ASSERT_GE(calls.size(), 3u);
        const int used = colour == 3 ? 3 : 0;
        EXPECT_EQ(calls[2], "SetBkColor " + Colour(m_colours.GetText(used))) << colour;
        EXPECT_EQ(banner.WhichColour(), colour);
    }
}

TEST_F(BannerDataTest, FontsAreMadeOnceAndAnewAfterEveryChange) {
    CBannerData banner;
    banner.CreateDefaultActive();
    Render(banner, m_story);
    // From here a font that is made fails: drawing and measuring must reuse the first.
    FailNextGdiCreation(GdiCreation::Font, ERROR_NOT_ENOUGH_MEMORY);
    Render(banner, m_story);
    Render(banner, m_story);
    EXPECT_EQ(banner.GetHeight(), 72);
    // A copy starts without the renderer and makes its own.
    CBannerData copy(banner);
    EXPECT_TRUE(copy.IsValid());
    // The copy's first font uses up the armed failure and throws, which also shows that the calls
    // above did not ask for a new font. The failure counts once, so the next call makes the font
    // and measures 72.
    EXPECT_TRUE(Throws([&] { copy.GetHeight(); }));
    EXPECT_EQ(copy.GetHeight(), 72);

    // The changes run in turn on one banner, so each has to drop the font left by the step before,
    // and each expects a font that differs from it.
    struct Change {
        const char* what;
        std::function<void(CBannerData&)> apply;
        const char* font;
    } changes[] = {
        {"read",
         [](CBannerData& b) {
             ASSERT_EQ(ReadInto(b, Record(257, {2, 1}, u"DejaVu Sans", 20, 0)), "");
         },
         "font(\"DejaVu Sans\",20,400,0,0)"},
        {"setter", [](CBannerData& b) { b.SetFontDescriptor(Font("Liberation Serif", 30)); },
         "font(\"Liberation Serif\",30,400,0,0)"},
        {"defaults", [](CBannerData& b) { b.CreateDefaultActive(); }, "font(\"Arial\",72,400,0,0)"},
        {"assignment",
         [](CBannerData& b) {
             CBannerData other;
             other.CreateDefaultActive();
             other.SetFontDescriptor(Font("DejaVu Sans", 12));
             b = other;
         },
         "font(\"DejaVu Sans\",12,400,0,0)"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply(banner);
        FailNextGdiCreation(GdiCreation::Font, 0);
        EXPECT_EQ(Drawn(banner, m_story).find(change.font) != std::string::npos, true);
    }
    EXPECT_EQ(banner.GetHeight(), 12);
}

TEST_F(BannerDataTest, ValidationReplacesTheFontAndTheRenderer) {
    CBannerData banner;
    banner.CreateDefaultActive();
    Render(banner, m_story);
    banner.SetFontDescriptor(Font("No Such Face", 20));
    EXPECT_EQ(banner.ValidateData(nullptr).GetCode(), rcFontNotInstalled);

    // The script holds a single answer. The second validation must succeed without another
    // question, because the replacement face is now part of the banner's font; the size of 20 is
    // kept.
    ScriptedFontReplaceSink sink({{rcSuccess, "DejaVu Sans"}});
    EXPECT_TRUE(banner.ValidateData(&sink).Success());
    EXPECT_EQ(sink.questions, (std::vector<std::string>{"No Such Face"}));
    EXPECT_NE(Drawn(banner, m_story).find("font(\"DejaVu Sans\",20"), std::string::npos);
    EXPECT_TRUE(banner.ValidateData(&sink).Success());
    EXPECT_EQ(sink.questions.size(), 1u);
}

TEST_F(BannerDataTest, InitFromField) {
    CBannerData banner;
    CFieldStore fields;
    // The last argument decides what an absent field means: 0 gives FALSE and leaves the banner
    // invalid, 1 fills in the active defaults.
    EXPECT_FALSE(banner.InitFromField(fields, 300, 0));
    EXPECT_FALSE(banner.IsValid());
    EXPECT_TRUE(banner.InitFromField(fields, 300, 1));
    EXPECT_TRUE(banner.IsActive());
    EXPECT_EQ(Ids(banner), (std::vector<DWORD>{2, 1}));

    const Bytes record = Record(257, {7}, u"DejaVu Sans", 20, 4);
    fields.SetValue(300, record.data(), static_cast<DWORD>(record.size()));
    EXPECT_TRUE(banner.InitFromField(fields, 300, 0));
    EXPECT_EQ(Ids(banner), (std::vector<DWORD>{7}));
    EXPECT_EQ(banner.GetColour(), 4);
    EXPECT_EQ(banner.GetHeight(), 34);

    // Two of the four colour bytes are gone. A damaged record throws even with the last argument
    // at 1, since the defaults replace an absent field, not a broken one.
    const Bytes cut(record.begin(), record.end() - 2);
    fields.SetValue(300, cut.data(), static_cast<DWORD>(cut.size()));
    EXPECT_TRUE(Throws([&] { banner.InitFromField(fields, 300, 1); }));
    EXPECT_FALSE(banner.IsValid());
}

TEST_F(BannerDataTest, ConfigurationNode) {
    CBannerData banner;
    banner.CreateDefaultActive();
    banner.SetTrailingInterval(-3);
    banner.SetPaddingSize(8);
    banner.SetColour(2);
    MapConfigNode node;
    banner.Save(&node);
    EXPECT_EQ(node.values["enabled"].kind, MapConfigNode::Value::Kind::Bool);
    EXPECT_EQ(node.values["trailing-interval"].bits, static_cast<std::uint64_t>(-3));
    EXPECT_EQ(node.values["field-1"].bits, 2u);
    EXPECT_EQ(node.values["field-2"].bits, 1u);
    EXPECT_EQ(node.values["font-font-1"].text, "Arial");

    CBannerData read;
    EXPECT_TRUE(read.Load(&node));
    EXPECT_TRUE(read.IsValid());
    EXPECT_EQ(Written([&](CStream& s) { read.WriteStream(s); }),
              Written([&](CStream& s) { banner.WriteStream(s); }));

    // Without "enabled" it loads enabled; the other plain values default to 0.
    node.values.erase("enabled");
    node.values.erase("colour");
    node.values.erase("padding-size");
    // Set to something other than 0 so that the default is seen to overwrite it. A version 256
    // stream differs: it leaves the colour as it was.
    read.SetColour(5);
    EXPECT_TRUE(read.Load(&node));
    EXPECT_TRUE(read.IsActive());
    EXPECT_EQ(read.GetColour(), 0);
    EXPECT_EQ(read.GetPaddingSize(), 0);

    node.values.erase("field-2");
    // The load stops at the missing second id. The id read before it stays in the list, but the
    // banner is invalid.
    EXPECT_FALSE(read.Load(&node));
    EXPECT_FALSE(read.IsValid());
    EXPECT_EQ(Ids(read), (std::vector<DWORD>{2}));

    MapConfigNode noFont;
    banner.Save(&noFont);
    noFont.values.erase("font-size");
    EXPECT_FALSE(read.Load(&noFont));
    EXPECT_FALSE(read.IsValid());
    EXPECT_FALSE(read.Load(nullptr));
}
