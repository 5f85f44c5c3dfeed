#include "video/CameraWindowBand.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QtTest>

// The top band of a camera window at small widths: the name and the state
// are drawn where neither overwrites the other, whatever the width.
class CameraWindowBandTest : public QObject
{
    Q_OBJECT

private slots:
    void TextsNeverOverlap_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("nameWhole");
        const QString camera = QStringLiteral("Камера 12");
        const QString longName = QStringLiteral("Камера 12 — Главный вход, северная сторона");
        QTest::newRow("160") << 160 << camera << 2 << true;
        QTest::newRow("240") << 240 << camera << 2 << true;
        QTest::newRow("320") << 320 << camera << 1 << false;
        QTest::newRow("400") << 400 << camera << 1 << true;
        QTest::newRow("640") << 640 << camera << 1 << true;
        // A long name is elided first, on one line while a few letters of
        // it are left, then on a line of its own.
        QTest::newRow("long name, 400") << 400 << longName << 1 << false;
        QTest::newRow("long name, 240") << 240 << longName << 2 << false;
        QTest::newRow("long name, 900") << 900 << longName << 1 << true;
    }
    void TextsNeverOverlap()
    {
        QFETCH(int, width);
        QFETCH(QString, name);
        QFETCH(int, lines);
        QFETCH(bool, nameWhole);
        const QString state = QStringLiteral("Живое видео: 16.12.2026 18:25:27");
        const QFont font(QStringLiteral("Verdana"), 10); // the camera window's font
        QImage image(width, 200, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setFont(font);
        const camera_band::Layout band =
            camera_band::LayOut(painter.fontMetrics(), QRect(0, 0, width, 200), name, state);

        QRect nameDrawn, stateDrawn;
        painter.drawText(band.nameRect, band.nameAlignment, band.name, &nameDrawn);
        painter.drawText(band.stateRect, band.stateAlignment, band.state, &stateDrawn);
        QVERIFY2(!nameDrawn.intersects(stateDrawn),
                 qPrintable(QStringLiteral("%1 over %2").arg(band.name, band.state)));
        for (const QRect& drawn : {nameDrawn, stateDrawn}) {
            QVERIFY(band.band.contains(drawn.adjusted(0, 1, 0, -1)) || band.band.intersected(drawn) == drawn);
            QVERIFY(drawn.left() >= 0 && drawn.right() < width);
        }
        QCOMPARE(band.band.height() / band.nameRect.height(), lines);
        QCOMPARE(band.name == name, nameWhole);
        QVERIFY(!band.name.isEmpty());
        if (!nameWhole)
            QVERIFY(band.name.endsWith(QChar(0x2026)));
        // On one line the state keeps all of itself; on two it has the
        // width to itself.
        if (lines == 1)
            QCOMPARE(band.state, state);
    }
};

QTEST_MAIN(CameraWindowBandTest)
#include "CameraWindowBandTest.moc"
