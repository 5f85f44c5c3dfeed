#pragma once

#include <functional>

namespace processing {

// A stream-time line paced by the local wall clock: anchored at a stream
// time, it advances with the clock at its speed.
class OrloTimeLine
{
public:
    // The clock gives the local wall-clock time as an OLE date; LocalNow
    // when none is given.
    explicit OrloTimeLine(double speed = 1.0, std::function<double()> clock = {});

    void Sync(double streamTime);
    double Position();
    double Anchor() const { return m_anchorStream; }
    bool NeedsSync() const { return m_needsSync; }
    void SetNeedsSync() { m_needsSync = true; }

    // The local wall-clock time as an OLE date with millisecond resolution.
    static double LocalNow();

private:
    double m_speed;
    std::function<double()> m_clock;
    double m_anchorStream = 0;
    double m_anchorWall = 0;
    double m_position = 0;
    bool m_needsSync = true;
};

} // namespace processing
