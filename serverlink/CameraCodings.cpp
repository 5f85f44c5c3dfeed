/*
 * Keeps the last coding seen per camera in independent atomics, so no lock is needed; an index out
 * of range is ignored or reads as Unknown.
 */
#include "CameraCodings.h"

void CameraCodings::Note(int index, VideoCoding coding)
{
    if (index >= 0 && index < orlo_limits::kCameraIndices)
        m_codings[index].store(coding, std::memory_order_relaxed);
}

VideoCoding CameraCodings::Of(int index) const
{
    if (index < 0 || index >= orlo_limits::kCameraIndices)
        return VideoCoding::Unknown;
    return m_codings[index].load(std::memory_order_relaxed);
}
