// The server link's archive control, events, commands, PTZ and speeds.

#include "OrloLinker.h"

#include "serverlink/FramePath.h"
#include "serverlink/LinkLock.h"
#include "serverlink/OrloModule.h"
#include "serverlink/PtzSpeeds.h"
#include "serverlink/ServerTable.h"
#include "serverlink/WireText.h"

#include <cstring>

// Callers use the result directly as a condition, which relies on kOk being zero. The channel is
// tested before the library: channel 4 gives kBadArgument even when no library is loaded, while
// channel 3 passes on to the second test.
int OrloLinker::ChannelCheck(int channel) const
{
    if (channel > 3)
        return link_result::kBadArgument;
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    return link_result::kOk;
}

int OrloLinker::OpenArchive(int channel, bool open)
{
    if (const int check = ChannelCheck(channel))
        return check;
    // The lock is tried a limited number of times, so kFailed from the methods using TriedLock can
    // also mean that the link was busy and the library was never asked.
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    if (!open)
        return m_module->Arch_Close(channel) >= 1 ? link_result::kOk : link_result::kFailed;
    // Closing first makes a repeated open start afresh. The result is ignored, since a channel
    // that was not open is no reason to fail.
    m_module->Arch_Close(channel);
    if (m_module->Arch_Open(channel) < 1)
        return link_result::kFailed;
    double begin = 0, end = 0;
    // Opening succeeds only when there is something to play: a begin and end both at 100 count as
    // failed. Written as !(begin < end), the test also refuses a NaN, which begin >= end would let
    // through.
    if (m_module->Arch_GetInfo(channel, &begin, &end) < 1 || !(begin < end))
        return link_result::kFailed;
    return link_result::kOk;
}

int OrloLinker::SeekArchive(int channel, double time, bool forward)
{
    if (const int check = ChannelCheck(channel))
        return check;
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    if (m_module->Arch_FindData(channel, time, forward) > 0) {
        // The frame path is told only after a successful seek and while the lock is still held, so
        // no other holder of the link lock can come between the move and the note of it.
        m_frames->ArchiveSought(time);
        return link_result::kOk;
    }
    return link_result::kFailed;
}

int OrloLinker::GetArchiveRange(int channel, double* begin, double* end)
{
    if (const int check = ChannelCheck(channel))
        return check;
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    // Read into locals first, so the caller's values stay untouched on failure and either pointer
    // may be null.
    double b = 0, e = 0;
    if (m_module->Arch_GetInfo(channel, &b, &e) > 0) {
        if (begin)
            *begin = b;
        if (end)
            *end = e;
        return link_result::kOk;
    }
    return link_result::kFailed;
}

int OrloLinker::GetArchivePosition(int channel, double* time)
{
    if (const int check = ChannelCheck(channel))
        return check;
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    // The library's answer is passed on without a test: kOk here means that the channel number,
    // the library and the lock were in order.
    const double current = m_module->Arch_GetCurrent(channel);
    if (time)
        *time = current;
    return link_result::kOk;
}

// Takes no link lock, unlike the commands below. The text is assigned before the result is judged,
// so the caller's old text is replaced even when kFailed is returned.
int OrloLinker::GetProtocolEvent(int handle, std::string& text)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    char buffer[512] = {};
    const int result = m_module->GetProtocolEvent(handle, buffer);
    // Guarantees an end to the string even if the library fills the whole buffer; at most 511
    // characters are kept.
    buffer[sizeof buffer - 1] = '\0';
    // Event texts come in the servers' code page, as camera names do.
    text = WireToLocal(buffer);
    return result >= 1 ? link_result::kOk : link_result::kFailed;
}

int OrloLinker::SetCameraAlarm(int camera, bool on)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    // On and off are the same external event with the same flags and differ only in the last two
    // numbers, 86400 and 10 against 0 and 0. A library result of 0 counts as failure here, whereas
    // SetExternalEvent accepts it.
    return m_module->SetExternalEvent(camera - 1, false, true, on ? 86400 : 0, on ? 10 : 0) > 0 ? link_result::kOk
                                                                                                : link_result::kFailed;
}

int OrloLinker::SetDetectorEnabled(int camera, bool enabled)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    return m_module->SetDMCamStatus(camera - 1, enabled) > 0 ? link_result::kOk : link_result::kFailed;
}

int OrloLinker::SetExternalEvent(int camera, bool a, bool b, int c, int d)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    return m_module->SetExternalEvent(camera - 1, a, b, c, d) >= 0 ? link_result::kOk : link_result::kFailed;
}

