/*
 * Brings a journal database to the schema version the caller asks for, or refuses one that is
 * already past it. EnsureSchema first reads the version without a transaction and returns if
 * nothing is to be done. Otherwise it opens a write transaction, reads the version again under the
 * lock, runs one MigrationStep after another and records the new number before committing. The
 * version is a row of the meta table, so the tables and the number that describes them change
 * together or not at all.
 */
#include "journal/StoreSchema.h"

#include "journal/StoreQueries.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <vector>

namespace journal::detail {

namespace {

const QString kVersionName = QStringLiteral("schema_version");
// Held by the transaction that creates or migrates the schema, so that
// stations starting together do it once.
constexpr qint64 kSchemaLockKey = 0x4a6f75726e616c01;

// The statements that take a database from version N to N + 1.
std::vector<BoundSql> MigrationStep(Backend backend, int fromVersion)
{
    const bool sqlite = backend == Backend::Sqlite;
    switch (fromVersion) {
    // A new database starts here and then passes through the later steps too. This step must
    // therefore keep creating plate_keys in its first form, without a bucket, because the next
    // step copies from exactly that table.
    case 0:
        return {
            {QStringLiteral("CREATE TABLE events ("
                            "id %1 PRIMARY KEY, time_ms BIGINT NOT NULL, server TEXT NOT NULL, "
                            "camera INT NOT NULL, kind INT NOT NULL, text TEXT NOT NULL, plate TEXT NOT NULL, "
                            "plate_key TEXT NOT NULL, station TEXT NOT NULL, ack_by TEXT NOT NULL DEFAULT '', "
                            "ack_at BIGINT NOT NULL DEFAULT 0, "
                            "UNIQUE (server, time_ms, camera, kind, text, plate))")
                 .arg(sqlite ? QStringLiteral("INTEGER") : QStringLiteral("BIGSERIAL")),
             {}},
            // Newest first, page by page: (time_ms, id) < (cursor) descending.
            {QStringLiteral("CREATE INDEX events_time ON events (time_ms, id)"), {}},
            // Every suffix of a plate's folded key, so that a part of a plate
            // is a prefix range of this key.
            {sqlite ? QStringLiteral("CREATE TABLE plate_keys (key TEXT NOT NULL, event_id BIGINT NOT NULL, "
                                     "PRIMARY KEY (key, event_id)) WITHOUT ROWID")
                    : QStringLiteral("CREATE TABLE plate_keys (key TEXT COLLATE \"C\" NOT NULL, "
                                     "event_id BIGINT NOT NULL, PRIMARY KEY (key, event_id))"),
             {}},
            {QStringLiteral("CREATE TABLE protocol_bookmarks (server TEXT PRIMARY KEY, item BIGINT NOT NULL)"), {}},
        };
    // The copy has to finish before the old table is dropped, and the rename comes last because
    // the name is free only then. The division must give what PlateKeyBucket gives for new events:
    // event 40000 goes to bucket 2. A differing result would hide migrated plates from the search,
    // which joins on the bucket.
    case 1: {
        // The suffixes ordered by their event's bucket first
        // (kPlateKeyBucketEvents), copied over in place.
        std::vector<BoundSql> step = {
            {sqlite ? QStringLiteral("CREATE TABLE plate_keys_bucketed (bucket BIGINT NOT NULL, key TEXT NOT NULL, "
                                     "event_id BIGINT NOT NULL, PRIMARY KEY (bucket, key, event_id)) WITHOUT ROWID")
                    : QStringLiteral("CREATE TABLE plate_keys_bucketed (bucket BIGINT NOT NULL, "
                                     "key TEXT COLLATE \"C\" NOT NULL, event_id BIGINT NOT NULL, "
                                     "PRIMARY KEY (bucket, key, event_id))"),
             {}},
            {QStringLiteral("INSERT INTO plate_keys_bucketed (bucket, key, event_id) "
                            "SELECT event_id / ?, key, event_id FROM plate_keys"),
             {kPlateKeyBucketEvents}},
            {QStringLiteral("DROP TABLE plate_keys"), {}},
            {QStringLiteral("ALTER TABLE plate_keys_bucketed RENAME TO plate_keys"), {}},
        };
        // Renaming a PostgreSQL table leaves its primary key index under the old name. SQLite has
        // no ALTER INDEX.
        if (!sqlite)
            step.push_back({QStringLiteral("ALTER INDEX plate_keys_bucketed_pkey RENAME TO plate_keys_pkey"), {}});
        return step;
    }
    // An unknown version gives no statements, and EnsureSchema would still count it as done.
    // Raising the current version therefore needs a case here for the version before it.
    default: return {};
    }
}

// Run takes its values as an initializer list, which cannot be made from a QVariantList, so a
// statement with values is prepared here and handed to the list form of RunPrepared.
bool RunStatement(QSqlQuery& query, const BoundSql& statement, QString* error, QSqlError* failure)
{
    if (statement.values.isEmpty())
        return Run(query, statement.sql, {}, error, failure);
    if (!query.prepare(statement.sql)) {
        if (error)
            *error = OperatorError(query.lastError());
        if (failure)
            *failure = query.lastError();
        return false;
    }
    return RunPrepared(query, statement.values, error, failure);
}

// Without a version row the result is 0, the version of a database still to be filled. When the
// statement fails, as it does while there is no meta table, *version keeps its former value.
bool ReadVersion(QSqlDatabase& db, int* version, QString* error, QSqlError* failure)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!Run(query, QStringLiteral("SELECT value FROM meta WHERE name = ?"), {kVersionName}, error, failure))
        return false;
    *version = query.next() ? query.value(0).toInt() : 0;
    return true;
}

