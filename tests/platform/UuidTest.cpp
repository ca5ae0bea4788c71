/*
 * Checks the UUID calls of the platform layer: making ids, writing them as text and reading them
 * back. ToText copies the text out of the buffer the call hands over and gives the buffer back, so
 * that the tests hold plain strings. SameBytes compares whole ids, which lets a round trip from id
 * to text to id be checked bit for bit. For malformed text the output is filled beforehand, so
 * that a stray write would show.
 */
#include "platform/Rpc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::u16string ToText(const UUID& id) {
    RPC_WSTR text = nullptr;
    EXPECT_EQ(UuidToStringW(&id, &text), RPC_S_OK);
    std::u16string out(text);
    // Comes after the copy into out, because the buffer is gone once freed. The call also sets the
    // pointer to null.
    EXPECT_EQ(RpcStringFreeW(&text), RPC_S_OK);
    EXPECT_EQ(text, nullptr);
    return out;
}

bool SameBytes(const UUID& a, const UUID& b) {
    return std::memcmp(&a, &b, sizeof(UUID)) == 0;
}

} // namespace

TEST(Uuid, NewIdsDifferAndCarryVersionFour) {
    UUID a;
    UUID b;
    ASSERT_EQ(UuidCreate(&a), RPC_S_OK);
    ASSERT_EQ(UuidCreate(&b), RPC_S_OK);
    EXPECT_FALSE(SameBytes(a, b));
    for (const UUID& id : {a, b}) {
        // The version is the top four bits of Data3, the variant the top two of Data4[0]: 0x80 to
        // 0xBF pass.
        EXPECT_EQ(id.Data3 >> 12, 4);
        EXPECT_EQ(id.Data4[0] & 0xC0, 0x80);
    }
}

TEST(Uuid, TextIsLowerCaseWithoutBracesAndRoundTripsInEitherCase) {
    const UUID id = {0xD0B0BBBC, 0x203F, 0x11D2, {0x96, 0x46, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB}};
    std::u16string text = ToText(id);
    EXPECT_EQ(text, u"d0b0bbbc-203f-11d2-9646-00aa00acc8db");

    std::u16string upper = u"D0B0BBBC-203F-11D2-9646-00AA00ACC8DB";
    for (std::u16string form : {text, upper}) {
        UUID back{};
        EXPECT_EQ(UuidFromStringW(form.data(), &back), RPC_S_OK);
        EXPECT_TRUE(SameBytes(back, id));
    }

    UUID fresh;
    ASSERT_EQ(UuidCreate(&fresh), RPC_S_OK);
    std::u16string freshText = ToText(fresh);
    UUID back{};
    EXPECT_EQ(UuidFromStringW(freshText.data(), &back), RPC_S_OK);
    EXPECT_TRUE(SameBytes(back, fresh));
}

TEST(Uuid, MalformedTextLeavesTheOutputUntouched) {
    const std::u16string bad[] = {
        u"",
        u"d0b0bbbc-203f-11d2-9646-00aa00acc8d",    // one digit short
        u"d0b0bbbc-203f-11d2-9646-00aa00acc8dbb",  // one digit long
        u"{d0b0bbbc-203f-11d2-9646-00aa00acc8db}", // registry form
        u"d0b0bbbc+203f-11d2-9646-00aa00acc8db",   // wrong separator
        u"d0b0bbbc-203f-11d2-9646-00aa00acc8dg",   // not a digit
        u"d0b0bbbc203f-11d2-9646-00aa00acc8db-",   // hyphen moved
    };
    const UUID marker = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    for (const auto& text : bad) {
        UUID out = marker;
        std::u16string copy = text;
        EXPECT_EQ(UuidFromStringW(copy.data(), &out), RPC_S_INVALID_STRING_UUID)
            << std::string(text.begin(), text.end());
        EXPECT_TRUE(SameBytes(out, marker));
    }
    UUID nil = marker;
    // A null pointer is no malformed text: it succeeds and gives the nil id, overwriting the
    // marker.
    EXPECT_EQ(UuidFromStringW(nullptr, &nil), RPC_S_OK);
    EXPECT_TRUE(SameBytes(nil, UUID{}));
}
