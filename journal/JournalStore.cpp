/*
 * Runs the journal's paging, acknowledging, pruning and bookmark statements over one connection,
 * to SQLite or PostgreSQL. Open connects, brings the schema up and leaves behind textCondition,
 * the SQL fragment Page hands to PageQuery for a text search. Each operation needs the open flag,
 * and a failed statement goes to StillUsable, which clears that flag when the file or the link is
 * at fault. From then on operations are refused until Open is called again. Damage met in use is
 * only remembered; the next Open checks the file and moves it aside.
 */
#include "JournalStore.h"

#include "journal/JournalLog.h"
#include "journal/SqliteFile.h"
#include "journal/StoreImpl.h"
#include "journal/StoreQueries.h"
#include "journal/StoreSchema.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>

namespace journal {

using namespace detail;

namespace {

constexpr int kSqliteBusyTimeoutMs = 5000;
constexpr int kPostgresqlConnectTimeoutS = 3;
// Rows per query of ForEach.
constexpr int kForEachPage = 500;

// SQLite's primary result codes that mean the file or the disk, not the
// statement, is at fault.
bool IsSqliteStoreFailure(int code)
{
    switch (code) {
    case 5:  // busy
    case 6:  // locked
    case 8:  // read-only
    case 10: // I/O error
    case 11: // corrupt
    case 13: // disk full
    case 14: // cannot open
    case 26: // not a database
        return true;
    // Other codes, such as 19 (a constraint), concern the one statement, so the connection stays
    // in use.
    default: return false;
    }
}

const QString kIcuCollation = QStringLiteral("und-x-icu");

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

Store::Store(StoreConfig config, QString connectionName) : m_impl(std::make_unique<Impl>())
{
    m_impl->config = std::move(config);
    m_impl->connectionName = std::move(connectionName);
    m_impl->backend = m_impl->config.kind == StoreConfig::Kind::Sqlite ? Backend::Sqlite : Backend::Postgresql;
}

Store::~Store()
{
    Close();
}

// Starts from nothing each time, which is what makes it the way back after StillUsable has cleared
// the flag. *error is written only on failure.
bool Store::Open(QString* error)
{
    Close();
    m_impl->notice.clear();
    QString problem;
    const bool opened =
        m_impl->backend == Backend::Sqlite ? m_impl->OpenSqlite(&problem) : m_impl->OpenPostgresql(&problem);
    if (!opened) {
        // A failed attempt can leave the connection registered under its name, even open; it goes
        // now rather than at the next Open or Close.
        m_impl->CloseConnection();
        SetError(error, problem);
    }
    return opened;
}

bool Store::IsOpen() const
{
    return m_impl->open;
}

void Store::Close()
{
    m_impl->CloseConnection();
}

QString Store::Notice() const
{
    return m_impl->notice;
}

// Makes up to three attempts: the first, one more if the file looked damaged, and one on a new
// file after the move. Only damage leads to a move; a plain failure, such as a missing driver,
// leaves the file where it is.
bool Store::Impl::OpenSqlite(QString* error)
{
    const QString path = config.sqlitePath;
    Attempt attempt = TryOpenSqlite(error);
    if (attempt == Attempt::Damaged) {
        // Another connection of the program may have put it aside and
        // started a new file just now: look once more before moving.
        CloseConnection();
        attempt = TryOpenSqlite(error);
    }
    if (attempt == Attempt::Damaged) {
        CloseConnection();
        const QString aside = MoveAside(path);
        if (aside.isEmpty()) {
            *error = Store::tr("файл журнала %1 повреждён и не может быть отложен").arg(path);
            return false;
        }
        qCWarning(lcJournal).noquote() << "The journal file" << path << "was damaged and is kept as" << aside;
        notice =
            Store::tr("Файл журнала повреждён и отложен как %1; начат новый журнал").arg(QFileInfo(aside).fileName());
        // The file suspected is gone from this path, so the new one needs no quick_check.
        suspectDamage = false;
        attempt = TryOpenSqlite(error);
    }
    open = attempt == Attempt::Opened;
    return open;
}

Store::Impl::Attempt Store::Impl::TryOpenSqlite(QString* error)
{
    const QString path = config.sqlitePath;
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    if (!db.isValid()) {
        *error = Store::tr("нет драйвера SQLite для Qt (QSQLITE)");
        return Attempt::Failed;
    }
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyTimeoutMs));
    // Decides between Damaged, which can end in the file being moved aside, and Failed, which
    // cannot.
    auto classify = [&](const QSqlError& failure) {
        *error = QStringLiteral("%1: %2").arg(path, OperatorError(failure));
        return IsSqliteFileDamage(SqliteCode(failure)) ? Attempt::Damaged : Attempt::Failed;
    };
    if (!db.open())
        return classify(db.lastError());
    // SQLite functions belong to a connection, so journal_lower is registered at each opening,
    // before any statement with textCondition can run.
    if (!RegisterSqliteFunctions(db)) {
        *error = Store::tr("%1: не удалось подготовить соединение SQLite").arg(path);
        return Attempt::Failed;
    }
    QSqlQuery query(db);
    QSqlError failure;
    // quick_check reads through the whole file, too slow for each start, so it runs only after a
    // statement has reported damage. The flag stays set until a check passes, so the second
    // attempt in OpenSqlite checks again.
    if (suspectDamage) {
        if (!Run(query, QStringLiteral("PRAGMA quick_check(1)"), {}, nullptr, &failure))
            return classify(failure);
        if (!query.next() || query.value(0).toString() != QLatin1String("ok")) {
            *error = Store::tr("%1: файл повреждён").arg(path);
            return Attempt::Damaged;
        }
        suspectDamage = false;
    }
    // SQLite reads the file lazily, so one that is not a database can pass db.open() and fail only
    // here. With WAL readers do not block the writer; with NORMAL a power cut may lose the last
    // commits but does not corrupt the file.
    if (!Run(query, QStringLiteral("PRAGMA journal_mode=WAL"), {}, nullptr, &failure) ||
        !Run(query, QStringLiteral("PRAGMA synchronous=NORMAL"), {}, nullptr, &failure))
        return classify(failure);
    // A page cache of 16 MB and a checkpoint every 10 000 pages (the log cut
    // back to 64 MB after it) instead of every 1000: a page the next
    // transactions change again is read and written less often. With the
    // plate keys kept by bucket that saves a few per cent of a backlog's
    // storing.
    for (const char* pragma :
         {"PRAGMA cache_size=-16384", "PRAGMA wal_autocheckpoint=10000", "PRAGMA journal_size_limit=67108864"}) {
        // A negative cache_size counts KiB instead of pages: 16384 KiB is the 16 MB. The size
        // limit is in bytes: 64 * 1024 * 1024 = 67108864.
        if (!Run(query, QLatin1String(pragma), {}, nullptr, &failure))
            return classify(failure);
    }
    query.finish();
    // Holds exactly one placeholder, as does the PostgreSQL form. With instr, unlike LIKE, a % or
    // _ typed by the operator matches only itself.
    textCondition = QStringLiteral("instr(journal_lower(text), journal_lower(?)) > 0");
    switch (EnsureSchema(db, backend, kSchemaVersion, error, &failure)) {
    case SchemaResult::Ready: return Attempt::Opened;
    // A schema newer than this program is not damage: as Failed, the file stays in place.
    case SchemaResult::Newer: *error = QStringLiteral("%1: %2").arg(path, *error); return Attempt::Failed;
    case SchemaResult::Failed: return classify(failure);
    }
    return Attempt::Failed;
}

