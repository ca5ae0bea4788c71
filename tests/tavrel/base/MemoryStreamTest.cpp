/*
 * Checks two in-memory streams, one over a malloc buffer and one over a global memory block, for
 * the same rules on position, size and growth. The typed tests run once for each stream on ten
 * bytes written by the fixture; the plain tests cover who owns the memory after a detach, an
 * attach or a failure. Refusals arrive as exceptions thrown by pointer, which ChainedMessage turns
 * into text to compare. After a refusal the tests check that size, position or contents are still
 * as before.
 */
#include "tavrel/MemoryStream.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/Exception.h"
#include "platform/LastError.h"
#include "tavrel/ChainedException.h"
#include "tavrel/GlobalMemoryStream.h"
#include "tavrel/SafeAlloc.h"

namespace {

// The exception is thrown by pointer, so its text is copied out before Delete ends it. Other
// exception types pass through. The text for no exception equals none of the expected messages, so
// a missing throw fails the comparison.
std::string ChainedMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (CChainedException* e) {
        std::string text(e->BuildMessageString());
        e->Delete();
        return text;
    }
    return "<nothing thrown>";
}

const std::string kSeekInvalid = "[Memory Stream] seek position invalid.";
const std::string kReadPastEnd = "[Memory Stream] Read past end of buffer";
const std::string kGrowthDisabled =
    "[Memory Stream] Write requires extension, but extension is disabled.";
const std::string kSkipPastEnd = "[Memory Stream] Skip request would pass the end of the buffer.";
const std::string kCannotExtend =
    "[Memory Stream] Unable to allocate additional memory to extend buffer.";

// Ten values are given and the other thirty bytes are zero.
const BYTE kForty[40] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// The same range and growth rules hold for both in-memory streams.
template <class T> class InMemoryStream : public ::testing::Test {
protected:
    // Ten bytes 1..10, positioned at 10.
    void SetUp() override {
        // Starts with room for 16 bytes and grows in steps of 16.
        m_stream.Create(16, 16);
        m_stream.Write(kForty, 10);
    }
    T m_stream;
};

using InMemoryStreams = ::testing::Types<CMemoryStream, CGlobalMemoryStream>;
TYPED_TEST_SUITE(InMemoryStream, InMemoryStreams);

} // namespace

TYPED_TEST(InMemoryStream, SeekSkipAndReadStayWithinTheSize) {
    // The fixture is a template, so its members have to be reached through this.
    auto& s = this->m_stream;
    // The end itself is a valid position; one past it is refused and the position stays.
    s.SeekToPos(10);
    EXPECT_EQ(ChainedMessage([&] { s.SeekToPos(11); }), kSeekInvalid);
    EXPECT_EQ(s.GetCurrentPos(), 10u);

    s.Skip(-4);
    EXPECT_EQ(s.GetCurrentPos(), 6u);
    s.Skip(4);
    // From 10 this would lead to -1. Passing the start gives the same message as passing the end.
    EXPECT_EQ(ChainedMessage([&] { s.Skip(-11); }), kSkipPastEnd);
    EXPECT_EQ(ChainedMessage([&] { s.Skip(1); }), kSkipPastEnd);
    EXPECT_EQ(s.GetCurrentPos(), 10u);

    s.SeekToPos(8);
    DWORD value = 0;
    // Two bytes are left for a read of four: nothing is consumed, so the read of two below still
    // gets 9 and 10, low byte first.
    EXPECT_EQ(ChainedMessage([&] { s.read_uint32(value); }), kReadPastEnd);
    EXPECT_EQ(s.GetCurrentPos(), 8u);
    WORD last = 0;
    s.read_uint16(last);
    EXPECT_EQ(last, 0x0A09);

    s.SeekToPos(4);
    // Cuts the size from 10 down to the current position, 4.
    s.SetEndOfStream();
    EXPECT_EQ(s.GetSize(), 4u);
}

