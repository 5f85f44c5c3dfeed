// The journal window's reader: pages and CSV exports answered on the event
// loop from a thread of its own.

#include "JournalTestSupport.h"

#include "journal/JournalReader.h"
#include "support/PostgresCluster.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

namespace {

using journal::Event;
using journal::EventKind;
using journal::Reader;
using journal_test::Backend;
using journal_test::MakeEvent;
using journal_test::ProcessEventsUntil;
using journal_test::TestJournal;

// The seconds are set to 5 so the offsets can be read straight off the exported times: kBase shows
// as 12:00:05, kBase + 2000 as 12:00:07, and an acknowledgement at kBase + 60000 as 12:01:05. The
// expected CSV texts below depend on this value.
const qint64 kBase = QDateTime(QDate(2024, 5, 1), QTime(12, 0, 5), Qt::UTC).toMSecsSinceEpoch();

struct CsvFieldCase
{
    QString value;
    QChar separator;
    // The exact text expected in the file, with the surrounding quotes where the field needs them.
    QString field;
};

// A field is quoted when it holds the separator, a quote or a line break, and quotes inside it are
// doubled. A leading =, +, - or @ would make a spreadsheet read a formula, so such a field also
// gets an apostrophe in front: =1+2 becomes "'=1+2". The same signs further in, as in 1-2=3, leave
// the field bare.
TEST(CsvFieldTest, QuotesWhatSpreadsheetsWouldMisread)
{
    const QChar comma(QLatin1Char(','));
    const QChar semicolon(QLatin1Char(';'));
    const std::vector<CsvFieldCase> cases = {
        {"А123ВС77", comma, "А123ВС77"},
        {"", comma, ""},
        {"Дверь, главная", comma, "\"Дверь, главная\""},
        {"say \"hi\"", comma, "\"say \"\"hi\"\"\""},
        {"две\nстроки", comma, "\"две\nстроки\""},
        {"=1+2", comma, "\"'=1+2\""},
        {"+7 999", comma, "\"'+7 999\""},
        {"-5", comma, "\"'-5\""},
        {"@SUM(A1)", comma, "\"'@SUM(A1)\""},
        {"1-2=3", comma, "1-2=3"},
        // The separator in a field is quoted whichever it is.
        {"ворота; въезд", semicolon, "\"ворота; въезд\""},
        {"ворота; въезд", comma, "ворота; въезд"},
        {"Дверь, главная", semicolon, "Дверь, главная"},
        {"say \"hi\"", semicolon, "\"say \"\"hi\"\"\""},
    };
    for (const CsvFieldCase& c : cases)
        EXPECT_EQ(journal::CsvField(c.value, c.separator), c.field)
            << c.value.toStdString() << " separated by " << QString(c.separator).toStdString();
}

struct SeparatorCase
{
    const char* locale;
    char separator;
};

// The pair de_DE and de_CH shows that the language does not decide: both are German, but the Swiss
// locale writes a point in decimals and so gets the comma. The failure message prints the decimal
// sign, since a different answer may come from the locale data.
TEST(CsvSeparatorTest, FollowsTheLocalesDecimalSign)
{
    // Where a comma is the decimal sign, spreadsheets split by semicolons.
    const std::vector<SeparatorCase> cases = {
        {"ru_RU", ';'}, {"de_DE", ';'}, {"fr_FR", ';'}, {"uk_UA", ';'}, {"pt_BR", ';'},
        {"en_US", ','}, {"en_GB", ','}, {"C", ','},     {"ja_JP", ','}, {"de_CH", ','},
    };
    for (const SeparatorCase& c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(journal::CsvSeparatorFor(locale), QLatin1Char(c.separator))
            << c.locale << " (decimal sign " << QString(locale.decimalPoint()).toStdString() << ")";
    }
}

// Reads a CSV file as spreadsheet programs do: fields split by the separator
// outside quotes, quotes doubled inside them, records ended by CR LF.
std::vector<QStringList> ReadCsv(const QString& text, QChar separator)
{
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    // True between an opening quote and its closing one. Separators and line breaks met in that
    // state belong to the field.
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // A doubled quote must be looked for before a single one, or the first of the pair
            // would close the field. For "say ""hi""" the result is say "hi", with the second
            // quote of each pair skipped by the extra step of i.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == separator) {
            record << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            // CR LF ends both the field and the record. The LF is skipped here, otherwise it would
            // become the first character of the next record.
            record << field;
            field.clear();
            records.push_back(record);
            record.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // A last record without CR LF is still kept: "a,b" leaves a in the record and b in the field.
    // After a closing CR LF both are empty, so no blank record is added.
    if (!field.isEmpty() || !record.isEmpty())
        records.push_back(record << field);
    return records;
}

// The answers a reader gave, in order.
struct Answers
{
    // Both handlers keep a pointer to this object, so it must not be copied or moved while the
    // reader may still answer. There is no lock: the tests read the vectors between runs of
    // ProcessEventsUntil and count on the answers arriving on the event loop.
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
        // The number given to RequestPage, handed back so that an answer can be matched to its
        // question.
        int request;
        journal::EventList rows;
        QString error;
    };
    struct Export
    {
        QString path;
        // The number of events written, without the header line, or -1 when the export failed.
        int rows;
        QString error;
    };
    std::vector<Page> pages;
    std::vector<Export> exports;
};

