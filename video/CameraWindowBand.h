#pragma once

// Where the top band of a camera window puts its two texts: the camera's
// name on the left and the picture's state ("Живое видео: …") on the right.
// The texts never overwrite each other: when both do not fit on one line
// the name is elided first; when not even a few letters of it would be left,
// the two go on separate lines, the name above, each elided to the width.

#include <QFontMetrics>
#include <QRect>
#include <QString>

namespace camera_band {

struct Layout
{
    QRect band; // the dark band under the texts
    QRect nameRect;
    QString name; // as drawn, perhaps elided
    int nameAlignment = 0;
    QRect stateRect;
    QString state;
    int stateAlignment = 0;
};

// The band across the top of `area` (the picture's rectangle).
Layout LayOut(const QFontMetrics& metrics, const QRect& area, const QString& name, const QString& state);

} // namespace camera_band
