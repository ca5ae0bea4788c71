/*
 * Checks a MOS event made of a name, a summary, an item text, a type and a GUID, and the data
 * string that carries these five as lines in that order. SetData reads the string and GetData
 * writes it, so many tests send one through both. The id is made on demand, which means that some
 * calls change the event merely by asking for it. The remaining tests cover the texts shown for
 * each type, the tag searches in the item text and a small pair of character and command.
 */
#include "kolvane/MOSTextEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolvane/MOSCharHandling.h"
#include "kolvane/support/RecordStreams.h"

namespace {

const std::u16string kNil = u"00000000-0000-0000-0000-000000000000";
const WCHAR* const kId = u"0123abcd-4567-89ef-0123-456789abcdef";

// Asking for the id as text creates one if the event has none, which is why the event is not const
// here. Use HasNilId to look without that effect.
std::u16string IdText(CMOSTextEvent& event) {
    StringW text;
    EXPECT_EQ(event.GetMOSTextEventUniqueIDAsString(text), 1);
    return Str(text);
}

// Reads the stored GUID and creates nothing, so it can be called before and after a step to see
// whether that step made an id.
bool HasNilId(const CMOSTextEvent& event) {
    return event.GetMOSTextEventUniqueID() == GUID{};
}

} // namespace

TEST(MOSTextEvent, DataStringOfANewEventAndReadingItBack) {
    CMOSTextEvent event;
    // The line end after the type closes the fourth field and does not open an empty fifth one, so
    // no id is made. Compare the string ending in two line ends further down, which does get a new
    // id.
    event.SetData(u"T\nS\nX\n1\n");
    EXPECT_TRUE(HasNilId(event));
    // GetData writes the nil id as it stands and does not create one.
    EXPECT_EQ(Str(event.GetData()), u"T\nS\nX\n1\n" + kNil + u"\n");

    CMOSTextEvent back;
    // With an id and a closing line end the string is in the form GetData writes, so it must come
    // back unchanged.
    back.SetData((std::u16string(u"Name\nSum\n<item/>\n4\n") + kId + u"\n").c_str());
    EXPECT_EQ(Str(back.GetName()), u"Name");
    EXPECT_EQ(Str(back.GetSummary()), u"Sum");
    EXPECT_EQ(Str(back.GetTextString()), u"<item/>");
    EXPECT_EQ(back.GetEventType(), 4);
    EXPECT_EQ(IdText(back), kId);
    EXPECT_EQ(Str(back.GetData()), std::u16string(u"Name\nSum\n<item/>\n4\n") + kId + u"\n");
}

TEST(MOSTextEvent, SetDataFieldsTypeAndId) {
    CMOSTextEvent event;
    event.SetData((std::u16string(u"N\nS\nI\n2\n") + kId).c_str());

    // Three fields keep type and id; fewer change nothing.
    event.SetData(u"N2\nS2\nI2");
    EXPECT_EQ(event.GetEventType(), 2);
    EXPECT_EQ(IdText(event), kId);
    event.SetData(u"N3\nS3");
    // The two-field string is refused as a whole, so the name is still the one from the
    // three-field string.
    EXPECT_EQ(Str(event.GetName()), u"N2");

    // The type is the first character only; outside 0-4, or not a digit, it is 0.
    struct Case {
        const WCHAR* typeField;
        int type;
    };
    const Case cases[] = {{u"37", 3}, {u"9", 0}, {u"x", 0}, {u"", 0}, {u"-1", 0}, {u"4", 4}};
    for (const auto& c : cases) {
        // The type is first set to 1, which no case expects, so a SetData that left the type alone
        // would show up.
        event.SetEventType(1);
        event.SetData((std::u16string(u"N\nS\nI\n") + c.typeField + u"\n" + kId).c_str());
        EXPECT_EQ(event.GetEventType(), c.type) << Str(StringW(c.typeField)).size();
    }

    // An empty fifth field gives a new id; a malformed one leaves the id as it was.
    event.SetData(u"N\nS\nI\n1\n\n");
    std::u16string fresh = IdText(event);
    EXPECT_NE(fresh, kId);
    EXPECT_NE(fresh, kNil);
    // The second id has the digits of kId within braces. Only the bare form is read, so the event
    // must still hold the fresh id.
    for (const WCHAR* id : {u"not an id", u"{0123abcd-4567-89ef-0123-456789abcdef}"}) {
        event.SetData((std::u16string(u"N\nS\nI\n1\n") + id).c_str());
        EXPECT_EQ(IdText(event), fresh);
    }
    // Either case reads.
    event.SetData(u"N\nS\nI\n1\n0123ABCD-4567-89EF-0123-456789ABCDEF");
    // Ids are written in lower case whatever case they were read in.
    EXPECT_EQ(IdText(event), kId);

    // A type outside the range becomes 0; it is not moved to the nearest valid type, so 7 does not
    // give 4.
    event.SetEventType(7);
    EXPECT_EQ(event.GetEventType(), 0);
    event.SetEventType(-3);
    EXPECT_EQ(event.GetEventType(), 0);
}

