#pragma once

#include "config/ServerRecord.h"
#include "serverlink/IOrloServerManager.h"

#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace controller {

// The cameras a server carried when it was last connected (first and last
// number), by its address in lower case and its port.
using ServerCameras = std::map<std::pair<std::string, int>, std::pair<int, int>>;

// Servers are told apart by address (letter case aside, as the link does)
// and port: the key of ServerCameras.
std::pair<std::string, int> ServerKey(const std::string& host, int port);
// Whether a server's camera range (1-based, first 0 for none) holds the camera.
bool Carries(int first, int last, int camera);

// What the status bar says of a server: "Неверный пароль" for a refused
// login, "Сервер не ответил на вход" for a login that got no usable answer,
// "Сервер не отвечает" for one that stopped answering, else the text
// of its connection state ("Подключен", "Нет хоста", ...; empty for a state
// without a text).
// The texts are shown in the program's language; the journal keeps them as
// written (Russian), in the "JournalEvent" translation context, and translates
// them when it shows them.
QString ServerStateText(const ServerStateInfo& server);
QString ConnectionStateText(int state);
const char* ServerStateSource(const ServerStateInfo& server);
const char* ConnectionStateSource(int state);

// Why a camera window has no picture. A fault is something wrong (a refused
// password, no decoder, a server down, an unknown camera); otherwise the
// picture is on its way.
struct WindowNote
{
    QString text;
    bool fault = false;
    bool operator==(const WindowNote& other) const { return text == other.text && fault == other.fault; }
};

// What a camera's window knows of its camera.
struct CameraFacts
{
    int camera = 0;                           // 1-based
    ServerRecord windowServer;                // the window's own server, when it learnt it
    bool undecodable = false;                 // compressed video came and the decoder library is missing
    const CameraStatusInfo* status = nullptr; // the camera's status, when a server reports it
};

// The reason, in this order: the camera's server refused the password (or,
// with its server unknown, any server did); compressed video without a
// decoder; the state of the camera's server when it is known (its own
// server, one carrying the camera now, or one that carried it when it was
// connected). With its server unknown: "Подключение…" while a server is
// still connecting; the state of the servers that have not told their
// cameras (when they agree on one); "Камера не найдена на серверах" when
// every server has told its cameras and none carries it.
WindowNote NoPictureNote(const CameraFacts& camera, const std::vector<ServerStateInfo>& states,
                         const ServerCameras& known);

} // namespace controller
