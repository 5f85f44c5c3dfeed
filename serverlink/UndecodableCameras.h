#pragma once

#include "wire/OrloLimits.h"

#include <atomic>
#include <string>

// The cameras that sent compressed video which the missing decoder library
// cannot show. The first one is said in a warning line. Any thread.
class UndecodableCameras
{
public:
    // A camera index (0-based) sent compressed video; loadError says why the
    // decoder library is missing.
    void Note(int index, const std::string& loadError);
    // True once any camera did.
    bool Any() const { return m_any.load(); }
    bool Camera(int index) const;

private:
    std::atomic<bool> m_any{false};
    std::atomic<bool> m_cameras[orlo_limits::kCameraIndices] = {};
};
