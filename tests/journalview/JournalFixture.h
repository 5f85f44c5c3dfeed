#pragma once

// A journal in a temporary folder for the journal window's tests, filled
// through a store connection of its own, and the events the tests put in it.

#include "journal/JournalStore.h"

#include <QString>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

namespace journalview {
class JournalModel;
}

namespace journal_test {

// 14.03.2026 at that wall-clock time, as the journal keeps times.
qint64 At(int hour, int minute, int second);

journal::Event MakeEvent(journal::EventKind kind, qint64 timeMs, int camera, const QString& text,
                         const QString& plate = QString(), const QString& server = QStringLiteral("192.168.0.10:5001"));

// The camera names the program would give: a few cameras have one.
const std::map<int, QString>& CameraNames();
QString CameraName(int camera);

// A morning of a small site: alarms (one acknowledged), plates, a camera
// that stopped sending pictures, servers going down, each at its own time.
std::vector<journal::Event> Morning();

class JournalFile
{
public:
    JournalFile();
    ~JournalFile();
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    // Empty when the journal opened; else why not.
    QString Problem() const;
    const journal::StoreConfig& Config() const;
    // Stores the events; false when the store refused or dropped any.
    bool Insert(const std::vector<journal::Event>& events);
    bool Acknowledge(const journal::Event& event, const QString& station, qint64 atMs);
    // Every stored event, newest first, with the ids the store gave.
    std::vector<journal::Event> All();

private:
    QTemporaryDir m_dir;
    journal::StoreConfig m_config;
    std::unique_ptr<journal::Store> m_store;
    QString m_problem;
};

// Loads every row the way a view scrolled to the bottom does; false when
// the reader failed or stopped answering.
bool LoadAll(journalview::JournalModel& model);

// A PostgreSQL journal on 127.0.0.1 at a port nothing listens on (bound on
// port 0 to find it, then let go).
journal::StoreConfig UnreachableJournal();

} // namespace journal_test
