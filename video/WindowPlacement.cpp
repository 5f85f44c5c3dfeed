#include "WindowPlacement.h"

#include <QPoint>

#include <algorithm>

namespace {

// The corners keep this far from the screen's left and bottom edges.
constexpr int kCornerLeft = 160;
constexpr int kCornerBottom = 100;

} // namespace

void WindowPlacement::SetDefaultSize(int width, int height, const QSize& screen)
{
    m_defaultSize = QSize(std::min(std::max(width, kMinimumSide), screen.width()),
                          std::min(std::max(height, kMinimumSide), screen.height()));
}

CameraWindowSettings WindowPlacement::Opening(int camera, const QRect& screen)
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
    const int corner =
        static_cast<int>(std::min_element(std::begin(m_corners), std::end(m_corners)) - std::begin(m_corners));
    ++m_corners[corner];
    const int sw = screen.width(), sh = screen.height();
    const int dw = m_defaultSize.width(), dh = m_defaultSize.height();
    const QPoint corners[4] = {
        {kCornerLeft, 0}, {kCornerLeft, sh - dh - kCornerBottom}, {sw - dw, 0}, {sw - dw, sh - dh - kCornerBottom}};
    s.X = corners[corner].x();
    s.Y = corners[corner].y();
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

void WindowPlacement::FreeCorners()
{
    std::fill(std::begin(m_corners), std::end(m_corners), 0);
}
