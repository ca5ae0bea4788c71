/*
 * Checks geometry values, typed arrays and the untyped vector beneath a common theme: what they
 * hold after normal use, after misuse and after a failed read. Record turns a write into bytes and
 * ReadBack feeds all or the first part of them to a read, so one record serves both round trips
 * and cuts. Refused operations are checked twice, through the expressions from TakeReports and
 * through the contents left behind. TakeReports empties the list, so each comparison covers what
 * was reported since the previous one.
 */
#include <cstring>

#include "Support.h"

namespace {

class OstrelValues : public StandInTest {
protected:
    // Writes with `write` into a memory sink and returns the bytes.
    template <class F> std::vector<unsigned char> Record(F write) {
        IZELMemoryDataSink* sink = nullptr;
        zelCreateMemoryDataSink(false, &sink);
        EXPECT_NE(sink, nullptr);
        EXPECT_TRUE(write(sink));
        const auto* data = static_cast<const unsigned char*>(sink->GetData());
        // Copied out before the release, because the data belongs to the sink.
        std::vector<unsigned char> bytes(data, data + sink->GetSize());
        sink->Release();
        return bytes;
    }

    // Reads with `read` from the first `size` bytes.
    template <class F> bool ReadBack(const std::vector<unsigned char>& bytes, size_t size, F read) {
        IZELDataSource* source = nullptr;
        // `size` may be less than the vector holds, which is how the tests cut a record short.
        zelCreateMemoryDataSource(bytes.data(), static_cast<unsigned>(size), false, &source);
        EXPECT_NE(source, nullptr);
        // The result is kept so that the source is released after a failed read too.
        bool ok = read(source);
        source->Release();
        return ok;
    }
};

TEST(OstrelGeometry, RectanglesAndColours) {
    zelRect rect(zelPoint(10, 20), zelSize(5, 6));
    EXPECT_EQ(rect, zelRect(10, 20, 15, 26));
    // Left and top edges are inside, right and bottom are not: x = 15 and y = 26 fall out, while
    // (10, 25) is in.
    EXPECT_FALSE(rect.IsInside(15, 20));
    EXPECT_TRUE(rect.IsInside(zelPoint(10, 25)));
    EXPECT_FALSE(rect.IsInside(10, 26));
    EXPECT_EQ(rect.GetSize(), zelSize(5, 6));
    EXPECT_EQ(rect.GetBottomRight(), zelPoint(15, 26));
    EXPECT_EQ(rect.GetTopRight(), zelPoint(15, 20));
    rect.OffsetRect(-10, 1);
    EXPECT_EQ(rect, zelRect(0, 21, 5, 27));

    zelRect inverted(5, 8, 1, 2);
    inverted.Normalise();
    EXPECT_EQ(inverted, zelRect(1, 2, 5, 8));
    inverted.Empty();
    EXPECT_EQ(inverted, zelRect());

    zelColour colour;
    EXPECT_EQ(colour, zelColour(0, 0, 0, 65535));
    // Setting three channels puts the fourth at 65535, the same as in a new colour.
    colour.Set(1, 2, 3);
    EXPECT_EQ(colour, zelColour(1, 2, 3, 65535));
    colour.Set(1, 2, 3, 4);
    EXPECT_NE(colour, zelColour(1, 2, 3, 65535));
    zelPoint point(3, 4);
    point.Empty();
    EXPECT_EQ(point, zelPoint());
}

TEST_F(OstrelValues, GeometryRecordsRoundTripAndStopAtTheFirstFailure) {
    zelRect rect(-1, 2, 300000, -4);
    zelColour colour(1, 65535, 3, 4);
    std::vector<unsigned char> bytes =
        Record([&](IZELDataSink* sink) { return rect.Write(sink) && colour.Write(sink); });
    // Four values of 4 bytes for the rectangle, then four of 2 bytes for the colour.
    ASSERT_EQ(bytes.size(), 16u + 8u); // plain values: no tag, no count
    zelRect rectBack;
    zelColour colourBack;
    EXPECT_TRUE(ReadBack(bytes, bytes.size(), [&](IZELDataSource* source) {
        return rectBack.Read(source) && colourBack.Read(source);
    }));
    EXPECT_EQ(rectBack, rect);
    EXPECT_EQ(colourBack, colour);

    // Cut inside the third value: the first two are read, the rest stays.
    zelRect partial(9, 9, 9, 9);
    // Ten bytes hold two whole 4-byte values and half of the third, so -1 and 2 replace the first
    // two nines.
    EXPECT_FALSE(ReadBack(bytes, 10, [&](IZELDataSource* source) { return partial.Read(source); }));
    EXPECT_EQ(partial, zelRect(-1, 2, 9, 9));
}

TEST_F(OstrelValues, NumericArraysSortBySignedness) {
    uint32_Array unsignedValues;
    // As a signed 32-bit number this would be -1 and sort before 0.
    unsignedValues.Append(4294967295u);
    unsignedValues.Append(0u);
    unsignedValues.Sort(true);
    EXPECT_EQ(unsignedValues[0], 0u);
    unsignedValues.Sort(false);
    EXPECT_EQ(unsignedValues[0], 4294967295u);

    int64_Array wide;
    // The low 32 bits are all zero, so a comparison cut to 32 bits would put this before 1.
    wide.Append(std::int64_t(1) << 32);
    wide.Append(1);
    wide.Sort(true);
    EXPECT_EQ(wide[0], 1);

    int8_Array small;
    // Compared as unsigned bytes, -1 would be 255 and come last instead of first.
    const std::int8_t values[] = {1, -1, 0};
    small.Append(values, 3);
    small.Sort(true);
    EXPECT_EQ(small[0], -1);
    EXPECT_EQ(small[2], 1);
}

TEST_F(OstrelValues, UniqueValuesAndRanges) {
    uint16_Array array;
    const std::uint16_t values[] = {7, 8, 7};
    array.Append(values, 3);
    EXPECT_FALSE(array.AddUnique(8));
    EXPECT_EQ(array.GetCount(), 3u);
    EXPECT_TRUE(array.AddUnique(9));
    // Removes the first match alone: 7, 8, 7, 9 becomes 8, 7, 9.
    EXPECT_TRUE(array.RemoveUnique(7));
    ASSERT_EQ(array.GetCount(), 3u);
    EXPECT_EQ(array[0], 8);
    EXPECT_EQ(array[1], 7);
    EXPECT_FALSE(array.RemoveUnique(42));

    // The source lies in the array's own storage, which growing or shifting may disturb; the
    // values 7 and 9 must still arrive as they were, giving 7, 9, 8, 7, 9.
    array.InsertAt(0, array.GetDataPtr() + 1, 2); // from itself
    EXPECT_EQ(array.GetCount(), 5u);
    EXPECT_EQ(array[0], 7);
    EXPECT_EQ(array[1], 9);
    array.SetCount(7);
    EXPECT_EQ(array[6], 0); // new elements as the platform leaves them: zero here

    // Past the end: reported, nothing removed.
    array.RemoveAt(6, 2);
    // In 32 bits this index plus 2 wraps to 1, which would pass a plain comparison with the count
    // of 7; it has to be reported like the 6 + 2 above.
    array.RemoveAt(0xFFFFFFFFu, 2);
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"index + count <= m_vec.count",
                                                       "index + count <= m_vec.count"}));
    EXPECT_EQ(array.GetCount(), 7u);
    // 5 + 2 equals the count, the largest range allowed.
    array.RemoveAt(5, 2);
    EXPECT_EQ(array.GetCount(), 5u);

    uint16_Array copy;
    copy.Copy(array);
    // Appending an array to itself must double it, so element 5 repeats element 0.
    copy.Append(copy);
    EXPECT_EQ(copy.GetCount(), 10u);
    EXPECT_EQ(copy[5], copy[0]);
}

