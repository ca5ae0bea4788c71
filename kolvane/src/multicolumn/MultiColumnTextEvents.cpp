// CMultiColumnText: the automation events of a script, the typed lists of one kind, the
// audio-clip queries and the maintenance of MOS items. The sections search; the document
// walks them in order and owns nothing it hands out.

#include <cstring>
#include <memory>

#include "platform/Crt.h"
#include "platform/Rpc.h"
#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/DorvGraphicTextEvent.h"
#include "kolvane/MCSection.h"
#include "kolvane/MOSTextEvent.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/UserTextEvent.h"
#include "kolvane/VTRTextEvent.h"
#include "kolvane/VideoClipTextEvent.h"

namespace {

// AudioSearch passes this code to its own section search, while the other kinds go through
// ControlSearch.
constexpr WCHAR kAudioClip = 0xF309;
constexpr WCHAR kMOSItem = 0xF311;

// Every control of the code in the columns left of each section's script column, in
// order: handle(section, position, data) answers false to stop.
template <class Handle>
void ControlSearch(const CMultiColumnText& text, WCHAR code, Handle handle) {
    for (int s = 0; s < text.GetSectionCount(); ++s) {
        CMCSection* section = text.GetSection(s);
        CMCCursor position(s, 0, -1, 0);
        StringW data;
        while (section->FindNextControl(position, data, code))
            if (!handle(*section, position, data))
                return;
    }
}

// Every audio clip of the column in each section, in order, from the line after `line`.
template <class Handle>
void AudioSearch(const CMultiColumnText& text, int column, int line, Handle handle) {
    for (int s = 0; s < text.GetSectionCount(); ++s) {
        CMCSection* section = text.GetSection(s);
        CMCCursor position(s, column, line, 0);
        StringW data;
        while (section->FindNextAudioClipControl(position, data, kAudioClip))
            if (!handle(data))
                return;
    }
}

// Fills the array with new events that the caller must delete. RemoveAll only drops the old
// pointers, so a caller that reuses an array has to free its events first.
template <class Event, class Array>
void ListOf(const CMultiColumnText& text, WCHAR code, Array& out) {
    out.RemoveAll();
    // Answering true keeps the search going, so the list covers all sections.
    ControlSearch(text, code, [&](CMCSection&, const CMCCursor&, const StringW& data) {
        auto* event = new Event;
        event->SetData(data);
        out.Add(event);
        return true;
    });
}

} // namespace

// Unlike the typed lists below, this one does not clear the list before the sections are asked.
void CMultiColumnText::GetAutomationEvents(CTextEventList& events) {
    for (int s = 0; s < GetSectionCount(); ++s)
        GetSection(s)->GetAutomationEvents(events);
}

// The code selects the controls and the template argument selects the class that takes in their
// data. The two belong together here and in the other typed lists, so change them as a pair.
void CMultiColumnText::GetCaptionControlEvents(CTypedPtrArray<CPtrArray, CCGTextEvent*>& events) {
    ListOf<CCGTextEvent>(*this, 0xF305, events);
}

void CMultiColumnText::GetUserControlEvents(CTypedPtrArray<CPtrArray, CUserTextEvent*>& events) {
    ListOf<CUserTextEvent>(*this, 0xF306, events);
}

void CMultiColumnText::GetVideoClipControlEvents(
    CTypedPtrArray<CPtrArray, CVideoClipTextEvent*>& events) {
    ListOf<CVideoClipTextEvent>(*this, 0xF307, events);
}

void CMultiColumnText::GetVTRControlEvents(CTypedPtrArray<CPtrArray, CVTRTextEvent*>& events) {
    ListOf<CVTRTextEvent>(*this, 0xF308, events);
}

void CMultiColumnText::GetDorvGraphicControlEvents(
    CTypedPtrArray<CPtrArray, CDorvGraphicTextEvent*>& events) {
    ListOf<CDorvGraphicTextEvent>(*this, 0xF310, events);
}

void CMultiColumnText::GetMOSTextControlEvents(CTypedPtrArray<CPtrArray, CMOSTextEvent*>& events) {
    ListOf<CMOSTextEvent>(*this, kMOSItem, events);
}

// Audio clips are looked for in the script column, which ControlSearch does not cover, so this
// list cannot use ListOf. The column number comes from the first section, hence the early return
// for an empty document.
void CMultiColumnText::GetAudioControlEvents(
    CTypedPtrArray<CPtrArray, CAudioClipTextEvent*>& events) {
    events.RemoveAll();
    if (GetSectionCount() == 0)
        return;
    AudioSearch(*this, GetSection(0)->GetScriptColumn(), -1, [&](const StringW& data) {
        auto* event = new CAudioClipTextEvent;
        event->SetData(data);
        events.Add(event);
        return true;
    });
}

// ---- Audio clips.

int CMultiColumnText::GetFirstAudioEventID(GUID& id) {
    if (GetSectionCount() == 0)
        return 0;
    return GetNextNearestAudioEventID(CMCCursor(0, GetSection(0)->GetScriptColumn(), -1, 0), id);
}

