/*
 * Derives a stream position from the local clock: Sync pairs a stream time with the present
 * moment, and Position extrapolates from that pair.
 */
#include "OrloTimeLine.h"

#include "platform/SystemInfo.h"
#include "utils/OleTime.h"

namespace processing {

double OrloTimeLine::LocalNow()
{
    return utils::MsSince1970ToOle(platform::LocalWallClockMs());
}

void OrloTimeLine::Sync(double streamTime)
{
    m_anchorWall = LocalNow();
    m_anchorStream = streamTime;
    m_position = streamTime;
    m_needsSync = false;
}

double OrloTimeLine::Position()
{
    // At speed 2, ten seconds of wall time advance the position by twenty.
    m_position = m_anchorStream + (LocalNow() - m_anchorWall) * m_speed;
    return m_position;
}

} // namespace processing
