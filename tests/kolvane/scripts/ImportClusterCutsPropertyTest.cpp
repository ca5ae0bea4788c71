// Random texts of what a reader takes for one character though it is many units (emoji
// with skin tones, families joined by zero-width joiners, flags, keycaps, tag sequences,
// ideographs of the second plane with variation selectors, Adlam with its marks,
// mathematical letters, letters with variation selectors of both planes, Hangul syllables
// of jamo, pointed Hebrew and Arabic with its marks), mostly without a space, through both
// import targets at widths that force cuts inside words: the lines joined give the text
// back, and no line ends inside an extended grapheme cluster, as the character break
// iterator finds them in the whole text on its own. Words whose break opportunity (a space,
// a hyphen, an ideograph) is followed by what the cluster rules join to it hold the same at
// widths that end lines at those opportunities.
//
// Random texts of clusters whose parts a face may lack or a direction may pull apart (keycaps,
// letters with variation selectors, enclosing marks after Latin, Hebrew and Arabic letters,
// after an ideograph and after the joiner, the joiner between letters and between emoji),
// among Arabic words with their marks, pointed Hebrew words, Latin words, digits and spaces,
// through both targets with the ordering off and on, on the raster back end with faces that
// hold the marks the text's faces lack: every stored line measured whole is within its width,
// unless it holds a single cluster; and the ordering gives every unit of a cluster of a stored
// line the level of the cluster's first unit, at either base level, with and without the
// script line's rules. The first cases are the shapes first found measured wider whole than
// stored.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "kolvane/FieldStore.h"
#include "kolvane/ImportTarget.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/Presenter.h"
#include "kolvane/SingleColumnText.h"
#include "kolvane/support/LinesMeasuredWhole.h"
#include "kolvane/support/MultiColumnDoubles.h"
#include "kolvane/support/SingleColumnDoubles.h"
#include "platform/HostSettings.h"
#include "support/MoreFonts.h"
#include "tavrel/BidiReorder.h"

namespace {

// SplitMix64: the same texts on every machine.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 77) {}
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    char32_t From(char32_t first, char32_t last) {
        return first + static_cast<char32_t>(Below(static_cast<int>(last - first + 1)));
    }
    template <size_t N> const char16_t* Of(const char16_t* const (&choices)[N]) {
        return choices[Below(static_cast<int>(N))];
    }

private:
    uint64_t m_state;
};

