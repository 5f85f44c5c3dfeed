#include "CameraWindowBand.h"

#include "utils/OleTime.h"

#include <QCoreApplication>

#include <algorithm>

namespace camera_band {

namespace {

constexpr int kMargin = 10; // from the band's ends
constexpr int kGap = 12;    // between the two texts on one line

} // namespace

Layout LayOut(const QFontMetrics& metrics, const QRect& area, const QString& name, const QString& state)
{
    return LayOut(metrics, area, name, QStringList{state});
}

Layout LayOut(const QFontMetrics& metrics, const QRect& area, const QString& name, const QStringList& states)
{
    Layout layout;
    const int lineHeight = std::max(20, metrics.height() + 4);
    const QRect line(area.left() + kMargin, area.top(), std::max(0, area.width() - 2 * kMargin), lineHeight);
    const int nameWidth = metrics.horizontalAdvance(name);
    // Fewer letters than these say nothing of the name: then two lines.
    const int leastName = std::min(nameWidth, metrics.horizontalAdvance(name.left(3) + QChar(0x2026)));

    // The first form that fits: beside the name, or on a line of its own.
    QString state = states.isEmpty() ? QString() : states.last();
    bool oneLine = false;
    for (const QString& candidate : states) {
        const int width = metrics.horizontalAdvance(candidate);
        if (name.isEmpty() || candidate.isEmpty() || line.width() - (width + kGap) >= leastName) {
            state = candidate;
            oneLine = true;
            break;
        }
        if (width <= line.width()) {
            state = candidate;
            break;
        }
    }
    const int stateWidth = metrics.horizontalAdvance(state);
    if (name.isEmpty() || state.isEmpty())
        oneLine = true;

    if (oneLine) {
        const int spaceForName = line.width() - (state.isEmpty() ? 0 : stateWidth + kGap);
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

QStringList StateTexts(const QString& label, double time, bool awaiting)
{
    const QString waiting = QCoreApplication::translate("WidgetCamWindow", "ожидание кадра");
    if (time == 0)
        return awaiting ? QStringList{label + waiting} : QStringList();
    const QString dateTime = QString::fromStdString(utils::FormatOleTime(time));
    // "dd.mm.yyyy hh:mm:ss": the time is the part after the space.
    const QString clock = dateTime.mid(dateTime.indexOf(QChar(' ')) + 1);
    const QString note = awaiting ? QStringLiteral(" (") + waiting + QStringLiteral(")") : QString();
    return {label + dateTime + note, label + clock + note, clock + note, clock};
}

QString FitLine(const QFontMetrics& metrics, const QString& text, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    int pathStart = -1;
    for (int i = 0; i < text.size(); ++i)
        if ((text[i] == QChar('/') || text[i] == QChar('\\')) && (i == 0 || text[i - 1] == QChar(' '))) {
            pathStart = i;
            break;
        }
    if (pathStart < 0) {
        // A path may start with a drive ("C:\\") rather than a separator.
        const int drive = text.indexOf(QStringLiteral(":\\"));
        if (drive >= 1 && (drive == 1 || text[drive - 2] == QChar(' ')))
            pathStart = drive - 1;
    }
    const int lastSeparator = std::max(text.lastIndexOf(QChar('/')), text.lastIndexOf(QChar('\\')));
    if (pathStart < 0 || lastSeparator < pathStart)
        return metrics.elidedText(text, Qt::ElideRight, width);
    const QString before = text.left(pathStart);
    const QString folder = text.mid(pathStart, lastSeparator - pathStart);
    const QString file = text.mid(lastSeparator); // with its separator
    const int room = width - metrics.horizontalAdvance(before) - metrics.horizontalAdvance(file);
    if (room >= metrics.horizontalAdvance(folder.left(1) + QChar(0x2026)))
        return before + metrics.elidedText(folder, Qt::ElideMiddle, room) + file;
    // Not even the file name fits with the words before it: the folder goes
    // and the middle of what is left, so that the line still says what
    // happened and how the file's name ends.
    return metrics.elidedText(before + QChar(0x2026) + file, Qt::ElideMiddle, width);
}

} // namespace camera_band
