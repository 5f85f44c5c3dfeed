#pragma once

// What the journal's tests share: a journal database of a test's own in
// either store, events to put in it, and waiting on the Qt event loop.

#include "journal/JournalStore.h"
#include "support/TestSupport.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace journal_test {

enum class Backend
{
    Sqlite,
    Postgresql
};

std::string BackendName(const ::testing::TestParamInfo<Backend>& info);
void PrintTo(Backend backend, std::ostream* out);

// A journal of the test's own: journal.sqlite in a temporary folder, or a
// new database of the test executable's PostgreSQL cluster.
class TestJournal
{
public:
    // Fails the running test (and Ready() is false) when the PostgreSQL
    // cluster cannot be had.
    explicit TestJournal(Backend backend);

    bool Ready() const;
    journal::StoreConfig Config() const;
    QString Folder() const;

    // A store on the journal, opened; null (and the test failed) when it
    // does not open.
    std::unique_ptr<journal::Store> OpenStore();

    // Runs a statement on the database outside the journal's code, for
    // preparing what a test needs (values bound).
    bool Execute(const QString& sql, const QVariantList& values = {});
    // The first column of the first row a query gives (invalid when none).
    QVariant Value(const QString& sql, const QVariantList& values = {});
    // The number of rows of one of the journal's tables.
    qint64 CountRows(const QString& table);

private:
    test_support::TempFolder m_folder;
    journal::StoreConfig m_config;
    bool m_ready = false;
};

// A connection name no other connection of the process has.
QString UniqueConnectionName(const char* prefix);

// A plain event of a server's camera at a time.
journal::Event MakeEvent(qint64 timeMs, int camera, journal::EventKind kind, const QString& text,
                         const QString& plate = QString());

// Runs the Qt event loop until the condition holds or the deadline passes.
bool ProcessEventsUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds deadline = std::chrono::seconds(20));

} // namespace journal_test
