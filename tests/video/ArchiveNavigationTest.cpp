#include "support/GuiTestSupport.h"
#include "support/LinkSupport.h"

#include "sim/OrloSimServer.h"
#include "sim/Recording.h"
#include "video/ArchiveNavigationBar.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewForm.h"
#include "video/DialogCameraViewManager.h"
#include "video/WidgetCamWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <cstdint>
#include <memory>

// Moving in a simulated server's recording from a camera window: to a date,
// one picture at a time, 10 seconds at a time, paused and played with Space.
class ArchiveNavigationTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        sim::ServerConfig config;
        config.cameraCount = 2;
        config.password = "pw";
        m_server = std::make_unique<sim::OrloSimServer>(config);
        QVERIFY(m_server->Start());
        m_manager = std::make_unique<DialogCameraViewManager>(nullptr, test_support::ConnectedLink(*m_server, "pw"));
        m_manager->ToggleCameraWindow(1, nullptr);
        m_window = m_manager->Window(1);
        QVERIFY(m_window);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_window->Form().pushButtonToggleControls->click();
        m_pictures = std::make_unique<QSignalSpy>(m_window->Video(), &WidgetCamWindow::SignalNewImage);
        m_window->Form().buttonArchiveSwitch->click();
        QCOMPARE(m_window->State(), int(ArchivePaused));
        QVERIFY(m_window->ArchiveFrom() > 0);
        QVERIFY(m_pictures->wait(10000)); // the picture at the archive's end
    }

    void cleanup()
    {
        m_pictures.reset();
        m_window.reset();
        if (m_manager)
            m_manager->CloseAll();
        m_manager.reset();
        m_server.reset();
    }

    // Half an hour into the recording (clear of its gaps): the window shows
    // the recorded picture at or before the moment asked, paused; a step
    // forward shows the camera's next recorded picture, a step back the one
    // before it again, Shift+Right the picture 10 seconds on.
    void GoToDateThenStepAndShift()
    {
        const sim::Recording& recording = m_server->Archive();
        auto* edit = m_window->findChild<QLineEdit*>("dateTimeArchiveGoTo");
        QVERIFY(edit);
        edit->setText(ArchiveNavigationBar::FromOle(recording.BeginOle() + 1800.5 / 86400)
                          .toString(ArchiveNavigationBar::kTimeFormat));
        const double asked = ArchiveNavigationBar::ToOle(ArchiveNavigationBar::Parse(edit->text()));
        const std::int64_t atOrBefore = *recording.Seek(asked, false, {0});

        const std::int64_t shown = MsOf(Click("buttonArchiveGoTo"));
        QCOMPARE(shown, atOrBefore);
        QVERIFY(recording.ToMs(asked) - shown < 1000 / 25);
        QCOMPARE(m_window->State(), int(ArchivePaused));

        const std::int64_t next = recording.Step({shown, 0}, true, {0})->ms;
        QVERIFY(next > shown);
        QCOMPARE(MsOf(Key(Qt::Key_Right)), next);
        QCOMPARE(MsOf(Key(Qt::Key_Left)), shown);
        QCOMPARE(MsOf(Key(Qt::Key_Right, Qt::ShiftModifier)), shown + 10000);
        QCOMPARE(m_window->State(), int(ArchivePaused));
    }

    // Space plays the archive on from where it is paused, and pauses it
    // again; Shift+Left while it plays moves it 10 seconds back, playing.
    void SpacePlaysAndPauses()
    {
        const double end = m_window->ArchiveCurrent();
        const double from = Key(Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(from > 0 && from < end - 9.0 / 86400);
        WidgetCamWindow* video = m_window->Video();
        QTest::keyClick(m_window.get(), Qt::Key_Space);
        QCOMPARE(m_window->State(), int(ArchiveForward));
        QTRY_VERIFY_WITH_TIMEOUT(video->LastPictureTime() > from + 0.5 / 86400, 10000);

        const double playing = video->LastPictureTime();
        QTest::keyClick(m_window.get(), Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(m_window->State(), int(ArchiveForward));
        QTRY_VERIFY_WITH_TIMEOUT(video->LastPictureTime() < playing - 5.0 / 86400, 10000);

        QTest::keyClick(m_window.get(), Qt::Key_Space);
        QCOMPARE(m_window->State(), int(ArchivePaused));
    }

    // Ctrl+W closes the window as its close button does: the manager lets
    // it go and remembers where it was.
    void CtrlWClosesTheWindow()
    {
        const QPoint place = m_window->pos();
        QTest::keyClick(m_window.get(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!m_manager->Window(1));
        QVERIFY(m_manager->OpenCameras().empty());
        bool remembered = false;
        for (const CameraWindowSettings& s : m_manager->CollectWindowSettings())
            if (s.Camera == 1)
                remembered = s.X == place.x() && s.Y == place.y();
        QVERIFY(remembered);
    }

private:
    // The time of the next picture the window shows, once `act` is done.
    template <typename Act> double NextPicture(Act act)
    {
        m_pictures->clear();
        act();
        if (!m_pictures->wait(10000))
            return 0;
        return m_pictures->first().first().toDouble();
    }

    double Click(const char* button)
    {
        return NextPicture([&] { m_window->findChild<QPushButton*>(button)->click(); });
    }

    double Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        return NextPicture([&] { QTest::keyClick(m_window.get(), key, modifiers); });
    }

    std::int64_t MsOf(double ole) const { return m_server->Archive().ToMs(ole); }

    std::unique_ptr<sim::OrloSimServer> m_server;
    std::unique_ptr<DialogCameraViewManager> m_manager;
    std::shared_ptr<DialogCameraView> m_window;
    std::unique_ptr<QSignalSpy> m_pictures;
};

QTEST_MAIN(ArchiveNavigationTest)
#include "ArchiveNavigationTest.moc"