TEST(MOSTextEvent, UniqueIdsAreMadeWhenNeeded) {
    CMOSTextEvent event;
    // Unlike SetData with four fields, SetConfigData gives an event without an id a new one.
    event.SetConfigData(u"N", u"S", u"I");
    EXPECT_FALSE(HasNilId(event));
    std::u16string id = IdText(event);
    // 36 characters are 32 hex digits and four hyphens, without braces.
    ASSERT_EQ(id.size(), 36u);
    for (char16_t c : id)
        EXPECT_TRUE(c == u'-' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
    // An id is kept by later configuration and replaced only on request.
    event.SetConfigData(u"N2", u"S2", u"I2");
    EXPECT_EQ(IdText(event), id);
    EXPECT_EQ(event.CreateUniqueID(), 1);
    EXPECT_NE(IdText(event), id);

    CMOSTextEvent asked;
    // This look must come before the call for the text, since that call makes the id.
    EXPECT_TRUE(HasNilId(asked));
    StringW text;
    EXPECT_EQ(asked.GetMOSTextEventUniqueIDAsString(text), 1);
    EXPECT_FALSE(HasNilId(asked));
    EXPECT_EQ(text.GetLength(), 36);

    // A reset event goes back to the nil id and does not get a fresh one; the next call that needs
    // an id makes it.
    asked.InitNewEvent();
    EXPECT_TRUE(HasNilId(asked));
    StringW name, summary, item;
    asked.GetConfigData(name, summary, item);
    EXPECT_TRUE(name.IsEmpty() && summary.IsEmpty() && item.IsEmpty());
}

TEST(MOSTextEvent, GetDataCleansTheEventAndLeavesOutControlUnits) {
    CMOSTextEvent event;
    // A line end inside a field would split it into two fields of the data string, so line ends go
    // from all three texts. The blank and the tab at the ends go as well, but the two spaces of
    // indentation inside the item stay.
    event.SetConfigData(u"Name \r\n", u"Sum\nmary\t", u"<item>\r\n  <a/>\r\n</item>\r\n");
    std::u16string id = IdText(event);
    EXPECT_EQ(Str(event.GetData()), u"Name\nSummary\n<item>  <a/></item>\n0\n" + id + u"\n");
    // GetData stores the cleaned texts back into the event, so later reads see them too.
    EXPECT_EQ(Str(event.GetName()), u"Name");
    EXPECT_EQ(Str(event.GetSummary()), u"Summary");
    EXPECT_EQ(Str(event.GetTextString()), u"<item>  <a/></item>");

    // A control unit in the item would close the event in script text: it is left out of
    // the data string (with the blanks it would leave at the end), and the event keeps it.
    event.SetTextString(u"<item>\xF311</item> \xF300");
    event.SetEventType(3);
    std::u16string data = Str(event.GetData());
    EXPECT_EQ(data, u"Name\nSummary\n<item></item>\n3\n" + id + u"\n");
    EXPECT_EQ(Str(event.GetTextString()), u"<item>\xF311</item> \xF300");
    // The item text comes back without its control units: what the data string leaves out cannot
    // be recovered from it.
    CMOSTextEvent back;
    back.SetData(data.c_str());
    EXPECT_EQ(Str(back.GetName()), u"Name");
    EXPECT_EQ(Str(back.GetSummary()), u"Summary");
    EXPECT_EQ(Str(back.GetTextString()), u"<item></item>");
    EXPECT_EQ(back.GetEventType(), 3);
    EXPECT_EQ(IdText(back), id);
}

TEST(MOSTextEvent, DisplaysByType) {
    CMOSTextEvent event;
    event.SetConfigData(u"Lower third", u"0:12", u"");
    struct Case {
        int type;
        std::u16string display;
        std::u16string tooltip;
    };
    // The type picks the heading of the tooltip. Type 2 also shows the summary in place of the
    // name in the editor, and type 3 labels the summary as a duration.
    const Case cases[] = {
        {0, u"Lower third", u"Ross MOS Event\n  Template:Lower third\n  Summary:0:12\n"},
        {1, u"Lower third", u"MOS Event\n  Template:Lower third\n  Summary:0:12\n"},
        {2, u"0:12", u"Miranda MOS Event\n  Template:Lower third\n  Summary:0:12\n"},
        {3, u"Lower third", u"Harris MOS Event\n  Template:Lower third\n  Duration:0:12\n"},
        {4, u"Lower third", u"Viz MOS Event\n  Template:Lower third\n  Summary:0:12\n"},
    };
    for (const auto& c : cases) {
        event.SetEventType(c.type);
        EXPECT_EQ(Str(event.MakeEditorDisplayString()), c.display) << c.type;
        EXPECT_EQ(Str(event.GetTooltipString()), c.tooltip) << c.type;
    }
    // The verbose lines are added behind what the array already holds, so one old line and two new
    // ones make three. The event still has type 4 from the last case.
    CArray<StringW, const WCHAR*> lines;
    lines.Add(u"kept");
    event.MakeVerboseEditorDisplayStringArray(lines);
    ASSERT_EQ(lines.GetSize(), 3);
    EXPECT_EQ(Str(lines[1]), u"Template:Lower third");
    EXPECT_EQ(Str(lines[2]), u"Summary:0:12");
}

TEST(MOSTextEvent, IdSearchesOfTheItemText) {
    struct Case {
        const WCHAR* item;
        int mosResult;
        std::u16string mosId; // "untouched" when the search fails
        int ncsResult;
        std::u16string ncsId;
    };
    // An empty id between its tags is a successful search and overwrites the output with an empty
    // string. Tags in the wrong order, or an opening tag without its end, make the search fail.
    const Case cases[] = {
        {u"<mos><mosID>GFX.1</mosID><ncsID>N-7</ncsID></mos>", 1, u"GFX.1", 1, u"N-7"},
        // A tag at the very start does not count.
        {u"<mosID>GFX.1</mosID>", 0, u"untouched", 0, u"untouched"},
        {u"<ncsID>N</ncsID> <mosID></mosID>", 1, u"", 0, u"untouched"},
        {u"x</mosID><mosID>", 0, u"untouched", 0, u"untouched"},
        {u"x<mosID>open only", 0, u"untouched", 0, u"untouched"},
        {u"", 0, u"untouched", 0, u"untouched"},
    };
    for (const auto& c : cases) {
        CMOSTextEvent event;
        event.SetTextString(c.item);
        // The marker text shows that a failed search leaves the output alone.
        StringW mos = u"untouched";
        StringW ncs = u"untouched";
        EXPECT_EQ(event.GetMOSID(mos), c.mosResult) << Str(StringW(c.item)).size();
        EXPECT_EQ(Str(mos), c.mosId);
        EXPECT_EQ(event.GetNCSID(ncs), c.ncsResult);
        EXPECT_EQ(Str(ncs), c.ncsId);
    }
}

TEST(MOSTextEvent, ItemDataSearches) {
    struct Case {
        const WCHAR* item;
        int afterId;
        int result;
        std::u16string out;
    };
    const WCHAR* full =
        u"<mos><item><itemID>3</itemID><itemSlug>S</itemSlug><mosObj/></item></mos>";
    // The result is the text between the item tags, and with afterId set only what follows the
    // closing itemID tag. If that second cut fails the answer is 0, yet the output already holds
    // the whole item content, as with "A". Without a proper item pair the output stays untouched.
    // Here a tag at the very start does count.
    const Case cases[] = {
        {full, 0, 1, u"<itemID>3</itemID><itemSlug>S</itemSlug><mosObj/>"},
        {full, 1, 1, u"<itemSlug>S</itemSlug><mosObj/>"},
        {u"<item>A</item>", 0, 1, u"A"},
        {u"<item>A</item>", 1, 0, u"A"},
        {u"<item></itemID>x<itemID></item>", 1, 0, u"</itemID>x<itemID>"},
        {u"</item><item>", 0, 0, u"untouched"},
        {u"<item>no end", 1, 0, u"untouched"},
    };
    for (const auto& c : cases) {
        CMOSTextEvent event;
        event.SetTextString(c.item);
        StringW out = u"untouched";
        EXPECT_EQ(event.GetItemData(out, c.afterId), c.result) << Str(StringW(c.item)).size();
        EXPECT_EQ(Str(out), c.out);
    }
}

TEST(MOSCharHandling, PairsACharacterWithACommand) {
    CMOSCharHandling none;
    EXPECT_EQ(none.m_character, 0);
    EXPECT_EQ(none.m_command, 0);
    // The members are compared as plain numbers, so the casts keep the test free of the
    // enumerators' names.
    CMOSCharHandling pair(static_cast<eENPSChar>(3), static_cast<eENPSCommand>(9));
    none = pair;
    EXPECT_EQ(none.m_character, 3);
    EXPECT_EQ(none.m_command, 9);
}
