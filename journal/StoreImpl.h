#pragma once

// The inside of journal::Store, shared by the files that implement it.

#include "journal/JournalStore.h"
#include "journal/StoreSql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <optional>
#include <vector>

namespace journal {

struct Store::Impl
{
    enum class Attempt
    {
        Opened,
        Damaged,
        Failed
    };

    StoreConfig config;
    QString connectionName;
    detail::Backend backend = detail::Backend::Sqlite;
    QSqlDatabase db;
    bool open = false;
    QString notice;
    // A statement met a damaged file: the next Open checks the whole file.
    bool suspectDamage = false;
    // The test that the event's text holds a bound part, whatever the case.
    QString textCondition;

    // The statements batches are stored with, prepared at the first batch
    // and kept while the connection is open.
    struct InsertStatements
    {
        QSqlQuery lock;     // PostgreSQL: the advisory lock of observed events
        QSqlQuery check;    // the same observed event within a few seconds
        QSqlQuery insert;   // one event
        QSqlQuery keys;     // kKeyRowsPerStatement plate key rows
        QSqlQuery bookmark; // a server's protocol bookmark
    };
    std::optional<InsertStatements> insertStatements;

    Attempt TryOpenSqlite(QString* error);
    bool OpenSqlite(QString* error);
    bool OpenPostgresql(QString* error);
    void CloseConnection();

    // After a failed statement: false (and the store no longer open) when the
    // database cannot be used any more (unreachable, a damaged or locked
    // file); true when it works and only refused that statement.
    bool StillUsable(const QSqlError& failure);

    bool PrepareInsertStatements(QString* error, QSqlError* failure);
    // One transaction over events in the unique key's order. -1 on failure.
    int InsertEvents(const std::vector<const Event*>& events, QString* error, QSqlError* failure);
};

} // namespace journal