bool Store::Impl::OpenPostgresql(QString* error)
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    if (!db.isValid()) {
        *error = Store::tr("нет драйвера PostgreSQL для Qt (QPSQL)");
        return false;
    }
    db.setHostName(config.host);
    db.setPort(config.port);
    db.setDatabaseName(config.database);
    db.setUserName(config.user);
    db.setPassword(config.password);
    db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(kPostgresqlConnectTimeoutS));
    if (!db.open()) {
        *error = OperatorError(db.lastError());
        return false;
    }
    // lower() follows the database's character type, which may know no
    // Cyrillic (a "C" database): ICU's rules do, where the server has them.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!Run(query, QStringLiteral("SELECT 1 FROM pg_collation WHERE collname = ?"), {kIcuCollation}, error))
        return false;
    const QString collate = query.next() ? QStringLiteral(" COLLATE \"%1\"").arg(kIcuCollation) : QString();
    query.finish();
    // Both %1 are filled alike, so the column and the searched text are lowered by the same rules:
    // lower(text COLLATE "und-x-icu") when the collation exists, plain lower(text) when not. The
    // cast gives the bound value a definite type.
    textCondition = QStringLiteral("strpos(lower(text%1), lower(CAST(? AS TEXT)%1)) > 0").arg(collate);
    QSqlError failure;
    open = EnsureSchema(db, backend, kSchemaVersion, error, &failure) == SchemaResult::Ready;
    return open;
}

