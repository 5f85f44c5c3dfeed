/*
 * Checks the header codec and the archive command numbers without any connection. The header is
 * compared byte by byte as well as decoded again, because a round trip alone would miss an offset
 * that both directions get wrong.
 */
#include "wire/Protocol.h"

#include <gtest/gtest.h>

using namespace orlo_protocol;

TEST(Protocol, HeaderRoundTripsAtItsOffsets)
{
    Header h;
    h.magic = kMagic;
    h.length = 224;
    h.command = kCmdGetRealSerialAJPG;
    h.session = 7;
    h.target = -3;
    h.time = 46005.5;
    h.a = 1, h.b = -2, h.c = 3, h.d = 4, h.e = 5, h.f = 6, h.g = 9;
    h.begin = 45000.25;
    h.end = 45001.75;
    // Eight characters fill the field with no terminating zero, hence memcpy and memcmp.
    std::memcpy(h.text, "passw0rd", 8);

    std::uint8_t bytes[kHeaderSize];
    Encode(h, bytes);
    EXPECT_EQ(bytes[0], 0x96);
    EXPECT_EQ(bytes[1], 0x11);
    EXPECT_EQ(bytes[2], 0x17);
    EXPECT_EQ(bytes[3], 0x00);
    EXPECT_EQ(bytes[4], 224);
    EXPECT_EQ(bytes[8], 243);
    EXPECT_EQ(bytes[12], 0xFD); // -3, little-endian
    EXPECT_EQ(bytes[48], 0);
    // g belongs at 52, not at 48.
    EXPECT_EQ(bytes[52], 9);
    EXPECT_EQ(std::memcmp(bytes + 72, "passw0rd", 8), 0);

    const Header back = Decode(bytes);
    EXPECT_EQ(back.magic, kMagic);
    EXPECT_EQ(back.length, 224u);
    EXPECT_EQ(back.command, kCmdGetRealSerialAJPG);
    EXPECT_EQ(back.session, 7);
    EXPECT_EQ(back.target, -3);
    EXPECT_DOUBLE_EQ(back.time, 46005.5);
    EXPECT_EQ(back.b, -2);
    EXPECT_EQ(back.f, 6);
    EXPECT_EQ(back.g, 9);
    EXPECT_DOUBLE_EQ(back.begin, 45000.25);
    EXPECT_DOUBLE_EQ(back.end, 45001.75);
    EXPECT_EQ(std::memcmp(back.text, "passw0rd", 8), 0);
}

TEST(Protocol, ArchiveChannelBases)
{
    EXPECT_EQ(ArchiveChannelBase(0) + kArchOpen, 0x110);
    EXPECT_EQ(ArchiveChannelBase(1) + kArchGetInfo, 0x211);
    EXPECT_EQ(ArchiveChannelBase(2) + kArchClose, 0x31F);
    // Channel 3 breaks the even spacing: its base is 0x600, where a step of 0x100 would give 0x410
    // for this sum.
    EXPECT_EQ(ArchiveChannelBase(3) + kArchOpen, 0x610);
    // Channels outside 0..3 get 0, on either side.
    EXPECT_EQ(ArchiveChannelBase(4), 0);
    EXPECT_EQ(ArchiveChannelBase(-1), 0);
}
