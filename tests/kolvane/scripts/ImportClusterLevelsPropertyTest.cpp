// Random texts of clusters whose parts a face may lack or a direction may pull apart (keycaps,
// letters with variation selectors, enclosing marks after Latin, Hebrew and Arabic letters,
// after an ideograph and after the joiner, the joiner between letters and between emoji),
// among Arabic words with their marks, pointed Hebrew words, Latin words, digits and spaces,
// through both import targets with the ordering off and on, on the raster back end with faces
// that hold the marks the text's faces lack: every stored line measured whole is within its
// width, unless it holds a single cluster; and the ordering gives every unit of a cluster of a
// stored line the level of the cluster's first unit, at either base level, with and without
// the script line's rules. The first cases are the shapes first found measured wider whole
// than stored.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "kolvane/FieldStore.h"
#include "kolvane/ImportTarget.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/SingleColumnText.h"
#include "kolvane/TextColourTable.h"
#include "kolvane/support/MultiColumnDoubles.h"
#include "kolvane/support/SingleColumnDoubles.h"
#include "platform/HostSettings.h"
#include "support/MoreFonts.h"
#include "tavrel/BidiReorder.h"

namespace {

// SplitMix64: the same texts on every machine.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 115) {}
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    char16_t From(char16_t first, char16_t last) {
        return static_cast<char16_t>(first + Below(last - first + 1));
    }
    template <size_t N> const char16_t* Of(const char16_t* const (&choices)[N]) {
        return choices[Below(static_cast<int>(N))];
    }

private:
    uint64_t m_state;
};

char16_t Letter(Random& r) {
    switch (r.Below(3)) {
        case 0:
            return r.From(u'a', u'z');
        case 1:
            return r.From(0x05D0, 0x05EA);
        default:
            return r.From(0x0628, 0x063A);
    }
}

// One cluster of many units, or a run of the plain text around them.
std::u16string Piece(Random& r) {
    static const char16_t* const kEnclosing[] = {u"\u20DD", u"\u20E3"};
    static const char16_t* const kSelectors[] = {u"\uFE0E", u"\uFE0F"};
    std::u16string s;
    switch (r.Below(12)) {
        case 0: // a keycap, now and then without its selector
            s = std::u16string(1, u"0123456789#*"[r.Below(12)]);
            return s + (r.Below(4) == 0 ? u"" : u"\uFE0F") + u"\u20E3";
        case 1: // a letter with a variation selector
            return std::u16string(1, Letter(r)) + r.Of(kSelectors);
        case 2: // a letter or an ideograph with enclosing marks
            s = r.Below(4) == 0 ? u"\u6587" : std::u16string(1, Letter(r));
            for (int n = 1 + r.Below(2); n > 0; --n)
                s += r.Of(kEnclosing);
            return s;
        case 3: // enclosing marks after the joiner, after a letter or a space
            s = r.Below(2) == 0 ? std::u16string(1, Letter(r)) : u" ";
            s += u"\u200D";
            for (int n = 1 + r.Below(4); n > 0; --n)
                s += r.Of(kEnclosing);
            return s;
        case 4: { // the joiner between letters or between emoji
            static const char16_t* const kJoined[] = {u"\u0628\u200D\u0628", u"a\u200Db",
                                                      u"\U0001F468\u200D\U0001F469",
                                                      u"\u05D0\u200D\u05D1"};
            return r.Of(kJoined);
        }
        case 5:
        case 6: // an Arabic word, sometimes with marks
            for (int n = 1 + r.Below(6); n > 0; --n) {
                s += r.From(0x0627, 0x063A);
                if (r.Below(4) == 0)
                    s += r.From(0x064B, 0x0652);
            }
            return s;
        case 7: // a Hebrew word, sometimes pointed
            for (int n = 1 + r.Below(6); n > 0; --n) {
                s += r.From(0x05D0, 0x05EA);
                if (r.Below(4) == 0)
                    s += r.From(0x05B0, 0x05B9);
            }
            return s;
        case 8: // a Latin word
            for (int n = 1 + r.Below(7); n > 0; --n)
                s += r.From(u'a', u'z');
            return s;
        case 9: // a number
            for (int n = 1 + r.Below(3); n > 0; --n)
                s += r.From(u'0', u'9');
            return s;
        default:
            return u" ";
    }
}

