/*
 * Asks a simulated server for live pictures, camera statuses and camera names through the client
 * library, and checks what was sent and what lands in the caller's buffers. A picture request
 * passes its count and records in and gets both back changed, while the picture blocks go to a
 * separate buffer. Reply hooks and faults make the server send empty, oversized or mismatched
 * replies. Some tests then make another call on the same handle, to show that the connection still
 * works.
 */
#include "support/SimFixture.h"

#include <turbojpeg.h>

#include <vector>

using namespace test_support;
using namespace clientlib;
namespace proto = orlo_protocol;

namespace {

// Fields not set here stay zero, so a record's lengths read 0 until a reply fills them in. A
// frameNumber of 0 says that the client holds no picture yet.
TRealCamReqFromServer Request(int camera, int frameNumber = 0)
{
    TRealCamReqFromServer r{};
    r.camera = camera;
    r.widthLimit = 3840;
    r.heightLimit = 2400;
    r.frameNumber = frameNumber;
    return r;
}

} // namespace

class Live : public LibraryTest
{
protected:
    // Room for 8,000,000 bytes for each of three cameras, the largest request made here. The
    // library gets only a pointer, not a size, so a test that asks for more cameras needs a larger
    // buffer.
    std::vector<unsigned char> m_data = std::vector<unsigned char>(3 * 8000000);
};

