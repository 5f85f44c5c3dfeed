#include "support/FakeServerLink.h"
#include "support/GuiTestSupport.h"
#include "support/LinkSupport.h"

#include "decoding/TOrloFrame.h"
#include "sim/OrloSimServer.h"
#include "utils/OleTime.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewForm.h"
#include "video/DialogCameraViewManager.h"
#include "video/WidgetCamWindow.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr double kSecond = 1.0 / utils::kSecondsPerDay;
// A picture's own time: 10:20:30 on some day.
constexpr double kPictureTime = 46000.0 + (10 * 3600 + 20 * 60 + 30) * kSecond;

QString Time(double ole)
{
    return QString::fromStdString(utils::FormatOleTime(ole));
}

// Hands the camera's window a mid-grey picture with that time, as the link
// does.
void DeliverGrey(DialogCameraViewManager& manager, int camera, double time)
{
    std::vector<unsigned char> grey(64 * 48 * 3, 128);
    DialogCameraViewManager::FrameConsumer(camera, time, 64, 48, int(grey.size()), TOrloFrame::kBgr24, grey.data(),
                                           &manager);
}

// The pixels of the bottom line (the lowest 20 rows of the picture) that
// are clearly red, and those that are white.
struct BottomInk
{
    int red = 0;
    int white = 0;
};

BottomInk InkOfTheBottomLine(WidgetCamWindow& video)
{
    const QImage image = video.grab().toImage();
    const QRect picture = WidgetCamWindow::PictureRect(image.width(), image.height(), video.ImageAspect());
    BottomInk ink;
    for (int y = picture.bottom() - 19; y <= picture.bottom(); ++y)
        for (int x = picture.left(); x <= picture.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 110 && c.blue() < 110)
                ++ink.red;
            else if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                ++ink.white;
        }
    return ink;
}

QPushButton* AcknowledgeButton(const std::shared_ptr<DialogCameraView>& window)
{
    return window->findChild<QPushButton*>("pushButtonAcknowledgeAlarm");
}

// The flows as camera, stale and last picture time.
using Flow = std::tuple<int, bool, double>;
std::vector<Flow> Flows(const DialogCameraViewManager& manager)
{
    std::vector<Flow> flows;
    for (const PictureFlow& f : manager.LivePictureFlows())
        flows.emplace_back(f.camera, f.stale, f.lastPictureTime);
    return flows;
}

} // namespace

// What the event journal asks of the camera windows: a watched plate's text
// in red, which live pictures stopped, acknowledging an alarm from its
// window, and a window opened in the archive at an event's moment.
class WindowManagerJournalTest : public QObject
{
    Q_OBJECT

private slots:
    // An alert text is painted in red on the bottom line, a plain one in
    // white; a stale picture's line says so in white whatever text was set.
    void AlertTextIsPaintedRed_data()
    {
        QTest::addColumn<bool>("alert");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("red");
        QTest::newRow("plain text") << false << false << false;
        QTest::newRow("alert") << true << false << true;
        QTest::newRow("alert on a stale picture") << true << true << false;
    }
    void AlertTextIsPaintedRed()
    {
        QFETCH(bool, alert);
        QFETCH(bool, stale);
        QFETCH(bool, red);
        DialogCameraViewManager manager(nullptr, nullptr);
        manager.ShowCameraWindow(4, nullptr);
        auto window = manager.Window(4);
        window->resize(400, 320);
        WidgetCamWindow* video = window->Video();
        double now = 46001.5;
        video->SetClock([&now] { return now; });
        DeliverGrey(manager, 4, kPictureTime);
        manager.ShowBottomText(4, QString("Номер из списка: А123ВС77 — постоянный посетитель"), 60000, alert);
        if (stale)
            now += WidgetCamWindow::kStaleMs * kSecond / 1000;
        QCOMPARE(video->BottomText().startsWith("Нет видео с "), stale);

        const BottomInk ink = InkOfTheBottomLine(*video);
        QCOMPARE(ink.red > 20, red);
        QCOMPARE(ink.white > 20, !red);
        manager.CloseAll();
    }