TEST_F(OstrelValues, ArrayRecordsRoundTripForEveryWidth) {
    // Writes `array`, checks the record's exact size, reads it into `back` and compares the raw
    // elements. An ASSERT failing in here leaves the lambda, not the test.
    auto roundTrip = [this](auto& array, auto& back, size_t expectedSize) {
        std::vector<unsigned char> bytes =
            Record([&](IZELDataSink* sink) { return array.Write(sink); });
        EXPECT_EQ(bytes.size(), expectedSize);
        EXPECT_TRUE(ReadBack(bytes, bytes.size(), [&](IZELDataSource* s) { return back.Read(s); }));
        ASSERT_EQ(back.GetCount(), array.GetCount());
        // An empty array may have no storage to point at, so memcmp is skipped.
        if (array.GetCount() > 0) {
            EXPECT_EQ(std::memcmp(back.GetDataPtr(), array.GetDataPtr(),
                                  array.GetCount() * sizeof(array[0])),
                      0);
        }
    };
    // Tag: length, text and version; then the count and the elements.
    uint8_Array bytes, bytesBack;
    for (int i = 0; i < 300; ++i)
        bytes.Append(static_cast<std::uint8_t>(i));
    roundTrip(bytes, bytesBack, 2 + 11 + 2 + 4 + 300);
    uint16_Array shorts, shortsBack;
    shorts.Append(0xBEEF);
    roundTrip(shorts, shortsBack, 2 + 12 + 2 + 4 + 2);
    uint32_Array words, wordsBack;
    words.Append(0xDEADBEEF);
    roundTrip(words, wordsBack, 2 + 12 + 2 + 4 + 4);
    uint64_Array longs, longsBack;
    longs.Append(0x0123456789ABCDEFull);
    roundTrip(longs, longsBack, 2 + 12 + 2 + 4 + 8);
    uint8_Array empty, emptyBack;
    roundTrip(empty, emptyBack, 2 + 11 + 2 + 4);

    // The tag of another type is refused.
    std::vector<unsigned char> record =
        Record([&](IZELDataSink* sink) { return words.Write(sink); });
    EXPECT_FALSE(
        ReadBack(record, record.size(), [&](IZELDataSource* s) { return shortsBack.Read(s); }));
    zelString text;
    // The failed read leaves error 3, with a text naming the type found in the record.
    EXPECT_EQ(zelGetLastError(text), 3);
    EXPECT_NE(std::string(text.c_str()).find("uint32_Array"), std::string::npos);
}

