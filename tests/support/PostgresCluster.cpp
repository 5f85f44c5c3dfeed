/*
 * Runs a throwaway PostgreSQL server for tests by driving initdb and pg_ctl as child processes,
 * and talks to it through Qt's QPSQL driver. Init must succeed before Start: it finds the tools,
 * makes the temporary folder and the superuser password, and picks the first port to try.
 * CreateDatabase and SetPassword need the server running, and each opens its own short-lived
 * superuser connection. PostgresEnvironment shares one cluster, or the text of its failure,
 * through globals.
 */
#include "PostgresCluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace test_support {

namespace {

// Longer than the 60 seconds pg_ctl is given with -t, so a slow start is reported by pg_ctl itself
// before the process is abandoned here.
constexpr int kToolTimeoutMs = 120000;
constexpr int kStartAttempts = 3;
const QString kOwner = QStringLiteral("postgres");

// initdb refuses to run as root: as root the tools run as the postgres user.
bool RunningAsRoot()
{
    return geteuid() == 0;
}

QString NewSecret()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool GiveToOwner(const QString& path, QString* error)
{
    if (!RunningAsRoot())
        return true;
    const passwd* owner = getpwnam("postgres");
    if (!owner) {
        *error = QStringLiteral("no user postgres: install the postgresql package (scripts/install-deps)");
        return false;
    }
    if (chown(QFile::encodeName(path).constData(), owner->pw_uid, owner->pw_gid) != 0) {
        *error = QStringLiteral("cannot give %1 to the postgres user").arg(path);
        return false;
    }
    return true;
}

// Qt registers connections by name for the whole process, and adding a name again replaces the
// earlier connection, hence the counter.
QString NextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("postgres-cluster-%1").arg(++counter);
}

// Runs statements as the superuser in the maintenance database.
class AdminConnection
{
public:
    explicit AdminConnection(const PostgresCluster& cluster) : m_name(NextConnectionName())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(cluster.Host());
        db.setPort(cluster.Port());
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(cluster.User());
        db.setPassword(cluster.Password());
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        m_open = db.open();
        if (!m_open)
            m_error = db.lastError().text();
    }
    // The class holds the connection's name and no QSqlDatabase, since Qt expects no handle or
    // query to be alive when a connection is removed.
    ~AdminConnection() { QSqlDatabase::removeDatabase(m_name); }

    bool Exec(const QString& sql, const QVariantList& values, QString* error)
    {
        if (!m_open) {
            *error = m_error;
            return false;
        }
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        bool ok = false;
        // Statements without values go out directly, since PostgreSQL's PREPARE does not accept
        // commands such as CREATE DATABASE.
        if (values.isEmpty()) {
            ok = query.exec(sql);
        } else {
            ok = query.prepare(sql);
            for (int i = 0; i < values.size(); ++i)
                query.bindValue(i, values.at(i));
            ok = ok && query.exec();
        }
        if (!ok) {
            *error = query.lastError().text();
            return false;
        }
        return true;
    }

    QString QuotedName(const QString& name) const
    {
        return QSqlDatabase::database(m_name, false).driver()->escapeIdentifier(name, QSqlDriver::TableName);
    }

private:
    QString m_name;
    bool m_open = false;
    QString m_error;
};

} // namespace

int FreeLocalPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

PostgresCluster::PostgresCluster() = default;

// The stop comes first: the members are destroyed after this body, so the folder is deleted once
// the server has been told to shut down.
PostgresCluster::~PostgresCluster()
{
    Stop();
}

bool PostgresCluster::IsRunning() const
{
    return m_running;
}

QString PostgresCluster::Host() const
{
    return QStringLiteral("127.0.0.1");
}

int PostgresCluster::Port() const
{
    return m_port;
}

QString PostgresCluster::User() const
{
    return kOwner;
}

QString PostgresCluster::Password() const
{
    return m_password;
}