std::u16string Units(char32_t c) {
    if (c < 0x10000)
        return {static_cast<char16_t>(c)};
    c -= 0x10000;
    return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

std::u16string SkinTone(Random& r) {
    return Units(r.From(0x1F3FB, 0x1F3FF));
}

// One cluster (or, for a lone regional indicator, part of a flag with what follows).
std::u16string Cluster(Random& r) {
    std::u16string s;
    switch (r.Below(14)) {
        case 0: // an emoji with a skin tone
            return Units(r.Below(2) == 0 ? 0x1F44D : r.From(0x1F466, 0x1F469)) + SkinTone(r);
        case 1: { // a family, its members with or without skin tones
            static const char32_t kMembers[] = {0x1F468, 0x1F469, 0x1F467, 0x1F466};
            for (int n = 2 + r.Below(3); n > 0; --n) {
                if (!s.empty())
                    s += u'\u200D';
                s += Units(kMembers[r.Below(4)]);
                if (r.Below(2) == 0)
                    s += SkinTone(r);
            }
            return s;
        }
        case 2: // a flag, now and then a lone indicator
            s = Units(r.From(0x1F1E6, 0x1F1FF));
            if (r.Below(5) != 0)
                s += Units(r.From(0x1F1E6, 0x1F1FF));
            return s;
        case 3: // a keycap
            return std::u16string{u"0123456789#*"[r.Below(12)]} + u"\uFE0F\u20E3";
        case 4: // a tag sequence
            s = Units(0x1F3F4);
            for (int n = 2 + r.Below(5); n > 0; --n)
                s += Units(r.From(0xE0061, 0xE007A));
            return s + Units(0xE007F);
        case 5: // an ideograph of the second plane, sometimes with a variation selector
            s = Units(r.From(0x20000, 0x2A6D6));
            if (r.Below(3) == 0)
                s += Units(r.From(0xE0100, 0xE01EF));
            return s;
        case 6: // an Adlam letter, sometimes with marks
            s = Units(r.From(0x1E900, 0x1E943));
            for (int n = r.Below(3) == 0 ? 1 + r.Below(2) : 0; n > 0; --n)
                s += Units(r.From(0x1E944, 0x1E94A));
            return s;
        case 7: // a mathematical letter
            return Units(r.From(0x1D400, 0x1D6A3));
        case 8: // a letter with variation selectors of the first plane
            s = Units(r.From(u'a', u'z'));
            for (int n = 1 + r.Below(2); n > 0; --n)
                s += Units(r.From(0xFE00, 0xFE0F));
            return s;
        case 9: // a Hebrew letter with a run of variation selectors past U+FFFF
            s = Units(r.From(0x05D0, 0x05EA));
            for (int n = 1 + r.Below(6); n > 0; --n)
                s += Units(r.From(0xE0100, 0xE01EF));
            return s;
        case 10: // a Hangul syllable of jamo: L+ V+ T*
            for (int n = 1 + r.Below(2); n > 0; --n)
                s += Units(r.From(0x1100, 0x1112));
            for (int n = 1 + r.Below(2); n > 0; --n)
                s += Units(r.From(0x1161, 0x1175));
            for (int n = r.Below(3); n > 0; --n)
                s += Units(r.From(0x11A8, 0x11C2));
            return s;
        case 11: // a pointed Hebrew letter
            s = Units(r.From(0x05D0, 0x05EA));
            for (int n = 1 + r.Below(3); n > 0; --n)
                s += Units(r.From(0x05B0, 0x05BC));
            return s;
        case 12: // an Arabic letter with its marks
            s = Units(r.From(0x0628, 0x063A));
            for (int n = 1 + r.Below(3); n > 0; --n)
                s += Units(r.From(0x064B, 0x0652));
            return s;
        default: // a Latin letter, or now and then a space
            return r.Below(6) == 0 ? u" " : Units(r.From(u'a', u'z'));
    }
}

std::u16string RandomText(uint64_t seed) {
    Random r(seed);
    const int length = 40 + r.Below(260);
    std::u16string text;
    while (static_cast<int>(text.size()) < length)
        text += Cluster(r);
    return text;
}

std::u16string Repeated(const std::u16string& piece, int times) {
    std::u16string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

struct Case {
    std::u16string text;
    int width;
};

// The texts first found cutting clusters, then random ones at widths that force cuts.
std::vector<Case> Cases() {
    const std::u16string thumb = u"\U0001F44D\U0001F3FF";
    const std::u16string family = u"\U0001F468\U0001F3FB\u200D\U0001F469\U0001F3FF\u200D"
                                  u"\U0001F467\U0001F3FD\u200D\U0001F466\U0001F3FE";
    const std::u16string hebrew = u"\u05D0" + Repeated(Units(0xE0100), 12);
    std::vector<Case> cases = {{Repeated(thumb, 80), 600},      {Repeated(family, 30), 333},
                               {Repeated(family, 30), 517},     {Repeated(family, 30), 600},
                               {Repeated(hebrew, 10), 140},     {u"x" + Repeated(family, 3), 20},
                               {u"ab" + Repeated(thumb, 9), 60}};
    static const int kWidths[] = {60, 140, 333, 517, 600};
    for (int i = 0; i < 250; ++i)
        cases.push_back({RandomText(static_cast<uint64_t>(i)), kWidths[i % 5]});
    // Words of one to five letters, each followed by a break opportunity and then a unit
    // the cluster rules join to it (a mark, a spacing mark, a variation selector, the
    // joiner, a skin tone, of both planes): at widths a few letters apart, many lines end
    // right at an opportunity. The last ones are an ideograph (a break before and after it
    // in the multi-column target), after a prefixed number sign, which joins what follows.
    static const char16_t* const kOpportunities[] = {
        u" ", u"-", u"\t", u"\u2010", u"\u3000", u"\u2002", u"\u200B", u"\u4E00", u"\u0600\u4E00"};
    static const char32_t kJoined[] = {0x0301,  0x05B0, 0x0E31,  0x0903, 0x1D167,
                                       0xE0100, 0x200D, 0x1F3FB, 0xFE0F};
    static const int kNarrow[] = {23, 31, 38, 47, 55, 64};
    int n = 0;
    for (const char16_t* opportunity : kOpportunities)
        for (const char32_t joined : kJoined) {
            std::u16string text;
            for (int word = 0; word < 24; ++word)
                text += std::u16string(static_cast<size_t>(1 + (word + n) % 5), u'a' + word % 26) +
                        opportunity + Units(joined);
            cases.push_back({text, kNarrow[n % 6]});
            cases.push_back({text, kNarrow[(n + 3) % 6] + 100});
            ++n;
        }
    // A lone high surrogate right after an opportunity, then a letter, a space or the end:
    // what waited for its low half is placed with the break kept.
    std::u16string lone;
    for (int word = 0; word < 12; ++word)
        lone += std::u16string(static_cast<size_t>(1 + word % 4), u'k') + u" " + char16_t(0xD83D) +
                (word % 3 == 0 ? u" " : u"");
    for (int width : {23, 47, 64})
        cases.push_back({lone, width});
    return cases;
}

// The positions of the text between clusters, found by the character break iterator.
std::set<size_t> ClusterBounds(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    EXPECT_TRUE(U_SUCCESS(status));
    std::set<size_t> bounds;
    if (!it)
        return bounds;
    const icu::UnicodeString s(text.data(), static_cast<int32_t>(text.size()));
    it->setText(s);
    for (int32_t p = it->first(); p != icu::BreakIterator::DONE; p = it->next())
        bounds.insert(static_cast<size_t>(p));
    return bounds;
}

// The lines joined give the text back, and each ends between clusters.
void CheckLines(const char* target, size_t index, const Case& c,
                const std::vector<std::u16string>& lines) {
    const std::set<size_t> bounds = ClusterBounds(c.text);
    std::u16string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        joined += lines[i];
        EXPECT_EQ(bounds.count(joined.size()), 1u)
            << target << " case " << index << " (width " << c.width << ") line " << i
            << " ends inside a cluster, at unit " << joined.size();
    }
    EXPECT_TRUE(joined == c.text) << target << " case " << index << " lost or changed text";
}

// The characters of a single-column line, the script's codes (the file's end among them)
// aside.
std::u16string Characters(const StringW& data) {
    std::u16string line;
    for (int k = 0; k < data.GetLength(); ++k)
        if (data[k] < 0xF000 || data[k] > 0xF3FF)
            line += data[k];
    return line;
}

// The characters of a multi-column line, its controls and strings aside.
std::u16string Characters(const CMCItemArray& items) {
    std::u16string line;
    for (const CMCItem& item : items)
        if (!item.IsControl() && !item.IsString())
            line += static_cast<char16_t>(item.GetChar());
    return line;
}

// Runs the text through the target: whether every call succeeds.
bool Imported(CImportTarget& target, const std::u16string& text) {
    const bool imported = target.Prepare(nullptr, 0).Success() &&
                          target.BeginText(100, 0x0409).Success() &&
                          target.WriteScriptFormatString(text.c_str()).Success() &&
                          target.EndText().Success() && target.Complete().Success();
    EXPECT_TRUE(imported);
    return imported;
}

// The document the single-column target makes of the text at the width, or null where a call
// fails.
std::unique_ptr<CSingleColumnText> ImportSingleColumn(FakeSCOwner& owner, CFieldStore& fields,
                                                      const std::u16string& text, int width) {
    owner.table.CreateDefault(0, 180);
    owner.width = width;
    std::unique_ptr<CImportTarget> target(CSingleColumnText::CreateImportTarget(&owner, &fields));
    std::unique_ptr<CTextObject> result(Imported(*target, text) ? target->DetachResult() : nullptr);
    if (dynamic_cast<CSingleColumnText*>(result.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<CSingleColumnText>(static_cast<CSingleColumnText*>(result.release()));
}

// The document the multi-column target makes of the text, of one section, or null.
std::unique_ptr<CMultiColumnText> ImportMultiColumn(TestOwner& owner, CFieldStore& fields,
                                                    const std::u16string& text) {
    std::unique_ptr<CImportTarget> target(CMultiColumnText::CreateImportTarget(&owner, &fields));
    std::unique_ptr<CMultiColumnText> document(
        Imported(*target, text) ? static_cast<CMultiColumnText*>(target->DetachResult()) : nullptr);
    if (document == nullptr || document->GetSectionCount() != 1)
        return nullptr;
    return document;
}

std::u16string Letter(Random& r) {
    switch (r.Below(3)) {
        case 0:
            return Units(r.From(u'a', u'z'));
        case 1:
            return Units(r.From(0x05D0, 0x05EA));
        default:
            return Units(r.From(0x0628, 0x063A));
    }
}

// One cluster whose parts a face may lack or a direction may pull apart, or a run of the plain
// text around them.
std::u16string LevelPiece(Random& r) {
    static const char16_t* const kEnclosing[] = {u"\u20DD", u"\u20E3"};
    static const char16_t* const kSelectors[] = {u"\uFE0E", u"\uFE0F"};
    std::u16string s;
    switch (r.Below(12)) {
        case 0: // a keycap, now and then without its selector
            s = Units(u"0123456789#*"[r.Below(12)]);
            return s + (r.Below(4) == 0 ? u"" : u"\uFE0F") + u"\u20E3";
        case 1: // a letter with a variation selector
            return Letter(r) + r.Of(kSelectors);
        case 2: // a letter or an ideograph with enclosing marks
            s = r.Below(4) == 0 ? u"\u6587" : Letter(r);
            for (int n = 1 + r.Below(2); n > 0; --n)
                s += r.Of(kEnclosing);
            return s;
        case 3: // enclosing marks after the joiner, after a letter or a space
            s = (r.Below(2) == 0 ? Letter(r) : u" ") + u"\u200D";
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
                s += Units(r.From(0x0627, 0x063A));
                if (r.Below(4) == 0)
                    s += Units(r.From(0x064B, 0x0652));
            }
            return s;
        case 7: // a Hebrew word, sometimes pointed
            for (int n = 1 + r.Below(6); n > 0; --n) {
                s += Units(r.From(0x05D0, 0x05EA));
                if (r.Below(4) == 0)
                    s += Units(r.From(0x05B0, 0x05B9));
            }
            return s;
        case 8: // a Latin word
            for (int n = 1 + r.Below(7); n > 0; --n)
                s += Units(r.From(u'a', u'z'));
            return s;
        case 9: // a number
            for (int n = 1 + r.Below(3); n > 0; --n)
                s += Units(r.From(u'0', u'9'));
            return s;
        default:
            return u" ";
    }
}

std::vector<Case> LevelCases() {
    std::vector<Case> cases = {
        {Repeated(u"\u0628 #\uFE0F\u20E3 ", 12), 110},
        {u"\u05D1 #\uFE0F\u20E3", 18},
        {u"\u05D0 x #\uFE0F\u20E3 y", 60},
        {u"x \u200D" + Repeated(u"\u20DD", 7) + u"\u6587 x", 100},
        {u"\u0627\u20E3", 10},
        {u"\u0627\u064B\u20E3\u20E3( ", 25},
    };
    static const int kWidths[] = {20, 45, 110, 230, 600};
    for (int i = 0; i < 120; ++i) {
        Random r(static_cast<uint64_t>(i) + 1000);
        const int length = 10 + r.Below(120);
        std::u16string text;
        while (static_cast<int>(text.size()) < length)
            text += LevelPiece(r);
        cases.push_back({text, kWidths[i % 5]});
    }
    return cases;
}

// The ordering of a line's characters, as the renderer orders a logical text and as the
// script targets order a line at either base level: no cluster's units on two levels.
void CheckLevels(const std::string& where, const std::u16string& line,
                 const std::set<size_t>& bounds) {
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
                EXPECT_TRUE(bounds.count(k) != 0 || result.levels[k] == result.levels[k - 1])
                    << where << ": unit " << k << " is on level " << int(result.levels[k])
                    << ", the unit before it on " << int(result.levels[k - 1]) << " (base " << base
                    << (scriptRules ? ", the script line's rules" : "") << ")";
        }
    }
}

