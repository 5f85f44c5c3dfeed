/*
 * Sends commands to cameras and servers through the library and turns its replies into link
 * results. Most commands go through Locked, which checks the library and takes the link lock, and
 * then through Released, which lets the lock go for the library call itself. The PTZ methods
 * differ in how they fill the 16-byte block and meet in SendTele, which finds the camera's server.
 * Camera numbers are 1-based here and 0-based in the library, hence the camera - 1 in the calls.
 */
#include "CameraCommands.h"

#include "serverlink/IOrloServerManager.h"
#include "serverlink/LinkLock.h"
#include "serverlink/OrloModule.h"
#include "serverlink/ProtocolItems.h"
#include "serverlink/PtzSpeeds.h"
#include "serverlink/ServerTable.h"
#include "serverlink/WireText.h"

#include <climits>
#include <cstring>

namespace {

// A PTZ block: 16 bytes, the speeds at 4 and 5, a value at 8.
constexpr std::size_t kTeleBlockSize = 16;
constexpr int kHorizontalSpeedAt = 4;
constexpr int kVerticalSpeedAt = 5;
constexpr int kValueAt = 8;

// How long an alarm set from the program lasts (a day, in seconds), and its
// level.
constexpr int kAlarmSeconds = 86400;
constexpr int kAlarmLevel = 10;

constexpr int kProtocolEventSize = 512;

int Succeeded(bool ok)
{
    return ok ? link_result::kOk : link_result::kFailed;
}

} // namespace

CameraCommands::CameraCommands(IOrloModule& module, bool libraryLoaded, const ServerTable& servers, PtzSpeeds& speeds,
                               platform::CriticalSection& lock)
    : m_module(module), m_libraryLoaded(libraryLoaded), m_servers(servers), m_speeds(speeds), m_lock(lock)
{
}

template <typename Call> int CameraCommands::Locked(Call call)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    return CallLocked(m_lock, link_lock::kGuiTries, link_result::kFailed, call);
}

template <typename Call> int CameraCommands::Released(Call call)
{
    // The guard spans just the library call, so whatever the caller did before it, such as the
    // server lookup in SendTele, still ran under the lock.
    ReleasedLock released(&m_lock);
    return call();
}

int CameraCommands::GetProtocolEvent(int handle, std::string& text)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    char buffer[kProtocolEventSize] = {};
    const int result = m_module.GetProtocolEvent(handle, buffer);
    // Ends the text even if the library filled all 512 bytes, which leaves at most 511 characters.
    buffer[sizeof buffer - 1] = '\0';
    // Event texts come in the servers' code page, as camera names do.
    text = WireToLocal(buffer);
    // The text is set on failure too, so callers must go by the result.
    return Succeeded(result >= 1);
}

int CameraCommands::ReadProtocolItems(int handle, long long fromItem, int maxItems, std::vector<ProtocolItem>& items)
{
    items.clear();
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    const int count = m_module.ProtocolItemCount(handle);
    // The start item is not asked for when the count has already failed; -1 then leads to the same
    // failure exit.
    const int start = count >= 0 ? m_module.ProtocolGetStartItem(handle) : -1;
    if (count < 0 || start < 0)
        return link_result::kFailed;
    const ProtocolSpan span = ProtocolItemsToRead(start, count, fromItem, maxItems);
    // The counter is wider than the library's int item number, so stepping past INT_MAX ends the
    // loop instead of overflowing.
    for (long long number = span.first; number < span.end && number <= INT_MAX; ++number) {
        char buffer[kProtocolEventSize] = {};
        int item = static_cast<int>(number);
        if (m_module.ProtocolRead(handle, &item, buffer, sizeof buffer) >= 1) {
            // strnlen bounds the text, as a full buffer may come without a terminator.
            items.push_back({number, WireToLocal(std::string(buffer, strnlen(buffer, sizeof buffer)))});
            continue;
        }
        // Not delivered: it may have left the log while the newer ones were
        // read (the oldest go first); else the server does not answer.
        const int now = m_module.ProtocolGetStartItem(handle);
        // The log still starts at or before this item, so it was not dropped and the read really
        // failed. Items read so far stay in the vector.
        if (now < 0 || now <= number)
            return link_result::kFailed;
        // Continues at the new start after the loop's increment: if item 100 is gone and the log
        // now starts at 130, number becomes 129 and the next pass reads 130.
        number = now - 1LL;
    }
    return link_result::kOk;
}

