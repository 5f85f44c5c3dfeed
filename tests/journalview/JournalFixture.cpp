/*
 * Supplies the journal tests with events at fixed times, a SQLite journal to hold them, and a loop
 * that drives a model to its last row. A JournalFile writes through a store of its own; a test
 * hands its Config to a journal::Reader, so the model reads the same file apart from the writer.
 * Events stored after the model has loaded reach it only through a refresh. UnreachableJournal
 * covers the opposite case, a configuration that has no server behind it.
 */
#include "JournalFixture.h"

#include "journalview/JournalModel.h"

#include <QDateTime>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace journal_test {

using journal::EventKind;

// Built in UTC, so the result does not depend on the machine's time zone. QTime does not carry
// into the next day; a test that needs a time past midnight adds milliseconds to the result.
qint64 At(int hour, int minute, int second)
{
    return QDateTime(QDate(2026, 3, 14), QTime(hour, minute, second), Qt::UTC).toMSecsSinceEpoch();
}

// Sets neither an id nor an acknowledgement: both come from the store, through Insert and
// Acknowledge.
journal::Event MakeEvent(EventKind kind, qint64 timeMs, int camera, const QString& text, const QString& plate,
                         const QString& server)
{
    journal::Event event;
    event.timeMs = timeMs;
    event.server = server;
    event.camera = camera;
    event.kind = kind;
    event.text = text;
    event.plate = plate;
    event.station = QStringLiteral("Пост 1");
    return event;
}

const std::map<int, QString>& CameraNames()
{
    static const std::map<int, QString> names = {
        {1, QStringLiteral("Вход")},         {2, QStringLiteral("Холл")},  {5, QStringLiteral("Коридор")},
        {7, QStringLiteral("Главный вход")}, {9, QStringLiteral("Склад")},
    };
    return names;
}

QString CameraName(int camera)
{
    // An unlisted camera, such as 3 in Morning, gets an empty string, and the model then shows the
    // bare number.
    const auto found = CameraNames().find(camera);
    return found == CameraNames().end() ? QString() : found->second;
}

// Events run from oldest to newest, so a newest-first listing is this list reversed. Camera 0
// marks events that belong to no camera. Three server addresses occur: MakeEvent's default and the
// two below.
std::vector<journal::Event> Morning()
{
    const QString second = QStringLiteral("192.168.0.11:5001");
    const QString gate = QStringLiteral("192.168.0.12:5001");
    return {
        MakeEvent(EventKind::ServerConnected, At(8, 0, 0), 0, QStringLiteral("Соединение установлено")),
        MakeEvent(EventKind::MotionBegins, At(8, 5, 0), 5, QStringLiteral("Тревога детектора движения")),
        MakeEvent(EventKind::MotionEnds, At(8, 5, 20), 5, QStringLiteral("Тревога детектора движения")),
        MakeEvent(EventKind::Plate, At(8, 10, 0), 7, QStringLiteral("Распознан номер"), QStringLiteral("А123ВС77")),
        MakeEvent(EventKind::Plate, At(8, 12, 0), 7, QStringLiteral("Распознан номер"), QStringLiteral("В456ОР99")),
        MakeEvent(EventKind::Other, At(8, 15, 0), 9, QStringLiteral("Дверь склада открыта")),
        MakeEvent(EventKind::MotionBegins, At(8, 20, 0), 1, QStringLiteral("Тревога детектора движения")),
        // Half a second into the last second of a range ending at 08:25:00.
        MakeEvent(EventKind::PicturesStop, At(8, 25, 0) + 500, 3, QStringLiteral("Нет видео с 08:24:57")),
        MakeEvent(EventKind::PicturesResume, At(8, 25, 30), 3, QString()),
        MakeEvent(EventKind::ServerDisconnected, At(8, 30, 0), 0, QStringLiteral("Сервер не отвечает"), QString(),
                  second),
        MakeEvent(EventKind::LoginRefused, At(8, 31, 0), 0, QStringLiteral("Неверный пароль"), QString(), gate),
        MakeEvent(EventKind::MotionBegins, At(8, 40, 0), 2, QStringLiteral("Тревога детектора движения")),
        MakeEvent(EventKind::Plate, At(8, 45, 0), 2, QStringLiteral("Распознан номер"), QStringLiteral("Е001КХ150")),
        MakeEvent(EventKind::Other, At(8, 50, 0), 0, QStringLiteral("Перезапуск архива")),
    };
}

JournalFile::JournalFile()
{
    // Qt SQL names every connection; each file gets its own.
    static std::atomic<int> files{0};
    m_config.kind = journal::StoreConfig::Kind::Sqlite;
    m_config.sqlitePath = m_dir.filePath(QStringLiteral("journal.sqlite"));
    // Created even when the folder is not valid, so the other methods can use m_store without a
    // null check. The first file in a process gets the name journal_test_1.
    m_store = std::make_unique<journal::Store>(m_config, QStringLiteral("journal_test_%1").arg(++files));
    // The folder is checked first, since opening a store in a missing one would hide the real
    // cause. The last branch keeps Problem() from being empty when Open fails without giving a
    // reason.
    if (!m_dir.isValid())
        m_problem = QStringLiteral("no temporary folder");
    else if (!m_store->Open(&m_problem) && m_problem.isEmpty())
        m_problem = QStringLiteral("the journal did not open");
}

// Members go in reverse order of declaration: the store is destroyed before m_dir removes the
// folder that holds its file.
JournalFile::~JournalFile() = default;

QString JournalFile::Problem() const
{
    return m_problem;
}

const journal::StoreConfig& JournalFile::Config() const
{
    return m_config;
}

bool JournalFile::Insert(const std::vector<journal::Event>& events)
{
    QString error;
    return m_store->Insert(events, &error) == static_cast<int>(events.size());
}

bool JournalFile::Acknowledge(const journal::Event& event, const QString& station, qint64 atMs)
{
    QString error;
    return m_store->Acknowledge(event, station, atMs, &error);
}

std::vector<journal::Event> JournalFile::All()
{
    std::vector<journal::Event> events;
    QString error;
    // The error text is dropped, so a failed read looks like a short list; callers should check
    // the size.
    m_store->ForEach(
        journal::Filter(), [&events](const journal::Event& event) { events.push_back(event); }, &error);
    return events;
}

bool LoadAll(journalview::JournalModel& model)
{
    while (model.canFetchMore(QModelIndex())) {
        const int before = model.rowCount();
        model.fetchMore(QModelIndex());
        // Rows arrive through the event loop, which qWaitFor keeps running. Waiting for either
        // outcome matters: a read may add no rows and just end the paging, and a wait for growth
        // alone would then time out. The loop relies on canFetchMore staying true while a read is
        // under way.
        if (!QTest::qWaitFor([&] { return model.rowCount() > before || !model.canFetchMore(QModelIndex()); }))
            return false;
    }
    return model.Problem().isEmpty();
}

journal::StoreConfig UnreachableJournal()
{
    // A port the system gives out on 127.0.0.1, closed again at once.
    int port = 0;
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The zeroed sin_port asks the system to choose, and getsockname writes the choice back into
    // address. If any step fails, port stays 0.
    if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (probe >= 0)
        ::close(probe);
    journal::StoreConfig config;
    config.kind = journal::StoreConfig::Kind::Postgresql;
    config.host = QStringLiteral("127.0.0.1");
    config.port = port;
    config.database = QStringLiteral("journal");
    config.user = QStringLiteral("loktara");
    config.password = QStringLiteral("secret-word");
    return config;
}

} // namespace journal_test
