// libFuzzer target: a live reply as a server could send it, walked and
// decoded as the server link does and as windows show it (at a scale), and
// block overlays applied directly.
//
// Input: byte 0 = record count (0..3), byte 1 = decode mode (low 3 bits) and
// scale, then the records (48 bytes each) and the reply's data buffer.

#include "serverlink/DisplayPicture.h"
#include "serverlink/FrameDecoding.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace frame_decoding;

namespace {

void ApplyDirectly(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return;
    const int frameWidth = 8 * (data[0] % 6 + 1);
    const int frameHeight = 8 * (data[1] % 6 + 1);
    const bool packed = data[2] & 1;
    Patch patch;
    patch.width = 8 * (data[3] % 4 + 1);
    patch.height = 8 * (data[4] % 4 + 1);
    patch.data.assign(static_cast<std::size_t>(patch.width) * patch.height * (packed ? 2 : 1), 7);
    OverlayHeader overlay;
    overlay.patchColumns = static_cast<std::int8_t>(data[5]);
    overlay.patchRows = static_cast<std::int8_t>(data[6]);
    overlay.bitmap = data + 7;
    overlay.bitmapLength = static_cast<int>(size - 7);
    // Sometimes a frame buffer shorter than its size says.
    const std::size_t frameBytes = static_cast<std::size_t>(frameWidth) * frameHeight * (packed ? 2 : 1);
    std::vector<std::uint8_t> frame(data[2] & 2 ? frameBytes / 2 : frameBytes, 0);
    ApplyBlockOverlay(frame, frameWidth, frameHeight, packed, overlay, patch);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int count = data[0] % 4;
    const int mode = data[1] % 8;
    std::size_t offset = 2;
    TRealCamReqFromServer records[3] = {};
    const std::size_t recordBytes = static_cast<std::size_t>(count) * sizeof(TRealCamReqFromServer);
    if (size < offset + recordBytes)
        return 0;
    std::memcpy(records, data + offset, recordBytes);
    offset += recordBytes;
    // The buffer is copied so that reads past it are caught.
    const std::vector<std::uint8_t> buffer(data + offset, data + size);

    static JpegDecoder decoder;
    CachedPicture cache;
    static DisplayDecoder displayDecoder;
    DisplayPicture shown;
    const DecodeScale scale = DecodeScales()[static_cast<std::size_t>(data[1] >> 3) % DecodeScales().size()];
    WalkLiveReply(records, count, buffer.data(), static_cast<std::int64_t>(buffer.size()),
                  [&](const LiveRecordView& view) {
                      if (!IsJpeg(view.picture, view.pictureLength))
                          return true;
                      JpegSource source;
                      source.picture = view.picture;
                      source.pictureLength = view.pictureLength;
                      source.overlay = view.overlay;
                      source.overlayLength = view.overlayLength;
                      TOrloFrame frame;
                      DecodeJpegFrame(mode, decoder, source, frame, &cache);
                      shown.Decode(displayDecoder, view.picture, view.pictureLength, scale);
                      if (view.overlayLength > 0)
                          shown.ApplyOverlay(displayDecoder, view.overlay, view.overlayLength);
                      return true;
                  });
    ApplyDirectly(buffer.data(), buffer.size());
    return 0;
}
