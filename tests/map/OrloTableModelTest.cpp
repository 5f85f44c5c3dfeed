/*
 * Checks the server table model directly, without a view or dialog: rows removed past its ends,
 * rows inserted, cells edited, flags and captions. Each test builds a model from Server records
 * and calls the QAbstractItemModel methods a view would use; the tests that change rows then read
 * them back as shown text. The spies are attached before the change they watch, because views stay
 * in step with a model only through its signals.
 */
#include "support/Records.h"

#include "map/OrloTableModel.h"

#include <QSignalSpy>
#include <QtTest>

using test_support::Server;

namespace {

// The rows as shown: "address:port", one per row.
QStringList ShownRows(const OrloTableModel& model)
{
    // Read with data()'s default display role, so the tests see what a view would paint, not the
    // stored records.
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.index(row, 0).data().toString() + ':' + model.index(row, 1).data().toString();
    return rows;
}

} // namespace

// The server table's model where the settings dialog does not reach it:
// rows that do not exist, editing through the edit role, flags and headers.
class OrloTableModelTest : public QObject
{
    Q_OBJECT

private slots:
    void RemoveRowsSkipsMissingRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QList<int>>("announced"); // first and last row told to views
        // From row 1 a count of 5 is cut to the two rows that exist, 1 and 2, and these are the
        // numbers the signals must carry.
        QTest::newRow("past the end") << 1 << 5 << QStringList{"a:1"} << QList<int>{1, 2};
        QTest::newRow("wholly past the end") << 3 << 2 << QStringList{"a:1", "b:2", "c:3"} << QList<int>{};
        QTest::newRow("before the start") << -1 << 1 << QStringList{"a:1", "b:2", "c:3"} << QList<int>{};
        QTest::newRow("all") << 0 << 3 << QStringList() << QList<int>{0, 2};
    }

    void RemoveRowsSkipsMissingRows()
    {
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(QStringList, left);
        QFETCH(QList<int>, announced);
        OrloTableModel model({Server("a", 1, "x"), Server("b", 2, "y"), Server("c", 3, "z")});
        QSignalSpy aboutToBeRemoved(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // The call returns true even when no row was there to remove; only the signals and the
        // rows left tell the cases apart.
        QVERIFY(model.removeRows(row, count));
        QCOMPARE(ShownRows(model), left);
        // Views hear of exactly the rows that went, or of nothing.
        QCOMPARE(aboutToBeRemoved.count(), announced.isEmpty() ? 0 : 1);
        QCOMPARE(removed.count(), aboutToBeRemoved.count());
        if (!announced.isEmpty()) {
            QCOMPARE(removed.first().at(1).toInt(), announced[0]);
            QCOMPARE(removed.first().at(2).toInt(), announced[1]);
        }
    }

    void InsertsDefaultRowsAndEditsThroughTheEditRole()
    {
        // Traffic 123 differs from the default 500000, so the checks at the end can tell the old
        // row from the inserted ones.
        OrloTableModel model({Server("a", 1, "x", 123)});
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QVERIFY(model.insertRows(0, 2));
        QCOMPARE(inserted.count(), 1);
        // Arguments 1 and 2 of rowsInserted are the first and last new row; argument 0 is the
        // parent.
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(inserted.first().at(2).toInt(), 1);

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The display role is refused without a signal: the three edit-role calls below account
        // for all three dataChanged signals.
        QVERIFY(!model.setData(model.index(1, 0), QStringLiteral("ignored"), Qt::DisplayRole));
        QVERIFY(model.setData(model.index(1, 0), QStringLiteral("b"), Qt::EditRole));
        QVERIFY(model.setData(model.index(1, 1), QStringLiteral("6000"), Qt::EditRole));
        QVERIFY(model.setData(model.index(1, 2), QStringLiteral("pw"), Qt::EditRole));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.last().at(0).value<QModelIndex>(), model.index(1, 2));

        QCOMPARE(ShownRows(model), QStringList({":5001", "b:6000", "a:1"}));
        const std::vector<ServerRecord> records = model.ServerRecords();
        QCOMPARE(records[0].Traffic, 500000);
        QCOMPARE(records[0].Status, 0);
        QVERIFY(records[0].Username.empty());
        // Column 2 edits Username. The default rows went in front, so the old record is now at
        // index 2.
        QVERIFY(records[1].Username == "pw");
        QCOMPARE(records[2].Traffic, 123);
    }

    void FlagsAndHeaders()
    {
        OrloTableModel model({Server("a", 1, "x")});
        QCOMPARE(model.flags(QModelIndex()), Qt::ItemFlags(Qt::ItemIsEnabled));
        QCOMPARE(model.flags(model.index(0, 2)), Qt::ItemFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled |
                                                               Qt::ItemNeverHasChildren | Qt::ItemIsEditable));
        // The status section has a caption but lies past the three columns.
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QString::fromUtf8("Статус соединения"));
        QVERIFY(!model.headerData(4, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }
};

QTEST_MAIN(OrloTableModelTest)
#include "OrloTableModelTest.moc"
