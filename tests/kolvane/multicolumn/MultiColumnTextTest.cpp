/*
 * Checks how a multi-column document is created, stored, read back and laid out, and what it falls
 * back on without an owner or a profile. The round-trip tests write a document, read the bytes
 * into a second one and compare sections, positions and the bytes written again. A fixed byte
 * record pins the stored form itself, and altered or shortened copies of it must be refused. The
 * remaining tests cover an older container format, the script column's starting state, text
 * direction and the event kind behind each control code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "kolvane/CGTextEvent.h"
#include "kolvane/FieldStore.h"
#include "kolvane/MCBreakSections.h"
#include "kolvane/MCScriptProfile.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/TextEvent.h"
#include "kolvane/support/MultiColumnDoubles.h"
#include "kolvane/support/RecordStreams.h"
#include "platform/Exception.h"
#include "support/UnicodeManager.h"

namespace {

// The exact record of the document built in PageBreakDocumentIsExact. RefusedStreams patches
// copies of it at offsets 0, 1, 30 and 34 and cuts one after 30 bytes, so a change to this record
// has to be carried over to those offsets.
const Bytes kPageBreakDocument = {
    0x00, 0x01, 0x00, 0x00, 0x09, 0x08, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0C,
    0x00, 0x00, 0x00, 0x05, 0x00, 0x41, 0x00, 0x72, 0x00, 0x69, 0x00, 0x61, 0x00, 0x6C, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};

// A missing entry gives no bytes, so comparing it with a real one fails the check instead of
// crashing the test.
Bytes Record(const CMCEntry* entry) {
    return entry != nullptr ? Written([&](CStream& s) { entry->WriteStream(s); }) : Bytes{};
}

StringW Padded(const CMCEntry* entry) {
    StringW out;
    if (entry != nullptr)
        entry->GetAsPaddedString(out, 0);
    return out;
}

class MultiColumnTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixed record holds presenter stamp 7. The stamp is raised step by step, and the loop
        // works from any starting value up to 7.
        while (owner.presenters.GetVersionStamp() < 7)
            owner.presenters.IncrementVersionStamp();
    }
    Bytes Write(CMultiColumnText& text) {
        return Written([&](CStream& s) { text.WriteStream(s); });
    }
    // An empty result means the stream was read without an error; otherwise it is the error's
    // text.
    std::string Read(CMultiColumnText& text, const Bytes& bytes) {
        return ReadError(bytes, [&](CStream& s) { text.ReadStream(s); });
    }

    RegistryFolder registry;
    TestOwner owner;
};

} // namespace

TEST_F(MultiColumnTextTest, PageBreakDocumentIsExact) {
    CMultiColumnText text(&owner);
    text.CreateEmptyText(&owner.layout, u"ignored", 0x0809);
    // Creation leaves one section in the document. Detaching hands it to the caller, who has to
    // delete it, and the page break appended next becomes section 0.
    delete text.DetachSection(0);
    text.AppendSection(new CMCPageBreakSection(&text));
    // Comparing with fixed bytes catches a change made to writer and reader alike, which a round
    // trip would let through.
    EXPECT_EQ(Write(text), kPageBreakDocument);

    CMultiColumnText back(&owner);
    ASSERT_EQ(Read(back, kPageBreakDocument), "");
    EXPECT_EQ(back.GetDefaultLocale(), 0x0809);
    EXPECT_EQ(back.GetPresenterTableVersionStamp(), 7u);
    EXPECT_EQ(std::string(back.GetControlFont().GetCombinedString()), "12\n1\nArial\n");
    ASSERT_EQ(back.GetSectionCount(), 1);
    EXPECT_EQ(back.GetSection(0)->GetSectionNumber(), 0);
    EXPECT_EQ(back.GetTotalHeight(), 2);
    EXPECT_EQ(Write(back), kPageBreakDocument);

    // Tries each shorter beginning of the record, from no bytes at all to all but the last one.
    // Each must fail and leave no half-read section behind.
    for (size_t n = 0; n < kPageBreakDocument.size(); ++n) {
        CMultiColumnText cut(&owner);
        EXPECT_NE(Read(cut, Bytes(kPageBreakDocument.begin(),
                                  kPageBreakDocument.begin() + static_cast<long>(n))),
                  "")
            << n;
        EXPECT_EQ(cut.GetSectionCount(), 0);
    }
}

TEST_F(MultiColumnTextTest, SectionTopsStopAtTheEndOfTheIntRange) {
    CMultiColumnText text(&owner);
    text.CreateEmptyText(&owner.layout, u"ignored", 0x0809);
    delete text.DetachSection(0);
    for (int i = 0; i < 3; ++i)
        text.AppendSection(new CMCPageBreakSection(&text));
    // Each page break's record ends with its version, 256, and its height, 2: the heights
    // become 0x7FFFFF00.
    Bytes record = Write(text);
    const Bytes stored = {0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
    int found = 0;
    // The search resumes 8 bytes on, the length of the pattern, so a record that was just changed
    // is not looked at again.
    for (auto at = std::search(record.begin(), record.end(), stored.begin(), stored.end());
         at != record.end(); at = std::search(at + 8, record.end(), stored.begin(), stored.end())) {
        const Bytes tall = {0x00, 0xFF, 0xFF, 0x7F};
        // The first 4 bytes of the match are the version and must stay, so the new height goes in
        // behind them, low byte first.
        std::copy(tall.begin(), tall.end(), at + 4);
        ++found;
    }
    // Makes sure the pattern hit the three page breaks and no other bytes of the record that
    // happen to look alike.
    ASSERT_EQ(found, 3);
    CMultiColumnText back(&owner);
    ASSERT_EQ(Read(back, record), "");
    constexpr int kLast = std::numeric_limits<int>::max();
    EXPECT_EQ(back.GetSectionTop(0), 0);
    EXPECT_EQ(back.GetSectionTop(1), 0x7FFFFF00);
    // Twice 0x7FFFFF00 is 0xFFFFFE00, too large for an int, so the third top is held at the
    // largest value instead of turning negative.
    EXPECT_EQ(back.GetSectionTop(2), kLast);
    EXPECT_EQ(back.GetTotalHeight(), kLast);
    // The last section begins at the very position where the range ends, and a search there must
    // still land in it.
    EXPECT_EQ(back.FindSectionFromYPos(kLast), 2);
}

TEST_F(MultiColumnTextTest, MixedDocumentRoundTripsWithNumbersAndPositions) {
    CMultiColumnText text(&owner);
    text.CreateEmpty(nullptr, u"story", 0x0409);
    auto* first = static_cast<CMCTextSection*>(text.GetSection(0));
    *first->GetEntryCreate(6, 0) = MakeEntry(u"Hello {F300Anna}[F100]");
    first->GetEntryCreate(6, 4)->SetSize(CSize(40, 30));
    first->GetLocaleEntry(0x0409);
    CFontDescriptor free;
    free.SetSize(10);
    first->MapFont(free);
    first->UpdateIndex();
    text.AppendSection(new CMCPageBreakSection(&text));
    CMCLayout two;
    two.CreateTwoColumnDefault();
    text.AppendSection(new CMCTextSection(&text, two));
    text.AppendSection(new CMCSectionBreakSection(&text));
    const Bytes record = Write(text);

    CMultiColumnText back(&owner);
    ASSERT_EQ(Read(back, record), "");
    ASSERT_EQ(back.GetSectionCount(), 4);
    // Each section starts where the one before it ends, so this running sum of heights must match
    // every top and, after the loop, the total height.
    int top = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.GetSection(i)->GetSectionType(), text.GetSection(i)->GetSectionType());
        EXPECT_EQ(back.GetSection(i)->GetSectionNumber(), i);
        EXPECT_EQ(back.GetSectionTop(i), top);
        EXPECT_EQ(back.GetSectionTop(i), text.GetSectionTop(i));
        top += back.GetSection(i)->GetEditorHeight();
    }
    EXPECT_EQ(back.GetTotalHeight(), top);
    EXPECT_EQ(back.GetLineYPos(0, 4), 48);
    EXPECT_EQ(back.GetLineHeight(0, 5), 30);
    // A position above the first section gives -1, while one exactly on a section's top belongs to
    // that section and not to the one before.
    EXPECT_EQ(back.FindSectionFromYPos(-1), -1);
    EXPECT_EQ(back.FindSectionFromYPos(back.GetSectionTop(2)), 2);
    EXPECT_EQ(back.GetMaxSectionWidthEditor(), 624);
    EXPECT_EQ(back.GetMaxSectionWidthPrint(1), 314);
    EXPECT_EQ(Record(back.GetEntry(CMCCursor(0, 6, 0, 0))), Record(first->GetEntry(6, 0)));
    // Writing the document again must give the same bytes, which also covers stored details that
    // the checks above do not look at.
    EXPECT_EQ(Write(back), record);

    // The copy is deep and answers the same.
    std::unique_ptr<CTextObject> copy(back.CreateCopy());
    EXPECT_EQ(Written([&](CStream& s) { copy->WriteStream(s); }), record);
    // Sections point back to their document. One that still named the source would be left with a
    // dangling pointer once the source is gone.
    EXPECT_EQ(static_cast<CMultiColumnText*>(copy.get())->GetSection(2)->GetOwner(), copy.get());

    // Cuts the record at every seventh byte, a sample that keeps the test short for this longer
    // record.
    for (size_t n = 0; n < record.size(); n += 7) {
        CMultiColumnText cut(&owner);
        EXPECT_NE(Read(cut, Bytes(record.begin(), record.begin() + static_cast<long>(n))), "");
    }
}

TEST_F(MultiColumnTextTest, ManySectionsReadBackWithTheirNumbersAndPositions) {
    // Text sections of different heights between page and section breaks.
    CMultiColumnText text(&owner);
    text.CreateEmpty(nullptr, u"story", 0x0409);
    delete text.DetachSection(0);
    for (int i = 0; i < 150; ++i) {
        // Every fifth section is a break, at 3, 8, 13 and so on: a page break where i is odd, a
        // section break where it is even.
        if (i % 5 == 3) {
            // The cast gives both branches of the conditional a common type; the two section
            // classes are different pointer types.
            text.AppendSection(i % 2 ? static_cast<CMCSection*>(new CMCPageBreakSection(&text))
                                     : new CMCSectionBreakSection(&text));
            continue;
        }
        auto* section = new CMCTextSection(&text, owner.layout);
        text.AppendSection(section);
        for (int line = 0; line < i % 7; ++line) {
            *section->GetEntryCreate(6, 2 * line) = MakeEntry(u"words[F100]");
            section->GetEntry(6, 2 * line)->SetSize(CSize(30, 10 + line + i % 3));
        }
        section->UpdateIndex();
    }
    const Bytes record = Write(text);

    CMultiColumnText back(&owner);
    ASSERT_EQ(Read(back, record), "");
    ASSERT_EQ(back.GetSectionCount(), text.GetSectionCount());
    for (int i = 0; i < back.GetSectionCount(); ++i) {
        EXPECT_EQ(back.GetSection(i)->GetSectionType(), text.GetSection(i)->GetSectionType());
        EXPECT_EQ(back.GetSection(i)->GetSectionNumber(), i);
        EXPECT_EQ(back.GetSectionTop(i), text.GetSectionTop(i)) << i;
        EXPECT_EQ(back.GetSection(i)->GetEditorHeight(), text.GetSection(i)->GetEditorHeight());
    }
    EXPECT_EQ(back.GetTotalHeight(), text.GetTotalHeight());
    // Section 148 is a break, since 148 mod 5 is 3. It must take up some height, or section 149
    // would start at the same position.
    EXPECT_GT(back.GetSectionTop(149), back.GetSectionTop(148));
    EXPECT_EQ(Write(back), record);
}

TEST_F(MultiColumnTextTest, RefusedStreams) {
    Bytes wrongVersion = kPageBreakDocument;
    // The version is stored low byte first, so FF 00 is 255, one below the supported 256. The
    // message shows them as 0.255 and 1.00.
    wrongVersion[0] = 0xFF;
    wrongVersion[1] = 0x00;
    CMultiColumnText text(&owner);
    EXPECT_EQ(Read(text, wrongVersion),
              "Invalid object version found.  Object=[CMultiColumnText], version found=0.255, "
              "max supported version=1.00");
    // Now 257, one above the supported version, so both neighbours of 256 are refused.
    wrongVersion[0] = 0x01;
    wrongVersion[1] = 0x01;
    EXPECT_NE(Read(text, wrongVersion), "");

    Bytes typeThree = kPageBreakDocument;
    // Offset 34 holds the type of the first section, right behind the 4-byte section count at
    // offset 30.
    typeThree[34] = 3;
    CMultiColumnText unsupported(&owner);
    // Read is not used here because it returns just the error's text, while this case is about the
    // exception's class.
    CMemoryStream stream(typeThree.data(), static_cast<int>(typeThree.size()));
    try {
        unsupported.ReadStream(stream);
        // Without this line a read that throws nothing would pass unnoticed.
        ADD_FAILURE() << "type 3 read";
    } catch (CException* e) {
        EXPECT_NE(dynamic_cast<CNotSupportedException*>(e), nullptr);
        // MFC exceptions are thrown by pointer, and whoever catches one frees it with Delete.
        e->Delete();
    }
    EXPECT_EQ(unsupported.GetSectionCount(), 0);

    Bytes manySections(kPageBreakDocument.begin(), kPageBreakDocument.begin() + 30);
    // Takes the place of the section count and claims 268,435,456 sections with no byte behind it.
    // The read has to end in an error.
    PutU32(manySections, 0x10000000);
    EXPECT_NE(Read(text, manySections), "");

    // A text section whose layout is refused is deleted; the page break before it stays.
    CMultiColumnText good(&owner);
    good.CreateEmpty(nullptr, u"", 0x0409);
    Bytes section = Written([&](CStream& s) {
        // Inside a document a section's type comes before its own record, and 0 is the type of a
        // text section.
        s.write_DWORD(0);
        good.GetSection(0)->WriteStream(s);
    });
    Bytes twoSections = kPageBreakDocument;
    twoSections[30] = 2;
    twoSections.insert(twoSections.end(), section.begin(), section.end());
    CMultiColumnText both(&owner);
    // Reading the unpatched record first shows that the failure further down comes from the one
    // byte changed there.
    ASSERT_EQ(Read(both, twoSections), "");
    EXPECT_EQ(both.GetSectionCount(), 2);
    // The section's layout record follows its version: zero the enabled mask.
    const size_t layoutMask = kPageBreakDocument.size() + 4 + 12 + 4 + 4;
    twoSections[layoutMask] = 0;
    CMultiColumnText refused(&owner);
    EXPECT_EQ(Read(refused, twoSections), "Data is corrupt.");
    EXPECT_EQ(refused.GetSectionCount(), 1);
}

TEST_F(MultiColumnTextTest, OlderContainerReadsIntoTheFirstSection) {
    CMultiColumnText source(&owner);
    source.CreateEmpty(nullptr, u"", 0x0409);
    *source.GetEntryCreate(0, 6, 0) = MakeEntry(u"old");
    const Bytes section = Written([&](CStream& s) { source.GetSection(0)->WriteStream(s); });
    // Includes one version on either side of the accepted range, 256 to 258.
    for (uint32_t version : {255u, 256u, 257u, 258u, 259u}) {
        Bytes record;
        PutU32(record, version);
        PutU32(record, 1);
        PutU32(record, 2);
        PutU16(record, 0x0407);
        for (uint8_t b : Written([](CStream& s) {
                 CFontDescriptor font;
                 font.AddFont("Times");
                 font.SetSize(9);
                 font.WriteStream(s);
             }))
            record.push_back(b);
        // The presenter stamp is part of the record from version 257 on; for 256 the document has
        // to report 0.
        if (version >= 257)
            PutU32(record, 33);
        PutU32(record, 400);
        PutU32(record, 0);
        // The number of sections that follow. Two are stored, yet the document ends up with one.
        PutU32(record, 2);
        for (int i = 0; i < 2; ++i)
            record.insert(record.end(), section.begin(), section.end());
        CMultiColumnText text(&owner);
        const std::string error = ReadError(record, [&](CStream& s) { text.ReadStreamVer13(s); });
        // After the version, 255 has the same bytes as 256, and 259 the same as 258, so it is the
        // version alone that gets them refused.
        if (version < 256 || version > 258) {
            EXPECT_NE(error, "") << version;
            continue;
        }
        ASSERT_EQ(error, "") << version;
        EXPECT_EQ(text.GetSectionCount(), 1);
        // The height is taken from the record as stored and not worked out from the section.
        EXPECT_EQ(text.GetTotalHeight(), 400);
        // The record carries locale 0x0407, but it does not become the document's default.
        EXPECT_EQ(text.GetDefaultLocale(), 0);
        EXPECT_EQ(text.GetPresenterTableVersionStamp(), version >= 257 ? 33u : 0u);
        EXPECT_EQ(std::string(text.GetControlFont().GetCombinedString()), "9\n1\nTimes\n");
        EXPECT_EQ(Str(Padded(text.GetEntry(0, 6, 0))), u"old");
    }
}

TEST_F(MultiColumnTextTest, CreationOwnerAndFallback) {
    StartUnicodeManager(1);
    CMultiColumnText text(&owner);
    // No profile is given, so the layout comes from the owner; locale 0 stands for the current
    // keyboard locale.
    text.CreateEmpty(nullptr, u"name", 0);
    EXPECT_EQ(owner.layoutsMade, 1);
    EXPECT_EQ(text.GetDefaultLocale(), CUnicodeManager::GetObjectA()->GetCurrentKeyboardLocale());
    EXPECT_EQ(text.GetPresenterTableVersionStamp(), 7u);
    ASSERT_EQ(text.GetSectionCount(), 1);
    EXPECT_TRUE(*text.GetSection(0)->GetLayout() == owner.layout);
    EXPECT_EQ(text.GetDefaultReadRate(), 150);
    EXPECT_EQ(text.GetClassID(), CMultiColumnText::kClassId);
    EXPECT_EQ(text.GetTypeNameIDS(), 5127u);
    EXPECT_EQ(text.CanExportToFilter(), 1);
    EXPECT_EQ(text.GetExportFontScaleFactor(), 100);

    CMCScriptProfile profile;
    profile.InitNewProfile(u"Two");
    profile.GetMCLayout()->CreateTwoColumnDefault();
    CMultiColumnText fromProfile(nullptr);
    // Here the layout comes from the profile, so creation works without an owner.
    fromProfile.CreateEmpty(&profile, u"", 0x040D);
    EXPECT_TRUE(*fromProfile.GetSection(0)->GetLayout() == *profile.GetMCLayout());
    // Without an owner the built-in one answers.
    EXPECT_EQ(fromProfile.GetOwnerInterface(), nullptr);
    // The test owner answers 150, so 180 shows that the built-in owner was asked.
    EXPECT_EQ(fromProfile.GetDefaultReadRate(), 180);
    EXPECT_EQ(fromProfile.GetPresenterTableVersionStamp(), CPresenterTable().GetVersionStamp());
    CFieldStore fields;
    // Starts with bits set, so the 0 expected below proves that the call overwrites the flags and
    // does not merely add to them.
    __mc_item_flags flags(0xFF);
    CFontDescriptor font;
    WORD locale = 0;
    fromProfile.GetScriptColumnDefaultState(flags, font, locale, fields);
    EXPECT_EQ(flags.value, 0u);
    EXPECT_EQ(locale, 0x040D);
    text.SetOwnerInterfaceToNull();
    CMultiColumnText orphan(nullptr);
    orphan.CreateEmpty(nullptr, u"", 0x0409);
    EXPECT_TRUE(*orphan.GetSection(0)->GetLayout() == owner.layout);

    // A right-to-left default locale right-aligns new lines; a first strong character
    // decides the base direction.
    EXPECT_EQ(fromProfile.GetBaseDirection(6), 1);
    EXPECT_EQ(fromProfile.GetEntryCreate(0, 6, 2)->GetAlignment(), 2);
    CMultiColumnText latin(&owner);
    latin.CreateEmpty(nullptr, u"", 0x0409);
    EXPECT_EQ(latin.GetBaseDirection(6), 0);
    *latin.GetEntryCreate(0, 6, 0) = MakeEntry(u"{F300Anna} 12 \x05D0x");
    // The first strong character is the Hebrew letter U+05D0. Neither the Latin letters in the
    // control item nor the digits decide, and the x comes too late.
    EXPECT_EQ(latin.GetBaseDirection(6), 1);
    // No text was put into column 5, so the direction of the default locale still applies.
    EXPECT_EQ(latin.GetBaseDirection(5), 0);
    // The column now reads right to left, yet a new line stays at 0, because its alignment follows
    // the default locale and not the text.
    EXPECT_EQ(latin.GetEntryCreate(0, 6, 2)->GetAlignment(), 0);
    // A Syriac letter, which the character table lacks, is right to left too.
    *latin.GetEntryCreate(0, 6, 0) = MakeEntry(u"12 \x0710x");
    EXPECT_EQ(latin.GetBaseDirection(6), 1);
}

TEST_F(MultiColumnTextTest, ScriptColumnStateFollowsThePresenterLocks) {
    CPresenter* anna = new CPresenter;
    anna->SetName(u"Anna");
    anna->SetAttributeBits(presAttrBold | presAttrItalic | (3u << presAttrColourShift));
    CFontDescriptor big;
    big.AddFont("Courier");
    big.SetSize(30);
    anna->SetFont(big);
    owner.presenters.AddPresenter(anna);
    owner.presenters.SetDefaultName(u"Anna");
    CMultiColumnText text(&owner);
    text.CreateEmpty(nullptr, u"", 0x0409);
    CFieldStore fields;
    // An attribute comes through when it is locked and the presenter has it. Anna has bold but no
    // underline, so locking both gives bold alone; her colour 3 appears as 0x300.
    struct Case {
        DWORD locks;
        DWORD flags;
        bool font;
    } cases[] = {
        {0, 0, false},
        {presLockBold | presLockUnderline, MC_ITEM_BOLD, false},
        {presLockItalic | presLockColour, MC_ITEM_ITALIC | 0x300, false},
        {presLockFont, 0, true},
    };
    for (const Case& c : cases) {
        owner.presenters.SetLocks(CPresLocks{c.locks});
        __mc_item_flags flags;
        CFontDescriptor font;
        WORD locale = 0;
        text.GetScriptColumnDefaultState(flags, font, locale, fields);
        EXPECT_EQ(flags.value, c.flags) << c.locks;
        // The font is handed over under presLockFont alone; otherwise the descriptor stays empty.
        EXPECT_EQ(font.GetCount(), c.font ? 1 : 0) << c.locks;
        EXPECT_EQ(locale, 0x0409);
    }
    // The script column's state at the top takes the presenter's font into the table.
    __mc_item_flags state;
    // Relies on the locks left by the last case, presLockFont. With another case at the end the
    // font checked below would not be there.
    text.GetSection(0)->GetStateAtTop(6, state, fields);
    CFontDescriptor used;
    // The state holds an index and not the font itself, so it has to be looked up in the table of
    // the same section.
    ASSERT_EQ(text.GetSection(0)->GetFontByIndex(state.GetFontIndex(), used), 1);
    EXPECT_EQ(std::string(used.GetCombinedString()), "30\n1\nCourier\n");
    EXPECT_EQ(text.GetSection(0)->TranslateLocale(state.GetLocaleIndex()), 0x0409);
}

// Uses no fixture, since the functions under test are static and need neither a document nor an
// owner.
TEST(MultiColumnTextEvents, KindsByControlCode) {
    struct Case {
        WCHAR code;
        eTextEventType type;
    } kinds[] = {
        {0xF303, eTextEventTypePowerPoint}, {0xF304, eTextEventTypeTR55},
        {0xF305, eTextEventTypeCG},         {0xF306, eTextEventTypeUser},
        {0xF307, eTextEventTypeVideoClip},  {0xF308, eTextEventTypeVTR},
        {0xF309, eTextEventTypeAudioClip},  {0xF310, eTextEventTypeDorvGraphic},
        {0xF311, eTextEventTypeMOS},        {0xF312, eTextEventTypeExtMarker},
    };
    for (const Case& c : kinds) {
        std::unique_ptr<CTextEvent> event(CMultiColumnText::MakeTextEventForControl(c.code));
        ASSERT_NE(event, nullptr) << static_cast<int>(c.code);
        EXPECT_EQ(event->GetType(), c.type);
        // The class id can be asked for without making an event, so the two answers for a code
        // have to agree.
        EXPECT_EQ(CMultiColumnText::GetTextEventClassID(c.code), event->GetClassID());
    }
    // Written out by value, because the comparison above would not notice a change that affects
    // both sides.
    const GUID cg = {0xD0B0BBBC, 0x203F, 0x11D2, {0x96, 0x46, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB}};
    EXPECT_EQ(CMultiColumnText::GetTextEventClassID(0xF305), cg);
    // Event codes run from F303 to F309 and go on from F310 to F312. F30A and F30F are the two
    // ends of the gap, and F313 is the first code past the last.
    for (WCHAR code : {WCHAR(0xF300), WCHAR(0xF30A), WCHAR(0xF30F), WCHAR(0xF313), WCHAR(0)}) {
        EXPECT_EQ(CMultiColumnText::MakeTextEventForControl(code), nullptr)
            << static_cast<int>(code);
        EXPECT_EQ(CMultiColumnText::GetTextEventClassID(code), GUID{}) << static_cast<int>(code);
    }
    std::unique_ptr<CTextEvent> empty(CMultiColumnText::MakeTextEventFromData(u"\xF305"));
    // Confirms the class before the static_cast on the next line depends on it.
    ASSERT_NE(dynamic_cast<CCGTextEvent*>(empty.get()), nullptr);
    // A bare control code with nothing behind it still gives an event, just one without data; null
    // is the answer for an unknown code or a null pointer.
    EXPECT_EQ(static_cast<CCGTextEvent*>(empty.get())->GetDataCount(), 0);
    EXPECT_EQ(CMultiColumnText::MakeTextEventFromData(u"\xF30Axyz"), nullptr);
    EXPECT_EQ(CMultiColumnText::MakeTextEventFromData(nullptr), nullptr);
}
