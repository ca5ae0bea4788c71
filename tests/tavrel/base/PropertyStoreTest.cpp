/*
 * Pins the byte format of CPropertyStore and its rules for setting, getting and nesting values.
 * Written turns a store into bytes and ReadInto feeds bytes back, reporting failure as text, so
 * the tests can compare whole streams and also cut or forge them. A stream holds a 4-byte version,
 * a child count, the named child stores, a value count and then the values, with integers stored
 * lowest byte first. Damaged or too deeply nested streams must end in an exception.
 */
#include "tavrel/PropertyStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Written(const CPropertyStore& store) {
    CMemoryStream stream(256, 256);
    store.WriteStream(stream);
    const auto* p = static_cast<const BYTE*>(stream.GetMemoryBufferPointer());
    return Bytes(p, p + stream.GetSize());
}

// Reads the bytes into the store; the message of the exception, or "" when none.
std::string ReadInto(CPropertyStore& store, const Bytes& bytes) {
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    try {
        store.ReadStream(stream);
    } catch (CException* e) {
        char text[512] = {};
        e->GetErrorMessage(text, sizeof text);
        e->Delete();
        // An exception without a message still has to count as a failure, because callers take ""
        // to mean that the read succeeded.
        return text[0] ? text : "exception";
    }
    return "";
}

void PutU32(Bytes& b, DWORD v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Version 256, no children and one value: name length 1, the 16-bit letter A, type 1, data length
// 4 and the data 5. The value takes 2 + 2 + 4 + 4 + 4 = 16 bytes after 12 bytes of version and
// counts.
const Bytes kOneInteger = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                           0x00, 0x00, 0x01, 0x00, 0x41, 0x00, 0x01, 0x00, 0x00, 0x00,
                           0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};

