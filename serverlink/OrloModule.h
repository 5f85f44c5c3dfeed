#pragma once

#include "platform/DynamicLibrary.h"
#include "wire/OrloRecords.h"

#include <string>
#include <vector>

// The client library as a table of 50 functions. Kind 1 binds the maker's
// library, found by file name; kind 2 installs our built-in implementation.
class IOrloModule
{
public:
    virtual ~IOrloModule() = default;
    virtual bool IsLoaded() const = 0;
    // 0 on success; -510 when no library file could be loaded.
    virtual int Load() = 0;
    virtual int Unload() = 0;

    virtual int OpenServer(char* name, char* address, int port, int bandwidth, int options) = 0;
    virtual int CloseAll() = 0;
    virtual int Data(TServerData* out, char* password, int handle) = 0;
    virtual int RepairConnection(int handle) = 0;
    virtual int State(TSocketState* out, int handle) = 0;
    virtual int WD(int* counter) = 0;
    virtual int GetAlarmInfo(int camera, TCamAlarmData* out) = 0;
    virtual int SetExternalEvent(int camera, bool a, bool b, int c, int d) = 0;
    virtual int SetExternalEvent_X(int handle, int value) = 0;
    virtual int GetDMCamStatus(int camera) = 0;
    virtual int SetDMCamStatus(int camera, bool on) = 0;
    virtual int GetRealSerialAJPG(int handle, int* count, TRealCamReqFromServer* records, unsigned char* data) = 0;
    // Calls the second form with the module's process-wide scratch buffer.
    virtual int GetCamsStatus(int handle, TCamStatusData* out) = 0;
    virtual int GetProtocolEvent(int handle, char* text) = 0;
    // The server's protocol log: how many items it keeps, the number of its
    // oldest, and one item's text into the buffer (1; -1 when not kept).
    virtual int ProtocolItemCount(int handle) = 0;
    virtual int ProtocolGetStartItem(int handle) = 0;
    virtual int ProtocolRead(int handle, int* item, void* buffer, int capacity) = 0;
    virtual int ReadCamName(int handle, int camera, void* buffer, int* length) = 0;
    virtual int Arch_Open(int channel) = 0;
    virtual int Arch_Close(int channel) = 0;
    virtual int Arch_GetInfo(int channel, double* begin, double* end) = 0;
    virtual double Arch_GetCurrent(int channel) = 0;
    virtual int Arch_FindData(int channel, double time, bool forward) = 0;
    virtual int Arch_ReadNextAJPG(int channel, int step, int* camera, bool* cameraMask, int* value, double* time,
                                  void* extra, int* extraLength, void* data, int* dataLength) = 0;
    virtual int Arch_ReadPrevAJPG(int channel, int step, int* camera, bool* cameraMask, int* value, double* time,
                                  void* extra, int* extraLength, void* data, int* dataLength) = 0;
    virtual int OrloCamTele(int handle, int camera, TOrloTeleFunction function, unsigned char* block) = 0;
    virtual int ExtPultSwitchCam(int handle, int value) = 0;

    // Ends the library's exchanges in progress from another thread, when the
    // library offers that (not one of the 50 functions: our stand-in and
    // built-in libraries have it, the maker's does not): false when it does
    // not.
    virtual bool InterruptExchanges() = 0;
};

// The text of the last fault caught inside a library call, shared by all
// modules ("!SEH" + operation + ": Exception 0x%08lx"); empty when none.
std::string LastModuleFault();

// Kind 1: the maker's library, the first of "OrloDll9.dll" ... "OrloDll.dll"
// that loads. Every call into it runs under the fault guard: a fault inside a
// library we did not build becomes the result 0 and the last-fault text.
class OrloDllModule : public IOrloModule
{
public:
    static constexpr int kNotLoaded = -510;

    // libraryDirectory, when given, is searched instead of the usual places.
    explicit OrloDllModule(std::string libraryDirectory = std::string());
    ~OrloDllModule() override;
    OrloDllModule(const OrloDllModule&) = delete;
    OrloDllModule& operator=(const OrloDllModule&) = delete;

    bool IsLoaded() const override { return m_loaded; }
    int Load() override;
    int Unload() override;

    int OpenServer(char* name, char* address, int port, int bandwidth, int options) override;
    int CloseAll() override;
    int Data(TServerData* out, char* password, int handle) override;
    int RepairConnection(int handle) override;
    int State(TSocketState* out, int handle) override;
    int WD(int* counter) override;
    int GetAlarmInfo(int camera, TCamAlarmData* out) override;
    int SetExternalEvent(int camera, bool a, bool b, int c, int d) override;
    int SetExternalEvent_X(int handle, int value) override;
    int GetDMCamStatus(int camera) override;
    int SetDMCamStatus(int camera, bool on) override;
    int GetRealSerialAJPG(int handle, int* count, TRealCamReqFromServer* records, unsigned char* data) override;
    int GetCamsStatus(int handle, TCamStatusData* out) override;
    int GetProtocolEvent(int handle, char* text) override;
    int ProtocolItemCount(int handle) override;
    int ProtocolGetStartItem(int handle) override;
    int ProtocolRead(int handle, int* item, void* buffer, int capacity) override;
    int ReadCamName(int handle, int camera, void* buffer, int* length) override;
    int Arch_Open(int channel) override;
    int Arch_Close(int channel) override;
    int Arch_GetInfo(int channel, double* begin, double* end) override;
    double Arch_GetCurrent(int channel) override;
    int Arch_FindData(int channel, double time, bool forward) override;
    int Arch_ReadNextAJPG(int channel, int step, int* camera, bool* cameraMask, int* value, double* time, void* extra,
                          int* extraLength, void* data, int* dataLength) override;
    int Arch_ReadPrevAJPG(int channel, int step, int* camera, bool* cameraMask, int* value, double* time, void* extra,
                          int* extraLength, void* data, int* dataLength) override;
    int OrloCamTele(int handle, int camera, TOrloTeleFunction function, unsigned char* block) override;
    int ExtPultSwitchCam(int handle, int value) override;
    // Calls "LoktaraInterruptExchanges", which our stand-in library exports.
    bool InterruptExchanges() override;

    // The version record of "OrloDll.dll": false with all four 0 when the
    // file has none.
    bool GetVersion(unsigned& major, unsigned& minor, unsigned& release, unsigned& build) const;

    // The file that was loaded (empty for none) and whether a table entry is
    // bound, for diagnostics.
    const std::string& LoadedFile() const { return m_library.Path(); }
    bool HasEntry(int position) const;

protected:
    using Entry = void (*)();
    static constexpr int kTableSize = 50;

    template <int Position, typename Ret, typename... Params> Ret Call(const char* operation, Params... params);

    Entry m_table[kTableSize] = {};
    Entry m_interrupt = nullptr;
    platform::DynamicLibrary m_library;
    bool m_loaded = false;
    // Calls run under the fault guard (kind 1); our own built-in functions are
    // called directly, so that a fault in our code is a crash to be found and
    // mended rather than a lock left held behind a swallowed fault.
    bool m_guarded = true;
    std::string m_directory;
    // Room for the second form of the status call; its content is not used.
    std::vector<unsigned char> m_statusScratch;
};

// Kind 2: the built-in implementation; no dynamic library is involved, and
// its functions are called directly.
class OrloDllCustomLibModule : public OrloDllModule
{
public:
    OrloDllCustomLibModule();
    int Load() override;
    int Unload() override;
};
