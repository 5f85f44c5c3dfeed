#pragma once

#include "platform/CriticalSection.h"

#include <map>

// The PTZ speeds chosen per camera (1-based numbers), horizontal and
// vertical, each 0..99. A camera never set, or set to 0, moves at 20. Guarded
// by a lock of its own, which the link takes while holding its own lock
// (always in that order).
class PtzSpeeds
{
public:
    static constexpr int kDefaultSpeed = 20;

    static int Clamp(int speed);

    void SetHorizontal(int camera, int speed);
    void SetVertical(int camera, int speed);
    // The stored speed; a missing or 0 entry becomes 20 from then on.
    int Horizontal(int camera);
    int Vertical(int camera);
    // The speeds to send, without storing anything.
    void Stored(int camera, int* horizontal, int* vertical);

private:
    platform::CriticalSection m_lock;
    std::map<int, int> m_horizontal; // by 0-based camera index
    std::map<int, int> m_vertical;
};