TEST(PropertyStore, StreamVectors) {
    EXPECT_EQ(Written(CPropertyStore()), (Bytes{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    CPropertyStore store;
    store.SetValue("A", 5);
    EXPECT_EQ(Written(store), kOneInteger);

    CPropertyStore read;
    ASSERT_EQ(ReadInto(read, kOneInteger), "");
    int value = 0;
    EXPECT_TRUE(read.GetValue("a", value));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(read.GetPropertyStoreValueType("A"), PSE_INTEGER);
}

TEST(PropertyStore, NestedStoresRoundTrip) {
    CPropertyStore inner;
    inner.SetValue("Text", "hi");
    inner.SetBinaryValue("Empty", "", 0);
    CPropertyStore store;
    store.SetValue("Width", 3);
    store.SetPropertyStore("Child", inner);
    store.SetPropertyStore("Self", store); // a copy of the store as it was

    Bytes bytes = Written(store);
    CPropertyStore back;
    ASSERT_EQ(ReadInto(back, bytes), "");
    EXPECT_EQ(Written(back), bytes);
    EXPECT_EQ(back.GetPropertyStoreCount(), 2);
    CString text;
    EXPECT_TRUE(back.GetPropertyStore("child").GetValue("TEXT", text));
    EXPECT_STREQ(text, "hi");
    // Self was copied after Child went in, so it holds Child, but no Self of its own.
    EXPECT_TRUE(back.GetPropertyStore("Self").PropertyStoreExists("Child"));

    // An empty value is its name, type and a zero length.
    Bytes emptyValue = Written(inner);
    const Bytes tail = {0x05, 0x00, 'E',  0, 'm', 0, 'p', 0, 't', 0,
                        'y',  0,    0x03, 0, 0,   0, 0,   0, 0,   0};
    ASSERT_GE(emptyValue.size(), tail.size());
    EXPECT_EQ(Bytes(emptyValue.end() - static_cast<ptrdiff_t>(tail.size()), emptyValue.end()),
              tail);
}

TEST(PropertyStore, SettersKeepPlaceAndType) {
    CPropertyStore store;
    store.SetValue("A", 1);
    store.SetValue("B", 2);
    // Names match without regard to case, so this overwrites A in its place and keeps the first
    // spelling. A deleted name loses its place: A comes back behind B, at index 1.
    store.SetValue("a", 3);
    EXPECT_STREQ(store.GetPropertyStoreValueName(0), "A");
    store.DeleteValue("A");
    store.SetValue("A", 4);
    EXPECT_STREQ(store.GetPropertyStoreValueName(1), "A");

    // A fixed-size setter writes over the start and keeps size and type.
    store.SetValue("S", "abcd");
    // In memory the number is 41 00 42 00, which replaces the first two 16-bit characters and
    // leaves cd, so the text becomes ABcd.
    store.SetValue("S", 0x00420041);
    StringW text;
    EXPECT_TRUE(store.GetValue("S", text));
    EXPECT_EQ(text.GetLength(), 4);
    EXPECT_EQ(text[0], u'A');
    EXPECT_EQ(text[1], u'B');
    EXPECT_EQ(text[2], u'c');
    EXPECT_EQ(store.GetPropertyStoreValueType("S"), PSE_STRING);

    store.SetBinaryValue("short", "\x01", 1);
    // One stored byte is too few for an int, so the value grows to 4 bytes, yet its type stays
    // PSE_BINARY.
    store.SetValue("short", 7);
    int value = 0;
    EXPECT_TRUE(store.GetValue("short", value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(store.GetPropertyStoreValueType("short"), PSE_BINARY);

    const GUID id = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    store.SetValue("g", id);
    GUID back{};
    EXPECT_TRUE(store.GetValue("g", back));
    EXPECT_EQ(back, id);
}

TEST(PropertyStore, GettersByLength) {
    CPropertyStore store;
    store.SetValue("text", u"xy");
    store.SetValue("big", ULONGLONG(0x1122334455667788));
    store.SetValue("rect", RECT{1, 2, 3, 4});
    store.SetValue("size", SIZE{5, -6});
    store.SetBinaryValue("three", "abc", 3);

    int value = 0;
    EXPECT_TRUE(store.GetValue("text", value)); // the first 4 bytes, whatever the type
    // x is 0x78 and y is 0x79, each 16 bits wide, and the first one lands in the low half.
    EXPECT_EQ(value, 0x00790078);
    EXPECT_FALSE(store.GetValue("three", value));
    value = 9;
    EXPECT_FALSE(store.GetValue("missing", value));
    // A failed getter leaves the caller's variable as it was, so a default can be put there
    // beforehand.
    EXPECT_EQ(value, 9);

    RECT rect = {9, 9, 9, 9};
    EXPECT_FALSE(store.GetValue("big", rect));
    EXPECT_EQ(rect.left, 9);
    EXPECT_TRUE(store.GetValue("rect", rect));
    EXPECT_EQ(rect.bottom, 4);
    SIZE size{};
    EXPECT_TRUE(store.GetValue("size", size));
    EXPECT_EQ(size.cy, -6);
    ULONGLONG big = 0;
    EXPECT_TRUE(store.GetValue("big", big));
    EXPECT_EQ(big, 0x1122334455667788u);
    BYTE buffer[4] = {};
    EXPECT_FALSE(store.GetBinaryValue("three", buffer, 4));
    EXPECT_TRUE(store.GetBinaryValue("three", buffer, 3));
    CByteArray bytes;
    EXPECT_TRUE(store.GetValue("three", bytes));
    EXPECT_EQ(bytes.GetSize(), 3);
    CString narrow;
    EXPECT_TRUE(store.GetValue("text", narrow));
    EXPECT_STREQ(narrow, "xy");

    EXPECT_EQ(store.GetPropertyStoreValueType("missing"), PSE_NOTFOUND);
    // A missing child gives an empty store to read from, and the count below shows that asking did
    // not create one.
    EXPECT_EQ(store.GetPropertyStore("missing").GetPropertyStoreValueCount(), 0);
    EXPECT_EQ(store.GetPropertyStoreCount(), 0);

    CArray<StringA, const char*> names;
    names.Add("first");
    store.GetPropertyStoreValueNames(names);
    // Names are appended: the one already in the array plus the five stored values.
    EXPECT_EQ(names.GetSize(), 6);
    EXPECT_STREQ(names[1], "text");
}

TEST(PropertyStore, ReadingShadowsWhatWasThere) {
    CPropertyStore source;
    source.SetValue("A", 2);
    CPropertyStore store;
    store.SetValue("A", 1);
    ASSERT_EQ(ReadInto(store, Written(source)), "");
    int value = 0;
    EXPECT_TRUE(store.GetValue("A", value));
    EXPECT_EQ(value, 2);
    // Reading adds entries and does not replace those of the same name, so there are now two named
    // A, and the lookup finds the later one.
    EXPECT_EQ(store.GetPropertyStoreValueCount(), 2);
    Bytes both = Written(store);
    ASSERT_EQ(both.size(), 12u + 2 * 16u);
    // The first value starts at 12 and its data 12 bytes later, at 24; the second value's data
    // lies 16 bytes further on, at 40.
    EXPECT_EQ(both[24], 1); // the old entry first
    EXPECT_EQ(both[40], 2);
}

TEST(PropertyStore, BadVersionsAndEveryTruncation) {
    // The neighbours of the accepted version 256: 255 is written as FF 00 and 257 as 01 01.
    for (DWORD version : {255u, 257u}) {
        Bytes bytes = kOneInteger;
        bytes[0] = static_cast<BYTE>(version);
        bytes[1] = static_cast<BYTE>(version >> 8);
        CPropertyStore store;
        std::string message = ReadInto(store, bytes);
        EXPECT_NE(message.find("CPropertyStore"), std::string::npos) << message;
    }

    CPropertyStore inner;
    inner.SetValue("v", "text");
    CPropertyStore store;
    store.SetPropertyStore("c", inner);
    store.SetValue("n", 1);
    Bytes full = Written(store);
    for (size_t length = 0; length < full.size(); ++length) {
        CPropertyStore partial;
        EXPECT_NE(
            ReadInto(partial, Bytes(full.begin(), full.begin() + static_cast<ptrdiff_t>(length))),
            "")
            << length;
    }
}

TEST(PropertyStore, HostileCountsAndLengthsFailCleanly) {
    // A value that claims 4 GB of data after a few bytes.
    Bytes huge = {0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 'A', 0, 3, 0, 0, 0};
    PutU32(huge, 0xFFFFFFF0);
    huge.insert(huge.end(), 100, 0xAB);
    CPropertyStore store;
    EXPECT_NE(ReadInto(store, huge), "");

    // Counts of four billion children and values with nothing behind them.
    Bytes counts = {0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_NE(ReadInto(store, counts), "");

    // Child stores nested far deeper than any setting needs.
    Bytes deep;
    const int levels = 100000;
    for (int i = 0; i < levels; ++i) {
        PutU32(deep, 256);
        PutU32(deep, 1);
        deep.insert(deep.end(), {1, 0, 'c', 0});
    }
    // The innermost store is empty. The zeros after it are the value counts of the enclosing
    // stores, which come after their children, so the stream is well formed and only its depth can
    // be refused.
    PutU32(deep, 256);
    PutU32(deep, 0);
    PutU32(deep, 0);
    for (int i = 0; i < levels; ++i)
        PutU32(deep, 0);
    CPropertyStore nested;
    EXPECT_NE(ReadInto(nested, deep).find("nested too deeply"), std::string::npos);

    // As deep as a reader accepts.
    CPropertyStore chain;
    // Each round wraps the chain in one more parent, so the innermost store ends up MaxReadDepth
    // levels below the outermost.
    for (int i = 0; i < CPropertyStore::MaxReadDepth; ++i) {
        CPropertyStore parent;
        parent.SetPropertyStore("c", chain);
        chain = parent;
    }
    CPropertyStore back;
    EXPECT_EQ(ReadInto(back, Written(chain)), "");
}

} // namespace