    // Only live windows that have shown a picture count. A window's flow
    // turns stale kStaleMs after its last picture (on the window's clock)
    // and fresh with the next one; a picture without a time of its own is
    // dated when it came; a window back from the archive counts from the
    // switch.
    void LivePictureFlowsGoStaleAndFreshAgain()
    {
        DialogCameraViewManager manager(nullptr, nullptr);
        double now = 46001.5;
        for (int camera : {1, 2, 3}) {
            manager.ShowCameraWindow(camera, nullptr);
            manager.Window(camera)->Video()->SetClock([&now] { return now; });
        }
        const double staleAfter = WidgetCamWindow::kStaleMs * kSecond / 1000;
        QVERIFY(Flows(manager).empty());
        // Window 3 has no picture; window 2 shows the archive.
        auto archive = manager.Window(2);
        archive->Form().buttonArchiveSwitch->click();
        QCOMPARE(archive->State(), int(ArchivePaused));
        DeliverGrey(manager, 2, kPictureTime - 3600 * kSecond);
        QVERIFY(archive->Video()->HasPicture());
        DeliverGrey(manager, 1, kPictureTime);
        QCOMPARE(Flows(manager), (std::vector<Flow>{{1, false, kPictureTime}}));

        now += staleAfter;
        QCOMPARE(Flows(manager), (std::vector<Flow>{{1, true, kPictureTime}}));
        DeliverGrey(manager, 1, 0);
        const double arrived = now;
        QCOMPARE(Flows(manager), (std::vector<Flow>{{1, false, arrived}}));

        now += kSecond;
        archive->Form().buttonArchiveSwitch->click();
        QCOMPARE(archive->State(), int(ArchiveLive));
        const double switched = now;
        now = arrived + staleAfter;
        QCOMPARE(Flows(manager), (std::vector<Flow>{{1, true, arrived}, {2, false, switched}}));
        now = switched + staleAfter;
        QCOMPARE(Flows(manager), (std::vector<Flow>{{1, true, arrived}, {2, true, switched}}));
        DeliverGrey(manager, 2, kPictureTime + 60 * kSecond);
        QCOMPARE(Flows(manager), (std::vector<Flow>{{1, true, arrived}, {2, false, kPictureTime + 60 * kSecond}}));
        manager.CloseAll();
    }

    // A window nobody sees gets no pictures decoded: its flow follows what
    // the link receives of its camera. A picture the link received after the
    // window's last one keeps the flow going and dates it; one from before
    // does not count.
    void FlowsFollowWhatTheLinkReceives()
    {
        auto link = std::make_shared<test_support::FakeServerLink>();
        DialogCameraViewManager manager(nullptr, link);
        double now = 46001.5;
        manager.ShowCameraWindow(1, nullptr);
        WidgetCamWindow* video = manager.Window(1)->Video();
        video->SetClock([&now] { return now; });
        const double staleAfter = WidgetCamWindow::kStaleMs * kSecond / 1000;
        link->SetLastLivePicture(1, now - kSecond, kPictureTime - kSecond);
        DeliverGrey(manager, 1, kPictureTime);
        QCOMPARE(Flows(manager), (std::vector<Flow>{{1, false, kPictureTime}}));
        now += staleAfter;
        QCOMPARE(Flows(manager), (std::vector<Flow>{{1, true, kPictureTime}}));

        // The window is not shown what comes on; the link received a
        // picture a second ago.
        link->SetLastLivePicture(1, now - kSecond, kPictureTime + 2 * kSecond);
        QVERIFY(video->PictureStale());
        QCOMPARE(Flows(manager), (std::vector<Flow>{{1, false, kPictureTime + 2 * kSecond}}));
        // Nothing more came: stale from the link's last picture, dated by it.
        now += staleAfter - kSecond;
        QCOMPARE(Flows(manager), (std::vector<Flow>{{1, true, kPictureTime + 2 * kSecond}}));
        // A picture without a time of its own is dated when it came.
        link->SetLastLivePicture(1, now, 0);
        QCOMPARE(Flows(manager), (std::vector<Flow>{{1, false, now}}));
        manager.CloseAll();
    }

