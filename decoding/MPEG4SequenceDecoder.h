#pragma once

#include "decoding/AvcDecoderApi.h"

#include <cstdint>

namespace processing {

// The decoder library's function table; valid only when all six were found.
struct AvcDecoderBinding
{
    avc_decoder_api::GetDecoderFn GetDecoder = nullptr;
    avc_decoder_api::ReleaseDecoderFn ReleaseDecoder = nullptr;
    avc_decoder_api::SetParamsFn SetParams = nullptr;
    avc_decoder_api::SetBytesFn SetBytes = nullptr;
    avc_decoder_api::GetFrameInfoFn GetFrameInfo = nullptr;
    avc_decoder_api::GetFrameFn GetFrame = nullptr;

    bool IsValid() const { return GetDecoder && ReleaseDecoder && SetParams && SetBytes && GetFrameInfo && GetFrame; }
};

// The byte length of a picture the library reports: width x height, doubled
// for packed 4:2:2. False for sizes no picture can have.
bool PictureLength(int width, int height, int format, int* length);

// One decoder handle of the library. Calls through a missing handle return
// kNoHandle without reaching the library.
class MPEG4SequenceDecoder
{
public:
    // The binding is not owned and must outlive the decoder.
    explicit MPEG4SequenceDecoder(const AvcDecoderBinding& binding) : m_binding(binding) {}
    ~MPEG4SequenceDecoder();
    MPEG4SequenceDecoder(const MPEG4SequenceDecoder&) = delete;
    MPEG4SequenceDecoder& operator=(const MPEG4SequenceDecoder&) = delete;

    // Releases the handle and obtains one for the kind (1: MPEG-4 Part 2,
    // 2: H.264); true when a handle was obtained.
    bool Reset(int kind);
    bool HasHandle() const { return m_handle != nullptr; }

    int SetBytes(const std::uint8_t* data, int length);
    int GetFrameInfo(int* width, int* height, int* format);
    int GetFrame(std::uint8_t* buffer, int length);

private:
    const AvcDecoderBinding& m_binding;
    avc_decoder_api::Handle m_handle = nullptr;
};

} // namespace processing
