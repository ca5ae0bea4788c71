#pragma once

// Extraction of one or all entries of a zip archive to files and into a memory stream.
// Failures are shown in message boxes and end in the result; nothing is thrown.
//
// Entry names come from outside: a name that is absolute, carries a drive letter or has
// ".." as a component is refused, so nothing is ever written outside the target folder.
// The bytes one call extracts are bounded by an output limit, so a small hostile
// archive cannot fill the memory or the disk. A failed entry leaves no partial file.

#include "platform/Object.h"
#include "tavrel/Export.h"
#include "tavrel/MemoryStream.h"

class TAVREL_API CMiniUnz : public CObject {
    DECLARE_DYNAMIC(CMiniUnz)
public:
    // Bytes one unzip call may extract, all its entries together, unless a caller sets
    // otherwise.
    static constexpr unsigned long kDefaultOutputLimit = 1UL << 30;

    CMiniUnz() : m_outputLimit(kDefaultOutputLimit) {}

    // entry null: every entry in archive order, relative to the current folder (folder
    // is not used); true when all were extracted. Otherwise the named entry into folder.
    // toStream: the bytes go into stream only; otherwise into files and stream alike.
    // overwrite 0 asks before replacing a file. The last argument is not used.
    bool unzip(bool toStream, CMemoryStream& stream, const char* archive, const char* entry,
               const char* folder, int withoutPath, int overwrite, const char*);

    void SetOutputLimit(unsigned long limit) { m_outputLimit = limit; }
    unsigned long GetOutputLimit() const { return m_outputLimit; }

private:
    unsigned long m_outputLimit;
};
