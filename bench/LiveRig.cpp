#include "LiveRig.h"

#include "serverlink/OrloLinker.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewManager.h"
#include "video/WidgetCamWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace bench {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

SimProcess::SimProcess(int firstCamera, int cameras, const QString& password)
    : m_firstCamera(firstCamera), m_cameras(cameras), m_password(password)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

SimProcess::~SimProcess()
{
    Stop();
}

bool SimProcess::Start(int port)
{
    const QString program = QCoreApplication::applicationDirPath() + "/orlo-sim";
    m_process.start(program, {"--port", QString::number(port), "--first", QString::number(m_firstCamera), "--cameras",
                              QString::number(m_cameras), "--password", m_password});
    const QRegularExpression listening("listening on 127\\.0\\.0\\.1:(\\d+)");
    QString output;
    for (int i = 0; i < 100 && m_process.state() != QProcess::NotRunning; ++i) {
        m_process.waitForReadyRead(100);
        output += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        const auto match = listening.match(output);
        if (match.hasMatch()) {
            m_port = match.captured(1).toInt();
            return true;
        }
    }
    Kill();
    return false;
}

qint64 SimProcess::Pid() const
{
    return m_process.processId();
}

double SimProcess::CpuSeconds() const
{
    if (m_process.state() != QProcess::Running)
        return 0;
    QFile stat(QString("/proc/%1/stat").arg(m_process.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's name (in parentheses, which may hold
    // spaces): state is the first, utime and stime the 12th and 13th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void SimProcess::Command(const QString& line)
{
    // What it printed so far (nothing, for the commands a measurement
    // types) is dropped, so that nothing piles up over a long run.
    m_process.readAllStandardOutput();
    m_process.write((line + "\n").toLocal8Bit());
    m_process.waitForBytesWritten(1000);
}

void SimProcess::Signal(int signal)
{
    if (m_process.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(m_process.processId()), signal);
}

void SimProcess::Kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

void SimProcess::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    Signal(SIGCONT); // a stopped process takes SIGTERM only once it runs
    m_process.terminate();
    if (!m_process.waitForFinished(3000))
        Kill();
}

QRect GridPlace(int index, int count, const QSize& window, const QSize& screen)
{
    const int columns = std::max(1, screen.width() / std::max(1, window.width()));
    const int rows = (std::max(1, count) + columns - 1) / columns;
    // The rows spread evenly, never further apart than a window's height,
    // and at least a pixel apart.
    const int rowStep = rows > 1
                            ? std::max(1, std::min(window.height(), (screen.height() - window.height()) / (rows - 1)))
                            : window.height();
    return QRect(QPoint(index % columns * window.width(), index / columns * rowStep), window);
}

LiveRig::LiveRig(int servers, int camerasPerServer)
    : m_camerasPerServer(camerasPerServer), m_link(std::make_shared<OrloLinker>(2))
{
    for (int s = 0; s < servers; ++s)
        m_sims.push_back(std::make_unique<SimProcess>(s * camerasPerServer, camerasPerServer, "bench"));
}

LiveRig::~LiveRig()
{
    if (m_manager)
        m_manager->CloseAll();
    m_manager.reset();
    for (auto& sim : m_sims)
        sim->Stop();
}

bool LiveRig::Start()
{
    for (auto& sim : m_sims) {
        if (!sim->Start()) {
            std::fprintf(stderr, "orlo-sim did not start next to the program\n");
            return false;
        }
        int count = 0;
        m_link->AddServer("127.0.0.1", 0, sim->Port(), 1, "bench", &count, false);
    }
    m_link->ConnectServers();
    m_manager = std::make_unique<DialogCameraViewManager>(nullptr, m_link);
    m_manager->SetDefaultWindowSize(352, 288);
    return true;
}

void LiveRig::OpenWindows(int count, const QSize& window)
{
    m_manager->SetDefaultWindowSize(window.width(), window.height());
    const int servers = Servers();
    for (int s = 0; s < servers; ++s) {
        const int from = s * count / servers, to = (s + 1) * count / servers;
        for (int i = from; i < to; ++i)
            m_cameras.push_back(s * m_camerasPerServer + (i - from) + 1);
    }
    for (std::size_t i = 0; i < m_cameras.size(); ++i)
        OpenWindow(m_cameras[i], GridPlace(static_cast<int>(i), count, window, kLayoutScreen));
}

void LiveRig::OpenWindow(int camera, const QRect& geometry)
{
    m_manager->SetDefaultWindowSize(geometry.width(), geometry.height());
    m_manager->ShowCameraWindow(camera, nullptr);
    // Placed once open, twice: the window keeps itself on the platform's
    // screen as it opens and the first time it moves with its frame known
    // (the first placement), and that screen may be smaller than the
    // layout's (the offscreen platform's is 800x600).
    if (const auto view = m_manager->Window(camera)) {
        view->setGeometry(geometry);
        view->setGeometry(geometry);
    }
    CountPictures(camera);
}

void LiveRig::CountPictures(int camera)
{
    // Emitted on the link's thread for every picture the window takes;
    // counted in the GUI thread.
    QObject::connect(m_manager->Window(camera)->Video(), &WidgetCamWindow::SignalNewImage, &m_context, [this, camera] {
        Counter& counter = m_counters[camera];
        counter.last = Clock::now();
        if (counter.pictures++ == 0)
            counter.first = counter.last;
    });
}

int LiveRig::ServerOf(int camera) const
{
    return (camera - 1) / m_camerasPerServer;
}

int LiveRig::Pictures(int camera) const
{
    const auto it = m_counters.find(camera);
    return it == m_counters.end() ? 0 : it->second.pictures;
}

Clock::time_point LiveRig::LastPicture(int camera) const
{
    const auto it = m_counters.find(camera);
    return it == m_counters.end() ? Clock::time_point() : it->second.last;
}

Clock::time_point LiveRig::FirstPicture(int camera) const
{
    const auto it = m_counters.find(camera);
    return it == m_counters.end() ? Clock::time_point() : it->second.first;
}

} // namespace bench