// A stored line measured whole is within the width, or holds a single cluster; its clusters
// are each on one level.
void CheckLine(const std::string& where, const std::u16string& line, bool within) {
    const std::set<size_t> bounds = ClusterBounds(line);
    EXPECT_TRUE(within || bounds.size() <= 2) << where << " is too wide";
    CheckLevels(where, line, bounds);
}

std::string Where(const char* target, size_t index, const Case& c, int line, int bidi) {
    return std::string(target) + " case " + std::to_string(index) + " width " +
           std::to_string(c.width) + " ordering " + (bidi ? "on" : "off") + " line " +
           std::to_string(line);
}

class ImportClusterCutsProperty : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{backEnd, 800, 600});
        manager = StartUnicodeManager(0);
    }
    void TearDown() override { manager->SetBIDIEnabled(0); }
    void Bidi(size_t index) {
        const int on = index % 2 == 1 ? 1 : 0;
        if (manager->IsBIDIEnabled(0) != on)
            manager->SetBIDIEnabled(on);
    }

    ScreenBackEnd backEnd = ScreenBackEnd::Recording;
    RegistryFolder registry;
    CUnicodeManager* manager = nullptr;
};

// On the raster back end, whose faces' marks a line measures.
class ImportClusterLevelsProperty : public ImportClusterCutsProperty {
protected:
    ImportClusterLevelsProperty() { backEnd = ScreenBackEnd::Raster; }