QString PostgresCluster::FindBinDir()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, since text order would put 9.6 ahead of 16. A folder name that is no
    // number converts to 0 and sorts last.
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toDouble() > b.toDouble(); });
    for (const QString& version : versions) {
        const QString bin = root.filePath(version + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    return QString();
}

bool PostgresCluster::RunTool(const QString& tool, const QStringList& arguments, QString* error) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = m_binDir + QLatin1Char('/') + tool;
    if (RunningAsRoot())
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), kOwner, QStringLiteral("--"), program} + arguments);
    else
        process.start(program, arguments);
    // waitForFinished also gives false when the program could not start. The merged channels put
    // the tool's stderr into the message.
    if (!process.waitForFinished(kToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("%1 failed: %2").arg(tool, QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}

bool PostgresCluster::Init(QString* error)
{
    m_binDir = FindBinDir();
    if (m_binDir.isEmpty()) {
        *error = QStringLiteral("initdb and pg_ctl not found under /usr/lib/postgresql/*/bin: install the postgresql "
                                "package (scripts/install-deps installs it)");
        return false;
    }
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/loktara-pg-XXXXXX"));
    // The error text tells the two failures apart: GiveToOwner writes its own, while an invalid
    // folder leaves it empty. This relies on the caller passing in an empty string.
    if (!m_dir->isValid() || !GiveToOwner(m_dir->path(), error)) {
        if (error->isEmpty())
            *error = QStringLiteral("no temporary folder for the cluster");
        return false;
    }
    // The password file and the log lie beside the data folder, not in it, because initdb refuses
    // a folder that is not empty.
    m_dataDir = m_dir->filePath(QStringLiteral("data"));
    m_password = NewSecret();
    const QString passwordFile = m_dir->filePath(QStringLiteral("password"));
    {
        // The inner scope closes the file, which flushes the password before initdb reads it.
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(m_password.toUtf8() + '\n') <= 0) {
            *error = QStringLiteral("cannot write %1").arg(passwordFile);
            return false;
        }
    }
    if (!GiveToOwner(passwordFile, error))
        return false;
    const bool made = RunTool(QStringLiteral("initdb"),
                              {QStringLiteral("-D"), m_dataDir, QStringLiteral("-U"), User(),
                               QStringLiteral("--pwfile=") + passwordFile, QStringLiteral("--auth=scram-sha-256"),
                               QStringLiteral("--encoding=UTF8"), QStringLiteral("--no-locale"),
                               QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")},
                              error);
    // Removed before the result is looked at, so the password file does not stay behind when
    // initdb fails either.
    QFile::remove(passwordFile);
    if (!made)
        return false;
    m_port = FreeLocalPort();
    return m_port != 0;
}

bool PostgresCluster::Start(QString* error)
{
    if (m_running)
        return true;
    // A failed attempt leaves its text in *error even if a later one succeeds, so callers must go
    // by the return value.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        // The default socket folder may not exist or be writable, so the cluster's own is used.
        // Without fsync and its companions a crash can lose data, which is acceptable for a
        // throwaway cluster.
        const QString options =
            QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -c unix_socket_directories=%2 -c fsync=off "
                           "-c synchronous_commit=off -c full_page_writes=off")
                .arg(m_port)
                .arg(m_dir->path());
        if (RunTool(QStringLiteral("pg_ctl"),
                    {QStringLiteral("-D"), m_dataDir, QStringLiteral("-l"), m_dir->filePath(QStringLiteral("log")),
                     QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"), options,
                     QStringLiteral("start")},
                    error)) {
            m_running = true;
            break;
        }
        // Someone took the port in the meantime: another one.
        m_port = FreeLocalPort();
    }
    if (!m_running)
        return false;
    // Should this process die without stopping the cluster, the cluster
    // stops and its folder goes anyway.
    const QString runAs = RunningAsRoot() ? QStringLiteral("runuser -u postgres -- ") : QString();
    // The arguments after the script become $0 to $4: the name watchdog, this process's id,
    // pg_ctl, the data folder and the temporary folder. Passed this way, the paths are not parsed
    // as shell code. kill -0 sends no signal and only tests that the process exists. After an
    // ordinary stop the script's own stop fails quietly, and rm -rf accepts a folder that is
    // already gone.
    QProcess::startDetached(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("while kill -0 \"$1\" 2>/dev/null; do sleep 1; done; %1\"$2\" -D \"$3\" stop -m immediate "
                        ">/dev/null 2>&1; rm -rf \"$4\"")
             .arg(runAs),
         QStringLiteral("watchdog"), QString::number(QCoreApplication::applicationPid()),
         m_binDir + QStringLiteral("/pg_ctl"), m_dataDir, m_dir->path()});
    return true;
}

bool PostgresCluster::Stop(QString* error)
{
    if (!m_running)
        return true;
    // Cleared before the tool runs, so a failed stop is not tried again by the destructor. Mode
    // fast disconnects open sessions instead of waiting for them to end.
    m_running = false;
    return RunTool(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), m_dataDir, QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                    QStringLiteral("stop")},
                   error);
}

QString PostgresCluster::CreateDatabase(QString* error)
{
    const QString name = QStringLiteral("journal_test_%1").arg(++m_databases);
    AdminConnection admin(*this);
    // A database's name is no value: it cannot be bound, and it is ours.
    if (!admin.Exec(QStringLiteral("CREATE DATABASE %1").arg(admin.QuotedName(name)), {}, error))
        return QString();
    return name;
}

// One AdminConnection carries all four statements, because the setting is local to the transaction
// (the true argument) and would be gone in another session. A failing step cuts the chain short,
// and closing the connection then rolls the transaction back.
bool PostgresCluster::SetPassword(const QString& password, QString* error)
{
    AdminConnection admin(*this);
    // ALTER ROLE takes no bound values: the password goes through a setting
    // and format()'s literal quoting, in one transaction.
    const bool changed =
        admin.Exec(QStringLiteral("BEGIN"), {}, error) &&
        admin.Exec(QStringLiteral("SELECT set_config('loktara.new_password', ?, true)"), {password}, error) &&
        admin.Exec(QStringLiteral("DO $$ BEGIN EXECUTE format('ALTER ROLE %I PASSWORD %L', current_user, "
                                  "current_setting('loktara.new_password')); END $$"),
                   {}, error) &&
        admin.Exec(QStringLiteral("COMMIT"), {}, error);
    // Updated only after COMMIT, since later AdminConnections log in with this value.
    if (changed)
        m_password = password;
    return changed;
}

namespace {

std::unique_ptr<PostgresCluster> g_cluster;
QString g_clusterError;

} // namespace

PostgresCluster* PostgresEnvironment::Cluster(QString* error)
{
    // Once an error text is stored the attempt is not repeated: later tests get the same text at
    // once instead of waiting for the tools again.
    if (!g_cluster && g_clusterError.isEmpty()) {
        auto cluster = std::make_unique<PostgresCluster>();
        if (cluster->Init(&g_clusterError) && cluster->Start(&g_clusterError))
            g_cluster = std::move(cluster);
    }
    if (!g_cluster)
        *error = g_clusterError;
    return g_cluster.get();
}

void PostgresEnvironment::TearDown()
{
    g_cluster.reset();
}

} // namespace test_support