QString NewerError(int found, int known)
{
    return QCoreApplication::translate(
               "StoreSchema", "журнал создан более новой версией программы (версия базы %1, эта программа знает %2)")
        .arg(found)
        .arg(known);
}

} // namespace

// error must not be null, since the Newer results write through it unchecked; failure may be.
SchemaResult EnsureSchema(QSqlDatabase& db, Backend backend, int currentVersion, QString* error, QSqlError* failure)
{
    // The usual case reads only, so that opening never waits for a writer.
    int version = 0;
    // A failure is expected in an empty database, which has no meta table, so its error is dropped
    // and the statements below report any lasting problem. The read comes before Begin because in
    // PostgreSQL a failed statement would spoil the whole transaction.
    if (ReadVersion(db, &version, nullptr, nullptr)) {
        if (version == currentVersion)
            return SchemaResult::Ready;
        if (version > currentVersion) {
            *error = NewerError(version, currentVersion);
            return SchemaResult::Newer;
        }
    }

    if (!Begin(db, backend, error, failure))
        return SchemaResult::Failed;
    QSqlQuery query(db);
    bool ok = true;
    // The advisory lock comes first, so a second station waits here until the first commits or
    // rolls back, which also releases the lock. SQLite needs none: BEGIN IMMEDIATE already holds
    // the write lock.
    if (backend == Backend::Postgresql) {
        ok = Run(query, QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kSchemaLockKey}, error, failure) &&
             // No notice that another station made the table first.
             Run(query, QStringLiteral("SET LOCAL client_min_messages = warning"), {}, error, failure);
    }
    ok = ok &&
         Run(query, QStringLiteral("CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value BIGINT NOT NULL)"),
             {}, error, failure);
    // Read again, because another station may have migrated the database while this one waited. If
    // the version is now current, the loop below makes no pass.
    ok = ok && ReadVersion(db, &version, error, failure);
    if (!ok) {
        Rollback(db);
        return SchemaResult::Failed;
    }
    if (version > currentVersion) {
        Rollback(db);
        *error = NewerError(version, currentVersion);
        return SchemaResult::Newer;
    }
    // From version 0 to 2 this runs step 0, then step 1. Both databases can roll back schema
    // statements, so a failure in step 1 also undoes step 0.
    for (; version < currentVersion; ++version) {
        for (const BoundSql& statement : MigrationStep(backend, version)) {
            if (!RunStatement(query, statement, error, failure)) {
                Rollback(db);
                return SchemaResult::Failed;
            }
        }
    }
    // Inserts the row in a new database and overwrites it in an older one.
    const QString upsert = QStringLiteral("INSERT INTO meta (name, value) VALUES (?, ?) "
                                          "ON CONFLICT (name) DO UPDATE SET value = excluded.value");
    if (!Run(query, upsert, {kVersionName, currentVersion}, error, failure)) {
        Rollback(db);
        return SchemaResult::Failed;
    }
    // Commit rolls back by itself when it fails, so no Rollback is needed here.
    return Commit(db, error, failure) ? SchemaResult::Ready : SchemaResult::Failed;
}

} // namespace journal::detail
