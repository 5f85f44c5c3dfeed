// Storing events: one transaction per batch, each event once whichever
// station stores it.

#include "JournalStore.h"

#include "journal/JournalLog.h"
#include "journal/StoreImpl.h"
#include "journal/StoreQueries.h"

#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace journal {

using namespace detail;

namespace {

// Observed events of a server's camera and kind with the same text this
// close together, recorded by two stations, are one event noticed by both
// (one station notices each change once: its own rows are never merged).
constexpr qint64 kObservedWindowMs = 3000;

// Plate key rows stored by one statement: a statement's own work in SQLite
// and a round trip to PostgreSQL are shared by many rows.
constexpr int kKeyRowsPerStatement = 100;
constexpr int kKeyColumns = 3;

// A new event's suffixes are never in plate_keys already (all differ in
// length). SQLite writes the pages a statement of many rows changes to a
// statement journal, a temporary file, so that a failing row can undo the
// statement's earlier ones; with OR IGNORE no row fails and no statement
// journal is kept.
QString KeyInsertSql(Backend backend, int rows)
{
    QString sql = backend == Backend::Sqlite ? QStringLiteral("INSERT OR IGNORE") : QStringLiteral("INSERT");
    sql += QLatin1String(" INTO plate_keys (bucket, key, event_id) VALUES (?, ?, ?)");
    for (int row = 1; row < rows; ++row)
        sql += QLatin1String(", (?, ?, ?)");
    if (backend == Backend::Postgresql)
        sql += QLatin1String(" ON CONFLICT DO NOTHING");
    return sql;
}

// The advisory lock that makes the check of observed events and their
// insert one step between stations: the same number on every station for
// the same server, camera and kind (64-bit FNV-1a of their text).
qint64 ObservedLockKey(const Event& event)
{
    const QByteArray text = (event.server + QChar(0x1f) + QString::number(event.camera) + QChar(0x1f) +
                             QString::number(static_cast<int>(event.kind)))
                                .toUtf8();
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : text) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return static_cast<qint64>(hash);
}

// The unique key's order: every station inserts in it, so two batches never
// wait for each other's rows crosswise.
bool KeyLess(const Event* a, const Event* b)
{
    return std::forward_as_tuple(a->timeMs, a->server, a->camera, a->kind, a->text, a->plate) <
           std::forward_as_tuple(b->timeMs, b->server, b->camera, b->kind, b->text, b->plate);
}

} // namespace

int Store::Insert(const std::vector<Event>& batch, QString* error)
{
    if (!m_impl->open) {
        if (error)
            *error = tr("журнал не открыт");
        return -1;
    }
    std::vector<const Event*> events;
    events.reserve(batch.size());
    for (const Event& event : batch)
        events.push_back(&event);
    std::sort(events.begin(), events.end(), KeyLess);

    QSqlError failure;
    const int added = m_impl->InsertEvents(events, error, &failure);
    if (added >= 0 || !m_impl->StillUsable(failure))
        return added;

    // The database works but refused the batch: what it refuses alone is
    // left out, so that one bad event never holds up the rest.
    int addedAlone = 0;
    for (const Event* event : events) {
        QString problem;
        const int one = m_impl->InsertEvents({event}, &problem, &failure);
        if (one >= 0) {
            addedAlone += one;
        } else if (!m_impl->StillUsable(failure)) {
            if (error)
                *error = problem;
            return -1;
        } else {
            qCWarning(lcJournal).noquote()
                << "An event of" << event->server << "was refused by the journal:" << problem;
        }
    }
    return addedAlone;
}