    // Each case with the ordering off, then on.
    void ForEachCase(const std::function<void(size_t, const Case&, int)>& check) {
        const std::vector<Case> cases = LevelCases();
        for (size_t index = 0; index < cases.size(); ++index)
            for (int bidi : {0, 1}) {
                manager->SetBIDIEnabled(bidi);
                check(index, cases[index], bidi);
            }
    }

    // Faces that hold the enclosing marks, which the text's faces lack.
    MoreFonts symbols{"/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf",
                      "/usr/share/fonts/truetype/noto/NotoSansSymbols-Regular.ttf"};
};

} // namespace

TEST_F(ImportClusterCutsProperty, SingleColumn) {
    const std::vector<Case> cases = Cases();
    for (size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        Bidi(index);
        FakeSCOwner owner;
        CFieldStore fields;
        std::unique_ptr<CSingleColumnText> document =
            ImportSingleColumn(owner, fields, c.text, c.width);
        ASSERT_NE(document, nullptr) << index;
        std::vector<std::u16string> lines;
        for (int i = 0; i < document->GetLineCount(); ++i)
            lines.push_back(Characters(document->GetLine(i)->GetData()));
        CheckLines("sc", index, c, lines);
    }
}

TEST_F(ImportClusterCutsProperty, MultiColumn) {
    const std::vector<Case> cases = Cases();
    for (size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        Bidi(index);
        TestOwner owner;
        owner.presenters.CreateDefault(0, 180);
        owner.layout.SetDefaultFont("Arial", 12, -1);
        const int column = owner.layout.GetScriptColumn();
        // One case in seven wraps its script column by a count of units.
        if (index % 7 == 6) {
            owner.layout.SetColumnWidth(column, 460);
            owner.layout.SetWrapCharCount(column, 5 + static_cast<int>(index % 4) * 4);
        } else {
            owner.layout.SetColumnWidth(column, c.width);
        }
        CFieldStore fields;
        std::unique_ptr<CMultiColumnText> document = ImportMultiColumn(owner, fields, c.text);
        ASSERT_NE(document, nullptr) << index;
        auto* section = static_cast<CMCTextSection*>(document->GetSection(0));
        std::vector<std::u16string> lines;
        for (int k = 0; k < section->GetLineCount(); ++k) {
            const CMCEntry* entry = section->GetEntry(column, k);
            if (entry == nullptr || entry->IsEmpty())
                continue;
            lines.push_back(Characters(entry->GetArray()));
        }
        CheckLines("mc", index, c, lines);
    }
}