// The handler answers false at once, so only the first clip is read. With no clip the result is 0
// and id keeps its old value.
int CMultiColumnText::GetNextNearestAudioEventID(CMCCursor position, GUID& id) {
    int found = 0;
    AudioSearch(*this, position.column, position.line, [&](const StringW& data) {
        CAudioClipTextEvent event;
        event.SetData(data);
        id = event.GetAudioClipEventID();
        found = 1;
        return false;
    });
    return found;
}

void CMultiColumnText::GetAudioControlEventIDs(CArray<StringW, const WCHAR*>& ids) {
    ids.RemoveAll();
    if (GetSectionCount() == 0)
        return;
    AudioSearch(*this, GetSection(0)->GetScriptColumn(), -1, [&](const StringW& data) {
        auto event = std::make_unique<CAudioClipTextEvent>();
        event->SetData(data);
        const GUID clip = event->GetAudioClipEventID();
        RPC_WSTR text = nullptr;
        // The string array makes its own copy, so the RPC string can be freed right after Add, and
        // must be, or it leaks. A clip whose id cannot be converted is left out, so the list may
        // be shorter than the number of clips.
        if (UuidToStringW(&clip, &text) == RPC_S_OK && text != nullptr) {
            ids.Add(text);
            RpcStringFreeW(&text);
        }
        return true;
    });
}

// Returns the first clip whose id equals the given one in all bytes, or null. The caller must
// delete the event.
CAudioClipTextEvent* CMultiColumnText::GetAudioControlEvent(GUID id) {
    if (GetSectionCount() == 0)
        return nullptr;
    CAudioClipTextEvent* found = nullptr;
    AudioSearch(*this, GetSection(0)->GetScriptColumn(), -1, [&](const StringW& data) {
        auto event = std::make_unique<CAudioClipTextEvent>();
        event->SetData(data);
        const GUID clip = event->GetAudioClipEventID();
        if (std::memcmp(&clip, &id, sizeof(GUID)) != 0)
            return true;
        // Release hands the match over to the caller; events that do not match are freed when the
        // handler returns.
        found = event.release();
        return false;
    });
    return found;
}

eAudioClipEventStatus CMultiColumnText::GetClipStatus(GUID id) {
    // The value starts zeroed, so the result is defined even if the owner leaves it untouched.
    eAudioClipEventStatus status{};
    Owner()->GetClipStatus(id, &status);
    return status;
}

void CMultiColumnText::UpdateAudioEventStatusList(int value1, int value2) {
    Owner()->UpdateAudioEventStatusList(value1, value2);
}

void CMultiColumnText::MakeAudioClipEventIDsUnique() {
    for (int s = 0; s < GetSectionCount(); ++s)
        GetSection(s)->MakeAudioClipEventIDsUnique();
}

// ---- MOS items.

void CMultiColumnText::MakeMOSTextEventIDsUnique() {
    for (int s = 0; s < GetSectionCount(); ++s)
        GetSection(s)->MakeMOSTextEventIDsUnique();
}

// Brings the MOS items to one event type and returns 1 if at least one had to be rewritten.
int CMultiColumnText::ValidateMOSTextControlEvents(int, int type1, int type2, int type3,
                                                   int type4) {
    // The highest flag that is set wins: type1 and type3 together give 3, and no flag gives 0.
    const int required = type4 ? 4 : type3 ? 3 : type2 ? 2 : type1 ? 1 : 0;
    int changed = 0;
    ControlSearch(*this, kMOSItem,
                  [&](CMCSection& section, const CMCCursor& position, const StringW& data) {
                      CMOSTextEvent event;
                      event.SetData(data);
                      // Items that already have the type are left alone, so a second run with the
                      // same flags changes nothing if the updates took effect.
                      if (event.GetEventType() != required) {
                          event.SetEventType(required);
                          // The replacement is the control's code as one character followed by the
                          // event's data. UpdateControl gets the old data as well as the new.
                          const StringW fresh = StringW(kMOSItem, 1) + event.GetData();
                          section.UpdateControl(position, data, fresh, kMOSItem);
                          changed = 1;
                      }
                      return true;
                  });
    return changed;
}

// Rewrites the first MOS item with the given id and returns 1, or returns 0 when none matches.
int CMultiColumnText::UpdateMosEvent(const WCHAR* uniqueId, const WCHAR* name, const WCHAR* summary,
                                     const WCHAR* item) {
    int updated = 0;
    ControlSearch(*this, kMOSItem,
                  [&](CMCSection& section, const CMCCursor& position, const StringW& data) {
                      CMOSTextEvent event;
                      event.SetData(data);
                      StringW id;
                      // An item that yields no id is passed over. The comparison ignores case, so
                      // "AB" matches "ab", and a null uniqueId is compared as an empty string
                      // because _wcsicmp must not be given null.
                      if (!event.GetMOSTextEventUniqueIDAsString(id) ||
                          _wcsicmp(id, uniqueId != nullptr ? uniqueId : u"") != 0)
                          return true;
                      event.SetConfigData(name, summary, item);
                      const StringW fresh = StringW(kMOSItem, 1) + event.GetData();
                      section.UpdateControl(position, data, fresh, kMOSItem);
                      updated = 1;
                      // Stops here, so later items with the same id keep their data.
                      return false;
                  });
    return updated;
}