TYPED_TEST(InMemoryStream, GrowsByWholeStepsOrRefusesWithoutAStep) {
    auto& s = this->m_stream;
    // 10 + 30 bytes exceed the 16 there are, so the buffer grows in the middle of the data; the
    // comparison shows the first ten bytes survived it.
    s.Write(kForty + 10, 30);
    EXPECT_EQ(s.GetSize(), 40u);
    EXPECT_EQ(s.GetCurrentPos(), 40u);
    EXPECT_EQ(std::memcmp(s.GetMemoryBufferPointer(), kForty, 40), 0);

    TypeParam fixed;
    // A step of 0 forbids growth: eight bytes fill the buffer exactly and the ninth is refused.
    fixed.Create(8, 0);
    fixed.Write(kForty, 8);
    EXPECT_EQ(ChainedMessage([&] { fixed.write_uint8(0); }), kGrowthDisabled);
    EXPECT_EQ(fixed.GetSize(), 8u);
}

TEST(MemoryStream, GrowthFrom16By16ToHold40BytesTakesOneStepTo48) {
    CMemoryStream s(16, 16);
    s.Write(kForty, 40);
    // The buffer comes from malloc; its usable size shows the capacity asked for (exact
    // under the address sanitizer, rounded up a little by glibc).
    size_t usable = malloc_usable_size(const_cast<void*>(s.GetMemoryBufferPointer()));
    // 48 is the smallest 16 + n * 16 that holds 40 bytes; a further step would make 64.
    EXPECT_GE(usable, 48u);
    EXPECT_LT(usable, 64u);
}

TEST(MemoryStream, OverACallersBufferWritesInPlaceAndNeverGrows) {
    BYTE buffer[8] = {};
    // The caller's whole buffer counts as content from the start, with the position at 0.
    CMemoryStream s(buffer, sizeof buffer);
    EXPECT_EQ(s.GetSize(), 8u);
    s.write_uint64(0x0807060504030201ull);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[7], 8);
    EXPECT_EQ(ChainedMessage([&] { s.write_uint8(9); }), kGrowthDisabled);
    EXPECT_EQ(s.GetCurrentPos(), 8u);
}

TEST(MemoryStream, DetachHandsTheBufferOverAndTheStreamLetsGoOfIt) {
    void* buffer = nullptr;
    {
        CMemoryStream s(16, 16);
        s.write_uint32(0x04030201);
        buffer = s.Detach();
        EXPECT_EQ(s.GetSize(), 4u);
        EXPECT_EQ(s.GetCurrentPos(), 4u);
        EXPECT_EQ(s.GetMemoryBufferPointer(), nullptr);
        // The size outlives the buffer; its bytes are gone from the stream.
        s.SeekToPos(0);
        DWORD value = 0;
        EXPECT_EQ(ChainedMessage([&] { s.read_uint32(value); }), kReadPastEnd);
        // A write starts a new buffer of the stream's own, clean below the position.
        s.SeekToPos(2);
        s.write_uint8(0xEE);
        s.SeekToPos(0);
        // Filled with nines so that a zero must have come from the stream.
        BYTE bytes[3] = {9, 9, 9};
        s.Read(bytes, 3);
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[2], 0xEE);
    } // destroying the stream must leave the detached buffer alone
    EXPECT_EQ(static_cast<BYTE*>(buffer)[0], 1);
    // The detached buffer belongs to the caller, who has to free it.
    safe_free(buffer);
}

TEST(MemoryStream, FreeAndResetStartOver) {
    CMemoryStream s(16, 16);
    s.write_uint32(1);
    const void* before = s.GetMemoryBufferPointer();
    // Reset drops the contents but keeps the buffer, while Free below gives up the buffer as well.
    // The stream can be written again after either.
    s.Reset();
    EXPECT_EQ(s.GetSize(), 0u);
    EXPECT_EQ(s.GetMemoryBufferPointer(), before);

    s.Free();
    EXPECT_EQ(s.GetMemoryBufferPointer(), nullptr);
    EXPECT_EQ(s.GetSize(), 0u);
    s.write_uint32(0x11223344);
    EXPECT_EQ(s.GetSize(), 4u);
    s.SeekToPos(0);
    DWORD value = 0;
    s.read_uint32(value);
    EXPECT_EQ(value, 0x11223344u);
}

