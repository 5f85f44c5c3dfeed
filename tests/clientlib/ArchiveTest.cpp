// Archive playback over several simulated servers: ranges, seeking and
// reading merged by time.

#include "support/SimFixture.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

using namespace test_support;
using namespace clientlib;
namespace proto = orlo_protocol;

namespace {

constexpr double kMs = 1.0 / 86400000.0;
constexpr double kTen = 46000.0 + 10.0 / 24; // some day, 10:00:00

std::uint16_t Channel0(std::uint16_t operation)
{
    return static_cast<std::uint16_t>(0x100 + operation);
}

class Archive : public LibraryTest
{
protected:
    // A connection logged in to the server.
    int LoggedIn(const sim::OrloSimServer& server)
    {
        const int handle = Connect(server);
        TServerData data{};
        EXPECT_EQ(Login(handle, "secret", &data), 1);
        return handle;
    }

    // Reads the next (or previous) frame of every camera; false when none.
    struct Read
    {
        int result = 0;
        int camera = 0;
        double time = 0;
        int pictureLength = 0;
    };
    Read ReadFrame(bool forward, int capacity = 8000000)
    {
        bool maskBytes[2048];
        std::fill(std::begin(maskBytes), std::end(maskBytes), true);
        m_picture.resize(static_cast<std::size_t>(std::max(capacity, 1)));
        Read r;
        int value = 4351, extraLength = 1000;
        char extra[1000];
        r.pictureLength = capacity;
        r.result = forward ? OrloClient_Arch_ReadNextAJPG(0, 0, &r.camera, maskBytes, &value, &r.time, extra,
                                                          &extraLength, m_picture.data(), &r.pictureLength)
                           : OrloClient_Arch_ReadPrevAJPG(0, 0, &r.camera, maskBytes, &value, &r.time, extra,
                                                          &extraLength, m_picture.data(), &r.pictureLength);
        return r;
    }

    std::vector<std::uint8_t> m_picture;
};

// A server whose seek answers a fixed time and whose reads answer one frame
// at a fixed time each.
void Scripted(sim::OrloSimServer& server, double seekTime, double readTime, int camera)
{
    server.SetHandler(Channel0(proto::kArchFindData), [seekTime](const sim::ReceivedRequest&, sim::Reply& reply) {
        reply.header.a = 1;
        reply.header.time = seekTime;
    });
    server.SetHandler(Channel0(proto::kArchReadNext),
                      [readTime, camera](const sim::ReceivedRequest&, sim::Reply& reply) {
                          reply.header.a = 1;
                          reply.header.c = camera;
                          reply.header.time = readTime;
                      });
}

} // namespace

TEST_F(Archive, ReadingTakesTheEarliestServerAndTheLowerHandleOnATie)
{
    auto first = StartSim(SimConfig(0, 2));
    auto second = StartSim(SimConfig(2, 2));
    Scripted(*first, kTen + 100 * kMs, kTen + 300 * kMs, 0);
    Scripted(*second, kTen + 50 * kMs, kTen + 90 * kMs, 2);
    LoggedIn(*first);
    LoggedIn(*second);
    EXPECT_EQ(OrloClient_Arch_FindData(0, kTen, true), 1);
    EXPECT_NEAR(OrloClient_Arch_GetCurrent(0), kTen + 50 * kMs, 1e-10); // the closest

    // 10:00:00.050 (second) before 10:00:00.100 (first); the second then
    // offers 10:00:00.090, still earlier.
    const int before = first->RequestCount(Channel0(proto::kArchReadNext));
    Read r = ReadFrame(true);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.camera, 2);
    EXPECT_EQ(first->RequestCount(Channel0(proto::kArchReadNext)), before);
    r = ReadFrame(true);
    EXPECT_EQ(r.camera, 2);
    EXPECT_NEAR(OrloClient_Arch_GetCurrent(0), kTen + 90 * kMs, 1e-10);
    // Now the second offers .090 again and the first .100: still the second;
    // once the second offers later frames the first comes in.
    Scripted(*second, kTen + 50 * kMs, kTen + 400 * kMs, 2);
    ReadFrame(true);
    r = ReadFrame(true);
    EXPECT_EQ(r.camera, 0);

    // Equal times: the lower handle is read first.
    Scripted(*first, kTen, kTen + 10 * kMs, 0);
    Scripted(*second, kTen, kTen + 10 * kMs, 2);
    OrloClient_Arch_FindData(0, kTen, true);
    EXPECT_EQ(ReadFrame(true).camera, 0);
}