std::u16string RandomText(uint64_t seed) {
    Random r(seed);
    const int length = 10 + r.Below(120);
    std::u16string text;
    while (static_cast<int>(text.size()) < length)
        text += Piece(r);
    return text;
}

struct Case {
    std::u16string text;
    int width;
};

std::u16string Repeated(const std::u16string& piece, int times) {
    std::u16string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

std::vector<Case> Cases() {
    std::vector<Case> cases = {
        {Repeated(u"\u0628 #\uFE0F\u20E3 ", 12), 110},
        {u"\u05D1 #\uFE0F\u20E3", 18},
        {u"\u05D0 x #\uFE0F\u20E3 y", 60},
        {u"x \u200D" + Repeated(u"\u20DD", 7) + u"\u6587 x", 100},
        {u"\u0627\u20E3", 10},
        {u"\u0627\u064B\u20E3\u20E3( ", 25},
    };
    static const int kWidths[] = {20, 45, 110, 230, 600};
    for (int i = 0; i < 120; ++i)
        cases.push_back({RandomText(static_cast<uint64_t>(i)), kWidths[i % 5]});
    return cases;
}

// Whether each unit of the text starts a cluster, as the character break iterator finds
// them in the text on its own.
std::vector<bool> ClusterStarts(const std::u16string& text) {
    std::vector<bool> starts(text.size() + 1, false);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    EXPECT_TRUE(U_SUCCESS(status));
    if (!it)
        return std::vector<bool>(text.size() + 1, true);
    const icu::UnicodeString s(text.data(), static_cast<int32_t>(text.size()));
    it->setText(s);
    for (int32_t p = it->first(); p != icu::BreakIterator::DONE; p = it->next())
        starts[static_cast<size_t>(p)] = true;
    return starts;
}

// The clusters of a line's characters.
int Clusters(const std::u16string& line) {
    const std::vector<bool> starts = ClusterStarts(line);
    int clusters = 0;
    for (size_t i = 0; i < line.size(); ++i)
        clusters += starts[i] ? 1 : 0;
    return clusters;
}

// The ordering of a line's characters, as the renderer orders a logical text and as the
// script targets order a line at either base level: no cluster's units on two levels.
void CheckLevels(const std::string& where, const std::u16string& line) {
    const std::vector<bool> starts = ClusterStarts(line);
    BidiLineRules rules;
    rules.endTakesPrevious = true;
    rules.neutralsFromNeighbours = true;
    rules.withoutText = true;
    BidiReordering result;
    for (int base : {-1, 0, 1}) {
        for (bool scriptRules : {false, true}) {
            BidiReorder(line.c_str(), static_cast<int>(line.size()), result, base, 0,
                        scriptRules ? &rules : nullptr);
            for (size_t k = 1; k < line.size(); ++k)
                EXPECT_TRUE(starts[k] || result.levels[k] == result.levels[k - 1])
                    << where << ": unit " << k << " is on level " << int(result.levels[k])
                    << ", the unit before it on " << int(result.levels[k - 1]) << " (base " << base
                    << (scriptRules ? ", the script line's rules" : "") << ")";
        }
    }
}

std::string Where(const char* target, size_t index, const Case& c, int line, int bidi) {
    return std::string(target) + " case " + std::to_string(index) + " width " +
           std::to_string(c.width) + " ordering " + (bidi ? "on" : "off") + " line " +
           std::to_string(line);
}

class ImportClusterLevelsProperty : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
        manager = StartUnicodeManager(0);
    }
    void TearDown() override { manager->SetBIDIEnabled(0); }

    // Faces that hold the enclosing marks, which the text's faces lack.
    MoreFonts symbols{"/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf",
                      "/usr/share/fonts/truetype/noto/NotoSansSymbols-Regular.ttf"};
    RegistryFolder registry;
    CUnicodeManager* manager = nullptr;
};

} // namespace

