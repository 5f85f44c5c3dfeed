/*
 * Keeps two speed maps under one lock, clamping what is stored; Horizontal and Vertical write the
 * default back, while Stored leaves the maps unchanged.
 */
#include "PtzSpeeds.h"

#include <algorithm>
#include <mutex>

namespace {

int StoredOrDefault(std::map<int, int>& speeds, int index)
{
    // operator[] adds a missing entry as 0, which the test then turns into 20, so the two cases
    // need no separate handling.
    int& stored = speeds[index];
    if (stored == 0)
        stored = PtzSpeeds::kDefaultSpeed;
    return stored;
}

int PeekOrDefault(const std::map<int, int>& speeds, int index)
{
    const auto it = speeds.find(index);
    return it == speeds.end() || it->second == 0 ? PtzSpeeds::kDefaultSpeed : it->second;
}

} // namespace

int PtzSpeeds::Clamp(int speed)
{
    // 150 becomes 99, and -5 becomes 0, which once stored reads back as 20.
    return std::clamp(speed, 0, 99);
}

void PtzSpeeds::SetHorizontal(int camera, int speed)
{
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    m_horizontal[camera - 1] = Clamp(speed);
}

void PtzSpeeds::SetVertical(int camera, int speed)
{
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    m_vertical[camera - 1] = Clamp(speed);
}

int PtzSpeeds::Horizontal(int camera)
{
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    return StoredOrDefault(m_horizontal, camera - 1);
}

int PtzSpeeds::Vertical(int camera)
{
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    return StoredOrDefault(m_vertical, camera - 1);
}

void PtzSpeeds::Stored(int camera, int* horizontal, int* vertical)
{
    // One hold of the lock covers both speeds, so no setter comes between the two reads.
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    *horizontal = PeekOrDefault(m_horizontal, camera - 1);
    *vertical = PeekOrDefault(m_vertical, camera - 1);
}
