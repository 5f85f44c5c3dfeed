#pragma once

#include "journal/JournalEvent.h"

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace journal {

// Where the journal is kept.
struct StoreConfig
{
    enum class Kind
    {
        Sqlite,
        Postgresql
    };
    Kind kind = Kind::Sqlite;
    QString sqlitePath; // journal.sqlite in the data folder
    QString host;       // PostgreSQL
    int port = 5432;
    QString database;
    QString user;
    QString password; // in the clear here, never logged
};

// Which rows the journal window shows.
struct Filter
{
    qint64 fromMs = 0;            // 0: no lower bound
    qint64 toMs = 0;              // 0: no upper bound (inclusive bounds otherwise)
    std::vector<int> cameras;     // empty: every camera
    std::vector<EventKind> kinds; // empty: every kind
    // A part of a plate, matched through the folded key (PlateKey), so
    // "a123" finds "А123ВС77"; found through an index. Empty, or nothing
    // left after folding: no condition.
    QString plate;
    // A part of the event's text, case-insensitive (the rows are scanned).
    // Empty: no condition.
    QString text;
};

// The last row of a page: the next page holds the rows older than it.
struct PageCursor
{
    qint64 timeMs = 0;
    qint64 id = 0;
};

// One connection to the journal's database, opened, used and closed on one
// thread (Qt SQL's rule). Every statement binds its values; none is pasted
// into SQL.
class Store
{
    Q_DECLARE_TR_FUNCTIONS(JournalStore)

public:
    static constexpr int kSchemaVersion = 2;

    // connectionName must be unique in the process (Qt SQL's connections).
    Store(StoreConfig config, QString connectionName);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Connects and creates or migrates the schema. A SQLite file that is
    // damaged or locked by something else is moved aside to
    // "<name>.damaged" and a new one started; Notice() then says so. On
    // failure *error says why in the operator's words (no password in it).
    bool Open(QString* error);
    bool IsOpen() const;
    void Close();
    // Something the operator should learn about opening (a damaged file
    // kept aside), empty when nothing.
    QString Notice() const;

    // Stores a batch in one transaction. An event already in the journal
    // (same server, time, camera, kind, text and plate) is not stored again,
    // whichever station stored it; nor is an observed kind that another
    // station recorded within 3 seconds (a station notices a change once).
    // Texts longer than 1024 characters and plates longer than 64 are cut,
    // zero characters left out. When the database works but rejects the
    // batch, each event is tried alone and those it rejects are left out
    // (with a warning). The number of new rows, or -1 with *error when the
    // database cannot be reached.
    int Insert(const std::vector<Event>& batch, QString* error);

    // The newest rows matching the filter, older than `after` when given;
    // at most `limit`.
    std::vector<Event> Page(const Filter& filter, const std::optional<PageCursor>& after, int limit, QString* error);
    // Every row matching the filter, newest first, handed over page by page
    // (for the export); false with *error on failure.
    bool ForEach(const Filter& filter, const std::function<void(const Event&)>& row, QString* error);

    // Marks the event with this identity (server, time, camera, kind, text,
    // plate) acknowledged by a station at a time, unless it already is.
    bool Acknowledge(const Event& identity, const QString& station, qint64 atMs, QString* error);

    // Deletes rows older than cutoffMs, at most `batch` per transaction,
    // until none are left; the number deleted, -1 on failure.
    int DeleteOlderThan(qint64 cutoffMs, int batch, QString* error);

    // The highest protocol item read back from a server, or -1.
    qint64 ProtocolBookmark(const QString& server, QString* error);
    // Every server's highest protocol item; false with *error on failure.
    bool ProtocolBookmarks(std::map<QString, qint64>* bookmarks, QString* error);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace journal
