/*
 * Draws, encodes and caches the test pictures, video blocks and clock overlays of simulated
 * cameras. Now turns elapsed steady time into a frame number, and FullPicture or LiveBlock turns
 * such a number into bytes, reusing what was encoded for the same place in the picture loop. A
 * camera's state appears on first use and is reached under m_mutex, which also guards the one JPEG
 * compressor. New settings empty a camera's caches, while a pan that has moved empties just the
 * live ones. Recorded pictures are cached when they carry no time stamp.
 */
#include "LiveStreams.h"

#include "sim/TestPicture.h"
#include "utils/OleTime.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

// A value outside the listed ones falls back to 4:2:0 instead of failing.
int TjSubsampling(int subsampling)
{
    switch (subsampling) {
    case 0: return TJSAMP_GRAY;
    case 422: return TJSAMP_422;
    case 444: return TJSAMP_444;
    default: return TJSAMP_420;
    }
}

// Copies the value in the machine's own byte order: on a little-endian one 704 goes out as C0 02
// 00 00.
void PutInt(std::vector<std::uint8_t>& out, std::int32_t value)
{
    std::uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

} // namespace

struct LiveStreams::Camera
{
    // The defaults until SetConfig stores rounded and clamped values.
    StreamConfig config;
    std::vector<Bytes> loop; // indexed by frame number % kLoopFrames, for loopPan
    std::map<int, std::shared_ptr<const std::vector<std::uint8_t>>> blockPayloads; // by first loop slot, for loopPan
    // Unstamped recorded pictures and block payloads, by loop slot (and the
    // block's frame count).
    std::map<int, Bytes> archiveLoop;
    // The frame count belongs in the key because blocks of different lengths can start at the same
    // slot.
    std::map<std::pair<int, int>, Bytes> archiveBlockPayloads;
    double panX = 0, panY = 0;
    double velocityX = 0, velocityY = 0;
    // The moment up to which panX and panY already include the movement.
    std::chrono::steady_clock::time_point panTime = std::chrono::steady_clock::now();
    // The whole-pixel offset at which loop and blockPayloads were drawn; FollowPan compares
    // against it.
    std::pair<int, int> loopPan{0, 0};
    std::string clockText;
    Bytes clock;
};

// Both clocks are read once, here. Frame times are the OLE start plus steady elapsed time, so a
// later change of the system clock does not make them jump.
LiveStreams::LiveStreams()
    : m_start(std::chrono::steady_clock::now()), m_startOle(utils::OleNow()), m_encoder(tjInitCompress())
{
    if (!m_encoder)
        throw std::runtime_error("no JPEG compressor");
}

LiveStreams::~LiveStreams()
{
    tjDestroy(m_encoder);
}

// The caller must hold m_mutex, since a first use inserts into the map. The reference stays good
// after further insertions because each Camera sits behind its own pointer.
LiveStreams::Camera& LiveStreams::CameraAt(int cameraIndex)
{
    auto& camera = m_cameras[cameraIndex];
    if (!camera) {
        camera = std::make_unique<Camera>();
        // FullPicture indexes the loop directly, so it needs all its slots, empty ones included,
        // from the start.
        camera->loop.resize(kLoopFrames);
    }
    return *camera;
}

// Position and speed of the pan survive a change of settings; everything encoded is dropped.
void LiveStreams::SetConfig(int cameraIndex, const StreamConfig& config)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Camera& camera = CameraAt(cameraIndex);
    camera.config = config;
    // Rounds down to whole 16-pixel columns before clamping: 700 becomes 688, and 5 becomes 0 and
    // then 16. The height keeps to multiples of 8, so the overlay's 8x8 blocks cover the frame
    // exactly.
    camera.config.width = std::clamp(config.width / 16 * 16, 16, 3840);
    camera.config.height = std::clamp(config.height / 8 * 8, 16, 2400);
    // At least 1, because frame times are divided by it.
    camera.config.fps = std::clamp(config.fps, 1, 100);
    camera.loop.assign(kLoopFrames, nullptr);
    camera.blockPayloads.clear();
    camera.archiveLoop.clear();
    camera.archiveBlockPayloads.clear();
    camera.clock.reset();
    camera.clockText.clear();
}

// Returns a copy, and the defaults for a camera not used yet, without creating an entry for it.
StreamConfig LiveStreams::Config(int cameraIndex) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_cameras.find(cameraIndex);
    return it == m_cameras.end() ? StreamConfig() : it->second->config;
}

