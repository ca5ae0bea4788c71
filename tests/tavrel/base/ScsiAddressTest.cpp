/*
 * Checks that a SCSI address prints in its dotted and its labelled form, and that decoding the
 * dotted text fills all four numbers or fails without touching them.
 */
#include "tavrel/ScsiAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(ScsiAddress, TextForms) {
    CScsiAddress address(1, 0, 5, 0);
    EXPECT_STREQ(address.MakeRawString(), "1.0.5.0");
    EXPECT_STREQ(address.MakeAddressString(), "Adaptor=1, bus=0, id=5, lun=0");

    struct Case {
        const char* text;
        BOOL decoded;
        int adaptor, bus, target, lun;
    };
    // The failing rows cover too few parts, a trailing dot, a letter, an empty part and a number
    // too large for an int. They expect 7 everywhere, the value set before decoding.
    const Case cases[] = {
        {"2.1.12.3", TRUE, 2, 1, 12, 3},
        {"1.0.5.10", TRUE, 1, 0, 5, 10},
        {"1.0.5", FALSE, 7, 7, 7, 7},
        {"1.0.5.0.", FALSE, 7, 7, 7, 7},
        {"a.0.5.0", FALSE, 7, 7, 7, 7},
        {"1..5.0", FALSE, 7, 7, 7, 7},
        {"99999999999.0.0.0", FALSE, 7, 7, 7, 7},
    };
    for (const Case& c : cases) {
        CScsiAddress decoded(7, 7, 7, 7);
        EXPECT_EQ(decoded.DecodeRawString(c.text), c.decoded) << c.text;
        EXPECT_EQ(decoded.m_adaptor, c.adaptor) << c.text;
        EXPECT_EQ(decoded.m_bus, c.bus) << c.text;
        EXPECT_EQ(decoded.m_target, c.target) << c.text;
        EXPECT_EQ(decoded.m_lun, c.lun) << c.text;
    }
}

} // namespace