TEST_F(ImportClusterLevelsProperty, SingleColumn) {
    const std::vector<Case> cases = Cases();
    for (size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        for (int bidi : {0, 1}) {
            manager->SetBIDIEnabled(bidi);
            FakeSCOwner owner;
            owner.table.CreateDefault(0, 180);
            owner.width = c.width;
            CFieldStore fields;
            std::unique_ptr<CImportTarget> target(
                CSingleColumnText::CreateImportTarget(&owner, &fields));
            ASSERT_TRUE(target->Prepare(nullptr, 0).Success());
            ASSERT_TRUE(target->BeginText(100, 0x0409).Success());
            ASSERT_TRUE(target->WriteScriptFormatString(c.text.c_str()).Success()) << index;
            ASSERT_TRUE(target->EndText().Success());
            ASSERT_TRUE(target->Complete().Success());
            std::unique_ptr<CTextObject> result(target->DetachResult());
            auto* document = dynamic_cast<CSingleColumnText*>(result.get());
            ASSERT_NE(document, nullptr);
            // Measured again whole: at width 0 nothing is cut or pulled.
            owner.width = 0;
            int rewrapped = 0;
            ASSERT_TRUE(
                document->ValidateData(nullptr, nullptr, 1, rewrapped, fields, 0).Success());
            for (int i = 0; i < document->GetLineCount(); ++i) {
                const std::string where = Where("sc", index, c, i, bidi);
                // The characters of the line, the script's codes aside.
                const StringW& data = document->GetLine(i)->GetData();
                std::u16string line;
                for (int k = 0; k < data.GetLength(); ++k)
                    if (data[k] < 0xF000 || data[k] > 0xF3FF)
                        line += data[k];
                const int whole = document->GetLine(i)->GetSize().cx;
                if (index < 6)
                    printf("%s stored? whole %d units %zu\n", where.c_str(), whole, line.size());
                EXPECT_TRUE(whole <= c.width || Clusters(line) <= 1)
                    << where << " measures " << whole << " whole";
                CheckLevels(where, line);
            }
        }
    }
}

TEST_F(ImportClusterLevelsProperty, MultiColumn) {
    const std::vector<Case> cases = Cases();
    for (size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        for (int bidi : {0, 1}) {
            manager->SetBIDIEnabled(bidi);
            TestOwner owner;
            owner.presenters.CreateDefault(0, 180);
            owner.layout.SetDefaultFont("Arial", 12, -1);
            const int column = owner.layout.GetScriptColumn();
            owner.layout.SetColumnWidth(column, c.width);
            CFieldStore fields;
            std::unique_ptr<CImportTarget> target(
                CMultiColumnText::CreateImportTarget(&owner, &fields));
            ASSERT_TRUE(target->Prepare(nullptr, 0).Success());
            ASSERT_TRUE(target->BeginText(100, 0x0409).Success());
            ASSERT_TRUE(target->WriteScriptFormatString(c.text.c_str()).Success()) << index;
            ASSERT_TRUE(target->EndText().Success());
            ASSERT_TRUE(target->Complete().Success());
            std::unique_ptr<CMultiColumnText> document(
                static_cast<CMultiColumnText*>(target->DetachResult()));
            ASSERT_NE(document, nullptr);
            ASSERT_EQ(document->GetSectionCount(), 1);
            auto* section = static_cast<CMCTextSection*>(document->GetSection(0));
            // Every stored line measured whole, as the section measures its lines again: the
            // direction read on from the column's top, line after line.
            CTextColourTable colours;
            colours.InitDefaultValues(1);
            CMCScriptDraw draw;
            draw.Initialise(colours, document->GetControlFont(), -1);
            draw.AttachText(document.get());
            __mc_direction_state dir;
            section->GetDirectionStatus(column, 0, dir);
            const int baseDir = document->GetBaseDirection(column);
            for (int k = 0; k < section->GetLineCount(); ++k) {
                const CMCEntry* entry = section->GetEntry(column, k);
                if (entry == nullptr || entry->IsEmpty())
                    continue;
                const std::string where = Where("mc", index, c, k, bidi);
                std::u16string line;
                for (const CMCItem& item : entry->GetArray())
                    if (!item.IsControl() && !item.IsString())
                        line += static_cast<char16_t>(item.GetChar());
                const CSize whole = draw.Editor_CalcDataStringSize(
                    entry->GetArray(), section->GetSectionNumber(), dir, baseDir);
                if (index < 6)
                    printf("%s stored %d whole %d units %zu\n", where.c_str(),
                           (int)entry->GetSize().cx, (int)whole.cx, line.size());
                EXPECT_TRUE(
                    section->DataOfCountFitsInColumn(column, entry->GetCharCount(), whole) != 0 ||
                    Clusters(line) <= 1)
                    << where << " measures " << whole.cx << " whole";
                CheckLevels(where, line);
            }
        }
    }
}
