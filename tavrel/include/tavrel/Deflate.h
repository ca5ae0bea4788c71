#pragma once

// zlib compression of a run of bytes from one stream into another, and back. Each call
// works with two 64 KB buffers; inflation stops with an error once its output passes a
// limit, so a small hostile input cannot fill the memory or the disk.

#include "platform/Object.h"
#include "tavrel/Export.h"
#include "tavrel/Stream.h"

class TAVREL_API CDeflator : public CObject {
    DECLARE_DYNAMIC(CDeflator)
public:
    CDeflator() : m_checksum(0) {}

    // One zlib stream at the default level; errors raise a chained exception.
    void Deflate(CStream& in, int length, CStream& out);
    void Deflate(CStream& in, CStream& out);
    // Adler-32 of the data of the last complete Deflate.
    unsigned long GetChecksum() const { return m_checksum; }

private:
    unsigned long m_checksum;
};

class TAVREL_API CInflator : public CObject {
    DECLARE_DYNAMIC(CInflator)
public:
    // Bytes an inflation may produce unless a caller sets otherwise.
    static constexpr unsigned long kDefaultOutputLimit = 1UL << 30;

    CInflator() : m_outputLimit(kDefaultOutputLimit) {}

    void Inflate(CStream& in, int length, CStream& out);
    void Inflate(CStream& in, CStream& out);
    void SetOutputLimit(unsigned long limit) { m_outputLimit = limit; }
    unsigned long GetOutputLimit() const { return m_outputLimit; }

private:
    unsigned long m_outputLimit;
};
