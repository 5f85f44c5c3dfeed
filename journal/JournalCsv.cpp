#include "journal/JournalCsv.h"

#include "journal/JournalReader.h"

#include <QDateTime>
#include <QLocale>
#include <QSaveFile>
#include <QStringList>

namespace journal {

namespace {

// The column names are part of the file format: Russian in any language.
// A server's text of tagged fields is written by what it says under "Текст"
// and whole, as it came, in the last column.
const QStringList kColumns = {
    QStringLiteral("Время"),               // untranslated: the file's format
    QStringLiteral("Сервер"),              // untranslated
    QStringLiteral("Камера"),              // untranslated
    QStringLiteral("Название камеры"),     // untranslated
    QStringLiteral("Событие"),             // untranslated
    QStringLiteral("Текст"),               // untranslated
    QStringLiteral("Номер"),               // untranslated
    QStringLiteral("Подтвердил"),          // untranslated
    QStringLiteral("Время подтверждения"), // untranslated
    QStringLiteral("Исходный текст"),      // untranslated
};
const char kLineEnd[] = "\r\n";
const char kByteOrderMark[] = "\xEF\xBB\xBF";

// Journal times are wall-clock times taken as they stand: shown as UTC, so
// that no time zone shifts them.
QString FormatTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QByteArray CsvLine(const QStringList& fields, QChar separator)
{
    QStringList quoted;
    for (const QString& field : fields)
        quoted << CsvField(field, separator);
    return quoted.join(separator).toUtf8() + kLineEnd;
}

QByteArray CsvLine(const Event& event, const std::map<int, QString>& cameraNames, QChar separator)
{
    const auto name = cameraNames.find(event.camera);
    const bool acknowledged = !event.ackBy.isEmpty();
    const QString readable = ReadableText(event.text);
    return CsvLine(
        {
            FormatTime(event.timeMs),
            event.server,
            event.camera != 0 ? QString::number(event.camera) : QString(),
            name != cameraNames.end() ? name->second : QString(),
            KindExportText(event.kind),
            readable,
            event.plate,
            event.ackBy,
            acknowledged ? FormatTime(event.ackAtMs) : QString(),
            IsTaggedText(event.text) ? event.text : QString(),
        },
        separator);
}

} // namespace

QString CsvField(const QString& value, QChar separator)
{
    static const QString kFormulaSigns = QStringLiteral("=+-@\t\r");
    QString field = value;
    const bool formula = !field.isEmpty() && kFormulaSigns.contains(field.at(0));
    if (formula)
        field.prepend(QLatin1Char('\''));
    const bool quote = formula || field.contains(separator) || field.contains(QLatin1Char('"')) ||
                       field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
    if (!quote)
        return field;
    field.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

QChar CsvSeparatorFor(const QLocale& locale)
{
    return locale.decimalPoint() == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
}

int ExportCsv(Store& store, const QString& path, const Filter& filter, const std::map<int, QString>& cameraNames,
              QChar separator, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return -1;
    }
    file.write(kByteOrderMark);
    file.write(CsvLine(kColumns, separator));
    int rows = 0;
    const bool read = store.ForEach(
        filter,
        [&](const Event& event) {
            file.write(CsvLine(event, cameraNames, separator));
            ++rows;
        },
        error);
    if (!read) {
        file.cancelWriting();
        return -1;
    }
    if (!file.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return -1;
    }
    return rows;
}

} // namespace journal
