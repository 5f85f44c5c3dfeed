/*
 * Builds the strings a journal table shows from event fields and parses a typed camera list into
 * numbers. The text helpers feed each other: CameraText, EventText and AcknowledgedText pass
 * stored strings through PlainLine, and times go through one UTC formatter, so a cell stays on one
 * line and its time is not shifted. The functions keep no state between calls apart from the
 * compiled patterns in ParseCameraList.
 */
#include "journalview/JournalFormat.h"

#include "wire/OrloLimits.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace journalview {

namespace {

QString UtcText(qint64 timeMs, const QString& format)
{
    // The journal's times are the wall clock as it stood, with no time zone:
    // read as UTC, they are shown unshifted.
    return QDateTime::fromMSecsSinceEpoch(timeMs, Qt::UTC).toString(format);
}

bool IsCameraNumber(long long number)
{
    return number >= 1 && number <= orlo_limits::kCameraIndices;
}

} // namespace

QString PlainLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        // Each matching character is swapped for one space, so the length stays the same: "a\r\nb"
        // becomes "a", two spaces, "b".
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return line;
}

QString TimeText(qint64 timeMs)
{
    return UtcText(timeMs, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString ShortTimeText(qint64 timeMs)
{
    return UtcText(timeMs, QStringLiteral("dd.MM HH:mm:ss"));
}

QString CameraText(int camera, const QString& name)
{
    if (camera == 0)
        return QString();
    // Trimming comes after PlainLine, so a name made only of line breaks or tabs counts as no
    // name.
    const QString shownName = PlainLine(name).trimmed();
    if (shownName.isEmpty())
        return QString::number(camera);
    // The name goes in last, so a "%1" inside it is left as it is.
    return QStringLiteral("%1 \u2014 %2").arg(camera).arg(shownName);
}

QString EventText(const journal::Event& event)
{
    return PlainLine(event.plate.isEmpty() ? journal::ShownText(journal::ReadableText(event.text)) : event.plate);
}

QString AcknowledgedText(const journal::Event& event)
{
    if (event.ackBy.isEmpty())
        return QString();
    return QStringLiteral("%1, %2").arg(PlainLine(event.ackBy), ShortTimeText(event.ackAtMs));
}

bool IsAcknowledgeable(const journal::Event& event)
{
    return event.kind == journal::EventKind::MotionBegins && event.ackBy.isEmpty();
}

bool ParseCameraList(const QString& line, std::vector<int>* cameras, QString* badEntry)
{
    cameras->clear();
    // A dash with spaces around it still joins the two ends of a range.
    static const QRegularExpression dash(QStringLiteral("\\s*[-\u2013\u2014]\\s*"));
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    // Nine digits at most keep the value within int, which the cast below relies on.
    static const QRegularExpression entry(QStringLiteral("^(\\d{1,9})(?:-(\\d{1,9}))?$"));
    QString joined = line.trimmed();
    // Joining comes before splitting: "1 - 8" must become "1-8", or the spaces would cut it into
    // three entries.
    joined.replace(dash, QStringLiteral("-"));
    for (const QString& part : joined.split(separators, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = entry.match(part);
        // An entry that does not match yields 0, which IsCameraNumber refuses.
        const long long first = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        // The start of group 2 is -1 when there is no dash, so "5" is read as the range 5 to 5.
        const long long last = match.capturedStart(2) >= 0 ? match.captured(2).toLongLong() : first;
        if (!IsCameraNumber(first) || !IsCameraNumber(last) || last < first) {
            cameras->clear();
            *badEntry = part;
            return false;
        }
        for (long long camera = first; camera <= last; ++camera)
            cameras->push_back(static_cast<int>(camera));
    }
    // std::unique drops only neighbouring duplicates, hence the sort: "3, 1-4" gives 3,1,2,3,4,
    // then 1,2,3,3,4, then 1,2,3,4.
    std::sort(cameras->begin(), cameras->end());
    cameras->erase(std::unique(cameras->begin(), cameras->end()), cameras->end());
    badEntry->clear();
    return true;
}

} // namespace journalview