// Fills a journal through a store, then reads it through a Reader, first as a filtered page and
// then as a whole CSV file. The inner block closes the store before the reader starts.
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
        // The vector is const, so Insert cannot hand row ids back in it. Acknowledge has to find
        // the stored row from the event as it was made.
        ASSERT_TRUE(store->Acknowledge(events[0], QStringLiteral("пост-2"), kBase + 60000, &error));
    }
    Reader reader(journal.Config());
    Answers answers(reader);

    journal::Filter cameras;
    // The third event belongs to the server and has camera 0, so this filter leaves two of the
    // three rows. They come newest first: the plate at kBase + 1000, then the acknowledged alarm
    // at kBase.
    cameras.cameras = {5, 7};
    reader.RequestPage(7, cameras, std::nullopt, 10);
    ASSERT_TRUE(ProcessEventsUntil([&] { return answers.pages.size() == 1; }));
    EXPECT_EQ(answers.pages[0].request, 7);
    EXPECT_EQ(answers.pages[0].error, QString());
    ASSERT_EQ(answers.pages[0].rows.size(), 2u);
    EXPECT_EQ(answers.pages[0].rows[0].plate, QStringLiteral("А123ВС77"));
    EXPECT_EQ(answers.pages[0].rows[1].ackBy, QStringLiteral("пост-2"));

    const QString path = journal.Folder() + QStringLiteral("/журнал.csv");
    // The empty filter exports all three events. The map gives camera numbers their names for the
    // fourth column, and with no separator argument the expected lines are split by commas.
    reader.RequestExport(path, {}, {{5, QStringLiteral("Коридор")}, {7, QStringLiteral("Въезд")}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return answers.exports.size() == 1; }));
    EXPECT_EQ(answers.exports[0].path, path);
    EXPECT_EQ(answers.exports[0].rows, 3);
    EXPECT_EQ(answers.exports[0].error, QString());

    const QByteArray bytes = QByteArray::fromStdString(test_support::ReadFile(path));
    // The file starts with the three bytes of the UTF-8 byte order mark, by which spreadsheet
    // programs recognise the encoding. They are cut off below before the text is compared.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // The last, empty string stands for the end of the file: the final record also ends with CR
    // LF, so the split leaves nothing after it. Camera 0 gives an empty camera number and name.
    const QStringList expected = {
        "Время,Сервер,Камера,Название камеры,Событие,Текст,Номер,Подтвердил,Время подтверждения,Исходный текст",
        "01.05.2024 12:00:07,10.0.0.5:5000,,,Сервер отключен,Сервер не отвечает,,,,",
        "01.05.2024 12:00:06,10.0.0.5:5000,7,Въезд,Номер,\"'=HYPERLINK(\"\"http://x\"\")\",А123ВС77,,,",
        "01.05.2024 12:00:05,10.0.0.5:5000,5,Коридор,Тревога,\"Дверь, \"\"главная\"\"\",,пост-2,01.05.2024 12:01:05,",
        "",
    };
    EXPECT_EQ(lines, expected);
}