    // Against the simulated server: hiding the windows stops their pictures
    // being decoded, not the camera's, so their flows stay fresh while the
    // pictures on them go stale. A camera that really stops sending is seen
    // stopping while its window is hidden, and coming back.
    void HiddenWindowsStopOnlyWhenTheirCamerasDo()
    {
        sim::ServerConfig config;
        config.cameraCount = 1;
        config.password = "pw";
        sim::OrloSimServer server(config);
        QVERIFY(server.Start());
        DialogCameraViewManager manager(nullptr, test_support::ConnectedLink(server, "pw"));
        manager.ShowCameraWindow(1, nullptr);
        const std::shared_ptr<DialogCameraView> window = manager.Window(1);
        QTRY_VERIFY_WITH_TIMEOUT(window->Video()->HasPicture(), 10000);
        const auto stale = [&manager] {
            const std::vector<Flow> flows = Flows(manager);
            return flows.size() == 1 && std::get<1>(flows.front());
        };

        manager.HideShowAll();
        QVERIFY(!window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(window->Video()->PictureStale(), 10000);
        QVERIFY(!stale());
        QCOMPARE(int(Flows(manager).size()), 1);

        server.StallLivePictures(std::chrono::milliseconds(-1));
        QTRY_VERIFY_WITH_TIMEOUT(stale(), 10000);
        server.StallLivePictures(std::chrono::milliseconds(0));
        QTRY_VERIFY_WITH_TIMEOUT(!stale(), 10000);
        QVERIFY(window->Video()->PictureStale());
        manager.CloseAll();
    }

    // A pending alarm shows its window's button, in a window opened before
    // or after; a click acknowledges it once, for that camera, and the
    // button goes, also from a window opened again. The button does not
    // widen a narrow window.
    void AlarmIsAcknowledgedFromItsWindow()
    {
        DialogCameraViewManager manager(nullptr, nullptr);
        QSignalSpy acknowledged(&manager, &DialogCameraViewManager::SignalAcknowledgeAlarm);
        manager.SetAlarmPending(5, true);
        manager.ShowCameraWindow(5, nullptr);
        manager.ShowCameraWindow(6, nullptr);
        QPushButton* button = AcknowledgeButton(manager.Window(5));
        QVERIFY(button);
        QCOMPARE(button->text(), QString("Подтвердить тревогу"));
        QVERIFY(button->isVisible());
        QVERIFY(!AcknowledgeButton(manager.Window(6))->isVisible());

        auto other = manager.Window(6);
        const int narrowest = other->minimumSizeHint().width();
        manager.SetAlarmPending(6, true);
        QVERIFY(AcknowledgeButton(other)->isVisible());
        QCOMPARE(other->minimumSizeHint().width(), narrowest);
        manager.SetAlarmPending(6, false);
        QVERIFY(!AcknowledgeButton(other)->isVisible());

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(acknowledged.count(), 1);
        QCOMPARE(acknowledged.first().first().toInt(), 5);
        QVERIFY(!button->isVisible());
        manager.ToggleCameraWindow(5, nullptr); // closes it
        manager.ToggleCameraWindow(5, nullptr);
        QVERIFY(!AcknowledgeButton(manager.Window(5))->isVisible());
        QCOMPARE(acknowledged.count(), 1);
        manager.CloseAll();
    }

    // A window opened in the archive at a moment is paused there and shows
    // the recorded picture at or just before it, whose time is the archive
    // cursor; a window that played the archive goes back to live. With the
    // archive controls off the window stays live.
    void OpenedInTheArchiveAtAMoment_data()
    {
        QTest::addColumn<bool>("controls");
        QTest::addColumn<bool>("openLive");
        QTest::addColumn<bool>("otherInArchive");
        QTest::newRow("window not open") << true << false << false;
        QTest::newRow("live window") << true << true << false;
        QTest::newRow("another window plays the archive") << true << false << true;
        QTest::newRow("archive controls off") << false << true << false;
    }
    void OpenedInTheArchiveAtAMoment()
    {
        QFETCH(bool, controls);
        QFETCH(bool, openLive);
        QFETCH(bool, otherInArchive);
        sim::ServerConfig config;
        config.cameraCount = 2;
        config.password = "pw";
        sim::OrloSimServer server(config);
        QVERIFY(server.Start());
        DialogCameraViewManager manager(nullptr, test_support::ConnectedLink(server, "pw"));
        manager.SetArchiveControlsEnabled(controls);
        if (openLive) {
            manager.ShowCameraWindow(1, nullptr);
            QTRY_VERIFY_WITH_TIMEOUT(manager.Window(1)->LiveCurrent() > 45000.0, 10000);
        }
        std::shared_ptr<DialogCameraView> other;
        if (otherInArchive) {
            manager.ShowCameraWindow(2, nullptr);
            other = manager.Window(2);
            other->Form().buttonArchiveSwitch->click();
            other->Form().buttonArchiveForward->click();
            QCOMPARE(other->State(), int(ArchiveForward));
        }

        // A quarter of an hour before the recording's end.
        const double moment = server.Archive().EndOle() - 900.37 * kSecond;
        QCOMPARE(manager.ShowCameraWindowInArchive(1, moment, nullptr), controls);
        const std::shared_ptr<DialogCameraView> window = manager.Window(1);
        QVERIFY(window && window->isVisible());
        if (other)
            QCOMPARE(other->State(), int(ArchiveLive));
        if (!controls) {
            QCOMPARE(window->State(), int(ArchiveLive));
            manager.CloseAll();
            return;
        }
        QCOMPARE(window->State(), int(ArchivePaused));
        // The last picture the window shows is the recorded one at the
        // moment (a live one is a quarter of an hour later).
        WidgetCamWindow* video = window->Video();
        const auto atTheMoment = [&] {
            const double shown = video->LastPictureTime();
            return video->HasPicture() && shown <= moment + utils::kOleMillisecond && shown > moment - kSecond;
        };
        QTRY_VERIFY_WITH_TIMEOUT(atTheMoment(), 10000);
        const double shown = video->LastPictureTime();
        QTRY_COMPARE(window->ArchiveCurrent(), shown);
        QCOMPARE(manager.ArchiveCursor(), shown);
        QCOMPARE(video->StateText(), "Архив, пауза: " + Time(shown));
        QCOMPARE(window->State(), int(ArchivePaused));
        manager.CloseAll();
    }

    // While the archive's bounds are not known the window waits in the
    // archive; the bounds, once polled, move it to the moment, unless it
    // has left the archive by then. Later bounds move nothing.
    void MomentWaitsForTheArchiveBounds_data()
    {
        QTest::addColumn<bool>("leaves");
        QTest::newRow("window stays in the archive") << false;
        QTest::newRow("window back to live first") << true;
    }
    void MomentWaitsForTheArchiveBounds()
    {
        QFETCH(bool, leaves);
        auto link = std::make_shared<test_support::FakeServerLink>(); // knows no archive
        DialogCameraViewManager manager(nullptr, link);
        const double moment = kPictureTime;
        QVERIFY(manager.ShowCameraWindowInArchive(3, moment, nullptr));
        const std::shared_ptr<DialogCameraView> window = manager.Window(3);
        QCOMPARE(window->State(), int(ArchivePaused));
        QVERIFY(link->ArchiveSeeks().empty());
        QCOMPARE(manager.ArchiveCursor(), 0.0);
        if (leaves)
            window->Form().buttonArchiveSwitch->click();

        const double begin = moment - 3600 * kSecond, end = moment + 60 * kSecond;
        emit manager.SignalNewArchiveInfo(begin, end);
        QCOMPARE(window->ArchiveFrom(), begin);
        // Moved to the moment (sought just past it, then from it where
        // nothing is found past it).
        const std::vector<double> moved = link->ArchiveSeeks();
        QCOMPARE(moved.empty(), leaves);
        for (double seek : moved)
            QVERIFY(seek >= moment && seek - moment < 1.5 * utils::kOleMillisecond);
        QCOMPARE(manager.ArchiveCursor(), leaves ? 0.0 : moment);
        QCOMPARE(window->ArchiveCurrent(), leaves ? 0.0 : moment);
        QCOMPARE(window->State(), int(leaves ? ArchiveLive : ArchivePaused));

        emit manager.SignalNewArchiveInfo(begin, end + 10 * kSecond);
        QCOMPARE(link->ArchiveSeeks(), moved);
        manager.CloseAll();
    }
};

QTEST_MAIN(WindowManagerJournalTest)
#include "WindowManagerJournalTest.moc"
