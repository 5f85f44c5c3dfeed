/*
 * Turns stored event data into the forms in which events are shown, exported and searched for. The
 * Russian names and texts double as translation keys: the shown forms look them up in the user's
 * language, the exported kind takes the name untouched. Plates are reduced to a key of letters and
 * digits, and times are converted between OLE dates, journal milliseconds and the station's clock.
 */
#include "journal/JournalEvent.h"

#include "utils/OleTime.h"
#include "wire/EventFields.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QVector>

namespace journal {

namespace {

// The kinds' names in Russian, as recorded; translated where they are shown.
const char* KindName(EventKind kind)
{
    switch (kind) {
    case EventKind::MotionBegins: return QT_TRANSLATE_NOOP("JournalEvent", "Тревога");
    case EventKind::MotionEnds: return QT_TRANSLATE_NOOP("JournalEvent", "Конец тревоги");
    case EventKind::Plate: return QT_TRANSLATE_NOOP("JournalEvent", "Номер");
    case EventKind::Other: return QT_TRANSLATE_NOOP("JournalEvent", "Событие");
    case EventKind::ServerConnected: return QT_TRANSLATE_NOOP("JournalEvent", "Сервер подключен");
    case EventKind::ServerDisconnected: return QT_TRANSLATE_NOOP("JournalEvent", "Сервер отключен");
    case EventKind::LoginRefused: return QT_TRANSLATE_NOOP("JournalEvent", "Неверный пароль");
    case EventKind::PicturesStop: return QT_TRANSLATE_NOOP("JournalEvent", "Нет видео");
    case EventKind::PicturesResume: return QT_TRANSLATE_NOOP("JournalEvent", "Видео возобновлено");
    }
    // Reached only by a number that names no enumerator; it then reads as an ordinary event.
    return QT_TRANSLATE_NOOP("JournalEvent", "Событие");
}

} // namespace

QString KindText(EventKind kind)
{
    return QCoreApplication::translate("JournalEvent", KindName(kind));
}

QString KindExportText(EventKind kind)
{
    return QString::fromUtf8(KindName(kind));
}

QString ShownText(const QString& stored)
{
    if (stored.isEmpty())
        return stored;
    // translate returns its source text when it finds no translation, which is how a server's own
    // words pass through unchanged.
    return QCoreApplication::translate("JournalEvent", stored.toUtf8().constData());
}

namespace {

// The tagged fields of a server's event text.
const char* const kEventFields[] = {"W", "C", "T", "S"};

} // namespace

// One complete pair is enough, and its closing tag must follow the opening one: "<S>door" is not
// tagged text.
bool IsTaggedText(const QString& stored)
{
    for (const char* name : kEventFields) {
        const QString open = QStringLiteral("<%1>").arg(QLatin1String(name));
        const QString close = QStringLiteral("</%1>").arg(QLatin1String(name));
        const int begin = stored.indexOf(open);
        if (begin >= 0 && stored.indexOf(close, begin + open.size()) >= 0)
            return true;
    }
    return false;
}

QString ReadableText(const QString& stored)
{
    if (!IsTaggedText(stored))
        return stored;
    // The tags are ASCII: found in the UTF-8 form, they cut it between
    // whole characters.
    const QString text = QString::fromStdString(orlo_protocol::ExtractTag(stored.toStdString(), "S"));
    // Trimming only decides whether the field is blank; a field with words is returned with its
    // spaces.
    return text.trimmed().isEmpty() ? stored : text;
}

bool IsObservedKind(EventKind kind)
{
    switch (kind) {
    case EventKind::MotionBegins:
    case EventKind::MotionEnds:
    case EventKind::ServerConnected:
    case EventKind::ServerDisconnected:
    case EventKind::LoginRefused:
    case EventKind::PicturesStop:
    case EventKind::PicturesResume: return true;
    case EventKind::Plate:
    case EventKind::Other: return false;
    }
    return false;
}

namespace {

// The Cyrillic capitals drawn like Latin ones, and those Latin capitals.
constexpr char16_t kCyrillicLookAlikes[] = u"АВЕКМНОРСТУХ"; // untranslated: letters of plates, not a text
// Matched to the array above by position, so both must keep the same order and length: the
// Cyrillic letter at index 5 becomes H, the one at index 7 becomes P.
constexpr char kLatinLookAlikes[] = "ABEKMHOPCTYX";

// Expects a capital: a small letter matches nothing here, so PlateKey raises the case first.
uint FoldPlateLetter(uint upper)
{
    for (int i = 0; kCyrillicLookAlikes[i] != 0; ++i) {
        if (upper == kCyrillicLookAlikes[i])
            return static_cast<uint>(kLatinLookAlikes[i]);
    }
    return upper;
}

void AppendCodePoint(QString& text, uint c)
{
    if (QChar::requiresSurrogates(c)) {
        text.append(QChar(QChar::highSurrogate(c)));
        text.append(QChar(QChar::lowSurrogate(c)));
    } else {
        text.append(QChar(static_cast<char16_t>(c)));
    }
}

} // namespace

QString PlateKey(const QString& text)
{
    QString key;
    key.reserve(text.size());
    // Whole code points, because half of a surrogate pair is not a letter and would be dropped.
    const QVector<uint> codePoints = text.toUcs4();
    for (const uint c : codePoints) {
        if (QChar::isLetter(c))
            AppendCodePoint(key, FoldPlateLetter(QChar::toUpper(c)));
        else if (QChar::isDigit(c))
            AppendCodePoint(key, c);
    }
    return key;
}

qint64 OleDateToMs(double oleDate)
{
    return utils::OleToMsSince1970(oleDate);
}

double MsToOleDate(qint64 ms)
{
    return utils::MsSince1970ToOle(ms);
}

qint64 NowMs()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The epoch count is in UTC, so the offset is added back: at 12:00 three hours ahead of UTC it
    // stands for 09:00, and 10800 * 1000 ms restores 12:00.
    return now.toMSecsSinceEpoch() + static_cast<qint64>(now.offsetFromUtc()) * 1000;
}

} // namespace journal