// At 25 fps and 2.03 seconds after the start, 50 whole frames have passed: the number is 51 and
// the time is the start plus 2 seconds.
LiveStreams::Current LiveStreams::Now(int cameraIndex) const
{
    const int fps = Config(cameraIndex).fps;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    Current current;
    const long long frames = static_cast<long long>(std::floor(elapsed * fps));
    // The remainder keeps the number within an int, from 1 to 2000000000. The time below uses the
    // full count and so keeps growing when the number starts again.
    current.frameNumber = static_cast<int>(frames % 2000000000LL) + 1;
    current.time = m_startOle + static_cast<double>(frames) / fps / utils::kSecondsPerDay;
    return current;
}

// The caller must hold m_mutex, as all pictures share one compressor handle. Rows must be packed
// without padding, three bytes a pixel. Gives null when compression fails.
Bytes LiveStreams::Encode(const std::uint8_t* rgb, int width, int height, int subsampling, int quality)
{
    // A null buffer of size 0 makes TurboJPEG allocate the output itself, so it must be released
    // with tjFree, after a failure too.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(m_encoder, rgb, width, width * 3, height, TJPF_RGB, &jpeg, &size, TjSubsampling(subsampling),
                    quality, TJFLAG_FASTDCT) != 0) {
        tjFree(jpeg);
        return nullptr;
    }
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(jpeg, jpeg + size);
    tjFree(jpeg);
    return bytes;
}

// Touches no member, which lets ArchiveBlock call it without the lock. No pan is passed on:
// recordings do not follow the camera's movement.
RgbImage LiveStreams::ArchiveImage(const StreamConfig& c, int cameraNumber, long long frameIndex, double time)
{
    RgbImage image = DrawTestPicture(c.width, c.height, cameraNumber, static_cast<int>(frameIndex % kLoopFrames));
    if (!c.stampArchive)
        return image;
    const utils::OleDateParts p = utils::OleToParts(time);
    char text[48];
    std::snprintf(text, sizeof text, "REC %02d.%02d.%04d %02d:%02d:%02d.%03d", p.day, p.month, p.year, p.hour, p.minute,
                  p.second, p.millisecond);
    // The text grows with the picture: scale 3 at 576 lines, 1 below 300. The black box leaves 4
    // pixels around the text.
    const int scale = std::max(c.height / 150, 1);
    // Below the band where windows write their own texts.
    const int y = c.height / 10;
    image.Fill(4, y - 4, TextWidth(text, scale) + 8, 7 * scale + 8, 0x000000);
    DrawText(image, 8, y, scale, text, 0xFF5050);
    return image;
}

// Holds the lock through drawing and encoding because Encode needs it. Stamped pictures depend on
// the time as well as the slot and are never cached.
Bytes LiveStreams::ArchivePicture(int cameraIndex, int cameraNumber, long long frameIndex, double time)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Camera& camera = CameraAt(cameraIndex);
    const StreamConfig c = camera.config;
    const int slot = static_cast<int>(frameIndex % kLoopFrames);
    if (!c.stampArchive) {
        const auto cached = camera.archiveLoop.find(slot);
        if (cached != camera.archiveLoop.end())
            return cached->second;
    }
    const RgbImage image = ArchiveImage(c, cameraNumber, frameIndex, time);
    Bytes bytes = Encode(image.pixels.data(), image.width, image.height, c.subsampling, c.quality);
    // A failed encode is not stored, so the next request tries again.
    if (!c.stampArchive && bytes)
        camera.archiveLoop[slot] = bytes;
    return bytes;
}