int CameraCommands::SetCameraAlarm(int camera, bool on)
{
    return Locked([&] {
        return Succeeded(Released([&] {
                             // Switching off sends the same event with a duration and level of 0.
                             return m_module.SetExternalEvent(camera - 1, false, true, on ? kAlarmSeconds : 0,
                                                              on ? kAlarmLevel : 0);
                         }) > 0);
    });
}

int CameraCommands::SetDetectorEnabled(int camera, bool enabled)
{
    return Locked(
        [&] { return Succeeded(Released([&] { return m_module.SetDMCamStatus(camera - 1, enabled); }) > 0); });
}

int CameraCommands::SetExternalEvent(int camera, bool a, bool b, int c, int d)
{
    // A reply of 0 counts as success here, while the alarm, detector and PTZ commands need more
    // than 0.
    return Locked(
        [&] { return Succeeded(Released([&] { return m_module.SetExternalEvent(camera - 1, a, b, c, d); }) >= 0); });
}

int CameraCommands::SetExternalEventX(int handle, int value)
{
    return Locked([&] { return Succeeded(Released([&] { return m_module.SetExternalEvent_X(handle, value); }) >= 0); });
}

int CameraCommands::SwitchMonitorCamera(int handle, int camera)
{
    return Locked(
        [&] { return Succeeded(Released([&] { return m_module.ExtPultSwitchCam(handle, camera - 1); }) >= 0); });
}

int CameraCommands::SendTele(int camera, TOrloTeleFunction function, unsigned char* block, bool useStoredSpeeds)
{
    return Locked([&] {
        bool present = false;
        // The handle is copied to a local while the lock is held, because the table must not be
        // read once Released has let the lock go.
        const int handle = m_servers.FindCameraServer(camera - 1, &present);
        if (handle <= 0)
            return link_result::kBadArgument;
        if (!present)
            return link_result::kNotAvailable;
        if (useStoredSpeeds) {
            // The speed lock is taken while the link lock is held, always in
            // this order.
            int horizontal = 0, vertical = 0;
            m_speeds.Stored(camera, &horizontal, &vertical);
            // Writes into the block passed in, so it must be writable; the narrowing to a byte
            // relies on the stored speeds fitting in one.
            block[kHorizontalSpeedAt] = static_cast<unsigned char>(horizontal);
            block[kVerticalSpeedAt] = static_cast<unsigned char>(vertical);
        }
        return Succeeded(Released([&] { return m_module.OrloCamTele(handle, camera - 1, function, block); }) > 0);
    });
}

int CameraCommands::CameraTele(int camera, TOrloTeleFunction function, int horizontalSpeed, int verticalSpeed,
                               int value)
{
    unsigned char block[kTeleBlockSize] = {};
    block[kHorizontalSpeedAt] = static_cast<unsigned char>(PtzSpeeds::Clamp(horizontalSpeed));
    block[kVerticalSpeedAt] = static_cast<unsigned char>(PtzSpeeds::Clamp(verticalSpeed));
    // Keeps the low byte only: 300 is sent as 44. Speeds are clamped instead, so 150 becomes 99.
    block[kValueAt] = static_cast<unsigned char>(value & 0xFF);
    return SendTele(camera, function, block, false);
}

int CameraCommands::CameraTeleRaw(int camera, TOrloTeleFunction function, const unsigned char* block)
{
    if (!block)
        return link_result::kBadArgument;
    unsigned char copy[kTeleBlockSize];
    // Reads 16 bytes, so the caller's block must be at least that long; the copy keeps the
    // caller's const data apart from the mutable block SendTele takes.
    std::memcpy(copy, block, sizeof copy);
    return SendTele(camera, function, copy, false);
}

int CameraCommands::CameraTeleDefault(int camera, TOrloTeleFunction function)
{
    unsigned char block[kTeleBlockSize] = {};
    return SendTele(camera, function, block, true);
}
