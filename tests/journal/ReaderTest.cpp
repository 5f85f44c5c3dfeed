// The journal window's reader: pages and CSV exports answered on the event
// loop from a thread of its own.

#include "JournalTestSupport.h"

#include "journal/JournalReader.h"
#include "support/PostgresCluster.h"

#include <QDateTime>
#include <QFile>

namespace {

using journal::Event;
using journal::EventKind;
using journal::Reader;
using journal_test::Backend;
using journal_test::MakeEvent;
using journal_test::ProcessEventsUntil;
using journal_test::TestJournal;

const qint64 kBase = QDateTime(QDate(2024, 5, 1), QTime(12, 0, 5), Qt::UTC).toMSecsSinceEpoch();

struct CsvFieldCase
{
    QString value;
    QString field;
};

TEST(CsvFieldTest, QuotesWhatSpreadsheetsWouldMisread)
{
    const std::vector<CsvFieldCase> cases = {
        {"А123ВС77", "А123ВС77"},
        {"", ""},
        {"Дверь, главная", "\"Дверь, главная\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"две\nстроки", "\"две\nстроки\""},
        {"=1+2", "\"'=1+2\""},
        {"+7 999", "\"'+7 999\""},
        {"-5", "\"'-5\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"1-2=3", "1-2=3"},
    };
    for (const CsvFieldCase& c : cases)
        EXPECT_EQ(journal::CsvField(c.value), c.field) << c.value.toStdString();
}

// The answers a reader gave, in order.
struct Answers
{
    explicit Answers(Reader& reader)
    {
        QObject::connect(&reader, &Reader::PageReady,
                         [this](int request, const journal::EventList& rows, const QString& error) {
                             pages.push_back({request, rows, error});
                         });
        QObject::connect(&reader, &Reader::ExportDone, [this](const QString& path, int rows, const QString& error) {
            exports.push_back({path, rows, error});
        });
    }
    struct Page
    {
        int request;
        journal::EventList rows;
        QString error;
    };
    struct Export
    {
        QString path;
        int rows;
        QString error;
    };
    std::vector<Page> pages;
    std::vector<Export> exports;
};

TEST(ReaderTest, PagesAndExportsFromItsOwnThread)
{
    TestJournal journal(Backend::Sqlite);
    {
        const auto store = journal.OpenStore();
        ASSERT_TRUE(store);
        const std::vector<Event> events = {
            MakeEvent(kBase, 5, EventKind::MotionBegins, QStringLiteral("Дверь, \"главная\"")),
            MakeEvent(kBase + 1000, 7, EventKind::Plate, QStringLiteral("=HYPERLINK(\"http://x\")"),
                      QStringLiteral("А123ВС77")),
            MakeEvent(kBase + 2000, 0, EventKind::ServerDisconnected, QStringLiteral("Сервер не отвечает")),
        };
        QString error;
        ASSERT_EQ(store->Insert(events, &error), 3);
        ASSERT_TRUE(store->Acknowledge(events[0], QStringLiteral("пост-2"), kBase + 60000, &error));
    }
    Reader reader(journal.Config());
    Answers answers(reader);

    journal::Filter cameras;
    cameras.cameras = {5, 7};
    reader.RequestPage(7, cameras, std::nullopt, 10);
    ASSERT_TRUE(ProcessEventsUntil([&] { return answers.pages.size() == 1; }));
    EXPECT_EQ(answers.pages[0].request, 7);
    EXPECT_EQ(answers.pages[0].error, QString());
    ASSERT_EQ(answers.pages[0].rows.size(), 2u);
    EXPECT_EQ(answers.pages[0].rows[0].plate, QStringLiteral("А123ВС77"));
    EXPECT_EQ(answers.pages[0].rows[1].ackBy, QStringLiteral("пост-2"));

    const QString path = journal.Folder() + QStringLiteral("/журнал.csv");
    reader.RequestExport(path, {}, {{5, QStringLiteral("Коридор")}, {7, QStringLiteral("Въезд")}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return answers.exports.size() == 1; }));
    EXPECT_EQ(answers.exports[0].path, path);
    EXPECT_EQ(answers.exports[0].rows, 3);
    EXPECT_EQ(answers.exports[0].error, QString());

    const QByteArray bytes = QByteArray::fromStdString(test_support::ReadFile(path));
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    const QStringList expected = {
        "Время,Сервер,Камера,Название камеры,Событие,Текст,Номер,Подтвердил,Время подтверждения",
        "01.05.2024 12:00:07,10.0.0.5:5000,,,Сервер отключен,Сервер не отвечает,,,",
        "01.05.2024 12:00:06,10.0.0.5:5000,7,Въезд,Номер,\"'=HYPERLINK(\"\"http://x\"\")\",А123ВС77,,",
        "01.05.2024 12:00:05,10.0.0.5:5000,5,Коридор,Тревога,\"Дверь, \"\"главная\"\"\",,пост-2,01.05.2024 12:01:05",
        "",
    };
    EXPECT_EQ(lines, expected);
}

TEST(ReaderTest, AnUnreachableStoreIsAnsweredWithTheProblem)
{
    TestJournal journal(Backend::Sqlite);
    journal::StoreConfig config;
    config.kind = journal::StoreConfig::Kind::Postgresql;
    config.host = QStringLiteral("127.0.0.1");
    config.port = test_support::FreeLocalPort();
    config.database = QStringLiteral("journal");
    config.user = QStringLiteral("loktara");
    config.password = QStringLiteral("секрет");
    Reader reader(config);
    Answers answers(reader);

    reader.RequestPage(1, {}, std::nullopt, 10);
    const QString path = journal.Folder() + QStringLiteral("/journal.csv");
    reader.RequestExport(path, {}, {});
    ASSERT_TRUE(ProcessEventsUntil([&] { return answers.pages.size() == 1 && answers.exports.size() == 1; }));
    EXPECT_TRUE(answers.pages[0].rows.empty());
    EXPECT_TRUE(answers.pages[0].error.contains(QStringLiteral("Connection refused")))
        << answers.pages[0].error.toStdString();
    EXPECT_EQ(answers.exports[0].rows, -1);
    EXPECT_FALSE(answers.exports[0].error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
