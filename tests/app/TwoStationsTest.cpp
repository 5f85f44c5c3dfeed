// Two operator stations sharing one journal in a PostgreSQL database, each
// with its own link to the same simulated server: every event of the
// server is one row, and an acknowledgement made at one station is seen at
// the other.

#include "app/EventJournal.h"
#include "app/OrloAvtoHelper.h"
#include "journal/JournalReader.h"
#include "journal/JournalStore.h"
#include "serverlink/OrloLinker.h"
#include "sim/Commands.h"
#include "sim/OrloSimServer.h"
#include "sim/TextCodec.h"

#include "support/PostgresCluster.h"
#include "support/SimFixture.h"

#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <memory>

namespace {

// One station: its own link to the server, plate poller and journal.
struct Station
{
    Station(const QString& name, const JournalSettings& shared, int port)
    {
        JournalSettings settings = shared;
        settings.Station = name.toStdString();
        journal.Configure(settings);
        int count = 0;
        link->AddServer("127.0.0.1", 0, port, 1, "secret", &count, false);
        poller = std::make_unique<avto::OrloAvtoHelper>(link);
        poller->SetProtocolSink(
            [this](const avto::ProtocolText& t) { journal.RecordProtocolText(t.server, t.text, t.item); },
            [this](const std::string& server) { return journal.ProtocolBookmark(server); });
        link->ConnectServers();
        poller->SetRunning(true);
    }
    ~Station()
    {
        poller->SetRunning(false);
        link->RemoveAllServers();
    }

    QTemporaryDir folder;
    controller::EventJournal journal{folder.path()};
    std::shared_ptr<OrloLinker> link = std::make_shared<OrloLinker>(2);
    std::unique_ptr<avto::OrloAvtoHelper> poller;
};

} // namespace

class TwoStationsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        QString error;
        QVERIFY2(!test_support::PostgresCluster::FindBinDir().isEmpty(),
                 "PostgreSQL's programs (initdb, pg_ctl) are missing: install the postgresql package "
                 "(scripts/install-deps does)");
        QVERIFY2(m_cluster.Init(&error) && m_cluster.Start(&error), qPrintable(error));
    }

    void EveryEventIsOneRowAndAnAcknowledgementIsSeenByBoth()
    {
        QString error;
        const QString database = m_cluster.CreateDatabase(&error);
        QVERIFY2(!database.isEmpty(), qPrintable(error));
        JournalSettings shared;
        shared.Store = "postgresql";
        shared.Host = m_cluster.Host().toStdString();
        shared.Port = m_cluster.Port();
        shared.Database = database.toStdString();
        shared.User = m_cluster.User().toStdString();
        shared.Password = m_cluster.Password().toStdString();

        sim::OrloSimServer server(test_support::SimConfig(0, 8));
        QVERIFY(server.Start());
        // What the server saw before either station ran: read back from
        // its protocol by both.
        server.QueueEvent(sim::PlateEventText(6, "А123ВС77", "16.12.2026 09:00:01"));
        server.QueueEvent(sim::PlateEventText(2, "В456ОР199", "16.12.2026 09:00:02"));
        server.QueueEvent(sim::Utf8ToCp1251("<W>7</W><C>1</C><T>16.12.2026 09:00:03</T><S>дверь</S>"));

        Station a(QStringLiteral("пост-A"), shared, server.Port());
        Station b(QStringLiteral("пост-B"), shared, server.Port());
        const std::string name = "127.0.0.1:" + std::to_string(server.Port());
        QTRY_VERIFY_WITH_TIMEOUT(a.journal.ProtocolBookmark(name) == 2 && b.journal.ProtocolBookmark(name) == 2, 30000);

        // And what happens while both run: one of them takes it first.
        server.QueueEvent(sim::PlateEventText(4, "Е777КХ50", "16.12.2026 09:00:04"));
        journal::Store store(a.journal.Store(), QStringLiteral("check"));
        QVERIFY2(store.Open(&error), qPrintable(error));
        std::vector<journal::Event> rows;
        QTRY_VERIFY_WITH_TIMEOUT((a.journal.Flush(5000), b.journal.Flush(5000),
                                  rows = store.Page({}, std::nullopt, 100, &error), rows.size() >= 4),
                                 30000);
        // Both stations have read the protocol back; the rows are one per
        // event, whoever wrote them.
        QVERIFY(a.journal.Flush(5000) && b.journal.Flush(5000));
        rows = store.Page({}, std::nullopt, 100, &error);
        QCOMPARE(int(rows.size()), 4);
        QCOMPARE(rows[0].plate, QString::fromUtf8("Е777КХ50"));
        QCOMPARE(rows[0].camera, 5);
        QCOMPARE(rows[3].plate, QString::fromUtf8("А123ВС77"));
        QCOMPARE(rows[1].kind, journal::EventKind::Other);

        // Station A acknowledges the newest; station B's journal window
        // reads it so.
        a.journal.Acknowledge(rows[0]);
        QVERIFY(a.journal.Flush(5000));
        journal::Reader readerB(b.journal.Store());
        QSignalSpy pages(&readerB, &journal::Reader::PageReady);
        readerB.RequestPage(1, {}, std::nullopt, 1);
        QVERIFY(pages.wait(15000));
        const auto page = pages.takeFirst().at(1).value<journal::EventList>();
        QCOMPARE(int(page.size()), 1);
        QCOMPARE(page[0].ackBy, QStringLiteral("пост-A"));
    }

    void cleanupTestCase() { m_cluster.Stop(); }

private:
    test_support::PostgresCluster m_cluster;
};

QTEST_GUILESS_MAIN(TwoStationsTest)
#include "TwoStationsTest.moc"
