/*
 * Wraps one library handle: Reset chooses the codec and replaces the handle, SetBytes then
 * supplies a block, and GetFrameInfo and GetFrame read its pictures. PictureLength turns a
 * reported size into the buffer length GetFrame is given.
 */
#include "MPEG4SequenceDecoder.h"

namespace processing {

using avc_decoder_api::kNoHandle;

bool PictureLength(int width, int height, int format, int* length)
{
    // Keeps the product within int: 16384 x 16384 x 2 is 536,870,912.
    constexpr int kMaxSide = 16384;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    *length = width * height * (format == avc_decoder_api::kFormatLuminance ? 1 : 2);
    return true;
}

MPEG4SequenceDecoder::~MPEG4SequenceDecoder()
{
    if (m_handle && m_binding.IsValid())
        m_binding.ReleaseDecoder(m_handle);
}

bool MPEG4SequenceDecoder::Reset(int kind)
{
    if (!m_binding.IsValid())
        return false;
    // Released before the kind is looked at, so a kind other than 1 or 2 leaves the decoder
    // without a handle.
    if (m_handle) {
        m_binding.ReleaseDecoder(m_handle);
        m_handle = nullptr;
    }
    if (kind == 1)
        m_handle = m_binding.GetDecoder(avc_decoder_api::kKindMpeg4);
    else if (kind == 2)
        m_handle = m_binding.GetDecoder(avc_decoder_api::kKindH264);
    return m_handle != nullptr;
}

int MPEG4SequenceDecoder::SetBytes(const std::uint8_t* data, int length)
{
    return m_handle ? m_binding.SetBytes(m_handle, data, length, 1, 1, 1) : kNoHandle;
}

int MPEG4SequenceDecoder::GetFrameInfo(int* width, int* height, int* format)
{
    return m_handle ? m_binding.GetFrameInfo(m_handle, width, height, format) : kNoHandle;
}

int MPEG4SequenceDecoder::GetFrame(std::uint8_t* buffer, int length)
{
    return m_handle ? m_binding.GetFrame(m_handle, buffer, length) : kNoHandle;
}

} // namespace processing
