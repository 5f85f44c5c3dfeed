#include "support/LinkSupport.h"

#include "sim/OrloSimServer.h"
#include "sim/Recording.h"
#include "utils/OleTime.h"
#include "video/ArchiveNavigationBar.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewForm.h"
#include "video/DialogCameraViewManager.h"
#include "video/WidgetCamWindow.h"

#include <QApplication>
#include <QDebug>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

namespace {

// Two servers of two cameras each: cameras 1 and 2 on the first, 3 and 4 on
// the second.
constexpr int kFirstServerCamera = 1;
constexpr int kSecondServerCamera = 3;

QString TimeText(double ole)
{
    return QString::fromStdString(utils::FormatOleTime(ole));
}

} // namespace

// The picture a camera window shows in the archive is the recording of the
// moment its band names (the recorded picture at or before the moment the
// archive was moved to), or the band says that the picture has not come
// yet: after "Перейти", a jump from the journal, a window joining the
// paused archive, a slider seek, steps, and while playing. Two simulated
// servers, so that the archive's reading passes over a server that has no
// picture of the windows' cameras.
class ArchiveMomentTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        for (int first : {0, 2}) {
            sim::ServerConfig config;
            config.firstCamera = first;
            config.cameraCount = 2;
            config.password = "pw";
            auto server = std::make_unique<sim::OrloSimServer>(config);
            QVERIFY(server->Start());
            m_servers.push_back(std::move(server));
        }
        m_manager = std::make_unique<DialogCameraViewManager>(
            nullptr, test_support::ConnectedLink({m_servers[0].get(), m_servers[1].get()}, "pw"));
        for (int camera : {kFirstServerCamera, kSecondServerCamera}) {
            m_manager->ToggleCameraWindow(camera, nullptr);
            std::shared_ptr<DialogCameraView> window = m_manager->Window(camera);
            QVERIFY(window);
            window->show();
            window->Form().pushButtonToggleControls->click();
            m_pictures[camera] = std::make_unique<QSignalSpy>(window->Video(), &WidgetCamWindow::SignalNewImage);
        }
    }

    void cleanup()
    {
        m_pictures.clear();
        if (m_manager)
            m_manager->CloseAll();
        m_manager.reset();
        m_servers.clear();
    }

    // "Перейти" (typed, Return) in the window of the camera whose server's
    // recording the archive's reading comes to last: its own picture of
    // that moment, not the one of before. Then the other window joins the
    // paused archive and gets its picture of the moment, and "Перейти"
    // again moves both.
    void GoToDateThenJoin()
    {
        QVERIFY(EnterArchive(kFirstServerCamera));
        QVERIFY(Settled(kFirstServerCamera));
        QVERIFY(EnterArchive(kSecondServerCamera));
        QVERIFY(Settled(kSecondServerCamera));
        // Back to one window in the archive: the camera whose server the
        // reading would take last.
        const double second = WholeSecondInside(1800);
        const int lone = AtOrBefore(kFirstServerCamera, second) < AtOrBefore(kSecondServerCamera, second)
                             ? kFirstServerCamera
                             : kSecondServerCamera;
        const int other = lone == kFirstServerCamera ? kSecondServerCamera : kFirstServerCamera;
        m_manager->Window(other)->SetArchive(false);

        QVERIFY(TypeAndReturn(lone, second));
        QVERIFY(Settled(lone, second));

        // The other window joins the paused archive: both show the moment
        // the archive is paused at.
        const double cursor = m_manager->ArchiveCursor();
        QVERIFY(EnterArchive(other));
        QVERIFY(Settled(other, cursor));
        QVERIFY(Settled(lone, cursor));

        const double later = WholeSecondInside(2000);
        QVERIFY(TypeAndReturn(other, later));
        QVERIFY(Settled(other, later));
        QVERIFY(Settled(lone, later));
    }

    // From the journal: the window opens in the archive at the moment, with
    // its picture of that moment; the slider then seeks both windows, and
    // steps move each to its camera's next and previous picture.
    void JournalJumpSeekAndSteps()
    {
        const double moment = m_servers[1]->Archive().BeginOle() + 1500.123 / 86400;
        QVERIFY(m_manager->ShowCameraWindowInArchive(kSecondServerCamera, moment, nullptr));
        QVERIFY(Settled(kSecondServerCamera, moment));

        const double cursor = m_manager->ArchiveCursor();
        QVERIFY(EnterArchive(kFirstServerCamera));
        QVERIFY(Settled(kFirstServerCamera, cursor));
        QVERIFY(Settled(kSecondServerCamera, cursor));
        const std::shared_ptr<DialogCameraView> window = m_manager->Window(kFirstServerCamera);
        QSlider* slider = window->Form().sliderArchivePos;
        QVERIFY(slider->isEnabled());
        for (int position : {3000, 7000}) {
            slider->setValue(position);
            const double sought = window->ArchiveCurrent();
            QVERIFY(sought > 0);
            for (int camera : {kFirstServerCamera, kSecondServerCamera})
                QVERIFY(Settled(camera, sought));
        }

        for (const bool forward : {true, false, false}) {
            std::map<int, std::int64_t> shown;
            for (int camera : {kFirstServerCamera, kSecondServerCamera})
                shown[camera] = Ms(camera, m_manager->Window(camera)->Video()->TakeFullPicture().time);
            window->findChild<QPushButton*>(forward ? "buttonArchiveFrameForward" : "buttonArchiveFrameBack")->click();
            for (int camera : {kFirstServerCamera, kSecondServerCamera})
                QVERIFY(SettledAt(camera, Next(camera, shown[camera], forward)));
        }
    }

    // Playing, each picture comes with its own time on the band; moved by
    // 10 seconds while playing, the band says the picture of the new moment
    // is awaited until it comes.
    void PlayingAndMovedWhilePlaying()
    {
        QVERIFY(EnterArchive(kFirstServerCamera));
        QVERIFY(EnterArchive(kSecondServerCamera));
        const std::shared_ptr<DialogCameraView> window = m_manager->Window(kFirstServerCamera);
        QVERIFY(TypeAndReturn(kFirstServerCamera, WholeSecondInside(600)));
        QVERIFY(Settled(kFirstServerCamera));
        window->Form().buttonArchiveForward->click();
        QCOMPARE(window->State(), int(ArchiveForward));
        for (int i = 0; i < 5; ++i)
            for (int camera : {kFirstServerCamera, kSecondServerCamera})
                QVERIFY(SettledAfterPicture(camera));

        const double before = window->Video()->TakeFullPicture().time;
        window->findChild<QPushButton*>("buttonArchiveShiftForward")->click();
        QCOMPARE(window->State(), int(ArchiveForward));
        // Right after the move the band names the new moment (awaited), or
        // a picture of it has come already.
        const WidgetCamWindow::FullPicture moved = window->Video()->TakeFullPicture();
        QVERIFY(moved.awaiting || moved.time > before + 9.0 / 86400);
        QTRY_VERIFY_WITH_TIMEOUT(window->Video()->TakeFullPicture().time > before + 9.0 / 86400, 10000);
        for (int camera : {kFirstServerCamera, kSecondServerCamera})
            QVERIFY(SettledAfterPicture(camera));
    }

