// CMultiColumnText: camera cards, the camera data of a shot, and the shot list and its
// numbering check.

#include "platform/Crt.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCSection.h"
#include "kolvane/MCShotInfoHelper.h"
#include "kolvane/MultiColumnText.h"

namespace {

// ShotNumber expects this mark at index 1 of a control's string, just before the number.
constexpr WCHAR kFieldStart = 0x0001;
const WCHAR kWildcardCard[] = u"*";

// The characters of the items that are neither controls nor strings, in order.
StringW PlainText(const CMCItemArray& items) {
    StringW text;
    for (const CMCItem& item : items) {
        if (!item.IsControl() && !item.IsString())
            text += item.GetChar();
    }
    return text;
}

// Returns a pointer into the array passed in, so it holds only while that array is unchanged. Null
// means no string item has the code.
const CMCItem* FirstStringItem(const CMCItemArray& items, WCHAR code) {
    for (const CMCItem& item : items) {
        if (item.IsString() && item.GetCode() == code)
            return &item;
    }
    return nullptr;
}

// The number of a shot-number control: what follows its field mark.
StringW ShotNumber(const CMCItem& item) {
    // Index 0 is stepped over, index 1 must be the mark, and the rest is the number: a mark
    // followed by "12A" gives "12A". Without the mark the number is empty.
    const WCHAR* s = item.GetString();
    if (s[1] != kFieldStart)
        return StringW();
    return StringW(s + 2);
}

// The camera of a camera-card control: its data's second line.
StringW CameraCardText(const CMCItem& item) {
    // For data "a\nCAM\nb" the newlines are at 1 and 5, so Mid(2, 3) gives "CAM". Both newlines
    // are required; a second line that is not closed by one gives an empty name.
    const StringW data(item.GetString() + 1);
    const int first = data.Find(u'\n');
    if (first < 0)
        return StringW();
    const int second = data.Find(u'\n', first + 1);
    if (second < 0)
        return StringW();
    return data.Mid(first + 1, second - first - 1);
}

bool ValidSection(const CMultiColumnText& doc, int section) {
    return section >= 0 && section < doc.GetSectionCount();
}

} // namespace

// Rebuilds m_cameraCards, which GetCameraCardTable reads. A record stores an index into cardNames,
// so later queries must number the cards in this same order.
void CMultiColumnText::BuildCameraCardTable(const CArray<StringW, const WCHAR*>& cardNames,
                                            int anyColumn) {
    m_cameraCards.RemoveAll();
    for (int s = 0; s < GetSectionCount(); ++s) {
        CMCSection* section = m_sections[s];
        if (!section->IsMCTextSection())
            continue;
        CMCCursor position(s, 0, -1, 0);
        for (;;) {
            const StringW name = section->FindNextCameraCard(position, anyColumn);
            if (name.IsEmpty())
                break;
            // The search runs from the end, so a name listed twice gets its higher index: "1" in
            // {"1", "2", "1"} gives 2. The comparison is case-sensitive.
            int match = static_cast<int>(cardNames.GetSize()) - 1;
            while (match >= 0 && cardNames[match].Compare(name) != 0)
                --match;
            // A card that is not listed is left out, the wildcard included. The search position
            // has already moved past it, so the loop still advances.
            if (match < 0)
                continue;
            sCameraCard record;
            // The wildcard is stored as -1, which GetCameraCardTable returns for whatever card is
            // asked for.
            record.card = name.Compare(kWildcardCard) == 0 ? -1 : match;
            record.position = position;
            m_cameraCards.Add(record);
        }
    }
}

// Appends to positions without clearing it, in the order the records were built.
void CMultiColumnText::GetCameraCardTable(int card,
                                          CArray<CMCCursor, const CMCCursor&>& positions) const {
    for (const sCameraCard& record : m_cameraCards) {
        if (record.card == card || record.card == -1)
            positions.Add(record.position);
    }
}

// Stops at the first section that yields a card. With none, the name is empty, position keeps its
// old value and the result is 0.
int CMultiColumnText::GetFirstCameraCard(int anyColumn, StringW& name, CMCCursor& position) {
    name.Empty();
    for (int s = 0; s < GetSectionCount(); ++s) {
        CMCCursor at(s, 0, -1, 0);
        const StringW found = m_sections[s]->FindNextCameraCard(at, anyColumn);
        if (!found.IsEmpty()) {
            name = found;
            position = at;
            return 1;
        }
    }
    return 0;
}

// The search only runs forward, so each hit overwrites the one before and the last one left
// standing is the answer.
int CMultiColumnText::GetLastCameraCard(int anyColumn, StringW& name, CMCCursor& position) {
    name.Empty();
    int found = 0;
    for (int s = 0; s < GetSectionCount(); ++s) {
        CMCCursor at(s, 0, -1, 0);
        for (;;) {
            const StringW card = m_sections[s]->FindNextCameraCard(at, anyColumn);
            if (card.IsEmpty())
                break;
            name = card;
            position = at;
            found = 1;
        }
    }
    return found;
}

