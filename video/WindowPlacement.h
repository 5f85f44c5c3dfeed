#pragma once

#include "config/GeneralSettings.h"

#include <QRect>
#include <QSize>

#include <vector>

// Where camera windows open and what is remembered of them: the geometry and
// view settings of every camera shown (from the configuration, then as its
// window closes), the default window size, and for a camera never shown the
// screen corner that the fewest windows took. No lock of its own: the window
// manager holds its lock around every call.
class WindowPlacement
{
public:
    static constexpr int kMinimumSide = 20;

    // Kept between 20 pixels and the screen's size.
    void SetDefaultSize(int width, int height, const QSize& screen);
    QSize DefaultSize() const { return m_defaultSize; }

    void SetRemembered(const std::vector<CameraWindowSettings>& settings) { m_settings = settings; }
    const std::vector<CameraWindowSettings>& Remembered() const { return m_settings; }

    // The settings a camera's window opens with: what is remembered of it;
    // a camera without a remembered size gets the default size in the next
    // corner of the screen (top left, bottom left, top right, bottom right:
    // the first that the fewest windows took), and is remembered from then
    // on.
    CameraWindowSettings Opening(int camera, const QRect& screen);
    // A window's settings now, for a camera remembered already.
    void Remember(const CameraWindowSettings& settings);
    // The windows are gone: every corner is free again.
    void FreeCorners();

private:
    QSize m_defaultSize{400, 300};
    int m_corners[4] = {};
    std::vector<CameraWindowSettings> m_settings;
};
