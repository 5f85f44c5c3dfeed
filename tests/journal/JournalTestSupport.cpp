/*
 * Gives the journal tests a journal on either SQLite or PostgreSQL, with ways to look into it
 * behind the store's back. A TestJournal settles its configuration once, in the constructor;
 * stores and raw SQL connections are then opened from that same configuration, so both see the
 * same data. Trouble is reported as a test failure on the spot, and callers get null, false, an
 * invalid value or -1. Each connection has a unique name, since Qt SQL keeps connections in one
 * table for the whole process.
 */
#include "JournalTestSupport.h"

#include "support/PostgresCluster.h"

#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <atomic>

namespace journal_test {

// Becomes part of a parameterised test's name, where GoogleTest accepts only letters, digits and
// underscores.
std::string BackendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgresql";
}

void PrintTo(Backend backend, std::ostream* out)
{
    *out << (backend == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}

QString UniqueConnectionName(const char* prefix)
{
    // Qt SQL replaces a connection when its name is added again, so a repeated name would cut off
    // one still in use. The counter is atomic so that threads can draw names too; the first is
    // "test-store-1" for that prefix.
    static std::atomic<int> counter{0};
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(++counter);
}

// ASSERT cannot be used in a constructor, so a failure is recorded, m_ready stays unset as a
// success, and the test has to ask Ready.
TestJournal::TestJournal(Backend backend)
{
    if (backend == Backend::Sqlite) {
        m_config.kind = journal::StoreConfig::Kind::Sqlite;
        m_config.sqlitePath = m_folder.File(QStringLiteral("journal.sqlite"));
        m_ready = true;
        return;
    }
    QString error;
    test_support::PostgresCluster* cluster = test_support::PostgresEnvironment::Cluster(&error);
    if (!cluster) {
        ADD_FAILURE() << "no PostgreSQL cluster: " << error.toStdString();
        return;
    }
    m_config.kind = journal::StoreConfig::Kind::Postgresql;
    m_config.host = cluster->Host();
    m_config.port = cluster->Port();
    m_config.user = cluster->User();
    m_config.password = cluster->Password();
    m_config.database = cluster->CreateDatabase(&error);
    // An empty name is how a failed creation shows.
    m_ready = !m_config.database.isEmpty();
    if (!m_ready)
        ADD_FAILURE() << "no database: " << error.toStdString();
}

bool TestJournal::Ready() const
{
    return m_ready;
}

journal::StoreConfig TestJournal::Config() const
{
    return m_config;
}

QString TestJournal::Folder() const
{
    return m_folder.Path();
}

// Returns null if the journal was not ready or does not open; the failure has already been
// recorded by then.
std::unique_ptr<journal::Store> TestJournal::OpenStore()
{
    if (!m_ready)
        return nullptr;
    auto store = std::make_unique<journal::Store>(m_config, UniqueConnectionName("test-store"));
    QString error;
    if (!store->Open(&error)) {
        ADD_FAILURE() << "the journal does not open: " << error.toStdString();
        return nullptr;
    }
    return store;
}

namespace {

// A connection of Qt SQL of its own, removed at the end.
class RawConnection
{
public:
    explicit RawConnection(const journal::StoreConfig& config) : m_name(UniqueConnectionName("test-raw"))
    {
        const bool sqlite = config.kind == journal::StoreConfig::Kind::Sqlite;
        // This handle ends with the constructor. Later uses fetch the connection by name, so no
        // member handle is left when the destructor removes it.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), m_name);
        db.setDatabaseName(sqlite ? config.sqlitePath : config.database);
        db.setHostName(config.host);
        db.setPort(config.port);
        db.setUserName(config.user);
        db.setPassword(config.password);
        if (!db.open())
            ADD_FAILURE() << db.lastError().text().toStdString();
    }
    ~RawConnection() { QSqlDatabase::removeDatabase(m_name); }

    // Runs one statement and leaves its result in the caller's query. With no values it executes
    // directly; otherwise it prepares, binds by position from 0 and then executes.
    bool Run(QSqlQuery& query, const QString& sql, const QVariantList& values)
    {
        // Passing false fetches the connection without trying to open it again, so a failed open
        // shows as a failed statement.
        query = QSqlQuery(QSqlDatabase::database(m_name, false));
        bool ok = values.isEmpty() ? query.exec(sql) : query.prepare(sql);
        if (ok && !values.isEmpty()) {
            for (int i = 0; i < values.size(); ++i)
                query.bindValue(i, values.at(i));
            ok = query.exec();
        }
        if (!ok)
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return ok;
    }

private:
    QString m_name;
};

} // namespace

bool TestJournal::Execute(const QString& sql, const QVariantList& values)
{
    RawConnection connection(m_config);
    QSqlQuery query;
    const bool ok = connection.Run(query, sql, values);
    // Lets go of the connection before RawConnection removes it; Qt warns when a connection is
    // removed while a query still uses it.
    query = QSqlQuery();
    return ok;
}

// The first column of the first row, or an invalid QVariant when the statement fails or yields no
// row.
QVariant TestJournal::Value(const QString& sql, const QVariantList& values)
{
    RawConnection connection(m_config);
    QSqlQuery query;
    QVariant value;
    if (connection.Run(query, sql, values) && query.next())
        value = query.value(0);
    query = QSqlQuery();
    return value;
}

qint64 TestJournal::CountRows(const QString& table)
{
    // The table name is one of the journal's own, never a value.
    const QVariant rows = Value(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    // A count is never negative, so -1 can only mean that the query failed.
    return rows.isValid() ? rows.toLongLong() : -1;
}

journal::Event MakeEvent(qint64 timeMs, int camera, journal::EventKind kind, const QString& text, const QString& plate)
{
    journal::Event event;
    event.timeMs = timeMs;
    event.server = QStringLiteral("10.0.0.5:5000");
    event.camera = camera;
    event.kind = kind;
    event.text = text;
    event.plate = plate;
    event.station = QStringLiteral("пост-1");
    return event;
}

// Lets queued events and timers run on this thread while waiting. The condition is tested before
// the clock, so one that already holds succeeds even with a deadline of zero.
bool ProcessEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // Each turn runs a nested loop for about 10 ms, which avoids spinning and sets how late a
        // change is noticed.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace journal_test
