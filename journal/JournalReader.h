#pragma once

#include "journal/JournalStore.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class QLocale;
class QThread;

namespace journal {

using EventList = std::vector<Event>;

// The journal window's queries, run on a thread of its own so that a slow or
// unreachable database never holds up the GUI. Requests are queued; each
// answer comes back as a signal on the thread that made the reader. The
// store opens at the first request and again after a failure.
class Reader : public QObject
{
    Q_OBJECT

public:
    explicit Reader(StoreConfig config, QObject* parent = nullptr);
    ~Reader() override;

    // Asks for a page; PageReady answers with the same request number.
    void RequestPage(int request, const Filter& filter, const std::optional<PageCursor>& after, int limit);
    // Writes every row matching the filter to a CSV file (UTF-8 with a
    // byte-order mark, fields separated by the separator; time, server,
    // camera number, camera name, kind, text, plate, acknowledged by,
    // acknowledged at, and a server's text of tagged fields whole as it
    // came), newest first, read page by page; the file appears whole or not
    // at all. ExportDone answers (rows -1 on failure).
    void RequestExport(const QString& path, const Filter& filter, const std::map<int, QString>& cameraNames,
                       QChar separator = QLatin1Char(','));

signals:
    void PageReady(int request, const journal::EventList& rows, const QString& error);
    void ExportDone(const QString& path, int rows, const QString& error);

private:
    class Worker;
    QThread* m_thread;
    Worker* m_worker;
};

// One CSV line's field quoted as spreadsheet programs read them: a field
// with the separator, a quote, a line break or a leading = + - @ (or tab,
// carriage return) is quoted, quotes doubled, and a leading formula sign
// made harmless with an apostrophe.
QString CsvField(const QString& value, QChar separator = QLatin1Char(','));

// The separator spreadsheet programs split a CSV file by in the locale:
// ";" where numbers are written with a decimal comma (a comma there is part
// of a number), else ",".
QChar CsvSeparatorFor(const QLocale& locale);

} // namespace journal

Q_DECLARE_METATYPE(journal::EventList)
