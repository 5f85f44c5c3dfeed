#pragma once

// Where the top band of a camera window puts its two texts: the camera's
// name on the left and the picture's state ("Живое видео: …") on the right.
// The texts never overwrite each other: when both do not fit on one line
// the name is elided first; when not even a few letters of it would be left,
// the two go on separate lines, the name above, each elided to the width.
// The state's time is never cut: where the whole state does not fit, a
// shorter form of it is taken (the date left out, then the mode's word).

#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QStringList>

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
// The same with the state's forms, the most complete first: the first that
// fits is shown (on one line with the name when a few letters of it are
// left, else on a line of its own), the last one elided when none fits.
Layout LayOut(const QFontMetrics& metrics, const QRect& area, const QString& name, const QStringList& states);

// The forms of a state text for the band, the most complete first: the
// mode's label ("Архив, пауза: ") with the date and time, then with the
// time alone, then the time alone. A moment whose picture has not come yet
// (`awaiting`) says so after the time in each form but the last; without a
// time (0) it says only that.
QStringList StateTexts(const QString& label, double time, bool awaiting);

// A line of text fitted to `width`: as it is when it fits; a file path in
// it (from the first "/" or "\\" that starts a word, or a drive) keeps its
// file name and loses the middle of its folder first, then the folder and
// the middle of the words and name left; otherwise the end is elided.
QString FitLine(const QFontMetrics& metrics, const QString& text, int width);

} // namespace camera_band
