/*
 * Compresses and expands data between two streams with zlib, in 64 KB pieces. In both directions a
 * refill step hands zlib the next piece of input and a drain step writes out what it produced and
 * gives it an empty output buffer again. Zlib errors become chained exceptions, and a guard object
 * ends the zlib stream however the method is left. Output written before an error stays in the
 * target stream.
 */
#include "tavrel/Deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tavrel/ChainedException.h"
#include "tavrel/ResourceStrings.h"
#include "TavrelStrings.h"

IMPLEMENT_DYNAMIC(CDeflator, CObject)
IMPLEMENT_DYNAMIC(CInflator, CObject)

namespace {

constexpr DWORD kBufferSize = 65536;

[[noreturn]] void ThrowZlibError(UINT id, const z_stream& stream, int result) {
    // Declared outside the if, because text may still point to it when the exception is made.
    // Without a zlib message, result -5 reads "[-5]".
    char number[32];
    const char* text = stream.msg;
    if (!text) {
        std::snprintf(number, sizeof number, "[%d]", result);
        text = number;
    }
    ThrowChainedException(nullptr, id, text);
}

DWORD Remaining(CStream& in) {
    const DWORD size = in.GetSize();
    const DWORD position = in.GetCurrentPos();
    // A position at or past the end gives 0 instead of wrapping around.
    return size > position ? size - position : 0;
}

// Ends the zlib stream on every way out.
struct DeflateEnd {
    z_stream* stream;
    ~DeflateEnd() { deflateEnd(stream); }
};
struct InflateEnd {
    z_stream* stream;
    ~InflateEnd() { inflateEnd(stream); }
};

} // namespace

void CDeflator::Deflate(CStream& in, int length, CStream& out) {
    z_stream stream{};
    int result = deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    if (result != Z_OK)
        ThrowZlibError(IDS_DEFLATE_ERROR, stream, result);
    // Created only once deflateInit has succeeded; from here on, stream reads and writes may throw
    // without leaking zlib's state.
    DeflateEnd end{&stream};

    std::vector<Bytef> input(kBufferSize), output(kBufferSize);
    DWORD remaining = length > 0 ? static_cast<DWORD>(length) : 0;
    auto refill = [&] {
        const DWORD count = std::min(remaining, kBufferSize);
        in.Read(input.data(), count);
        remaining -= count;
        stream.next_in = input.data();
        stream.avail_in = count;
    };
    auto drain = [&] {
        const DWORD produced = kBufferSize - stream.avail_out;
        if (produced)
            out.Write(output.data(), produced);
        stream.next_out = output.data();
        stream.avail_out = kBufferSize;
    };
    // Set by hand rather than by drain: avail_out is still 0, which drain would take for a full
    // buffer of output.
    stream.next_out = output.data();
    stream.avail_out = kBufferSize;
    refill();
    for (;;) {
        result = deflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK)
            ThrowZlibError(IDS_DEFLATE_ERROR, stream, result);
        drain();
        if (stream.avail_in == 0) {
            if (remaining == 0)
                break;
            refill();
        }
    }
    // With the input used up, zlib may still hold more than one buffer of output, so it is called
    // and drained until it reports the end.
    do {
        result = deflate(&stream, Z_FINISH);
        if (result != Z_OK && result != Z_STREAM_END)
            ThrowZlibError(IDS_DEFLATE_ERROR, stream, result);
        drain();
    } while (result != Z_STREAM_END);
    // For this format zlib keeps the Adler-32 of the uncompressed data here. It is stored only
    // after success and must be read before the guard ends the stream.
    m_checksum = stream.adler;
}

void CDeflator::Deflate(CStream& in, CStream& out) {
    Deflate(in, static_cast<int>(Remaining(in)), out);
}

void CInflator::Inflate(CStream& in, int length, CStream& out) {
    z_stream stream{};
    int result = inflateInit(&stream);
    if (result != Z_OK)
        ThrowZlibError(IDS_INFLATE_ERROR, stream, result);
    InflateEnd end{&stream};

    std::vector<Bytef> input(kBufferSize), output(kBufferSize);
    DWORD remaining = length > 0 ? static_cast<DWORD>(length) : 0;
    unsigned long written = 0;
    auto refill = [&] {
        const DWORD count = std::min(remaining, kBufferSize);
        in.Read(input.data(), count);
        remaining -= count;
        stream.next_in = input.data();
        stream.avail_in = count;
    };
    auto drain = [&] {
        const DWORD produced = kBufferSize - stream.avail_out;
        // written never passes the limit, so the subtraction cannot wrap. With a limit of 100,000
        // a first piece of 65,536 is written, and a second one above 34,464 throws before any of
        // it is.
        if (produced > m_outputLimit - written)
            ThrowChainedException(
                nullptr, IDS_INFLATE_ERROR,
                static_cast<const char*>(LoadResourceString(IDS_OUTPUT_LIMIT_PASSED)));
        if (produced)
            out.Write(output.data(), produced);
        written += produced;
        stream.next_out = output.data();
        stream.avail_out = kBufferSize;
    };
    stream.next_out = output.data();
    stream.avail_out = kBufferSize;
    refill();
    // The stream's end stops the reading: bytes after it are left unread in the input.
    result = Z_OK;
    while (result != Z_STREAM_END) {
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            ThrowZlibError(IDS_INFLATE_ERROR, stream, result);
        drain();
        if (result == Z_STREAM_END)
            break;
        if (stream.avail_in == 0) {
            if (remaining == 0)
                break;
            refill();
        }
    }
    // Reached with the input used up but no end seen. Output zlib still holds may complete the
    // data; if the input was cut short, inflate returns an error and this throws.
    while (result != Z_STREAM_END) {
        result = inflate(&stream, Z_FINISH);
        if (result != Z_OK && result != Z_STREAM_END)
            ThrowZlibError(IDS_INFLATE_ERROR, stream, result);
        drain();
    }
}

void CInflator::Inflate(CStream& in, CStream& out) {
    Inflate(in, static_cast<int>(Remaining(in)), out);
}
