#pragma once

// The macro toolbar's button profile in a property store, as the toolbar reads it and its
// customisation page reads and writes it: five values a button, i from 0,
//   "Name i", "Cmd i", "Desc i"   texts
//   "Has Bmp i"                   32-bit integer, non-zero when "Bmp i" holds a bitmap
//   "Bmp i"                       binary, a bitmap record (empty when there is none)
// The number of buttons is the number of values / 5.

#include <memory>

#include "platform/CString.h"
#include "platform/Collections.h"

class CDib;
class CPropertyStore;

namespace macroprofile {

struct Button {
    CString name;
    CString command;
    CString description;
    int hasBitmap = 0; // a missing flag means no bitmap
    CByteArray bitmap; // read only when the flag is non-zero
};

int Count(const CPropertyStore& profile);
Button Read(const CPropertyStore& profile, int index);
// The bitmap record of stored bytes; throws as the bitmap reader does.
std::unique_ptr<CDib> ReadBitmap(const CByteArray& bytes);
// Writes button i, its bitmap (or none) as a record.
void Write(CPropertyStore& profile, int index, const CString& name, const CString& command,
           const CDib* bitmap, const CString& description);

} // namespace macroprofile
