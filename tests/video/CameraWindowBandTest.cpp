#include "video/CameraWindowBand.h"
#include "utils/OleTime.h"
#include "video/GridLayout.h"
#include "video/WidgetCamWindow.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// 18.12.2026 10:00:40.
const double kMoment = utils::MsSince1970ToOle(1797588040000LL);
const QString kClock = QStringLiteral("10:00:40");

// The picture of a window in a cell of the Ctrl+4 grid (4 x 4 cells) on a
// 1600 x 1000 screen: the window's frame, title bar and buttons around a
// 4:3 picture, as large as the cell holds.
QRect SmallestCellPicture()
{
    const QRect screen(0, 0, 1600, 1000);
    const grid_layout::Grid grid{4, 4};
    const QMargins decoration(4, 30, 4, 20);
    const QRect frame = grid_layout::FitInCell({4.0 / 3.0, decoration}, grid_layout::Cell(grid, screen, 0));
    const QRect window = frame.marginsRemoved(decoration);
    return WidgetCamWindow::PictureRect(window.width(), window.height(), 4.0 / 3.0);
}

} // namespace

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

    // The picture's time is never cut: in the smallest grid cell, and in
    // windows narrower still, the band shows the whole time of day, with
    // the mode's word and the date where they fit; a moment whose picture
    // is awaited says so where it fits.
    void TimeIsNeverCut_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("awaiting");
        const int cell = SmallestCellPicture().width();
        QVERIFY(cell > 100 && cell < 400);
        for (int width : {cell, 200, 160, 120})
            for (const char* label : {"Живое видео: ", "Архив, пауза: ", "Архив вперед: "})
                for (bool awaiting : {false, true})
                    QTest::addRow("%d, %s%s", width, label, awaiting ? " awaiting" : "")
                        << width << QString::fromUtf8(label) << awaiting;
    }
    void TimeIsNeverCut()
    {
        QFETCH(int, width);
        QFETCH(QString, label);
        QFETCH(bool, awaiting);
        const QFont font(QStringLiteral("Verdana"), 10); // the camera window's font
        QImage image(width, 200, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setFont(font);
        const QStringList states = camera_band::StateTexts(label, kMoment, awaiting);
        QCOMPARE(states.first(), label + "18.12.2026 10:00:40" + (awaiting ? QString(" (ожидание кадра)") : QString()));
        const camera_band::Layout band =
            camera_band::LayOut(painter.fontMetrics(), QRect(0, 0, width, 200), QStringLiteral("Камера 12"), states);
        QVERIFY2(band.state.contains(kClock), qPrintable(band.state));
        QVERIFY2(!band.state.contains(QChar(0x2026)), qPrintable(band.state));
        QVERIFY(states.contains(band.state));
        QRect nameDrawn, stateDrawn;
        painter.drawText(band.nameRect, band.nameAlignment, band.name, &nameDrawn);
        painter.drawText(band.stateRect, band.stateAlignment, band.state, &stateDrawn);
        QVERIFY(!nameDrawn.intersects(stateDrawn));
        QVERIFY(stateDrawn.left() >= 0 && stateDrawn.right() < width);
        // The most complete form that fits is the one shown.
        const int line = width - 20;
        for (const QString& fuller : states.mid(0, states.indexOf(band.state)))
            QVERIFY2(painter.fontMetrics().horizontalAdvance(fuller) > line, qPrintable(fuller));
        // In a grid cell the mode is said too, but for a moment whose
        // picture is awaited, which says that instead.
        if (width == SmallestCellPicture().width() && !awaiting)
            QVERIFY2(band.state.startsWith(label), qPrintable(band.state));
    }

    // The bottom line of a small window keeps a saved snapshot's file name
    // whole and loses the middle of its folder first; other texts lose
    // their end.
    void BottomLineKeepsTheFileName_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept"); // the end of the line as shown
        const QString path = QStringLiteral("/home/operator/Снимки/Склад/камера-12/2026-12-18_10-00-40_камера12.jpg");
        const QString saved = QStringLiteral("Снимок сохранён: ") + path;
        const QString windows = QStringLiteral("Снимок сохранён: C:\\Данные\\Снимки\\Склад\\2026-12-18_10-00-40.jpg");
        for (int width : {700, 420})
            QTest::addRow("%d", width) << width << saved << QStringLiteral("/2026-12-18_10-00-40_камера12.jpg");
        // Too narrow for the whole name: what happened, and how the name
        // ends.
        QTest::newRow("300") << 300 << saved << QStringLiteral("_камера12.jpg");
        QTest::newRow("drive, 420") << 420 << windows << QStringLiteral("\\2026-12-18_10-00-40.jpg");
        QTest::newRow("drive, 240") << 240 << windows << QStringLiteral("-40.jpg");
        QTest::newRow("no path") << 120 << QStringLiteral("Не удалось сохранить снимок: нет места на диске")
                                 << QString();
    }
    void BottomLineKeepsTheFileName()
    {
        QFETCH(int, width);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        const QFontMetrics metrics(QFont(QStringLiteral("Verdana"), 10));
        const QString line = camera_band::FitLine(metrics, text, width);
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        if (metrics.horizontalAdvance(text) <= width) {
            QCOMPARE(line, text);
            return;
        }
        QVERIFY(line.contains(QChar(0x2026)));
        if (kept.isEmpty()) {
            QVERIFY(text.startsWith(line.left(line.size() - 1)));
            return;
        }
        QVERIFY2(line.endsWith(kept), qPrintable(line));
        QVERIFY2(line.startsWith(QStringLiteral("Снимок")), qPrintable(line));
        // Where there is room, the words before the path stay, and the
        // folder's beginning.
        if (width >= 420 && text.contains(QStringLiteral(": /home/")))
            QVERIFY2(line.startsWith(QStringLiteral("Снимок сохранён: /h")), qPrintable(line));
    }
};

QTEST_MAIN(CameraWindowBandTest)
#include "CameraWindowBandTest.moc"
