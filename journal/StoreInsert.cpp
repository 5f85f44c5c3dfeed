// Storing events: one transaction per batch, each event once whichever
// station stores it.

#include "journal/JournalLog.h"
#include "journal/JournalStore.h"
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
// close together are one event noticed by two stations.
constexpr qint64 kObservedWindowMs = 3000;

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
            *error = QStringLiteral("журнал не открыт");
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

int Store::Impl::InsertEvents(const std::vector<const Event*>& events, QString* error, QSqlError* failure)
{
    const bool sqlite = backend == Backend::Sqlite;
    if (!Begin(db, backend, error, failure))
        return -1;
    auto fail = [&] {
        Rollback(db);
        return -1;
    };

    QSqlQuery query(db);
    if (!sqlite) {
        std::set<qint64> locks;
        for (const Event* event : events) {
            if (IsObservedKind(event->kind))
                locks.insert(ObservedLockKey(*event));
        }
        if (!locks.empty() && !query.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)")))
            return fail();
        for (const qint64 key : locks) {
            if (!RunPrepared(query, {key}, error, failure))
                return fail();
        }
    }

    QSqlQuery check(db);
    QSqlQuery insert(db);
    QSqlQuery insertKey(db);
    QSqlQuery bookmark(db);
    check.setForwardOnly(true);
    insert.setForwardOnly(true);
    const QString insertSql =
        QStringLiteral("INSERT INTO events (time_ms, server, camera, kind, text, plate, plate_key, station, ack_by, "
                       "ack_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING") +
        (sqlite ? QString() : QStringLiteral(" RETURNING id"));
    const QString bookmarkSql =
        QStringLiteral("INSERT INTO protocol_bookmarks (server, item) VALUES (?, ?) ON CONFLICT (server) DO UPDATE "
                       "SET item = %1(protocol_bookmarks.item, excluded.item)")
            .arg(sqlite ? QStringLiteral("max") : QStringLiteral("GREATEST"));
    const bool prepared =
        check.prepare(QStringLiteral("SELECT 1 FROM events WHERE server = ? AND time_ms BETWEEN ? AND ? AND "
                                     "camera = ? AND kind = ? AND text = ? LIMIT 1")) &&
        insert.prepare(insertSql) &&
        insertKey.prepare(
            QStringLiteral("INSERT INTO plate_keys (bucket, key, event_id) VALUES (?, ?, ?) ON CONFLICT DO NOTHING")) &&
        bookmark.prepare(bookmarkSql);
    if (!prepared) {
        for (const QSqlQuery* q : {&check, &insert, &insertKey, &bookmark}) {
            if (q->lastError().isValid()) {
                *failure = q->lastError();
                *error = OperatorError(*failure);
                break;
            }
        }
        return fail();
    }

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
            if (!RunPrepared(check,
                             {server, event->timeMs - kObservedWindowMs, event->timeMs + kObservedWindowMs,
                              event->camera, kind, text},
                             error, failure))
                return fail();
            const bool seen = check.next();
            check.finish();
            if (seen)
                continue;
        }
        const QString plateKey = PlateKey(plate.toString());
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
            if (!RunPrepared(insertKey, {PlateKeyBucket(id), suffix, id}, error, failure))
                return fail();
        }
    }
    for (const auto& [server, item] : bookmarks) {
        if (!RunPrepared(bookmark, {server, item}, error, failure))
            return fail();
    }
    return Commit(db, error, failure) ? added : -1;
}

} // namespace journal
