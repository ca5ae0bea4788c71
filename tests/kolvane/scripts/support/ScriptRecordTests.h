#pragma once

// What the record tests of the export-service and decoder records share: the ANSI code
// page pinned to 1252, bytes of 8-bit strings and flags, and every truncated prefix of a
// record.

#include <string>

#include "kolvane/support/RecordStreams.h"
#include "platform/CodePage.h"
#include "platform/HostSettings.h"

class PinnedAnsiCodePage {
public:
    explicit PinnedAnsiCodePage(UINT codePage = 1252) : m_saved(GetACP()) {
        SetAnsiCodePage(codePage);
    }
    ~PinnedAnsiCodePage() { SetAnsiCodePage(m_saved); }
    PinnedAnsiCodePage(const PinnedAnsiCodePage&) = delete;
    PinnedAnsiCodePage& operator=(const PinnedAnsiCodePage&) = delete;

private:
    UINT m_saved;
};

// ASCII text in the stream's string form.
inline void PutAscii(Bytes& b, const std::string& s) {
    PutText(b, std::u16string(s.begin(), s.end()));
}

inline void PutFlag(Bytes& b, bool v) {
    b.push_back(v ? 1 : 0);
}

// The first prefix of the record (by its length) that reads without an exception, or -1
// when none shorter than the record does.
inline int ShortestPrefixThatReads(const Bytes& record, const std::function<void(CStream&)>& read) {
    for (size_t n = 0; n < record.size(); ++n) {
        const Bytes prefix(record.begin(), record.begin() + static_cast<long>(n));
        if (ReadError(prefix, read).empty())
            return static_cast<int>(n);
    }
    return -1;
}