TEST(MemoryStream, GrowthBeyondTheHeapFunctionsRaisesTheMemoryExceptionUnchanged) {
    CMemoryStream s(16, 16);
    s.write_uint32(7);
    bool raised = false;
    try {
        // The count is refused before a byte of the source is looked at.
        s.Write(kForty, 0x90000000u);
    } catch (CMemoryException* e) {
        raised = true;
        e->Delete();
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(s.GetSize(), 4u);
    EXPECT_EQ(s.GetCurrentPos(), 4u);
}

TEST(GlobalMemoryStream, CreatesAZeroedBlockAndGrowsItByWholeSteps) {
    CGlobalMemoryStream s;
    EXPECT_TRUE(s.NotCreated());
    s.Create(16, 16);
    EXPECT_FALSE(s.NotCreated());
    EXPECT_EQ(static_cast<const BYTE*>(s.GetMemoryBufferPointer())[15], 0);
    s.Write(kForty, 40);
    HGLOBAL block = s.Detach();
    EXPECT_EQ(s.GetSize(), 40u);
    EXPECT_TRUE(s.NotCreated());
    EXPECT_EQ(GlobalSize(block), 48u);
    // Handed over unlocked, with the bytes written and zeros after them.
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    auto* data = static_cast<const BYTE*>(GlobalLock(block));
    EXPECT_EQ(std::memcmp(data, kForty, 40), 0);
    EXPECT_EQ(data[47], 0);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemoryStream, AnAttachedBlockIsTheWholeStreamAndStaysTheCallers) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(GlobalLock(block), "abcdef", 6);
    GlobalUnlock(block);
    {
        CGlobalMemoryStream s;
        // The step is 4, so writing two bytes after the six grows the block to 10.
        s.Attach(block, 4);
        EXPECT_EQ(s.GetSize(), 6u);
        s.Skip(6);
        s.write_uint16(0x6867);
        EXPECT_EQ(GlobalSize(block), 10u);
    }
    // The stream left the block to its owner, unlocked.
    EXPECT_EQ(GlobalSize(block), 10u);
    EXPECT_EQ(std::memcmp(GlobalLock(block), "abcdefgh", 8), 0);
    // FALSE with ERROR_SUCCESS means the lock count has just reached zero: the lock taken in the
    // line above was the only one.
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    CGlobalMemoryStream emptied;
    emptied.Attach(block, 0);
    emptied.Empty(); // frees even a block it does not own
    EXPECT_TRUE(emptied.NotCreated());
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(GlobalMemoryStream, FailedGrowthKeepsTheOldBlockUsable) {
    CGlobalMemoryStream s;
    s.Create(8, 0x7FFFFFF8); // one step makes 2 GB, more than a block may hold
    s.write_uint32(0x01020304);
    // 4 + 8 bytes need growth beyond 8, which fails. The four free bytes of the old block can
    // still be filled.
    EXPECT_EQ(ChainedMessage([&] { s.Write(kForty, 8); }),
              kCannotExtend + "\nNot enough storage is available to process this command.\r\n");
    EXPECT_EQ(s.GetSize(), 4u);
    s.write_uint32(0x05060708);
    s.SeekToPos(0);
    ULONGLONG value = 0;
    s.read_uint64(value);
    // The first value written is the low half, as the bytes are stored low end first.
    EXPECT_EQ(value, 0x0506070801020304ull);

    CGlobalMemoryStream refused;
    EXPECT_EQ(ChainedMessage([&] { refused.Create(-1, 16); }),
              kCannotExtend + "\nNot enough storage is available to process this command.\r\n");
    EXPECT_TRUE(refused.NotCreated());
}
