/*
 * Sends data through CDeflator and CInflator between memory streams and expects the same bytes
 * back. Damaged, shortened or too large input must end in an exception, whose message ErrorOf
 * turns into a string for comparison. The checksum is held against zlib's own adler32.
 */
#include "tavrel/Deflate.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"

namespace {

std::vector<BYTE> Bytes(CMemoryStream& stream) {
    const BYTE* data = static_cast<const BYTE*>(stream.GetMemoryBufferPointer());
    return std::vector<BYTE>(data, data + stream.GetSize());
}

// The message of the chained exception that `body` raises, or "" when none.
template <class F> std::string ErrorOf(F body) {
    try {
        body();
    } catch (CException* e) {
        // The text is copied out first, because the exception is gone after Delete.
        std::string text = static_cast<const char*>(GetExceptionMsg(e));
        e->Delete();
        return text;
    }
    return "";
}

} // namespace

TEST(Deflate, RoundTripsEmptyAndLargeData) {
    for (size_t size : {size_t{0}, size_t{1} << 20}) {
        std::vector<BYTE> data(size);
        // Without the i >> 9 term the bytes would repeat every 256.
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<BYTE>((i * 7919) ^ (i >> 9));
        CMemoryStream in(data.data(), static_cast<int>(size));
        CMemoryStream packed(1024, 65536), unpacked(1024, 65536);
        CDeflator deflator;
        deflator.Deflate(in, packed);
        EXPECT_EQ(deflator.GetChecksum(), adler32(1, data.data(), static_cast<uInt>(size)));
        if (size == 0) {
            // Adler-32 starts at 1, and empty input leaves it there.
            EXPECT_EQ(deflator.GetChecksum(), 1u);
        }
        // Writing moved the position behind the packed bytes that Inflate has to read.
        packed.SeekToPos(0);
        CInflator().Inflate(packed, unpacked);
        EXPECT_EQ(Bytes(unpacked), data);
    }
}

TEST(Inflate, BadTruncatedAndOversizedInputRaise) {
    std::vector<BYTE> data(200000, 'x');
    CMemoryStream in(data.data(), static_cast<int>(data.size()));
    CMemoryStream packed(1024, 65536);
    CDeflator().Deflate(in, packed);

    const std::vector<BYTE> whole = Bytes(packed);
    for (size_t cut : {size_t{0}, size_t{2}, whole.size() / 2, whole.size() - 1}) {
        CMemoryStream part(whole.data(), static_cast<int>(cut));
        CMemoryStream out(1024, 65536);
        // A result of 0 means the text begins with the prefix; the empty string for "nothing
        // thrown" gives npos and fails.
        EXPECT_EQ(ErrorOf([&] { CInflator().Inflate(part, out); }).rfind("[Inflate] ", 0), 0u)
            << cut;
    }
    const BYTE junk[] = {1, 2, 3, 4, 5, 6};
    CMemoryStream bad(junk, sizeof junk);
    CMemoryStream out(1024, 65536);
    EXPECT_EQ(ErrorOf([&] { CInflator().Inflate(bad, out); }).rfind("[Inflate] ", 0), 0u);

    CMemoryStream again(whole.data(), static_cast<int>(whole.size()));
    CMemoryStream limited(1024, 65536);
    CInflator inflator;
    inflator.SetOutputLimit(100000);
    EXPECT_EQ(ErrorOf([&] { inflator.Inflate(again, limited); }),
              "[Inflate] the output passed the limit set for it");
    // The data expands to 200000 bytes, so the limit must stop the output before it is passed, not
    // afterwards.
    EXPECT_LE(limited.GetSize(), 100000u);
}
