#include "CameraWindowNotes.h"

#include "platform/AsciiCase.h"

#include <QCoreApplication>

#include <algorithm>

namespace controller {

namespace {

// A server that is logged in and does not carry the camera is not the
// camera's server, whatever was known of it before.
bool LoggedInWithout(const ServerStateInfo& s, int camera)
{
    return s.state == kStateConnected && !s.loginRefused && !s.loginUnanswered &&
           !Carries(s.firstCamera, s.lastCamera, camera);
}

// The server of the camera: the window's own one when listed, else one that
// carries the camera now, else one that carried it when it was connected.
const ServerStateInfo* CameraServer(const CameraFacts& camera, const std::vector<ServerStateInfo>& states,
                                    const ServerCameras& known)
{
    if (!camera.windowServer.Address.empty()) {
        const auto key = ServerKey(camera.windowServer.Address, camera.windowServer.Port);
        for (const ServerStateInfo& s : states)
            if (ServerKey(s.host, s.port) == key && !LoggedInWithout(s, camera.camera))
                return &s;
    }
    for (const ServerStateInfo& s : states)
        if (Carries(s.firstCamera, s.lastCamera, camera.camera))
            return &s;
    for (const ServerStateInfo& s : states) {
        const auto range = known.find(ServerKey(s.host, s.port));
        if (range != known.end() && Carries(range->second.first, range->second.second, camera.camera) &&
            !LoggedInWithout(s, camera.camera))
            return &s;
    }
    return nullptr;
}

QString Translated(const char* text)
{
    return QCoreApplication::translate("CameraWindowNotes", text);
}

// The texts are marked where written and translated here.
WindowNote Fault(const char* text)
{
    return {Translated(text), true};
}

WindowNote Waiting(const char* text)
{
    return {Translated(text), false};
}

} // namespace

std::pair<std::string, int> ServerKey(const std::string& host, int port)
{
    return {platform::LowerAscii(host), port};
}

bool Carries(int first, int last, int camera)
{
    return first > 0 && camera >= first && camera <= last;
}

const char* ConnectionStateSource(int state)
{
    switch (state) {
    case kStateNotConnected:
    case kStateFailed: return QT_TRANSLATE_NOOP("JournalEvent", "Отключен");
    case kStateConnecting: return QT_TRANSLATE_NOOP("JournalEvent", "Идет подключение");
    case kStateConnected: return QT_TRANSLATE_NOOP("JournalEvent", "Подключен");
    case 4: return QT_TRANSLATE_NOOP("JournalEvent", "Ошибка сети"); // no connection state of its own
    case kStateUnreachable: return QT_TRANSLATE_NOOP("JournalEvent", "Нет хоста");
    case kStateRefused: return QT_TRANSLATE_NOOP("JournalEvent", "OrloCenter не запущен");
    default: return "";
    }
}

const char* ServerStateSource(const ServerStateInfo& server)
{
    if (server.loginRefused)
        return QT_TRANSLATE_NOOP("JournalEvent", "Неверный пароль");
    if (server.loginUnanswered)
        return QT_TRANSLATE_NOOP("JournalEvent", "Сервер не ответил на вход");
    if (server.stalled)
        return QT_TRANSLATE_NOOP("JournalEvent", "Сервер не отвечает");
    return ConnectionStateSource(server.state);
}

QString ConnectionStateText(int state)
{
    return QCoreApplication::translate("JournalEvent", ConnectionStateSource(state));
}

QString ServerStateText(const ServerStateInfo& server)
{
    return QCoreApplication::translate("JournalEvent", ServerStateSource(server));
}

WindowNote NoPictureNote(const CameraFacts& camera, const std::vector<ServerStateInfo>& states,
                         const ServerCameras& known)
{
    const ServerStateInfo* server = CameraServer(camera, states, known);
    const bool anyRefused =
        std::any_of(states.begin(), states.end(), [](const ServerStateInfo& s) { return s.loginRefused; });
    if (server ? server->loginRefused : anyRefused)
        return Fault(QT_TRANSLATE_NOOP("CameraWindowNotes", "Неверный пароль"));
    if (camera.undecodable)
        return Fault(QT_TRANSLATE_NOOP("CameraWindowNotes", "Нет декодера сжатого видео"));
    if (server && server->loginUnanswered)
        return {ServerStateText(*server), true};
    if (server) {
        switch (server->state) {
        case kStateConnecting: return Waiting(QT_TRANSLATE_NOOP("CameraWindowNotes", "Подключение…"));
        case kStateConnected:
            // Logged in and carrying the camera: the picture is on its way,
            // unless the server says the camera does not work.
            if (camera.status && (!camera.status->present || !camera.status->working))
                return Fault(QT_TRANSLATE_NOOP("CameraWindowNotes", "Камера не работает"));
            return Waiting(QT_TRANSLATE_NOOP("CameraWindowNotes", "Ожидание видео…"));
        default: {
            const QString text = ServerStateText(*server);
            return text.isEmpty() ? Fault(QT_TRANSLATE_NOOP("CameraWindowNotes", "Нет связи с сервером"))
                                  : WindowNote{text, true};
        }
        }
    }
    // No server is known to carry the camera: it may still be on one that
    // has not told its cameras yet.
    if (std::any_of(states.begin(), states.end(), [](const ServerStateInfo& s) { return s.state == kStateConnecting; }))
        return Waiting(QT_TRANSLATE_NOOP("CameraWindowNotes", "Подключение…"));
    QString candidates;
    bool agree = true;
    for (const ServerStateInfo& s : states) {
        if (s.state == kStateConnected && !s.loginUnanswered)
            continue; // logged in without the camera
        const auto range = known.find(ServerKey(s.host, s.port));
        if (range != known.end())
            continue; // known to carry other cameras
        const QString text = ServerStateText(s);
        if (candidates.isNull())
            candidates = text;
        else if (text != candidates)
            agree = false;
    }
    if (candidates.isNull())
        return Fault(QT_TRANSLATE_NOOP("CameraWindowNotes", "Камера не найдена на серверах"));
    // The servers it may be on cannot be reached: their state, when they
    // agree on one.
    if (agree && !candidates.isEmpty())
        return {candidates, true};
    return Fault(QT_TRANSLATE_NOOP("CameraWindowNotes", "Нет связи с серверами"));
}

} // namespace controller
