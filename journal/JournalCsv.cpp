#include "journal/JournalCsv.h"

#include "journal/JournalReader.h"

#include <QDateTime>
#include <QSaveFile>
#include <QStringList>

namespace journal {

namespace {

// The column names are part of the file format: Russian in any language.
const QString kHeader = QStringLiteral(
    "Время,Сервер,Камера,Название камеры,Событие,Текст,Номер,Подтвердил,Время подтверждения"); // untranslated
const char kLineEnd[] = "\r\n";
const char kByteOrderMark[] = "\xEF\xBB\xBF";

// Journal times are wall-clock times taken as they stand: shown as UTC, so
// that no time zone shifts them.
QString FormatTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QByteArray CsvLine(const Event& event, const std::map<int, QString>& cameraNames)
{
    const auto name = cameraNames.find(event.camera);
    const bool acknowledged = !event.ackBy.isEmpty();
    const QStringList fields = {
        FormatTime(event.timeMs),
        event.server,
        event.camera != 0 ? QString::number(event.camera) : QString(),
        name != cameraNames.end() ? name->second : QString(),
        KindExportText(event.kind),
        event.text,
        event.plate,
        event.ackBy,
        acknowledged ? FormatTime(event.ackAtMs) : QString(),
    };
    QStringList quoted;
    for (const QString& field : fields)
        quoted << CsvField(field);
    return quoted.join(QLatin1Char(',')).toUtf8() + kLineEnd;
}

} // namespace

QString CsvField(const QString& value)
{
    static const QString kFormulaSigns = QStringLiteral("=+-@\t\r");
    QString field = value;
    const bool formula = !field.isEmpty() && kFormulaSigns.contains(field.at(0));
    if (formula)
        field.prepend(QLatin1Char('\''));
    const bool quote = formula || field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                       field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
    if (!quote)
        return field;
    field.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

int ExportCsv(Store& store, const QString& path, const Filter& filter, const std::map<int, QString>& cameraNames,
              QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return -1;
    }
    file.write(kByteOrderMark);
    file.write(kHeader.toUtf8() + kLineEnd);
    int rows = 0;
    const bool read = store.ForEach(
        filter,
        [&](const Event& event) {
            file.write(CsvLine(event, cameraNames));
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
