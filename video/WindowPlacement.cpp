/*
 * Hands out the geometry a camera window opens with and stores what it had later. Opening looks
 * the camera up and adds an entry if there is none, which Remember needs, since it ignores cameras
 * not in the list.
 */
#include "WindowPlacement.h"

#include <algorithm>

void WindowPlacement::SetDefaultSize(int width, int height, const QSize& screen)
{
    // The screen limit is applied last, so it wins over the minimum side.
    m_defaultSize = QSize(std::min(std::max(width, kMinimumSide), screen.width()),
                          std::min(std::max(height, kMinimumSide), screen.height()));
}

CameraWindowSettings WindowPlacement::Opening(int camera, const QRect& freeArea, const QMargins& frame)
{
    CameraWindowSettings s;
    const auto known = std::find_if(m_settings.begin(), m_settings.end(),
                                    [camera](const CameraWindowSettings& r) { return r.Camera == camera; });
    if (known != m_settings.end()) {
        s = *known;
    } else {
        s.Camera = camera;
        m_settings.push_back(s);
    }
    if (s.Width != 0 && s.Height != 0)
        return s;
    const int dw = m_defaultSize.width(), dh = m_defaultSize.height();
    // The steps that keep the whole frame inside the area (none when even
    // the first does not fit: it then starts at the top left all the same).
    const int roomX = freeArea.width() - (dw + frame.left() + frame.right());
    const int roomY = freeArea.height() - (dh + frame.top() + frame.bottom());
    // A 400 x 300 window without a frame in a 1000 x 800 area has room for 500 / 32 = 15 steps, so
    // 16 places.
    const int places = 1 + std::max(0, std::min(roomX, roomY) / kCascadeStep);
    const int place = m_cascaded++ % places;
    // Only the returned copy gets this place and size; the list entry gets its geometry through
    // Remember.
    s.X = freeArea.x() + place * kCascadeStep;
    s.Y = freeArea.y() + place * kCascadeStep;
    s.Width = dw;
    s.Height = dh;
    return s;
}

void WindowPlacement::Remember(const CameraWindowSettings& settings)
{
    for (CameraWindowSettings& s : m_settings)
        if (s.Camera == settings.Camera) {
            s = settings;
            return;
        }
}

void WindowPlacement::RestartCascade()
{
    m_cascaded = 0;
}