TEST_F(OstrelValues, TruncatedArrayRecordsFail) {
    uint32_Array array;
    const std::uint32_t values[] = {10, 20, 30};
    array.Append(values, 3);
    std::vector<unsigned char> bytes =
        Record([&](IZELDataSink* sink) { return array.Write(sink); });
    // 20 bytes: the tag's length, the 12 characters of "uint32_Array", the version and the count.
    const size_t header = 2 + 12 + 2 + 4;
    for (size_t prefix = 0; prefix < bytes.size(); ++prefix) {
        SCOPED_TRACE(prefix);
        uint32_Array back;
        // An old element, to show that a failed read doesn't keep the previous contents.
        back.Append(99);
        EXPECT_FALSE(ReadBack(bytes, prefix, [&](IZELDataSource* s) { return back.Read(s); }));
        // Once the count is read, all its elements are there; those not read are zero.
        if (prefix < header) {
            EXPECT_EQ(back.GetCount(), 0u);
        } else {
            ASSERT_EQ(back.GetCount(), 3u);
            // Whole elements within the cut: a prefix of 27 leaves 7 bytes after the header, so
            // one element is read and the array is 10, 0, 0.
            size_t complete = (prefix - header) / 4;
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(back[i], i < complete ? values[i] : 0u);
        }
    }
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(OstrelValues, HostileCountsCannotDriveTheAllocation) {
    // A record that claims 2^32 - 1 elements and holds none.
    auto claim = [&](std::uint32_t count) {
        // Written by hand, since an array's own Write would put down its true count.
        return Record([&](IZELDataSink* sink) {
            return sink->WriteTypeTag("uint64_Array", 1) && sink->WriteUInt32(count);
        });
    };
    std::vector<unsigned char> bytes = claim(0xFFFFFFFFu);
    uint64_Array back;
    EXPECT_FALSE(ReadBack(bytes, bytes.size(), [&](IZELDataSource* s) { return back.Read(s); }));
    EXPECT_EQ(back.GetCount(), 0u);
    // The refused growth is reported once and the array stays empty, with no attempt to fill it.
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"ptr != NULL"}));

    // Below the limit the growth happens; the reads past the end then fail.
    ScopedEnv limit("ZEL_STORAGE_LIMIT", "800");
    // 100 elements of 8 bytes come to exactly 800, which is still allowed; 101 would need 808.
    bytes = claim(100);
    EXPECT_FALSE(ReadBack(bytes, bytes.size(), [&](IZELDataSource* s) { return back.Read(s); }));
    EXPECT_EQ(back.GetCount(), 100u);
    bytes = claim(101);
    EXPECT_FALSE(ReadBack(bytes, bytes.size(), [&](IZELDataSource* s) { return back.Read(s); }));
    // The hundred elements from the read before are gone as well, not kept beside the failure.
    EXPECT_EQ(back.GetCount(), 0u);

    // Growth refused on an array with elements leaves them as they were.
    uint64_Array kept;
    kept.Append(5);
    const std::uint64_t many[200] = {};
    // 201 elements would need 1608 bytes, over the limit of 800.
    kept.Append(many, 200);
    EXPECT_EQ(kept.GetCount(), 1u);
    EXPECT_EQ(kept[0], 5u);
}