// May be called at any time, also twice: with no valid connection it only resets the flag and the
// statements.
void Store::Impl::CloseConnection()
{
    open = false;
    insertStatements.reset();
    if (!db.isValid())
        return;
    db.close();
    // removeDatabase expects no QSqlDatabase object to refer to the connection still, so the
    // member is emptied first.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}

// Tells a rejected statement from a lost store. A full disk (13) clears the open flag; a
// constraint failure (19) leaves it set.
bool Store::Impl::StillUsable(const QSqlError& failure)
{
    bool usable = true;
    if (backend == Backend::Sqlite) {
        const int code = SqliteCode(failure);
        if (code == 11 || code == 26)
            suspectDamage = true;
        usable = !IsSqliteStoreFailure(code);
    } else {
        // The server's link is tested by a trivial query instead of by error code. Inside a failed
        // transaction PostgreSQL refuses that query too, so roll back before calling this.
        QSqlQuery probe(db);
        usable = db.isOpen() && probe.exec(QStringLiteral("SELECT 1"));
    }
    // Closed at the next Open or Close, when no query uses the connection.
    if (!usable)
        open = false;
    return usable;
}

std::vector<Event> Store::Page(const Filter& filter, const std::optional<PageCursor>& after, int limit, QString* error)
{
    // An empty page is a valid answer, so the error text alone tells ForEach of a failure; it must
    // start out empty.
    SetError(error, QString());
    std::vector<Event> rows;
    if (!m_impl->open) {
        SetError(error, tr("журнал не открыт"));
        return rows;
    }
    if (limit <= 0)
        return rows;
    const BoundSql page = PageQuery(filter, after, limit, m_impl->textCondition);
    QSqlQuery query(m_impl->db);
    query.setForwardOnly(true);
    QSqlError failure;
    if (!query.prepare(page.sql)) {
        SetError(error, OperatorError(query.lastError()));
        m_impl->StillUsable(query.lastError());
        return rows;
    }
    if (!RunPrepared(query, page.values, error, &failure)) {
        m_impl->StillUsable(failure);
        return rows;
    }
    rows.reserve(static_cast<std::size_t>(limit));
    while (query.next())
        rows.push_back(ReadEvent(query));
    // next() returns false at the end and on an error alike. A partly read page is discarded, or
    // ForEach would take it for the short last one.
    if (query.lastError().isValid()) {
        SetError(error, OperatorError(query.lastError()));
        m_impl->StillUsable(query.lastError());
        rows.clear();
    }
    return rows;
}

// Each page is a query of its own, finished before its rows are handed over. Rows passed on before
// a failure are not taken back.
bool Store::ForEach(const Filter& filter, const std::function<void(const Event&)>& row, QString* error)
{
    std::optional<PageCursor> cursor;
    for (;;) {
        QString problem;
        const std::vector<Event> rows = Page(filter, cursor, kForEachPage, &problem);
        if (!problem.isEmpty()) {
            SetError(error, problem);
            return false;
        }
        for (const Event& event : rows)
            row(event);
        // A short page is the last: 1200 rows come as 500, 500 and 200, while 1000 rows need a
        // third, empty page.
        if (static_cast<int>(rows.size()) < kForEachPage)
            return true;
        // The id separates events of the same millisecond, which time alone would skip or repeat
        // at a page border.
        cursor = PageCursor{rows.back().timeMs, rows.back().id};
    }
}

bool Store::Acknowledge(const Event& identity, const QString& station, qint64 atMs, QString* error)
{
    if (!m_impl->open) {
        SetError(error, tr("журнал не открыт"));
        return false;
    }
    QSqlQuery query(m_impl->db);
    QSqlError failure;
    // The identity is cut just as stored texts are, or an event with a 1500-character text would
    // not match its row. The ack_by = '' condition keeps the first acknowledgement. True means the
    // statement ran, even if it matched no row.
    const bool ok =
        Run(query,
            QStringLiteral("UPDATE events SET ack_by = ?, ack_at = ? WHERE server = ? AND time_ms = ? AND camera = ? "
                           "AND kind = ? AND text = ? AND plate = ? AND ack_by = ''"),
            {StoredText(station), atMs, StoredText(identity.server), identity.timeMs, identity.camera,
             static_cast<int>(identity.kind), StoredText(identity.text, kMaxTextLength),
             StoredText(identity.plate, kMaxPlateLength)},
            error, &failure);
    if (!ok)
        m_impl->StillUsable(failure);
    return ok;
}

int Store::DeleteOlderThan(qint64 cutoffMs, int batch, QString* error)
{
    if (!m_impl->open) {
        SetError(error, tr("журнал не открыт"));
        return -1;
    }
    QSqlDatabase& db = m_impl->db;
    int deleted = 0;
    for (;;) {
        QSqlError failure;
        // Rolls back first, since StillUsable's probe would fail inside a broken PostgreSQL
        // transaction. Batches committed earlier stay deleted although the result is -1.
        auto fail = [&] {
            Rollback(db);
            m_impl->StillUsable(failure);
            return -1;
        };
        if (!Begin(db, m_impl->backend, error, &failure))
            return fail();
        QSqlQuery select(db);
        select.setForwardOnly(true);
        if (!Run(select,
                 QStringLiteral("SELECT id, plate_key FROM events WHERE time_ms < ? ORDER BY time_ms, id LIMIT ?"),
                 {cutoffMs, batch}, error, &failure))
            return fail();
        // The batch is read to the end and the select finished before the deletes start on the
        // same connection.
        std::vector<std::pair<qint64, QString>> rows;
        while (select.next())
            rows.emplace_back(select.value(0).toLongLong(), select.value(1).toString());
        select.finish();
        QSqlQuery deleteKey(db);
        QSqlQuery deleteEvent(db);
        if (!deleteKey.prepare(
                QStringLiteral("DELETE FROM plate_keys WHERE bucket = ? AND key = ? AND event_id = ?")) ||
            !deleteEvent.prepare(QStringLiteral("DELETE FROM events WHERE id = ?"))) {
            failure = deleteKey.lastError().isValid() ? deleteKey.lastError() : deleteEvent.lastError();
            SetError(error, OperatorError(failure));
            return fail();
        }
        // Another station may be deleting the same rows: only those this
        // one deleted are counted.
        int deletedHere = 0;
        for (const auto& [id, key] : rows) {
            // The search keys are found again from the id and plate_key, and go in the same
            // transaction as their event, so neither is left without the other.
            for (const QString& suffix : KeySuffixes(key)) {
                if (!RunPrepared(deleteKey, {PlateKeyBucket(id), suffix, id}, error, &failure))
                    return fail();
            }
            if (!RunPrepared(deleteEvent, {id}, error, &failure))
                return fail();
            // numRowsAffected() is -1 when the number is unknown; that must not lower the count.
            deletedHere += std::max(0, deleteEvent.numRowsAffected());
        }
        if (!Commit(db, error, &failure))
            return fail();
        deleted += deletedHere;
        // Judged by the rows selected, not those deleted, so another station's deletions do not
        // end the loop early.
        if (static_cast<int>(rows.size()) < batch)
            return deleted;
    }
}

// -1 stands for an unknown server as well as a failure; *error, emptied first, tells them apart.
qint64 Store::ProtocolBookmark(const QString& server, QString* error)
{
    SetError(error, QString());
    if (!m_impl->open) {
        SetError(error, tr("журнал не открыт"));
        return -1;
    }
    QSqlQuery query(m_impl->db);
    query.setForwardOnly(true);
    QSqlError failure;
    if (!Run(query, QStringLiteral("SELECT item FROM protocol_bookmarks WHERE server = ?"), {StoredText(server)}, error,
             &failure)) {
        m_impl->StillUsable(failure);
        return -1;
    }
    return query.next() ? query.value(0).toLongLong() : -1;
}

// Adds to the map or overwrites; entries already there for other servers stay.
bool Store::ProtocolBookmarks(std::map<QString, qint64>* bookmarks, QString* error)
{
    if (!m_impl->open) {
        SetError(error, tr("журнал не открыт"));
        return false;
    }
    QSqlQuery query(m_impl->db);
    query.setForwardOnly(true);
    QSqlError failure;
    if (!Run(query, QStringLiteral("SELECT server, item FROM protocol_bookmarks"), {}, error, &failure)) {
        m_impl->StillUsable(failure);
        return false;
    }
    while (query.next())
        (*bookmarks)[query.value(0).toString()] = query.value(1).toLongLong();
    return true;
}

} // namespace journal
