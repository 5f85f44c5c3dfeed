#pragma once

#include "wire/OrloLimits.h"

#include <atomic>

// When the link last received a live picture of each camera from its
// server, whether or not anybody was shown it: what tells a camera that
// stopped sending from one whose windows nobody sees. Noted by the link's
// frame path, read from any thread.
class LiveReceipts
{
public:
    // A live picture of the camera index (0-based) with its own time (an
    // OLE date, 0 when it has none) came at `arrived` (an OLE date).
    void Note(int index, double pictureTime, double arrived);
    // When the last one came and its own time; both 0 before any.
    double Arrived(int index) const;
    double PictureTime(int index) const;

private:
    std::atomic<double> m_arrived[orlo_limits::kCameraIndices] = {};
    std::atomic<double> m_pictureTimes[orlo_limits::kCameraIndices] = {};
};