TEST_F(Archive, RangesJoinOverServersAndChannelFourSendsNothing)
{
    auto first = StartSim(SimConfig(0, 2));
    auto second = StartSim(SimConfig(2, 2));
    auto range = [](double begin, double end) {
        return [begin, end](const sim::ReceivedRequest&, sim::Reply& reply) {
            reply.header.begin = begin;
            reply.header.end = end;
        };
    };
    first->SetHandler(Channel0(proto::kArchGetInfo), range(46000 + 1.0 / 24, 46000 + 2.0 / 24));
    second->SetHandler(Channel0(proto::kArchGetInfo), range(46000 + 1.5 / 24, 46000 + 3.0 / 24));
    LoggedIn(*first);
    LoggedIn(*second);
    double begin = 0, end = 0;
    EXPECT_EQ(OrloClient_Arch_GetInfo(0, &begin, &end), 1);
    EXPECT_DOUBLE_EQ(begin, 46000 + 1.0 / 24);
    EXPECT_DOUBLE_EQ(end, 46000 + 3.0 / 24);
    EXPECT_EQ(OrloClient_Arch_Open(0), 1);
    EXPECT_EQ(OrloClient_Arch_Close(0), 1);

    // Every request of the archive's command range the server has seen.
    auto archiveRequests = [&] {
        int total = 0;
        for (int command = 0x100; command < 0x800; ++command)
            total += first->RequestCount(static_cast<std::uint16_t>(command));
        return total;
    };
    const int requests = archiveRequests();
    EXPECT_EQ(OrloClient_Arch_Open(4), 0);
    EXPECT_EQ(OrloClient_Arch_Close(4), 0);
    EXPECT_EQ(OrloClient_Arch_GetInfo(4, &begin, &end), 0);
    EXPECT_EQ(OrloClient_Arch_FindData(4, kTen, true), -1);
    EXPECT_EQ(OrloClient_Arch_GetCurrent(4), 0.0);
    bool mask[2048] = {};
    int camera = 0, value = 0, extraLength = 0, dataLength = 0;
    double time = 0;
    EXPECT_EQ(
        OrloClient_Arch_ReadNextAJPG(4, 0, &camera, mask, &value, &time, nullptr, &extraLength, nullptr, &dataLength),
        -1);
    EXPECT_EQ(archiveRequests(), requests);
}

TEST_F(Archive, PlaysTheRecordingAcrossItsGapsBothWays)
{
    auto server = StartSim(SimConfig(0, 2));
    LoggedIn(*server);
    double begin = 0, end = 0;
    ASSERT_EQ(OrloClient_Arch_Open(0), 1);
    ASSERT_EQ(OrloClient_Arch_GetInfo(0, &begin, &end), 1);
    EXPECT_NEAR((end - begin) * 86400, 3600, 60); // an hour, and a little since the start

    // Frames of both cameras every 40 ms, in (time, camera) order.
    const double from = begin + 60.0 / 86400;
    ASSERT_EQ(OrloClient_Arch_FindData(0, from + 10 * kMs, true), 1);
    EXPECT_NEAR(OrloClient_Arch_GetCurrent(0), from + 40 * kMs, 1e-9);
    Read a = ReadFrame(true), b = ReadFrame(true), c = ReadFrame(true);
    EXPECT_EQ(a.camera, 0);
    EXPECT_EQ(b.camera, 1);
    EXPECT_EQ(c.camera, 0);
    EXPECT_NEAR(a.time, from + 40 * kMs, 1e-9);
    EXPECT_NEAR(b.time, a.time, 1e-9);
    EXPECT_NEAR(c.time, a.time + 40 * kMs, 1e-9);
    EXPECT_GT(a.pictureLength, 1000);
    EXPECT_EQ(m_picture[0], 0xFF); // a JPEG
    EXPECT_EQ(m_picture[1], 0xD8);

    // The 10-second gap 20 minutes in is stepped over.
    const double gap = begin + 20.0 / (24 * 60);
    ASSERT_EQ(OrloClient_Arch_FindData(0, gap - 50 * kMs, true), 1);
    a = ReadFrame(true);
    ReadFrame(true);
    b = ReadFrame(true);
    EXPECT_NEAR(a.time, gap - 40 * kMs, 1e-9);
    EXPECT_NEAR((b.time - a.time) * 86400, 10.04, 1e-3);

    // Backward from the end of the gap.
    ASSERT_EQ(OrloClient_Arch_FindData(0, gap + 10.0 / 86400, false), 1);
    a = ReadFrame(false);
    b = ReadFrame(false);
    c = ReadFrame(false);
    EXPECT_EQ(a.camera, 1);
    EXPECT_EQ(b.camera, 0);
    EXPECT_NEAR(a.time, gap + 10.0 / 86400, 1e-9);
    EXPECT_NEAR((a.time - c.time) * 86400, 10.04, 1e-3);

    // Past the beginning: nothing further, then no server has data.
    ASSERT_EQ(OrloClient_Arch_FindData(0, begin + 40 * kMs, false), 1);
    EXPECT_EQ(ReadFrame(false).result, 1); // camera 1 at 40 ms
    EXPECT_EQ(ReadFrame(false).result, 1);
    EXPECT_EQ(ReadFrame(false).result, 1); // camera 1 at 0
    EXPECT_EQ(ReadFrame(false).result, 1); // camera 0 at 0
    const Read last = ReadFrame(false);
    EXPECT_EQ(last.result, 1);
    EXPECT_EQ(last.pictureLength, 0);       // the server says nothing further
    EXPECT_EQ(ReadFrame(false).result, -1); // and takes no part any more
}

