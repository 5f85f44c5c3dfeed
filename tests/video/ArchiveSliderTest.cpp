// The archive slider's arithmetic: where a slider position seeks, and where
// an archive time puts the slider.

#include "video/CameraArchivePanel.h"

#include <QtTest>

// Checks the two slider conversions on fixed numbers, without building a window or a slider. Each
// _data slot fills the table for the slot it is named after, which QtTest runs once per row, so
// the column names and types must match the QFETCH calls.
class ArchiveSliderTest : public QObject
{
    Q_OBJECT

private slots:
    // A slider of 0..9999 over the archive [1000, 1010].
    void SeekAt_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("lastPosition");
        QTest::addColumn<bool>("lastForward");
        QTest::addColumn<double>("time");
        QTest::addColumn<bool>("forward");
        // The last position 99999999 is above the whole slider range, so 5000 compares as a move
        // down.
        QTest::newRow("first move counts as backward") << 5000 << 99999999 << false << 1005.0 << false;
        QTest::newRow("moved up seeks forward") << 6000 << 5000 << false << 1006.0 << true;
        QTest::newRow("moved down seeks backward") << 4000 << 5000 << true << 1004.0 << false;
        QTest::newRow("not moved keeps the direction") << 4000 << 4000 << true << 1004.0 << true;
        // Both ends override the comparison: 0 is below 5000 and still seeks forward.
        QTest::newRow("the minimum always forward") << 0 << 5000 << false << 1000.0 << true;
        // Seeking divides by 10000 positions, not 9999: 1000 + 10 * 9999 / 10000 = 1009.999, just
        // short of the end.
        QTest::newRow("the maximum always backward") << 9999 << 5000 << true << 1009.999 << false;
    }
    void SeekAt()
    {
        QFETCH(int, position);
        QFETCH(int, lastPosition);
        QFETCH(bool, lastForward);
        QFETCH(double, time);
        QFETCH(bool, forward);
        const archive_slider::Seek seek =
            archive_slider::SeekAt(1000.0, 1010.0, 0, 9999, position, lastPosition, lastForward);
        QVERIFY2(qAbs(seek.time - time) < 1e-9, qPrintable(QString::number(seek.time, 'f', 6)));
        QCOMPARE(seek.forward, forward);
    }

    void PositionOf_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<int>("position");
        QTest::newRow("begin") << 1000.0 << 0;
        // Here the divisor is 9999 and the fraction is dropped: 0.5 * 9999 = 4999.5 gives 4999,
        // though position 5000 seeks to 1005.
        QTest::newRow("middle") << 1005.0 << 4999;
        QTest::newRow("end") << 1010.0 << 9999;
    }
    void PositionOf()
    {
        QFETCH(double, time);
        QFETCH(int, position);
        QCOMPARE(archive_slider::PositionOf(1000.0, 1010.0, 0, 9999, time), position);
    }
};

QTEST_MAIN(ArchiveSliderTest)
#include "ArchiveSliderTest.moc"
