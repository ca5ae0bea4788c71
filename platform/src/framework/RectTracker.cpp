#include "platform/RectTracker.h"

CRectTracker::~CRectTracker() = default;

// The plain tracker takes every rectangle as it comes.
void CRectTracker::AdjustRect(int /*handle*/, LPRECT /*rect*/) {}

void CRectTracker::OnChangedRect(const CRect& /*oldRect*/) {}
