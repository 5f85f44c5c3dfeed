#include "CameraWindowBand.h"

#include <algorithm>

namespace camera_band {

namespace {

constexpr int kMargin = 10; // from the band's ends
constexpr int kGap = 12;    // between the two texts on one line

} // namespace

Layout LayOut(const QFontMetrics& metrics, const QRect& area, const QString& name, const QString& state)
{
    Layout layout;
    const int lineHeight = std::max(20, metrics.height() + 4);
    const QRect line(area.left() + kMargin, area.top(), std::max(0, area.width() - 2 * kMargin), lineHeight);
    const int stateWidth = metrics.horizontalAdvance(state);
    const int nameWidth = metrics.horizontalAdvance(name);
    // Fewer letters than these say nothing of the name: then two lines.
    const int leastName = std::min(nameWidth, metrics.horizontalAdvance(name.left(3) + QChar(0x2026)));
    const int spaceForName = line.width() - (state.isEmpty() ? 0 : stateWidth + kGap);

    if (name.isEmpty() || state.isEmpty() || spaceForName >= leastName) {
        layout.band = QRect(area.left(), area.top(), area.width(), lineHeight);
        const int shownName = std::min(nameWidth, std::max(0, spaceForName));
        layout.name = nameWidth <= shownName ? name : metrics.elidedText(name, Qt::ElideRight, shownName);
        layout.nameRect = QRect(line.left(), line.top(), shownName, lineHeight);
        layout.nameAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        const int shownState = name.isEmpty() ? line.width() : std::min(stateWidth, line.width());
        layout.state = stateWidth <= shownState ? state : metrics.elidedText(state, Qt::ElideRight, shownState);
        layout.stateRect = QRect(line.right() + 1 - shownState, line.top(), shownState, lineHeight);
        layout.stateAlignment = Qt::AlignRight | Qt::AlignVCenter;
        return layout;
    }
    layout.band = QRect(area.left(), area.top(), area.width(), 2 * lineHeight);
    layout.name = nameWidth <= line.width() ? name : metrics.elidedText(name, Qt::ElideRight, line.width());
    layout.nameRect = QRect(line.left(), line.top(), line.width(), lineHeight);
    layout.nameAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    layout.state = stateWidth <= line.width() ? state : metrics.elidedText(state, Qt::ElideRight, line.width());
    layout.stateRect = QRect(line.left(), line.top() + lineHeight, line.width(), lineHeight);
    layout.stateAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    return layout;
}

} // namespace camera_band