// Times that are not numbers or fall outside the dates the program shows
// (the years 100 to 9999) are no data: a server answering so has no range,
// finds nothing and has nothing more to read, as with no archive.
TEST_F(Archive, ImpossibleTimesAreNoData)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kYear10000 = 2958466.0; // 01.01.10000
    constexpr double kYear99 = -657435.0;    // 31.12.0099
    const double impossible[] = {kNaN, kInf, -kInf, kYear10000, kYear99};
    auto first = StartSim(SimConfig(0, 2));
    auto second = StartSim(SimConfig(2, 2));
    LoggedIn(*first);
    LoggedIn(*second);
    auto range = [](double begin, double end) {
        return [begin, end](const sim::ReceivedRequest&, sim::Reply& reply) {
            reply.header.a = 1;
            reply.header.begin = begin;
            reply.header.end = end;
        };
    };
    const double hourBefore = kTen - 1.0 / 24;
    for (const double t : impossible) {
        for (const auto& [begin, end] : {std::pair{t, kTen}, std::pair{hourBefore, t}, std::pair{t, t}}) {
            // Beside a server with an archive: that server's range alone.
            first->SetHandler(Channel0(proto::kArchGetInfo), range(hourBefore, kTen));
            second->SetHandler(Channel0(proto::kArchGetInfo), range(begin, end));
            double from = 0, to = 0;
            EXPECT_EQ(OrloClient_Arch_GetInfo(0, &from, &to), 1) << begin << " " << end;
            EXPECT_EQ(from, hourBefore) << begin << " " << end;
            EXPECT_EQ(to, kTen) << begin << " " << end;
            // Alone: no archive.
            first->SetHandler(Channel0(proto::kArchGetInfo), range(begin, end));
            EXPECT_EQ(OrloClient_Arch_GetInfo(0, &from, &to), 0) << begin << " " << end;
        }

        // A seek found at such a time: that server is not read.
        Scripted(*first, t, kTen + 20 * kMs, 0);
        Scripted(*second, kTen + 10 * kMs, kTen + 30 * kMs, 2);
        EXPECT_EQ(OrloClient_Arch_FindData(0, kTen, true), 1) << t;
        EXPECT_NEAR(OrloClient_Arch_GetCurrent(0), kTen + 10 * kMs, 1e-10) << t;
        const int firstReads = first->RequestCount(Channel0(proto::kArchReadNext));
        EXPECT_EQ(ReadFrame(true).camera, 2) << t;
        EXPECT_EQ(ReadFrame(true).camera, 2) << t;
        EXPECT_EQ(first->RequestCount(Channel0(proto::kArchReadNext)), firstReads) << t;

        // A picture read at such a time: none, and that server has nothing
        // more to read until the next seek.
        Scripted(*first, kTen, t, 0);
        Scripted(*second, kTen, t, 2);
        EXPECT_EQ(OrloClient_Arch_FindData(0, kTen, true), 1) << t;
        const int reads =
            first->RequestCount(Channel0(proto::kArchReadNext)) + second->RequestCount(Channel0(proto::kArchReadNext));
        const Read none = ReadFrame(true);
        EXPECT_EQ(none.result, -1) << t;
        EXPECT_EQ(none.pictureLength, 0) << t;
        EXPECT_EQ(ReadFrame(true).result, -1) << t;
        EXPECT_EQ(first->RequestCount(Channel0(proto::kArchReadNext)) +
                      second->RequestCount(Channel0(proto::kArchReadNext)),
                  reads + 2)
            << t;
    }
}

TEST_F(Archive, PictureLongerThanTheBufferIsCutAndTheConnectionStaysInStep)
{
    auto server = StartSim(SimConfig(0, 1));
    const int handle = LoggedIn(*server);
    double begin = 0, end = 0;
    OrloClient_Arch_GetInfo(0, &begin, &end);
    ASSERT_EQ(OrloClient_Arch_FindData(0, begin + 1.0 / 86400, true), 1);
    const Read cut = ReadFrame(true, 100);
    EXPECT_EQ(cut.result, 1);
    EXPECT_EQ(cut.pictureLength, 100);
    const Read whole = ReadFrame(true);
    EXPECT_EQ(whole.result, 1);
    EXPECT_GT(whole.pictureLength, 1000);
    EXPECT_NEAR((whole.time - cut.time) * 86400000, 40, 1e-3);
    TSocketState state = 0;
    OrloClient_State(&state, handle);
    EXPECT_EQ(state, kStateConnected);
}