// The lock is held just to look up and to store the payload, not while encoding. Two requests may
// therefore encode the same block at once; the later one replaces the stored payload.
Bytes LiveStreams::ArchiveBlock(int cameraIndex, int cameraNumber,
                                const std::vector<std::pair<long long, double>>& frames)
{
    StreamConfig c;
    Bytes payload;
    // Unstamped blocks of consecutive frames repeat with the picture loop.
    bool consecutive = !frames.empty();
    for (std::size_t i = 1; i < frames.size(); ++i)
        consecutive = consecutive && frames[i].first == frames[i - 1].first + 1;
    // Frames 103 to 105 give the key (3, 3), the same as frames 53 to 55, whose pictures are
    // identical.
    const std::pair<int, int> key{frames.empty() ? 0 : static_cast<int>(frames.front().first % kLoopFrames),
                                  static_cast<int>(frames.size())};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Camera& camera = CameraAt(cameraIndex);
        c = camera.config;
        if (!c.stampArchive && consecutive) {
            const auto cached = camera.archiveBlockPayloads.find(key);
            if (cached != camera.archiveBlockPayloads.end())
                payload = cached->second;
        }
    }
    // The times come from the request even when the payload is cached: the payload holds the
    // pictures alone, and BuildVideoBlock joins the two.
    std::vector<double> times;
    for (const auto& frame : frames)
        times.push_back(frame.second);
    if (!payload) {
        std::vector<RgbImage> pictures;
        for (const auto& [frameIndex, time] : frames)
            pictures.push_back(ArchiveImage(c, cameraNumber, frameIndex, time));
        auto encoded = EncodeBlockPayload(c.codec, pictures, c.subsampling == 0, c.fps);
        if (encoded.empty())
            return nullptr;
        payload = std::make_shared<const std::vector<std::uint8_t>>(std::move(encoded));
        if (!c.stampArchive && consecutive) {
            std::lock_guard<std::mutex> lock(m_mutex);
            CameraAt(cameraIndex).archiveBlockPayloads[key] = payload;
        }
    }
    return std::make_shared<std::vector<std::uint8_t>>(BuildVideoBlock(c.codec, c.width, c.height, times, *payload));
}

// Picks the largest divisor of the loop that is not above half the frame rate: at 25 fps the limit
// is 12 and the result 10, at 1 fps it is 1.
int LiveStreams::BlockFrames(int cameraIndex) const
{
    const int wanted = std::max(1, Config(cameraIndex).fps / 2);
    int frames = 1;
    for (int d = 1; d <= kLoopFrames; ++d)
        if (kLoopFrames % d == 0 && d <= wanted)
            frames = d;
    return frames;
}

Bytes LiveStreams::LiveBlock(int cameraIndex, int cameraNumber, int frameNumber, int* lastFrameNumber, double* lastTime)
{
    // Must come before the lock below: BlockFrames locks m_mutex itself through Config, and the
    // mutex is not recursive.
    const int per = BlockFrames(cameraIndex);
    // With 10 frames a block, frame 27 gives block 1, which is frames 11 to 20; frame 9 gives -1
    // and no block.
    const int block = frameNumber / per - 1; // the newest block whose frames all exist
    if (block < 0)
        return nullptr;
    const int first = block * per + 1;
    std::lock_guard<std::mutex> lock(m_mutex);
    Camera& camera = CameraAt(cameraIndex);
    const StreamConfig& c = camera.config;
    const std::pair<int, int> pan = FollowPan(camera);
    // The picture loops every kLoopFrames frames and blocks divide the loop:
    // each distinct block is encoded once and sent again with new times.
    const int slot = first % kLoopFrames;
    auto& payload = camera.blockPayloads[slot];
    if (!payload) {
        std::vector<RgbImage> pictures;
        for (int i = 0; i < per; ++i)
            pictures.push_back(
                DrawTestPicture(c.width, c.height, cameraNumber, (slot + i) % kLoopFrames, pan.first, pan.second));
        auto bytes = EncodeBlockPayload(c.codec, pictures, c.subsampling == 0, c.fps);
        // The map entry stays null here, so a later call encodes again.
        if (bytes.empty())
            return nullptr;
        payload = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    }
    std::vector<double> times;
    // Frame n lies (n - 1) / fps seconds after the start, as in Now: frame 11 at 25 fps is at 0.4
    // seconds.
    for (int i = 0; i < per; ++i)
        times.push_back(m_startOle + static_cast<double>(first - 1 + i) / c.fps / utils::kSecondsPerDay);
    *lastFrameNumber = first + per - 1;
    *lastTime = times.back();
    return std::make_shared<std::vector<std::uint8_t>>(BuildVideoBlock(c.codec, c.width, c.height, times, *payload));
}

void LiveStreams::AdvancePan(Camera& camera)
{
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - camera.panTime).count();
    camera.panTime = now;
    camera.panX += camera.velocityX * seconds;
    camera.panY += camera.velocityY * seconds;
}

void LiveStreams::SetPanVelocity(int cameraIndex, double pixelsPerSecondX, double pixelsPerSecondY)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Camera& camera = CameraAt(cameraIndex);
    // The time already passed must count at the old speed, so this comes before the new one is
    // stored.
    AdvancePan(camera);
    camera.velocityX = pixelsPerSecondX;
    camera.velocityY = pixelsPerSecondY;
}