bool Store::Impl::PrepareInsertStatements(QString* error, QSqlError* failure)
{
    const bool sqlite = backend == Backend::Sqlite;
    InsertStatements& statements = insertStatements.emplace();
    const std::pair<QSqlQuery*, QString> sql[] = {
        {&statements.lock, sqlite ? QString() : QStringLiteral("SELECT pg_advisory_xact_lock(?)")},
        {&statements.check, QStringLiteral("SELECT 1 FROM events WHERE server = ? AND time_ms BETWEEN ? AND ? AND "
                                           "camera = ? AND kind = ? AND text = ? AND station <> ? LIMIT 1")},
        {&statements.insert,
         QStringLiteral("INSERT INTO events (time_ms, server, camera, kind, text, plate, plate_key, station, ack_by, "
                        "ack_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING") +
             (sqlite ? QString() : QStringLiteral(" RETURNING id"))},
        {&statements.keys, KeyInsertSql(backend, kKeyRowsPerStatement)},
        {&statements.bookmark,
         QStringLiteral("INSERT INTO protocol_bookmarks (server, item) VALUES (?, ?) ON CONFLICT (server) DO UPDATE "
                        "SET item = %1(protocol_bookmarks.item, excluded.item)")
             .arg(sqlite ? QStringLiteral("max") : QStringLiteral("GREATEST"))},
    };
    for (const auto& [query, text] : sql) {
        *query = QSqlQuery(db);
        query->setForwardOnly(true);
        if (!text.isEmpty() && !query->prepare(text)) {
            *failure = query->lastError();
            *error = OperatorError(*failure);
            insertStatements.reset();
            return false;
        }
    }
    return true;
}

int Store::Impl::InsertEvents(const std::vector<const Event*>& events, QString* error, QSqlError* failure)
{
    if (!insertStatements && !PrepareInsertStatements(error, failure))
        return -1;
    InsertStatements& statements = *insertStatements;
    const bool sqlite = backend == Backend::Sqlite;
    if (!Begin(db, backend, error, failure))
        return -1;
    auto fail = [&] {
        Rollback(db);
        return -1;
    };

    if (!sqlite) {
        std::set<qint64> locks;
        for (const Event* event : events) {
            if (IsObservedKind(event->kind))
                locks.insert(ObservedLockKey(*event));
        }
        for (const qint64 key : locks) {
            if (!RunPrepared(statements.lock, {key}, error, failure))
                return fail();
            statements.lock.finish();
        }
    }

    // The plate key rows, stored many to a statement.
    QVariantList keyRows;
    auto storeKeyRows = [&](QSqlQuery& query) {
        const bool stored = RunPrepared(query, keyRows, error, failure);
        keyRows.clear();
        return stored;
    };
    int added = 0;
    std::map<QString, qint64> bookmarks;
    for (const Event* event : events) {
        const QVariant server = StoredText(event->server);
        const QVariant text = StoredText(event->text, kMaxTextLength);
        const QVariant plate = StoredText(event->plate, kMaxPlateLength);
        const int kind = static_cast<int>(event->kind);
        if (event->protocolItem >= 0) {
            qint64& item = bookmarks.try_emplace(server.toString(), -1).first->second;
            item = std::max(item, event->protocolItem);
        }
        if (IsObservedKind(event->kind)) {
            if (!RunPrepared(statements.check,
                             {server, event->timeMs - kObservedWindowMs, event->timeMs + kObservedWindowMs,
                              event->camera, kind, text, StoredText(event->station)},
                             error, failure))
                return fail();
            const bool seen = statements.check.next();
            statements.check.finish();
            if (seen)
                continue;
        }
        const QString plateKey = PlateKey(plate.toString());
        QSqlQuery& insert = statements.insert;
        if (!RunPrepared(insert,
                         {event->timeMs, server, event->camera, kind, text, plate, StoredText(plateKey),
                          StoredText(event->station), StoredText(event->ackBy), event->ackAtMs},
                         error, failure))
            return fail();
        qint64 id = 0;
        if (sqlite) {
            if (insert.numRowsAffected() > 0)
                id = insert.lastInsertId().toLongLong();
        } else if (insert.next()) {
            id = insert.value(0).toLongLong();
        }
        insert.finish();
        if (id == 0)
            continue;
        ++added;
        for (const QString& suffix : KeySuffixes(plateKey)) {
            keyRows << PlateKeyBucket(id) << suffix << id;
            if (keyRows.size() == kKeyRowsPerStatement * kKeyColumns && !storeKeyRows(statements.keys))
                return fail();
        }
    }
    if (!keyRows.isEmpty()) {
        QSqlQuery rest(db);
        if (!rest.prepare(KeyInsertSql(backend, keyRows.size() / kKeyColumns))) {
            *failure = rest.lastError();
            *error = OperatorError(*failure);
            return fail();
        }
        if (!storeKeyRows(rest))
            return fail();
    }
    for (const auto& [server, item] : bookmarks) {
        if (!RunPrepared(statements.bookmark, {server, item}, error, failure))
            return fail();
    }
    return Commit(db, error, failure) ? added : -1;
}

} // namespace journal
