#include "video/WindowArrangement.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewManager.h"
#include "video/GridLayout.h"
#include "video/WidgetCamWindow.h"

#include <QtTest>

#include <map>
#include <memory>

// The open camera windows laid out on the main window's screen: all of
// them in the grid that suits them, or the first of them by camera number
// in a grid of 1, 2×2, 3×3 or 4×4 cells, the rest left where they were.
class WindowArrangementTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_main = std::make_unique<QWidget>();
        m_main->show();
        m_manager = std::make_unique<DialogCameraViewManager>(m_main.get(), nullptr);
        // Opened out of their numbers' order.
        for (int camera : {7, 3, 12, 1, 5, 9})
            m_manager->ShowCameraWindow(camera, m_main.get());
    }
    void cleanup()
    {
        m_manager.reset();
        m_main.reset();
    }

    void WindowsGoIntoCellsInCameraOrder_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("placed");
        QTest::newRow("best grid") << 0 << 6;
        QTest::newRow("Ctrl+1") << 1 << 1;
        QTest::newRow("Ctrl+2") << 2 << 4;
        QTest::newRow("Ctrl+3") << 3 << 6;
        QTest::newRow("Ctrl+4") << 4 << 6;
    }
    void WindowsGoIntoCellsInCameraOrder()
    {
        QFETCH(int, side);
        QFETCH(int, placed);
        const int cameras[] = {1, 3, 5, 7, 9, 12};
        // Camera 5 has shown a wide picture; the others none yet: their
        // video areas keep their shapes.
        QImage wide(320, 180, QImage::Format_RGB888);
        wide.fill(Qt::darkGreen);
        m_manager->DeliverFrame(5, 46000.5, wide, false);
        m_manager->Window(5)->Video()->repaint();
        QTRY_COMPARE(m_manager->Window(5)->Video()->ImageAspect(), 16.0 / 9.0);
        std::map<int, QRect> before;
        std::map<int, double> aspect;
        for (int camera : cameras) {
            const std::shared_ptr<DialogCameraView> window = m_manager->Window(camera);
            before[camera] = window->frameGeometry();
            aspect[camera] =
                camera == 5 ? 16.0 / 9.0 : static_cast<double>(window->Video()->width()) / window->Video()->height();
        }

        const QRect area = window_arrangement::ScreenAreaOf(m_main.get());
        QVERIFY(!area.isEmpty());
        window_arrangement::ArrangeWindows(*m_manager, area, side);

        grid_layout::Grid grid{side, side};
        if (side == 0) {
            // Every window in a grid with room for all and no empty row.
            grid = GridOfFirstWindow(area);
            QVERIFY(grid.Cells() >= 6);
            QVERIFY(grid.Cells() - 6 < grid.columns);
        }
        for (int i = 0; i < 6; ++i) {
            const std::shared_ptr<DialogCameraView> window = m_manager->Window(cameras[i]);
            const QRect frame = window->frameGeometry();
            if (i >= placed) {
                QCOMPARE(frame, before[cameras[i]]);
                continue;
            }
            const QRect cell = grid_layout::Cell(grid, area, i);
            QVERIFY2(cell.contains(frame), qPrintable(QString("camera %1 at %2,%3 %4x%5 outside its cell")
                                                          .arg(cameras[i])
                                                          .arg(frame.x())
                                                          .arg(frame.y())
                                                          .arg(frame.width())
                                                          .arg(frame.height())));
            const QSize video = window->Video()->size();
            QVERIFY2(std::abs(video.width() - video.height() * aspect[cameras[i]]) <= 2,
                     qPrintable(QString("camera %1: %2x%3").arg(cameras[i]).arg(video.width()).arg(video.height())));
            for (int j = 0; j < i; ++j)
                QVERIFY(!frame.intersects(m_manager->Window(cameras[j])->frameGeometry()));
        }
    }

private:
    // The grid whose first cell holds the first window.
    grid_layout::Grid GridOfFirstWindow(const QRect& area) const
    {
        const QRect first = m_manager->Window(1)->frameGeometry();
        for (int columns = 1; columns <= 6; ++columns) {
            const grid_layout::Grid grid{columns, (6 + columns - 1) / columns};
            if (grid_layout::Cell(grid, area, 0).contains(first) &&
                grid_layout::Cell(grid, area, 1).contains(m_manager->Window(3)->frameGeometry()))
                return grid;
        }
        return grid_layout::Grid{};
    }

    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<DialogCameraViewManager> m_manager;
};

QTEST_MAIN(WindowArrangementTest)
#include "WindowArrangementTest.moc"
