#pragma once

#include "config/GeneralSettings.h"

#include <QMargins>
#include <QRect>
#include <QSize>

#include <vector>

// Where camera windows open and what is remembered of them: the geometry and
// view settings of every camera shown (from the configuration, then as its
// window closes), the default window size, and for a camera never shown its
// place in a cascade down the free area beside the main window. No lock of
// its own: the window manager holds its lock around every call.
class WindowPlacement
{
public:
    static constexpr int kMinimumSide = 20;
    // How far each window of the cascade lies right of and below the one
    // before: the height of a title bar, which stays in sight.
    static constexpr int kCascadeStep = 32;

    // Kept between 20 pixels and the screen's size.
    void SetDefaultSize(int width, int height, const QSize& screen);
    QSize DefaultSize() const { return m_defaultSize; }

    void SetRemembered(const std::vector<CameraWindowSettings>& settings) { m_settings = settings; }
    const std::vector<CameraWindowSettings>& Remembered() const { return m_settings; }

    // The settings a camera's window opens with: what is remembered of it;
    // a camera without a remembered size gets the default size at the next
    // place of a cascade in `freeArea` (see desktop::FreeArea), its frame
    // (`frame` around the window) inside the area: the first at the area's
    // top left, each next kCascadeStep further right and down, back to the
    // top left when the next would not fit. It is remembered from then on.
    CameraWindowSettings Opening(int camera, const QRect& freeArea, const QMargins& frame = QMargins());
    // A window's settings now, for a camera remembered already.
    void Remember(const CameraWindowSettings& settings);
    // The windows are gone: the cascade starts again at the top left.
    void RestartCascade();

private:
    QSize m_defaultSize{400, 300};
    // The windows placed in the cascade since it started.
    int m_cascaded = 0;
    std::vector<CameraWindowSettings> m_settings;
};
