/*
 * Keeps its data string whole instead of splitting it into fields, and derives a control id from
 * that text.
 */
#include "kolvane/DorvGraphicTextEvent.h"

#include "text/EventFields.h"

IMPLEMENT_DYNAMIC(CDorvGraphicTextEvent, CTextEvent)

namespace {

constexpr int kControlIdLength = 8;

} // namespace

CDorvGraphicTextEvent::CDorvGraphicTextEvent()
    : CTextEvent(CTextEvent::GetKind(eTextEventTypeDorvGraphic)->classId,
                 eTextEventTypeDorvGraphic) {}

CDorvGraphicTextEvent::~CDorvGraphicTextEvent() = default;

void CDorvGraphicTextEvent::SetData(const WCHAR* data) {
    m_data = data;
    // Taken from m_data after the assignment, so the id follows the new text.
    m_controlId = EventFields::ReadDigits(m_data, kControlIdLength, 16);
}

StringW CDorvGraphicTextEvent::GetData() {
    // Line feeds stay: this kind is never split.
    return EventFields::Clean(m_data, true);
}