// Fills three independent results: the shot from a column to the left, the number as text, and the
// camera from the cell at position. What cannot be found stays empty, but the number is set even
// when the section is invalid.
void CMultiColumnText::ExtractCameraData(int wholeText, int number, const CMCCursor& position,
                                         StringW& shot, StringW& numberText, StringW& camera) {
    shot.Empty();
    numberText.Empty();
    camera.Empty();
    numberText.Format(u"%d", number);
    if (!ValidSection(*this, position.section))
        return;
    CMCSection* section = m_sections[position.section];

    // The shot column is the leftmost enabled one before the position's own column.
    int shotColumn = -1;
    for (int c = 0; c < position.column && shotColumn < 0; ++c) {
        if (section->ColumnEnabled(c))
            shotColumn = c;
    }
    if (shotColumn >= 0) {
        const int spacing =
            section->GetLineSpacing(shotColumn) > 0 ? section->GetLineSpacing(shotColumn) : 1;
        for (int line = position.line; line >= 0; line -= spacing) {
            const CMCEntry* entry = section->GetEntry(shotColumn, line);
            if (entry == nullptr || !entry->IsLocked())
                continue;
            const CMCItem* number = FirstStringItem(entry->GetArray(), MC_SHOT_NUMBER);
            shot = number != nullptr ? ShotNumber(*number) : PlainText(entry->GetArray());
            break;
        }
    }

    // This check comes after the shot search, so a shot already found is still returned.
    if (position.column < 0 || position.line < 0)
        return;
    const CMCEntry* entry = section->GetEntry(position.column, position.line);
    if (entry == nullptr || entry->IsEmpty())
        return;
    CMCItemArray copy;
    for (const CMCItem& item : entry->GetArray()) {
        if (wholeText == 0 && !item.IsString() && iswspace(item.GetChar()))
            continue;
        copy.Add(item);
    }
    // The short form keeps one letter, the second item left after white space is dropped: "1 A"
    // gives "A", while "12" or a lone "A" gives nothing.
    if (wholeText == 0) {
        if (copy.GetSize() >= 2 && !copy[1].IsString() && !copy[1].IsControl() &&
            iswalpha(copy[1].GetChar())) {
            const CMCItem kept = copy[1];
            copy.RemoveAll();
            copy.Add(kept);
        } else {
            copy.RemoveAll();
        }
    }
    const CMCItem* card = FirstStringItem(copy, MC_CAMERA_CARD);
    camera = card != nullptr ? CameraCardText(*card) : PlainText(copy);
}

// Returns 1 only when locked shot cells with a number control and locked ones without it both
// occur. The shot column is worked out from the first section and used for all of them.
int CMultiColumnText::CheckShotNumbering() {
    if (GetSectionCount() == 0)
        return 0;
    CMCSection* first = m_sections[0];
    const int scriptColumn = first->GetScriptColumn();
    int shotColumn = -1;
    for (int c = 0; c < scriptColumn && shotColumn < 0; ++c) {
        if (first->ColumnEnabled(c))
            shotColumn = c;
    }
    if (shotColumn < 0)
        return 0;
    bool numbered = false;
    bool unnumbered = false;
    for (CMCSection* section : m_sections) {
        const int lines = section->GetLineCount();
        for (int line = 0; line < lines; ++line) {
            const CMCEntry* entry = section->GetEntry(shotColumn, line);
            if (entry == nullptr || !entry->IsLocked())
                continue;
            if (FirstStringItem(entry->GetArray(), MC_SHOT_NUMBER) != nullptr)
                numbered = true;
            else
                unnumbered = true;
        }
    }
    return numbered && unnumbered ? 1 : 0;
}

// Adds each shot before collecting its details, and returns at the first failure with the earlier
// shots still in the helper.
resultCode CMultiColumnText::BuildShotList(CMCShotInfoHelper* shots, int collectArg,
                                           int& unnumbered, int itemId) {
    for (CMCSection* section : m_sections) {
        if (!section->IsMCTextSection())
            continue;
        int line = -1;
        for (;;) {
            StringW shot = section->FindNextShotLine(line);
            if (shot.IsEmpty())
                break;
            // The placeholder becomes a distinct name before either call below uses it: with the
            // counter at 7 the shot is "!!7" and the counter moves to 8. The counter belongs to
            // the caller and runs on across sections.
            if (shot.Compare(u"!!") == 0) {
                shot.Format(u"!!%d", unnumbered);
                ++unnumbered;
            }
            shots->AddShot(shot, itemId);
            const resultCode result =
                section->CollectShotInformation(shots, line, shot, collectArg);
            if (result.Failed())
                return result;
        }
    }
    return resultCode();
}
