#pragma once

class FramePath;
class IOrloModule;

namespace platform {
class CriticalSection;
}

// The link's archive channels (0 to 3): opening and closing them, seeking,
// and asking their range and position. Each call tries the link lock for
// about 175 ms and gives up with -1; without a library it answers -510, for
// a channel past 3 -5.
class ArchiveControl
{
public:
    static constexpr int kChannels = 4;

    ArchiveControl(IOrloModule& module, bool libraryLoaded, FramePath& frames, platform::CriticalSection& lock);

    // Opening closes the channel first, then needs a range whose begin comes
    // before its end.
    int Open(int channel, bool open);
    int Seek(int channel, double time, bool forward);
    int Range(int channel, double* begin, double* end);
    int Position(int channel, double* time);

private:
    // The call's result with the channel checked and the lock held.
    template <typename Call> int Locked(int channel, Call call);

    IOrloModule& m_module;
    const bool m_libraryLoaded;
    FramePath& m_frames;
    platform::CriticalSection& m_lock;
};
