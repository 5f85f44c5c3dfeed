#pragma once

// A private PostgreSQL cluster for tests: made in a temporary folder by
// initdb, listening on 127.0.0.1 only, on a free port, with a superuser
// password (TCP logins are checked with scram-sha-256), removed at the end.

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace test_support {

class PostgresCluster
{
public:
    PostgresCluster();
    // Stops the cluster and removes its folder.
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // The folder of initdb and pg_ctl (/usr/lib/postgresql/<version>/bin,
    // the newest), empty when the postgresql package is not installed.
    static QString FindBinDir();

    // Makes the cluster and chooses its port; it does not run yet.
    bool Init(QString* error);
    bool Start(QString* error);
    bool Stop(QString* error = nullptr);
    bool IsRunning() const;

    QString Host() const;
    int Port() const;
    QString User() const;
    QString Password() const;

    // A new empty database of the superuser; its name, empty on failure.
    QString CreateDatabase(QString* error);
    // Changes the superuser's password (Password() follows).
    bool SetPassword(const QString& password, QString* error);

private:
    bool RunTool(const QString& tool, const QStringList& arguments, QString* error) const;

    QString m_binDir;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_dataDir;
    QString m_password;
    int m_port = 0;
    bool m_running = false;
    int m_databases = 0;
};

// One cluster per test executable, made and started at its first use and
// removed when the tests end (failed or not). Register it once:
// ::testing::AddGlobalTestEnvironment(new PostgresEnvironment).
class PostgresEnvironment : public ::testing::Environment
{
public:
    // The running cluster; null with *error when it cannot be had.
    static PostgresCluster* Cluster(QString* error);
    void TearDown() override;
};

// A free TCP port on 127.0.0.1 (bound to port 0 and released), nobody
// listening on it.
int FreeLocalPort();

} // namespace test_support
