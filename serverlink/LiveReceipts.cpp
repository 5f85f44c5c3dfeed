#include "LiveReceipts.h"

namespace {

bool Inside(int index)
{
    return index >= 0 && index < orlo_limits::kCameraIndices;
}

} // namespace

void LiveReceipts::Note(int index, double pictureTime, double arrived)
{
    if (!Inside(index))
        return;
    // The picture's time first: a reader that sees the new arrival sees
    // the time that goes with it, or a newer one.
    m_pictureTimes[index].store(pictureTime);
    m_arrived[index].store(arrived);
}

double LiveReceipts::Arrived(int index) const
{
    return Inside(index) ? m_arrived[index].load() : 0;
}

double LiveReceipts::PictureTime(int index) const
{
    return Inside(index) ? m_pictureTimes[index].load() : 0;
}
