/*
 * Plays the part of an AVC decoder library behind a table of function pointers and records how it
 * is called. SetBytes only stores the caller's pointer; the next GetFrameInfo or GetFrame unpacks
 * it into a queue of picture values, and each successful GetFrame takes one off. The payload must
 * therefore stay alive and unchanged until that call. The call record is shared by all decoders
 * and guarded by g_mutex, while a decoder's own state has no lock, so calls on one handle must not
 * overlap.
 */
#include "FakeAvcLibrary.h"

#include <cstring>
#include <deque>

namespace fake_avc {

namespace {

// Reads the payload only when its pictures are asked for, like a library
// that keeps the caller's bytes instead of copying them.
struct Decoder
{
    // Borrowed from the caller of SetBytes; null once unpacked.
    const std::uint8_t* payload = nullptr;
    int length = 0;
    std::deque<std::uint8_t> pictures;

    void Unpack()
    {
        if (!payload)
            return;
        // The third byte tells the start codes apart: 1 in 00 00 01, 0 in 00 00 00 01. With 00 00
        // 00 01 03 0A, start is 4 and the queue gets 10, 11 and 12.
        const int start = payload[2] == 1 ? 3 : 4;
        for (int i = 0; i < payload[start]; ++i)
            pictures.push_back(static_cast<std::uint8_t>(payload[start + 1] + i));
        // Dropping the pointer makes a repeated call do nothing, so GetFrameInfo followed by
        // GetFrame does not queue the pictures twice.
        payload = nullptr;
    }
};

std::mutex g_mutex;
Calls g_calls;

void* GetDecoder(int kind)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.obtainedKinds.push_back(kind);
    return new Decoder;
}

void ReleaseDecoder(void* handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_calls.released;
    delete static_cast<Decoder*>(handle);
}

int SetParams(void*, int)
{
    return 0;
}

int SetBytes(void* handle, const std::uint8_t* data, int length, int, int, int)
{
    const int start = data[2] == 1 ? 3 : 4;
    // The count and first value must both be there: at least 5 bytes with the short start code, 6
    // with the long one. A refused payload is not recorded and leaves the queue as it was.
    if (length < start + 2)
        return -1;
    auto* decoder = static_cast<Decoder*>(handle);
    // Pictures of the previous payload that were not fetched are lost here.
    decoder->pictures.clear();
    decoder->payload = data;
    decoder->length = length;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.fedFirst.push_back(data[start + 1]);
    return 0;
}

int GetFrameInfo(void* handle, int* width, int* height, int* format)
{
    static_cast<Decoder*>(handle)->Unpack();
    // Fails when the payload held no pictures or all have been fetched; the outputs are then left
    // unset.
    if (static_cast<Decoder*>(handle)->pictures.empty())
        return -1;
    *width = kWidth;
    *height = kHeight;
    *format = 2;
    return 0;
}

int GetFrame(void* handle, std::uint8_t* buffer, int length)
{
    auto* decoder = static_cast<Decoder*>(handle);
    decoder->Unpack();
    // The buffer must be exactly 4 * 2 * 2 = 16 bytes; a wrong length takes no picture off the
    // queue.
    if (decoder->pictures.empty() || length != kWidth * kHeight * 2)
        return -1;
    std::memset(buffer, decoder->pictures.front(), static_cast<std::size_t>(length));
    decoder->pictures.pop_front();
    return 0;
}

} // namespace

void Reset()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls = Calls{};
}

Calls Snapshot()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_calls;
}

processing::AvcDecoderBinding Binding()
{
    processing::AvcDecoderBinding binding;
    binding.GetDecoder = &GetDecoder;
    binding.ReleaseDecoder = &ReleaseDecoder;
    binding.SetParams = &SetParams;
    binding.SetBytes = &SetBytes;
    binding.GetFrameInfo = &GetFrameInfo;
    binding.GetFrame = &GetFrame;
    return binding;
}

std::vector<std::uint8_t> Payload(int kind, int count, std::uint8_t value)
{
    std::vector<std::uint8_t> payload =
        kind == 2 ? std::vector<std::uint8_t>{0, 0, 0, 1} : std::vector<std::uint8_t>{0, 0, 1};
    payload.push_back(static_cast<std::uint8_t>(count));
    payload.push_back(value);
    return payload;
}

std::vector<std::uint8_t> Block(const std::vector<double>& times, const std::vector<std::uint8_t>& payload)
{
    // A 28-byte header, the times as doubles, then the payload. Two times and a 6-byte payload
    // give 50 bytes, with the payload at offset 44. Header bytes other than the two numbers stay
    // zero.
    std::vector<std::uint8_t> block(28 + times.size() * 8 + payload.size(), 0);
    const std::uint32_t length = static_cast<std::uint32_t>(payload.size());
    const std::uint32_t count = static_cast<std::uint32_t>(times.size());
    std::memcpy(block.data() + 8, &length, 4);
    std::memcpy(block.data() + 20, &count, 4);
    // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
    if (!times.empty())
        std::memcpy(block.data() + 28, times.data(), times.size() * 8);
    if (!payload.empty())
        std::memcpy(block.data() + 28 + times.size() * 8, payload.data(), payload.size());
    return block;
}

} // namespace fake_avc
