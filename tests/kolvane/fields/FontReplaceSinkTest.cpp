/*
 * Drives CFontReplaceSink::ValidateFont with scripted host answers and checks the result code, the
 * change flag, the faces left in the descriptor and the questions put to the host. A missing face
 * leads to a question only when a sink is given and replacement is allowed; otherwise the call
 * ends with rcFontNotInstalled. Answers are remembered, so the order of calls on one sink matters.
 * CUnicodeManager is initialised once, before the first test of the suite.
 */
#include "kolvane/FontReplaceSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolvane/support/ScriptedFontReplaceSink.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UnicodeManager.h"

namespace {

CFontDescriptor Font(std::vector<const char*> faces) {
    CFontDescriptor font;
    font.SetSize(12);
    for (const char* face : faces)
        font.AddFont(face);
    return font;
}

std::vector<std::string> FacesOf(const CFontDescriptor& font) {
    std::vector<std::string> faces;
    for (int i = 0; i < font.GetCount(); ++i)
        faces.emplace_back(font.GetFont(i));
    return faces;
}

class FontReplaceSinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        try {
            CUnicodeManager::Initialise(0);
        } catch (CException* e) { // the settings key; the fonts are there all the same
            // The exception arrives as a pointer, so the handler has to dispose of it.
            e->Delete();
        }
    }
};

TEST_F(FontReplaceSinkTest, InstalledFacesNeedNoHost) {
    ScriptedFontReplaceSink sink;
    // Covers a descriptor with no faces, and one naming the same installed face twice in different
    // case.
    for (auto faces : {std::vector<const char*>{}, std::vector<const char*>{"Arial", "aRiAl"}}) {
        CFontDescriptor font = Font(faces);
        // Starting at 5 tells "left alone" apart from being set to 0 or 1.
        int changed = 5;
        EXPECT_EQ(CFontReplaceSink::ValidateFont(&sink, font, changed, 1).GetCode(), rcSuccess);
        EXPECT_EQ(changed, 5);
        EXPECT_EQ(FacesOf(font), FacesOf(Font(faces)));
    }
    EXPECT_TRUE(sink.questions.empty());
}

TEST_F(FontReplaceSinkTest, OneQuestionPerMissingFaceWhateverItsCase) {
    // The host's 159 counts as success.
    ScriptedFontReplaceSink sink({{rcMirrorCreationQueued, "Arial"}});
    CFontDescriptor first = Font({"Foo", "Arial"});
    CFontDescriptor second = Font({"FOO"});
    int changed = 0;
    EXPECT_EQ(CFontReplaceSink::ValidateFont(&sink, first, changed, 1).GetCode(), rcSuccess);
    EXPECT_EQ(changed, 1);
    // Reset by hand, since ValidateFont does not clear the flag when nothing changes. The next
    // check then proves that a remembered answer also counts as a change.
    changed = 0;
    EXPECT_EQ(CFontReplaceSink::ValidateFont(&sink, second, changed, 1).GetCode(), rcSuccess);
    EXPECT_EQ(changed, 1);
    // FOO was replaced through the answer given for Foo, so the host heard one question for two
    // descriptors.
    EXPECT_EQ(sink.questions, std::vector<std::string>{"Foo"});
    EXPECT_EQ(FacesOf(first), (std::vector<std::string>{"Arial", "Arial"}));
    EXPECT_EQ(FacesOf(second), std::vector<std::string>{"Arial"});
    // The two-argument form remembers as well; its choice is not checked again.
    ScriptedFontReplaceSink other({{rcSuccess, "Not Installed Either"}});
    CFontDescriptor third = Font({"Bar", "bar"});
    EXPECT_EQ(CFontReplaceSink::ValidateFont(&other, third, 1).GetCode(), rcSuccess);
    EXPECT_EQ(FacesOf(third),
              (std::vector<std::string>{"Not Installed Either", "Not Installed Either"}));
    EXPECT_EQ(other.questions, std::vector<std::string>{"Bar"});
}

TEST_F(FontReplaceSinkTest, ARefusalStopsTheWalkAndKeepsEarlierReplacements) {
    // The text that comes with a refusal must not reach the font, which is why it is a
    // recognisable word.
    ScriptedFontReplaceSink sink({{rcSuccess, "Arial"}, {rcCancelledByUser, "Ignored"}});
    CFontDescriptor font = Font({"Missing One", "Arial", "Missing Two", "Missing Three"});
    int changed = 0;
    resultCode result = CFontReplaceSink::ValidateFont(&sink, font, changed, 1);
    EXPECT_EQ(result.GetCode(), rcCancelledByUser);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(sink.questions, (std::vector<std::string>{"Missing One", "Missing Two"}));
    // Missing One was replaced before the refusal and stays replaced. Missing Three was never
    // reached, so it raised no question.
    EXPECT_EQ(FacesOf(font),
              (std::vector<std::string>{"Arial", "Arial", "Missing Two", "Missing Three"}));
}

TEST_F(FontReplaceSinkTest, WithoutReplacementAMissingFaceIsNamed) {
    ScriptedFontReplaceSink sink({{rcSuccess, "Arial"}});
    // Replacement is off in three ways: forbidden despite a sink, forbidden without one, and
    // allowed with nobody to ask.
    struct Case {
        CFontReplaceSink* sink;
        int allowReplace;
    } cases[] = {{&sink, 0}, {nullptr, 0}, {nullptr, 1}};
    for (const Case& c : cases) {
        CFontDescriptor font = Font({"Arial", "NoSuchFace", "Other Missing"});
        int changed = 0;
        resultCode result = CFontReplaceSink::ValidateFont(c.sink, font, changed, c.allowReplace);
        EXPECT_EQ(result.GetCode(), rcFontNotInstalled);
        // The message names the first missing face; Other Missing, later in the list, is not
        // mentioned.
        EXPECT_STREQ(result.GetMessageString(), "Font NoSuchFace is not installed on this system.");
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(FacesOf(font), FacesOf(Font({"Arial", "NoSuchFace", "Other Missing"})));
    }
    EXPECT_TRUE(sink.questions.empty());
    // Every form takes a null sink.
    CFontDescriptor installed = Font({"Arial"});
    CFontDescriptor missing = Font({"NoSuchFace"});
    EXPECT_EQ(CFontReplaceSink::ValidateFont(nullptr, installed).GetCode(), rcSuccess);
    EXPECT_EQ(CFontReplaceSink::ValidateFont(nullptr, installed, 1).GetCode(), rcSuccess);
    EXPECT_EQ(CFontReplaceSink::ValidateFont(nullptr, missing).GetCode(), rcFontNotInstalled);
    EXPECT_EQ(CFontReplaceSink::ValidateFont(nullptr, missing, 1).GetCode(), rcFontNotInstalled);
}

} // namespace