int OrloLinker::SetExternalEventX(int handle, int value)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    // The handle goes to the library unchanged; the subtraction of 1 applies to camera numbers
    // only.
    return m_module->SetExternalEvent_X(handle, value) >= 0 ? link_result::kOk : link_result::kFailed;
}

int OrloLinker::SwitchMonitorCamera(int handle, int camera)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    return m_module->ExtPultSwitchCam(handle, camera - 1) >= 0 ? link_result::kOk : link_result::kFailed;
}

// The common end of the three CameraTele methods. The block must have 16 bytes, and with
// useStoredSpeeds its bytes 4 and 5 are overwritten, which is why it is not const.
int OrloLinker::SendTele(int camera, TOrloTeleFunction function, unsigned char* block, bool useStoredSpeeds)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    bool present = false;
    // Two different refusals follow: no valid handle for the camera gives kBadArgument, while a
    // valid handle with present still false gives kNotAvailable.
    const int handle = m_servers.FindCameraServer(camera - 1, &present);
    if (handle <= 0)
        return link_result::kBadArgument;
    if (!present)
        return link_result::kNotAvailable;
    if (useStoredSpeeds) {
        // The speed lock is taken while the link lock is held, always in this order.
        int horizontal = 0, vertical = 0;
        // The speeds are looked up under the caller's camera number, the one SetHorizontalSpeed
        // and SetVerticalSpeed store under, not under the index used for the library.
        m_speeds->Stored(camera, &horizontal, &vertical);
        block[4] = static_cast<unsigned char>(horizontal);
        block[5] = static_cast<unsigned char>(vertical);
    }
    // The handle is used under the same hold of the lock that found it, so the server list cannot
    // change under that lock in between.
    return m_module->OrloCamTele(handle, camera - 1, function, block) > 0 ? link_result::kOk : link_result::kFailed;
}

int OrloLinker::CameraTele(int camera, TOrloTeleFunction function, int horizontalSpeed, int verticalSpeed, int value)
{
    unsigned char block[16] = {};
    // Clamped before the cast, as narrowing to a byte would otherwise wrap a large speed round to
    // a small one.
    block[4] = static_cast<unsigned char>(PtzSpeeds::Clamp(horizontalSpeed));
    block[5] = static_cast<unsigned char>(PtzSpeeds::Clamp(verticalSpeed));
    // Only the low eight bits travel: 300 is sent as 44, and -1 as 255.
    block[8] = static_cast<unsigned char>(value & 0xFF);
    return SendTele(camera, function, block, false);
}

int OrloLinker::CameraTeleRaw(int camera, TOrloTeleFunction function, const unsigned char* block)
{
    if (!block)
        return link_result::kBadArgument;
    unsigned char copy[16];
    // The caller must supply at least 16 readable bytes. The copy leaves the caller's block const,
    // and passing false keeps its own bytes 4 and 5.
    std::memcpy(copy, block, sizeof copy);
    return SendTele(camera, function, copy, false);
}

int OrloLinker::CameraTeleDefault(int camera, TOrloTeleFunction function)
{
    unsigned char block[16] = {};
    // The zero speeds in the block are replaced in SendTele, after the camera's server has been
    // found.
    return SendTele(camera, function, block, true);
}

int OrloLinker::SetHorizontalSpeed(int camera, int speed)
{
    // Stores the speed only; nothing is sent to the camera until CameraTeleDefault uses it. This
    // works without a loaded library too.
    m_speeds->SetHorizontal(camera, speed);
    return link_result::kOk;
}

int OrloLinker::SetVerticalSpeed(int camera, int speed)
{
    m_speeds->SetVertical(camera, speed);
    return link_result::kOk;
}

int OrloLinker::GetHorizontalSpeed(int camera, int* speed)
{
    const int stored = m_speeds->Horizontal(camera);
    // The caller may pass null; the result is kOk either way.
    if (speed)
        *speed = stored;
    return link_result::kOk;
}

int OrloLinker::GetVerticalSpeed(int camera, int* speed)
{
    const int stored = m_speeds->Vertical(camera);
    if (speed)
        *speed = stored;
    return link_result::kOk;
}

int OrloLinker::UnsupportedOperationA(int)
{
    // Answers the same without looking at the library or the lock.
    return link_result::kNotSupported;
}

int OrloLinker::UnsupportedOperationB(int, int)
{
    return link_result::kNotSupported;
}
