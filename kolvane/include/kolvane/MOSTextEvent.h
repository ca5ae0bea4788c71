#pragma once

// CMOSTextEvent: an item of a media-object-server device placed in a script: a template
// name, a summary (for event type 3 the duration), the item's XML text and the device
// family (0 to 4), with a unique id of its own. The MOS id, NCS id and item data are found
// by a plain search of the XML text.
//
// Data string: name, summary, item text, the type's first digit and the unique id in its
// 36-character form, each followed by a line feed.

#include "platform/Collections.h"
#include "platform/Types.h"
#include "kolvane/TextEvent.h"

class KOLVANE_API CMOSTextEvent : public CTextEvent {
    DECLARE_DYNAMIC(CMOSTextEvent)
public:
    CMOSTextEvent();
    ~CMOSTextEvent() override;

    // Empty texts, type 0, the nil id.
    void InitNewEvent();

    void GetConfigData(StringW& name, StringW& summary, StringW& item) const;
    // Gives the event a unique id when it has none.
    void SetConfigData(const WCHAR* name, const WCHAR* summary, const WCHAR* item);

    StringW GetName() const { return m_name; }
    StringW GetSummary() const { return m_summary; }
    StringW GetTextString() const { return m_text; }
    void SetSummary(const WCHAR* summary) { m_summary = summary; }
    void SetTextString(const WCHAR* item) { m_text = item; }

    // A type outside 0 to 4 is taken as 0.
    void SetEventType(int type);
    int GetEventType() const;

    GUID GetMOSTextEventUniqueID() const { return m_uniqueId; }
    // Gives the event an id first when it has none; 0 when it still has none, else the
    // id's 36-character form and 1.
    int GetMOSTextEventUniqueIDAsString(StringW& text);
    // A new unique id; 1 on success, else 0 and the id unchanged.
    int CreateUniqueID();

    // The text between <mosID> and </mosID>, <ncsID> and </ncsID>: 1, or 0 with the
    // argument untouched when a tag is missing (a tag at the very start does not count) or
    // the closing tag comes first.
    int GetMOSID(StringW& id) const;
    int GetNCSID(StringW& id) const;
    // The text between <item> and </item>; with afterId, only what follows </itemID> in
    // it. 0 when the tags are missing or out of order (with afterId, out may then hold the
    // whole item text).
    int GetItemData(StringW& out, int afterId) const;

    // The summary for type 2, else the name.
    StringW MakeEditorDisplayString() const;
    // Appends the template line and the summary line.
    void MakeVerboseEditorDisplayStringArray(CArray<StringW, const WCHAR*>& lines) const;
    StringW GetTooltipString() const;

    // Fewer than 3 fields change nothing. An empty fifth field gives a new id; a malformed
    // one leaves the id as it was.
    void SetData(const WCHAR* data) override;
    // Also cleans the event's own texts: carriage returns and line feeds go, then
    // trailing blanks.
    StringW GetData() override;

private:
    GUID m_uniqueId{};
    StringW m_name;
    StringW m_summary;
    StringW m_text;
    int m_eventType = 0;
};