TEST_F(Live, RequestForThreeCamerasCarriesItsRecords)
{
    // No login comes first: the live request is answered on a connection that is merely open.
    auto server = StartSim(SimConfig(0, 4));
    const int handle = Connect(*server);
    TRealCamReqFromServer records[3] = {Request(0), Request(1), Request(2)};
    int count = 3;
    EXPECT_EQ(OrloClient_GetRealSerialAJPG(handle, &count, records, m_data.data()), 1);
    const sim::ReceivedRequest request = server->LastRequest(proto::kCmdGetRealSerialAJPG);
    // An 80-byte header and three 48-byte records: 3 * 48 = 144, and 80 + 144 = 224. The header's
    // length counts the header itself, a counts the record bytes alone and target the records.
    EXPECT_EQ(request.bytes.size(), 80u + 144u);
    EXPECT_EQ(request.header.length, 224u);
    EXPECT_EQ(request.header.target, 3);
    EXPECT_EQ(request.header.a, 144);
    EXPECT_EQ(request.header.b, 1); // the connection's options word

    // Every camera answered with a JPEG picture followed by its overlay.
    ASSERT_EQ(count, 3);
    // Start of the current camera's blocks, which lie back to back without an index. With lengths
    // 3, 2, 6, 0 and 1 the picture would start at 5 and the next camera's blocks at 12, so one
    // wrong length shifts every later check.
    std::size_t offset = 0;
    for (int i = 0; i < 3; ++i) {
        const TRealCamReqFromServer& r = records[i];
        EXPECT_EQ(r.camera, i);
        EXPECT_GT(r.frameNumber, 0);
        ASSERT_GT(r.pictureLength, 4);
        const unsigned char* picture = m_data.data() + offset + r.leading1Length + r.leading2Length;
        EXPECT_EQ(picture[0], 0xFF);
        EXPECT_EQ(picture[1], 0xD8);
        EXPECT_EQ(picture[2], 0xFF);
        tjhandle decoder = tjInitDecompress();
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        // Parses only the JPEG header, which is enough to get the size; 0 means success.
        EXPECT_EQ(tjDecompressHeader3(decoder, picture, static_cast<unsigned long>(r.pictureLength), &width, &height,
                                      &subsampling, &colorspace),
                  0);
        tjDestroy(decoder);
        EXPECT_EQ(width, 704);
        EXPECT_EQ(height, 576);
        const unsigned char* overlay = picture + r.pictureLength;
        ASSERT_GT(r.overlayLength, 22);
        EXPECT_EQ(overlay[0], 0xF3);
        EXPECT_EQ(overlay[1], 0xC9);
        offset += static_cast<std::size_t>(r.leading1Length + r.leading2Length + r.pictureLength + r.overlayLength +
                                           r.trailingLength);
    }

    // Holding the newest frame, the server has nothing new (B = -1).
    server->SetReplyHook(proto::kCmdGetRealSerialAJPG, [](const sim::ReceivedRequest&, sim::Reply& reply) {
        reply.payload.clear();
        reply.header.a = 0;
        reply.header.b = -1;
    });
    // The client now claims to hold frame 5 of camera 0. The count has to be set again before each
    // call, because the call overwrites it.
    records[0] = Request(0, 5);
    count = 1;
    // Nothing new is still a success: the result is 1 and only the count of 0 tells the caller
    // that there is no picture.
    EXPECT_EQ(OrloClient_GetRealSerialAJPG(handle, &count, records, m_data.data()), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(records[0].pictureLength, 0);
}

TEST_F(Live, StalledPicturesLeaveTheConnectionAnswering)
{
    auto server = StartSim(SimConfig(0, 2));
    const int handle = Connect(*server);
    TServerData data{};
    ASSERT_EQ(Login(handle, "secret", &data), 1);

    // Stalled until told otherwise: no camera has a picture, even for a
    // client that holds none, while statuses come on the same connection.
    server->StallLivePictures(std::chrono::milliseconds(-1));
    EXPECT_TRUE(server->LivePicturesStalled());
    TRealCamReqFromServer records[2] = {Request(0), Request(1)};
    int count = 2;
    EXPECT_EQ(OrloClient_GetRealSerialAJPG(handle, &count, records, m_data.data()), 1);
    EXPECT_EQ(count, 0);
    TCamStatusData statuses[140] = {};
    EXPECT_EQ(OrloClient_GetCamsStatus(handle, statuses), 1);
    EXPECT_EQ(server->OpenConnections(), 1);

    // Zero ends it: the next request gets a picture.
    server->StallLivePictures(std::chrono::milliseconds(0));
    EXPECT_FALSE(server->LivePicturesStalled());
    // The answer is found by its place in the array, not by camera number: camera 1, asked for
    // alone, comes back in records[0].
    records[0] = Request(1);
    count = 1;
    EXPECT_EQ(OrloClient_GetRealSerialAJPG(handle, &count, records, m_data.data()), 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(records[0].camera, 1);
    EXPECT_GT(records[0].pictureLength, 4);

    // A stall for a time ends by itself.
    server->StallLivePictures(std::chrono::hours(1));
    EXPECT_TRUE(server->LivePicturesStalled());
    // The new time replaces the hour set before. If the longer stall won, the wait below would
    // give up after its default 10 seconds and fail.
    server->StallLivePictures(std::chrono::milliseconds(1));
    EXPECT_TRUE(WaitUntil([&] { return !server->LivePicturesStalled(); }));
}

TEST_F(Live, MoreRecordsThanAskedNeverWritePastTheCallersArray)
{
    auto server = StartSim(SimConfig(0, 4));
    const int handle = Connect(*server);
    server->SetReplyHook(proto::kCmdGetRealSerialAJPG, [](const sim::ReceivedRequest&, sim::Reply& reply) {
        // Three records with 10-byte pictures for a one-record request.
        reply.payload.clear();
        std::vector<unsigned char> pictures;
        for (int i = 0; i < 3; ++i) {
            TRealCamReqFromServer r{};
            r.camera = i;
            r.pictureLength = 10;
            reply.Append(&r, sizeof r);
        }
        for (int i = 0; i < 3; ++i)
            pictures.insert(pictures.end(), 10, static_cast<unsigned char>('a' + i));
        reply.Append(pictures.data(), pictures.size());
        // The header has to agree with the payload built above: 144 bytes of records, then 30
        // bytes of pictures.
        reply.header.a = 3 * sizeof(TRealCamReqFromServer);
        reply.header.target = 3;
    });
    // The guard directly follows the only record and is as large as the two surplus ones, 2 * 48 =
    // 96 bytes, so copying all three records would overwrite it.
    struct
    {
        TRealCamReqFromServer record;
        unsigned char guard[96];
    } memory;
    memory.record = Request(0);
    std::memset(memory.guard, 0x5A, sizeof memory.guard);
    int count = 1;
    EXPECT_EQ(OrloClient_GetRealSerialAJPG(handle, &count, &memory.record, m_data.data()), 1);
    EXPECT_EQ(count, 1);
    for (unsigned char b : memory.guard)
        ASSERT_EQ(b, 0x5A);
    EXPECT_EQ(memory.record.pictureLength, 10);
    // The pictures start after all three records. A client that skipped only the one record it
    // asked for would find the second record's bytes here instead of 'a'.
    EXPECT_EQ(m_data[0], 'a');

    // The connection stays in step.
    server->SetReplyHook(proto::kCmdGetRealSerialAJPG, nullptr);
    // Without a hook the server answers by itself again. Surplus records or pictures left unread
    // would now be taken for the next reply's header.
    count = 1;
    memory.record = Request(1);
    EXPECT_EQ(OrloClient_GetRealSerialAJPG(handle, &count, &memory.record, m_data.data()), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(memory.record.camera, 1);
}

TEST_F(Live, StatusesAndNames)
{
    auto server = StartSim(SimConfig(8, 3));
    // UpdateCamera and the status array count from 0 within the server, while ReadCamName takes
    // the camera number: with cameras 8..10, index 1 is camera 9.
    server->UpdateCamera(1, [](sim::CameraState& c) {
        c.motion = true;
        c.name = "\xc2\xf5\xee\xe4"; // "Вход" in Windows-1251
    });
    server->UpdateCamera(2, [](sim::CameraState& c) { c.name.clear(); });
    const int handle = Connect(*server);
    TServerData data{};
    ASSERT_EQ(Login(handle, "secret", &data), 1);

    TCamStatusData statuses[140] = {};
    EXPECT_EQ(OrloClient_GetCamsStatus(handle, statuses), 1);
    EXPECT_EQ(statuses[0].motion, 0);
    EXPECT_EQ(statuses[1].motion, 1);

    char name[128];
    // Room on the way in, length of the name on the way out, so it is set again before the second
    // call.
    int length = sizeof name;
    EXPECT_EQ(OrloClient_ReadCamName(handle, 9, name, &length), 1);
    EXPECT_EQ(std::string(name, static_cast<std::size_t>(length)), "\xc2\xf5\xee\xe4");
    length = sizeof name;
    EXPECT_EQ(OrloClient_ReadCamName(handle, 10, name, &length), 1);
    EXPECT_EQ(length, 0);

    // A status reply to the wrong command is a failure, not zero statuses.
    server->SetFault(sim::Fault::WrongCommand);
    // A value the server did not send, so finding it afterwards proves that the record was not
    // written.
    statuses[1].motion = 7;
    EXPECT_EQ(OrloClient_GetCamsStatus(handle, statuses), -1);
    EXPECT_EQ(statuses[1].motion, 7);
    // A status reply with no payload leaves the records untouched.
    server->SetFault(sim::Fault::None);
    server->SetReplyHook(proto::kCmdCamsStatus, [](const sim::ReceivedRequest&, sim::Reply& reply) {
        reply.payload.clear();
        reply.header.a = 0;
    });
    EXPECT_EQ(OrloClient_GetCamsStatus(handle, statuses), 1);
    EXPECT_EQ(statuses[1].motion, 7);
}

TEST_F(Live, StatusPayloadLongerThanTheServersCamerasIsCut)
{
    auto server = StartSim(SimConfig(0, 2));
    const int handle = Connect(*server);
    TServerData data{};
    ASSERT_EQ(Login(handle, "secret", &data), 1);
    server->SetReplyHook(proto::kCmdCamsStatus, [](const sim::ReceivedRequest&, sim::Reply& reply) {
        // 200 records with every byte 1, for a server of two cameras.
        reply.payload.assign(200 * sizeof(TCamStatusData), 1);
        reply.header.a = static_cast<std::int32_t>(reply.payload.size());
    });
    struct
    {
        TCamStatusData records[2];
        unsigned char guard[64];
    } memory{};
    std::memset(memory.guard, 0x5A, sizeof memory.guard);
    // The call is not told how large the array is, so the server's camera count has to limit what
    // is written.
    EXPECT_EQ(OrloClient_GetCamsStatus(handle, memory.records), 1);
    EXPECT_EQ(memory.records[1].motion, 1);
    for (unsigned char b : memory.guard)
        ASSERT_EQ(b, 0x5A);
}