TEST_F(OstrelValues, VectorsCheckIndexesAndElementSizes) {
    zelVector vector(4);
    // Append returns the start of the new elements; the vector knows just their size, so the
    // caller picks the type.
    auto* first = static_cast<std::uint32_t*>(vector.Append(2));
    ASSERT_NE(first, nullptr);
    first[0] = 11;
    first[1] = 22;
    EXPECT_EQ(*static_cast<std::uint32_t*>(vector.ptr(1)), 22u);
    // An index equal to the count is already outside: it is reported and gives null.
    EXPECT_EQ(vector.ptr(2), nullptr);
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"index < m_data.count"}));

    zelVector other(8);
    // Elements of 4 bytes can't be taken over as elements of 8, so both vectors keep what they
    // had.
    other.StealVectorData(vector);
    EXPECT_EQ(TakeReports(),
              (std::vector<std::string>{"m_data.chunk_size == src.m_data.chunk_size"}));
    EXPECT_EQ(vector.GetCount(), 2u);
    EXPECT_EQ(other.GetCount(), 0u);

    zelVector same(4);
    same.Append(5);
    // The five elements are replaced, not added to, and the source ends empty with no storage.
    same.StealVectorData(vector);
    EXPECT_EQ(same.GetCount(), 2u);
    EXPECT_EQ(vector.GetCount(), 0u);
    EXPECT_EQ(vector.base(), nullptr);
    EXPECT_EQ(*static_cast<std::uint32_t*>(same.ptr(0)), 11u);

    // Fetched before Detach, which makes the vector forget its storage without freeing it; from
    // then on the caller owns the block and must free it through the platform.
    void* taken = same.base();
    same.Detach();
    EXPECT_EQ(same.GetCount(), 0u);
    EXPECT_EQ(same.base(), nullptr);
    __zel__free(taken);
}

} // namespace
