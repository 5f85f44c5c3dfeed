/*
 * Remembers in atomic flags which cameras sent undecodable video, so threads need no lock.
 */
#include "UndecodableCameras.h"

#include <QtGlobal>

void UndecodableCameras::Note(int index, const std::string& loadError)
{
    if (index >= 0 && index < orlo_limits::kCameraIndices)
        m_cameras[index].store(true);
    // The exchange returns the old value, so only one thread logs the warning.
    if (!m_any.exchange(true))
        qWarning("Compressed video cannot be shown: the decoder library did not load (%s)", loadError.c_str());
}

bool UndecodableCameras::Camera(int index) const
{
    return index >= 0 && index < orlo_limits::kCameraIndices && m_cameras[index].load();
}