// An export read back with either separator gives every field as stored:
// separators, quotes and line breaks inside fields, and a server's text of
// tagged fields by what it says with the whole text in its own column.
TEST(ReaderTest, ExportsReadBackWithEitherSeparator)
{
    TestJournal journal(Backend::Sqlite);
    // The export shows what stands between the S tags in the text column and repeats the whole
    // string in the last column. For the two events with plain texts that last column stays empty.
    const QString tagged = QStringLiteral("<W>1</W><C>0</C><S>дверь открыта; 2 этаж</S>");
    {
        const auto store = journal.OpenStore();
        ASSERT_TRUE(store);
        const std::vector<Event> events = {
            MakeEvent(kBase, 1, EventKind::Other, tagged),
            MakeEvent(kBase + 1000, 5, EventKind::MotionBegins, QStringLiteral("Склад; ворота, \"север\"\nвторая")),
            MakeEvent(kBase + 2000, 7, EventKind::Plate, QStringLiteral("Распознан номер"), QStringLiteral("А123ВС77")),
        };
        QString error;
        ASSERT_EQ(store->Insert(events, &error), 3) << error.toStdString();
    }
    const std::vector<QStringList> expected = {
        {"Время", "Сервер", "Камера", "Название камеры", "Событие", "Текст", "Номер", "Подтвердил",
         "Время подтверждения", "Исходный текст"},
        {"01.05.2024 12:00:07", "10.0.0.5:5000", "7", "Въезд, левая полоса", "Номер", "Распознан номер", "А123ВС77", "",
         "", ""},
        {"01.05.2024 12:00:06", "10.0.0.5:5000", "5", "Коридор; 2 этаж", "Тревога", "Склад; ворота, \"север\"\nвторая",
         "", "", "", ""},
        {"01.05.2024 12:00:05", "10.0.0.5:5000", "1", "", "Событие", "дверь открыта; 2 этаж", "", "", "", tagged},
    };
    // Every round has a reader, an answer list and a file of its own, so the wait for one export
    // starts from zero and the second file does not replace the first.
    for (const QChar separator : {QChar(QLatin1Char(',')), QChar(QLatin1Char(';'))}) {
        SCOPED_TRACE(QString(separator).toStdString());
        Reader reader(journal.Config());
        Answers answers(reader);
        const QString path =
            journal.Folder() + QStringLiteral("/журнал %1.csv").arg(separator == QLatin1Char(';') ? 1 : 2);
        // One camera name holds a semicolon and the other a comma, so whichever separator is used,
        // one of the names has to be quoted and the other does not.
        reader.RequestExport(
            path, {}, {{5, QStringLiteral("Коридор; 2 этаж")}, {7, QStringLiteral("Въезд, левая полоса")}}, separator);
        ASSERT_TRUE(ProcessEventsUntil([&] { return answers.exports.size() == 1; }));
        ASSERT_EQ(answers.exports[0].rows, 3) << answers.exports[0].error.toStdString();

        const QByteArray bytes = QByteArray::fromStdString(test_support::ReadFile(path));
        ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        const QString text = QString::fromUtf8(bytes.mid(3));
        // Split by its own separator only: the header line has ten fields.
        EXPECT_EQ(text.section(QStringLiteral("\r\n"), 0, 0).count(separator), 9);
        EXPECT_EQ(ReadCsv(text, separator), expected);
    }
}

// Nobody listens on the chosen port, so the connection is refused. Both requests must still be
// answered, or a window waiting for them would wait without end. The SQLite journal serves just
// for its temporary folder.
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
    // An empty page alone would look like a filter that matches nothing, so the error text has to
    // tell the two apart.
    EXPECT_TRUE(answers.pages[0].rows.empty());
    EXPECT_TRUE(answers.pages[0].error.contains(QStringLiteral("Connection refused")))
        << answers.pages[0].error.toStdString();
    // -1 separates a failed export from a successful one of 0 events. A failure must also leave no
    // file behind that could be taken for a finished export.
    EXPECT_EQ(answers.exports[0].rows, -1);
    EXPECT_FALSE(answers.exports[0].error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
