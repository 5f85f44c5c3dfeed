#pragma once

#include "serverlink/IOrloServerManager.h"
#include "serverlink/LoginOutcome.h"
#include "wire/OrloLimits.h"
#include "wire/OrloRecords.h"

#include <string>
#include <vector>

// One configured server of the link: its connection, what it answered at
// login and the states of its cameras.
struct LinkedServer
{
    static constexpr int kStatusRecords = 128;

    int handle = 0;    // < 1 while not opened
    std::string login; // the password as the server expects it (8 bytes)
    std::string password;
    std::string host;
    int bandwidth = orlo_limits::kDefaultBandwidth;
    int port = orlo_limits::kDefaultPort;
    int options = 0;
    bool dataValid = false; // data, names, statuses and alarms belong to the current connection
    int loginResult = 0;    // the library's answer to the login
    LoginOutcome loginOutcome = LoginOutcome::NoAnswer; // what the last login came to
    // The server refused the password at the last login that was answered;
    // kept through reconnections until a login succeeds.
    bool loginRefused = false;
    // Nothing usable came back to the last login on this connection; cleared
    // when the connection is made again.
    bool loginUnanswered = false;
    // The connection went from connected to "unreachable": an exchange timed
    // out on it, so the server is there but does not answer.
    bool stalled = false;
    std::vector<std::string> cameraNames;
    int state = kStateNotConnected;
    TServerData serverData{};
    TCamStatusData statuses[kStatusRecords]{};
    TCamAlarmData alarms[kStatusRecords]{};
};

// The cameras a server's data describes, held inside the link's tables:
// first global index and count (0 when the data makes no sense).
struct CameraSpan
{
    int first = 0;
    int count = 0;
    bool Contains(int index) const { return count > 0 && index >= first && index < first + count; }
};

// The link's list of servers and what it knows of their cameras. Pure
// bookkeeping: no locks (the link holds its lock around every call) and no
// library calls. Camera numbers are 1-based, camera indices 0-based.
class ServerTable
{
public:
    static constexpr int kMaxServers = 31;

    // The span of the cameras a server's data describes.
    static CameraSpan SpanOf(const TServerData& data);

    // Appends a server (bandwidth <= 0 means the default bandwidth, port <= 0 the default
    // port): 0 with the new count in *serverCount; -7 when the host (letter
    // case aside) and port are listed already, unless duplicates are
    // allowed; -1 when the list is full.
    int Add(const std::string& host, int bandwidth, int port, int options, const std::string& password,
            int* serverCount, bool allowDuplicate);
    void Clear();
    // Every server back to "not opened": handle 0, state 0, data invalid.
    void ForgetConnections();
    // Changes whenever the list is emptied or its connections forgotten:
    // handles and positions read before then no longer hold.
    unsigned Epoch() const { return m_epoch; }
    // The listed server of that host (letter case aside) and port, or null.
    LinkedServer* Find(const std::string& host, int port);
    // Gives a listed server a new password: the next status round logs in
    // with it when the server refused the old one (a server that took the
    // old one keeps its session). false when no such server is listed.
    bool SetPassword(const std::string& host, int port, const std::string& password);

    std::vector<LinkedServer>& Servers() { return m_servers; }
    const std::vector<LinkedServer>& Servers() const { return m_servers; }
    bool Empty() const { return m_servers.empty(); }

    // The handle of the first server with valid data whose span holds the
    // camera index, and whether that camera is present; 0 for none.
    int FindCameraServer(int index, bool* present) const;
    // The same server, or null.
    const LinkedServer* ServerOf(int index) const;

    void States(std::vector<ServerStateInfo>& out) const;
    void CameraRanges(std::vector<ServerCameraRange>& out) const;
    bool IsCameraAvailable(int camera) const;
    // false when no server carries the camera.
    bool CameraStatus(int camera, CameraStatusInfo& out) const;
    void CameraStatuses(std::vector<CameraStatusInfo>& out) const;
    // 0, -1 when no server knows the name, -5 for a camera outside 1..2048.
    int CameraName(int camera, std::string& name) const;
    void CameraNames(std::vector<CameraNameInfo>& out) const;
    const LinkedServer* CameraServer(int camera) const { return ServerOf(camera - 1); }

private:
    static void FillStatus(const LinkedServer& server, int i, CameraStatusInfo& out);

    std::vector<LinkedServer> m_servers;
    unsigned m_epoch = 0;
};
