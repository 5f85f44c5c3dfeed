/*
 * Maps wall-clock time to stream time from the pair of times that Sync records; Position counts
 * from that pair, so Sync has to come first.
 */
#include "OrloTimeLine.h"

#include "platform/SystemInfo.h"
#include "utils/OleTime.h"

namespace processing {

OrloTimeLine::OrloTimeLine(double speed, std::function<double()> clock)
    : m_speed(speed), m_clock(clock ? std::move(clock) : std::function<double()>(&OrloTimeLine::LocalNow))
{
}

double OrloTimeLine::LocalNow()
{
    return utils::MsSince1970ToOle(platform::LocalWallClockMs());
}

void OrloTimeLine::Sync(double streamTime)
{
    m_anchorWall = m_clock();
    m_anchorStream = streamTime;
    m_position = streamTime;
    m_needsSync = false;
}

double OrloTimeLine::Position()
{
    // At speed 1, ten seconds after Sync(t) the position is t plus ten seconds.
    m_position = m_anchorStream + (m_clock() - m_anchorWall) * m_speed;
    return m_position;
}

} // namespace processing
