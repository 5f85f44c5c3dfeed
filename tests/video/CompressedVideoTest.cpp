// Cameras that send blocks of compressed video, through the whole path: a
// simulated server encoding them, the link with its decoder library, the
// window manager and the windows.

#include "support/GuiTestSupport.h"
#include "support/LinkSupport.h"
#include "support/SimFixture.h"
#include "support/TestSupport.h"

#include "serverlink/OrloLinker.h"
#include "sim/LiveStreams.h"
#include "sim/OrloSimServer.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewForm.h"
#include "video/DialogCameraViewManager.h"
#include "video/WidgetCamWindow.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class CompressedVideoTest : public QObject
{
    Q_OBJECT

private slots:
    // An H.264 camera and a greyscale H.264 camera play live, their frames
    // coming one after another at the camera's pace.
    void H264CamerasPlayLive()
    {
        sim::OrloSimServer server(test_support::SimConfig(0, 2, "pw"));
        server.SetStream(0, Stream(sim::VideoCodec::H264, 420));
        server.SetStream(1, Stream(sim::VideoCodec::H264, 0));
        QVERIFY(server.Start());
        auto link = test_support::ConnectedLink(server, "pw");
        DialogCameraViewManager manager(nullptr, link);
        for (int camera : {1, 2}) {
            manager.ToggleCameraWindow(camera, nullptr);
            auto window = manager.Window(camera);
            QTRY_VERIFY_WITH_TIMEOUT(window->LiveCurrent() > 45000.0, 10000);
            const double first = window->LiveCurrent();
            QTRY_VERIFY_WITH_TIMEOUT(window->LiveCurrent() > first + 1.0 / 86400, 10000);
            QTRY_VERIFY(window->Video()->ImageAspect() > 1.0);
        }
        manager.CloseAll();
    }

    // An MPEG-4 Part 2 camera's recording plays forward in its window.
    void Mpeg4CameraPlaysFromTheArchive()
    {
        sim::OrloSimServer server(test_support::SimConfig(0, 2, "pw"));
        server.SetStream(0, Stream(sim::VideoCodec::Mpeg4, 420));
        QVERIFY(server.Start());
        auto link = test_support::ConnectedLink(server, "pw");
        DialogCameraViewManager manager(nullptr, link);
        manager.ToggleCameraWindow(1, nullptr);
        auto window = manager.Window(1);
        window->Form().buttonArchiveSwitch->click();
        QTRY_VERIFY(window->ArchiveTo() > window->ArchiveFrom() && window->ArchiveFrom() > 0);
        const double from = window->ArchiveTo() - 600.0 / 86400;
        manager.ArchiveSeek(from, true);
        QVERIFY(gui_test::RunPostedEvents());
        // Pictures shown from here on are recorded ones (but a live one or
        // two already on their way).
        QSignalSpy pictures(window->Video(), &WidgetCamWindow::SignalNewImage);
        window->Form().buttonArchiveForward->click();
        QTRY_VERIFY_WITH_TIMEOUT(window->ArchiveCurrent() > from + 1.0 / 86400, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(pictures.count() > 8, 10000);
        manager.CloseAll();
    }

private:
    static sim::StreamConfig Stream(sim::VideoCodec codec, int subsampling)
    {
        sim::StreamConfig stream;
        stream.width = 176;
        stream.height = 144;
        stream.fps = 10;
        stream.subsampling = subsampling;
        stream.codec = codec;
        return stream;
    }
};

QTEST_MAIN(CompressedVideoTest)
#include "CompressedVideoTest.moc"