private:
    const sim::Recording& RecordingOf(int camera) const { return m_servers[camera <= 2 ? 0 : 1]->Archive(); }
    int IndexOf(int camera) const { return (camera - 1) % 2; }
    std::int64_t Ms(int camera, double ole) const { return RecordingOf(camera).ToMs(ole); }
    // The camera's recorded picture at or before the moment (ms of its
    // server's recording).
    std::int64_t AtOrBefore(int camera, double ole) const
    {
        const auto ms = RecordingOf(camera).Seek(ole, false, {IndexOf(camera)});
        return ms ? *ms : -1;
    }
    std::int64_t Next(int camera, std::int64_t ms, bool forward) const
    {
        const auto next = RecordingOf(camera).Step({ms, IndexOf(camera)}, forward, {IndexOf(camera)});
        return next ? next->ms : -1;
    }
    // A whole second that far into both recordings.
    double WholeSecondInside(int seconds) const
    {
        const double begin = std::max(m_servers[0]->Archive().BeginOle(), m_servers[1]->Archive().BeginOle());
        const std::int64_t ms = utils::OleToMsSince1970(begin + seconds / 86400.0);
        return utils::MsSince1970ToOle(ms - ms % 1000);
    }

    bool EnterArchive(int camera)
    {
        const std::shared_ptr<DialogCameraView> window = m_manager->Window(camera);
        m_pictures[camera]->clear();
        window->Form().buttonArchiveSwitch->click();
        return window->State() == ArchivePaused || window->State() == ArchiveForward ||
               window->State() == ArchiveBackward;
    }

    bool TypeAndReturn(int camera, double ole)
    {
        const std::shared_ptr<DialogCameraView> window = m_manager->Window(camera);
        auto* field = window->findChild<QLineEdit*>("dateTimeArchiveGoTo");
        if (!field || !field->isEnabled())
            return false;
        Clear();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, TimeText(ole));
        QTest::keyClick(field, Qt::Key_Return);
        return window->findChild<QLabel*>("labelArchiveNote")->text().isEmpty();
    }

    void Clear()
    {
        for (auto& [camera, spy] : m_pictures)
            spy->clear();
    }

    // Once the window's picture has come: the band names the picture's own
    // time and nothing else, and (with a moment) the picture is the
    // camera's recording at or before it. A picture read before the
    // archive was moved may come first, named by its own time too.
    bool Settled(int camera, double moment = 0) { return SettledAt(camera, moment ? AtOrBefore(camera, moment) : -1); }

    // The same with the recorded picture expected (ms of its server's
    // recording; -1: any).
    bool SettledAt(int camera, std::int64_t expected)
    {
        WidgetCamWindow* video = m_manager->Window(camera)->Video();
        const bool came = QTest::qWaitFor(
            [&] {
                const WidgetCamWindow::FullPicture p = video->TakeFullPicture();
                return !p.awaiting && !p.image.isNull() && p.time > 0 &&
                       (expected < 0 || Ms(camera, p.time) == expected);
            },
            10000);
        const WidgetCamWindow::FullPicture p = video->TakeFullPicture();
        // Paused, the band's text too (playing, a newer picture may come
        // between the two looks).
        const int state = m_manager->Window(camera)->State();
        const bool same = p.bandTime == p.time &&
                          (state != ArchivePaused || video->StateText() == "Архив, пауза: " + TimeText(p.time));
        if (!came || !same)
            qWarning().noquote() << "camera" << camera << "came" << came << "band" << video->StateText() << "picture"
                                 << TimeText(p.time) << Ms(camera, p.time) << "expected" << expected;
        return came && same;
    }

    // Settled, once a picture has come since the spy was last cleared.
    bool SettledAfterPicture(int camera)
    {
        QSignalSpy& spy = *m_pictures[camera];
        if (spy.isEmpty() && !spy.wait(10000))
            return false;
        spy.clear();
        return Settled(camera);
    }

    std::vector<std::unique_ptr<sim::OrloSimServer>> m_servers;
    std::unique_ptr<DialogCameraViewManager> m_manager;
    std::map<int, std::unique_ptr<QSignalSpy>> m_pictures;
};

QTEST_MAIN(ArchiveMomentTest)
#include "ArchiveMomentTest.moc"