std::pair<int, int> LiveStreams::PanOffset(int cameraIndex)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Camera& camera = CameraAt(cameraIndex);
    AdvancePan(camera);
    return {static_cast<int>(std::lround(camera.panX)), static_cast<int>(std::lround(camera.panY))};
}

// Call it before using loop or blockPayloads, with m_mutex held. Movement that leaves the rounded
// offset unchanged keeps the cached pictures.
std::pair<int, int> LiveStreams::FollowPan(Camera& camera)
{
    AdvancePan(camera);
    const std::pair<int, int> pan{static_cast<int>(std::lround(camera.panX)),
                                  static_cast<int>(std::lround(camera.panY))};
    if (pan != camera.loopPan) {
        camera.loop.assign(kLoopFrames, nullptr);
        camera.blockPayloads.clear();
        camera.loopPan = pan;
    }
    return pan;
}

// The slot alone picks the cached picture, so a camera index must always come with the same
// cameraNumber.
Bytes LiveStreams::FullPicture(int cameraIndex, int cameraNumber, int frameNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Camera& camera = CameraAt(cameraIndex);
    // The pictures made for one pan are kept; a turned camera's new view is
    // drawn afresh.
    const std::pair<int, int> pan = FollowPan(camera);
    // The second remainder brings negative numbers into range: -1 gives slot 49, 120 gives 20.
    const int slot = (frameNumber % kLoopFrames + kLoopFrames) % kLoopFrames;
    if (!camera.loop[static_cast<std::size_t>(slot)]) {
        const StreamConfig& c = camera.config;
        const RgbImage image = DrawTestPicture(c.width, c.height, cameraNumber, slot, pan.first, pan.second);
        camera.loop[static_cast<std::size_t>(slot)] =
            Encode(image.pixels.data(), image.width, image.height, c.subsampling, c.quality);
    }
    return camera.loop[static_cast<std::size_t>(slot)];
}

// Keeps the overlay of the latest second shown, so requests within one second share the same
// bytes. On a failed encode the former overlay stays stored and null is returned.
Bytes LiveStreams::ClockOverlay(int cameraIndex, double time)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Camera& camera = CameraAt(cameraIndex);
    const utils::OleDateParts p = utils::OleToParts(time);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    if (camera.clock && camera.clockText == text)
        return camera.clock;
    const StreamConfig& c = camera.config;
    const ClockBand band = ClockBandOf(c.width, c.height);
    const RgbImage clock = DrawClock(band, text);
    const Bytes patch = Encode(clock.pixels.data(), clock.width, clock.height, c.subsampling, c.quality);
    if (!patch)
        return nullptr;
    camera.clock = std::make_shared<std::vector<std::uint8_t>>(
        BuildBlockOverlay(c.width, c.height, band.blockX, band.blockY, band.blocksWide, band.blocksHigh, *patch));
    camera.clockText = text;
    return camera.clock;
}

// The rectangle is given in 8x8 blocks and must lie inside the frame, because the bit positions
// are not checked.
std::vector<std::uint8_t> BuildBlockOverlay(int frameWidth, int frameHeight, int blockX, int blockY, int blocksWide,
                                            int blocksHigh, const std::vector<std::uint8_t>& patchJpeg)
{
    const int perRow = frameWidth / 8;
    const int blocks = perRow * (frameHeight / 8);
    // One bit a block, rounded up to whole bytes: 704x576 has 88 * 72 = 6336 blocks and takes 792
    // bytes.
    std::vector<std::uint8_t> bitmap(static_cast<std::size_t>((blocks + 7) / 8), 0);
    for (int row = blockY; row < blockY + blocksHigh; ++row)
        for (int col = blockX; col < blockX + blocksWide; ++col) {
            // Blocks are numbered row by row, lowest bit first: row 1, column 2 at 88 blocks a row
            // is block 90, bit 2 of byte 11.
            const int k = row * perRow + col;
            bitmap[static_cast<std::size_t>(k / 8)] |= static_cast<std::uint8_t>(1u << (k % 8));
        }
    std::vector<std::uint8_t> out = {0xF3, 0xC9};
    PutInt(out, static_cast<std::int32_t>(bitmap.size()));
    PutInt(out, blocksWide);
    PutInt(out, blocksHigh);
    PutInt(out, frameWidth);
    PutInt(out, frameHeight);
    out.insert(out.end(), bitmap.begin(), bitmap.end());
    out.insert(out.end(), patchJpeg.begin(), patchJpeg.end());
    return out;
}

} // namespace sim
