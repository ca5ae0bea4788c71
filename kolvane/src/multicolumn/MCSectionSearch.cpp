// CMCSection: what the break kinds answer to the searches, word lists and event walks of
// the text kind: nothing found, nothing added.

#include "kolvane/MCSection.h"

// The cursor parameters keep their values, so after a 0 the caller must not read a match position
// from them.
int CMCSection::FindString(const WCHAR*, int, int, CMCCursor&, CMCCursor&, int, CMCCursor) {
    return 0;
}

int CMCSection::FindPreviousString(const WCHAR*, int, int, CMCCursor&, CMCCursor&) {
    return 0;
}

// An empty string is the answer for no card, and the cursor does not move.
StringW CMCSection::FindNextCameraCard(CMCCursor&, int) {
    return StringW();
}

int CMCSection::FindNextCaptionControl(CMCCursor&, StringW&) {
    return 0;
}

int CMCSection::FindNextControl(CMCCursor&, StringW&, WCHAR) {
    return 0;
}

void CMCSection::GetAutomationEvents(CTextEventList&) {}

int CMCSection::FindNextAudioClipControl(CMCCursor&, StringW&, WCHAR) {
    return 0;
}

void CMCSection::MakeAudioClipEventIDsUnique() {}

void CMCSection::MakeMOSTextEventIDsUnique() {}

int CMCSection::GetNextSpellCheckWord(const CMCCursor&, StringW&, CMCCursor&, CMCCursor&, int,
                                      int&) {
    return 0;
}

void CMCSection::GenerateArchiveWordList(CArray<StringW, const WCHAR*>&,
                                         CArray<CMCCursor, CMCCursor&>&) {}

int CMCSection::FindNextHitWord(CMCCursor&) {
    return 0;
}

int CMCSection::FindPreviousHitWord(CMCCursor&) {
    return 0;
}

// Unlike the searches above, this one does contribute: a break appends a line end to the padded
// text and returns 1. The bool is left alone, so a value set earlier by the caller survives.
int CMCSection::GetAsPaddedStringAndMatchAC(StringW& out, const WCHAR*, bool&, int) {
    out += u"\r\n";
    return 1;
}