TEST_F(ImportClusterLevelsProperty, SingleColumn) {
    ForEachCase([](size_t index, const Case& c, int bidi) {
        FakeSCOwner owner;
        CFieldStore fields;
        std::unique_ptr<CSingleColumnText> document =
            ImportSingleColumn(owner, fields, c.text, c.width);
        ASSERT_NE(document, nullptr) << index;
        // Measured again whole: at width 0 nothing is cut or pulled.
        owner.width = 0;
        int rewrapped = 0;
        ASSERT_TRUE(document->ValidateData(nullptr, nullptr, 1, rewrapped, fields, 0).Success());
        for (int i = 0; i < document->GetLineCount(); ++i)
            CheckLine(Where("sc", index, c, i, bidi), Characters(document->GetLine(i)->GetData()),
                      document->GetLine(i)->GetSize().cx <= c.width);
    });
}

TEST_F(ImportClusterLevelsProperty, MultiColumn) {
    ForEachCase([](size_t index, const Case& c, int bidi) {
        TestOwner owner;
        owner.presenters.CreateDefault(0, 180);
        owner.layout.SetDefaultFont("Arial", 12, -1);
        owner.layout.SetColumnWidth(owner.layout.GetScriptColumn(), c.width);
        CFieldStore fields;
        std::unique_ptr<CMultiColumnText> document = ImportMultiColumn(owner, fields, c.text);
        ASSERT_NE(document, nullptr) << index;
        auto* section = static_cast<CMCTextSection*>(document->GetSection(0));
        ForEachLineMeasuredWhole(*document, [&](int column, int k, const CMCEntry& entry,
                                                CSize whole) {
            CheckLine(Where("mc", index, c, k, bidi), Characters(entry.GetArray()),
                      section->DataOfCountFitsInColumn(column, entry.GetCharCount(), whole) != 0);
        });
    });
}
