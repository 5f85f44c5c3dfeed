// The decoder library the AVC pipeline loads by name: its six functions over
// our libavcodec decoder.

#include "standins/OrloAvcDecStandIn.h"
#include "standins/avcdec/AvcDecoder.h"

#include <cstdint>

#define AVCDEC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

avcdec::AvcDecoder* FromHandle(void* handle)
{
    return static_cast<avcdec::AvcDecoder*>(handle);
}

} // namespace

AVCDEC_EXPORT void* GetDecoder(int kind)
{
    // Ownership leaves the unique_ptr here: the caller holds a raw pointer and must hand it back
    // through ReleaseDecoder. An unsupported kind gives null.
    return avcdec::AvcDecoder::Create(kind).release();
}

AVCDEC_EXPORT void ReleaseDecoder(void* handle)
{
    // Deleting null does nothing, so the result of a failed GetDecoder may be passed in too.
    delete FromHandle(handle);
}

AVCDEC_EXPORT int SetParams(void* handle, int)
{
    return handle ? 0 : -1;
}

AVCDEC_EXPORT int SetBytes(void* handle, const std::uint8_t* data, int length, int, int, int)
{
    return handle ? FromHandle(handle)->SetBytes(data, length) : -1;
}

AVCDEC_EXPORT int GetFrameInfo(void* handle, int* width, int* height, int* format)
{
    // The decoder writes through all three pointers without checking them, so a null one is
    // refused here.
    return handle && width && height && format ? FromHandle(handle)->GetFrameInfo(width, height, format) : -1;
}

AVCDEC_EXPORT int GetFrame(void* handle, std::uint8_t* buffer, int length)
{
    return handle ? FromHandle(handle)->GetFrame(buffer, length) : -1;
}
