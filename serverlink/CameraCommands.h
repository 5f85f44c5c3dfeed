#pragma once

#include "wire/OrloRecords.h"

#include <string>
#include <vector>

struct ProtocolItem;

class IOrloModule;
class PtzSpeeds;
class ServerTable;

namespace platform {
class CriticalSection;
}

// The link's commands to cameras and servers: protocol events and the
// protocol log, alarms, the
// motion detector, external events, the monitor switch and PTZ. Camera
// numbers are 1-based. Without a library each answers -510; a command tries
// the link lock for about 175 ms and gives up with -1.
class CameraCommands
{
public:
    CameraCommands(IOrloModule& module, bool libraryLoaded, const ServerTable& servers, PtzSpeeds& speeds,
                   platform::CriticalSection& lock);

    // These two need no lock: the library serialises each call.
    int GetProtocolEvent(int handle, std::string& text);
    int ReadProtocolItems(int handle, long long fromItem, int maxItems, std::vector<ProtocolItem>& items);
    int SetCameraAlarm(int camera, bool on);
    int SetDetectorEnabled(int camera, bool enabled);
    int SetExternalEvent(int camera, bool a, bool b, int c, int d);
    int SetExternalEventX(int handle, int value);
    int SwitchMonitorCamera(int handle, int camera);

    // PTZ to the camera's server: -5 for a camera on no server, -9 for one
    // not present. With speeds given (clamped to 0..99), with a block of the
    // caller's, or with the speeds stored for the camera.
    int CameraTele(int camera, TOrloTeleFunction function, int horizontalSpeed, int verticalSpeed, int value);
    int CameraTeleRaw(int camera, TOrloTeleFunction function, const unsigned char* block);
    int CameraTeleDefault(int camera, TOrloTeleFunction function);

private:
    // The call's result with the library checked and the lock held.
    template <typename Call> int Locked(Call call);
    // A library call made under Locked that waits on one server: made with
    // the link lock let go, so that a server that does not answer holds up
    // only the caller, not the other servers' pictures.
    template <typename Call> int Released(Call call);
    int SendTele(int camera, TOrloTeleFunction function, unsigned char* block, bool useStoredSpeeds);

    IOrloModule& m_module;
    const bool m_libraryLoaded;
    const ServerTable& m_servers;
    PtzSpeeds& m_speeds;
    platform::CriticalSection& m_lock;
};
