/*
 * Turns calls on the client library into calls through a table of function pointers, filled either
 * from a loaded library file or from the built-in functions. Load has to run first; after that a
 * wrapper names its table position, and Call casts the entry, runs it and returns the result. For
 * a loaded library the call goes through RunGuarded, and a fault is turned into a zero result and
 * a text kept for LastModuleFault. That text has a mutex of its own, while the tables have none.
 */
#include "OrloModule.h"

#include "clientlib/BuiltinTable.h"
#include "clientlib/OrloApi.h"
#include "clientlib/TServerDM.h"
#include "platform/FaultGuard.h"
#include "wire/OrloLimits.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_faultMutex;
char g_lastFault[128] = {};

// Operation "Data" with code 0xC0000005 gives "!SEHData: Exception 0xc0000005". The text replaces
// the previous one, and snprintf cuts it to 127 characters plus the terminator.
void SetLastFault(const char* operation, std::uint32_t code)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    std::snprintf(g_lastFault, sizeof g_lastFault, "!SEH%s: Exception 0x%08lx", operation,
                  static_cast<unsigned long>(code));
}

// The export name of every table position, in the maker's library.
const char* const kExportNames[] = {
#define ORLO_EXPORT_NAME(pos, name, code, ret, params, args, builtin) "@" #name "$qqs" code,
    ORLO_FUNCTIONS(ORLO_EXPORT_NAME)
#undef ORLO_EXPORT_NAME
};
// Load indexes these names by table position, so their order has to be that of the table, and
// their count has to match kTableSize or its loop would read past the end.
static_assert(sizeof kExportNames / sizeof kExportNames[0] == 50, "the table has 50 functions");

// Not one of the maker's functions: our stand-in library offers it so that
// the program can end exchanges in progress when it quits.
const char* const kInterruptExport = "LoktaraInterruptExchanges";

const char* const kLibraryNames[] = {"OrloDll9.dll", "OrloDll8.dll", "OrloDll7.dll", "OrloDll6.dll", "OrloDll5.dll",
                                     "OrloDll4.dll", "OrloDll3.dll", "OrloDll2.dll", "OrloDll1.dll", "OrloDll.dll"};

} // namespace

std::string LastModuleFault()
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    return g_lastFault;
}

OrloDllModule::OrloDllModule(std::string libraryDirectory) : m_directory(std::move(libraryDirectory)) {}

OrloDllModule::~OrloDllModule()
{
    // The library stays loaded until the process ends.
    m_library.Detach();
}

bool OrloDllModule::HasEntry(int position) const
{
    return position >= 0 && position < kTableSize && m_table[position] != nullptr;
}

int OrloDllModule::Load()
{
    if (!m_library.IsLoaded()) {
        bool loaded = false;
        for (const char* name : kLibraryNames) {
            // With the directory "lib" the first try is "lib/OrloDll9.dll"; without a directory
            // the bare name is left to the loader's own search.
            const std::string file = m_directory.empty() ? name : m_directory + "/" + name;
            if (m_library.Load(file)) {
                loaded = true;
                break;
            }
        }
        if (!loaded)
            return kNotLoaded;
    }
    // A null entry is not treated as an error here; Call checks for it at the time of use.
    for (int i = 0; i < kTableSize; ++i)
        m_table[i] = reinterpret_cast<Entry>(m_library.Symbol(kExportNames[i]));
    m_interrupt = reinterpret_cast<Entry>(m_library.Symbol(kInterruptExport));
    m_loaded = true;
    return 0;
}

int OrloDllModule::Unload()
{
    m_loaded = false;
    m_library.Free();
    // The pointers lead into the library just freed, so they are cleared; Call then returns zero
    // instead of jumping to code that may be gone.
    for (Entry& entry : m_table)
        entry = nullptr;
    m_interrupt = nullptr;
    return 0;
}

// Looks at OrloDll.dll itself, even when Load took one of the numbered files, and does not need
// the library to be loaded.
bool OrloDllModule::GetVersion(unsigned& major, unsigned& minor, unsigned& release, unsigned& build) const
{
    platform::VersionRecord v;
    const bool found =
        platform::ReadVersionRecord(m_directory.empty() ? std::string("OrloDll.dll") : m_directory + "/OrloDll.dll", v);
    major = v.major;
    minor = v.minor;
    release = v.release;
    build = v.build;
    return found;
}

// The function type is built from Ret and from the argument types as passed, and nothing checks it
// against the real function. In OpenServer it becomes int (*)(char*, char*, int, int, int), so
// changing a wrapper's parameter type changes the call that is made.
template <int Position, typename Ret, typename... Params>
Ret OrloDllModule::Call(const char* operation, Params... params)
{
    using Function = Ret (*)(Params...);
    const auto function = reinterpret_cast<Function>(m_table[Position]);
    // An unbound entry gives 0 or 0.0, the same as a faulting call, but leaves the last-fault text
    // alone.
    if (!function)
        return Ret{};
    if (!m_guarded)
        return function(params...);
    Ret result{};
    const std::uint32_t code = platform::RunGuarded([&] { result = function(params...); });
    if (code != 0) {
        SetLastFault(operation, code);
        return Ret{};
    }
    return result;
}

int OrloDllModule::OpenServer(char* name, char* address, int port, int bandwidth, int options)
{
    return Call<0, int>("OpenServer", name, address, port, bandwidth, options);
}
int OrloDllModule::CloseAll()
{
    return Call<1, int>("CloseAll");
}
int OrloDllModule::Data(TServerData* out, char* password, int handle)
{
    return Call<2, int>("Data", out, password, handle);
}
int OrloDllModule::RepairConnection(int handle)
{
    return Call<3, int>("RepairConnection", handle);
}
int OrloDllModule::State(TSocketState* out, int handle)
{
    return Call<4, int>("State", out, handle);
}
int OrloDllModule::WD(int* counter)
{
    return Call<5, int>("WD", counter);
}
int OrloDllModule::GetAlarmInfo(int camera, TCamAlarmData* out)
{
    return Call<7, int>("GetAlarmInfo", camera, out);
}
int OrloDllModule::SetExternalEvent(int camera, bool a, bool b, int c, int d)
{
    return Call<8, int>("SetExternalEvent", camera, a, b, c, d);
}
int OrloDllModule::SetExternalEvent_X(int handle, int value)
{
    return Call<9, int>("SetExternalEvent_X", handle, value);
}
int OrloDllModule::GetDMCamStatus(int camera)
{
    return Call<10, int>("GetDMCamStatus", camera);
}
int OrloDllModule::SetDMCamStatus(int camera, bool on)
{
    return Call<11, int>("SetDMCamStatus", camera, on);
}
int OrloDllModule::GetRealSerialAJPG(int handle, int* count, TRealCamReqFromServer* records, unsigned char* data)
{
    return Call<16, int>("GetRealSerialAJPG", handle, count, records, data);
}
int OrloDllModule::GetCamsStatus(int handle, TCamStatusData* out)
{
    // The buffer is made on the first status call and kept for later ones. It goes to the library
    // as a third argument that callers of this method do not see.
    if (m_statusScratch.empty())
        m_statusScratch.resize(orlo_limits::kStatusScratchSize);
    return Call<18, int>("GetCamsStatus", handle, out, m_statusScratch.data());
}
int OrloDllModule::GetProtocolEvent(int handle, char* text)
{
    return Call<19, int>("GetProtocolEvent", handle, text);
}
int OrloDllModule::ProtocolItemCount(int handle)
{
    return Call<20, int>("ProtocolItemCount", handle);
}
int OrloDllModule::ProtocolGetStartItem(int handle)
{
    return Call<21, int>("ProtocolGetStartItem", handle);
}
int OrloDllModule::ProtocolRead(int handle, int* item, void* buffer, int capacity)
{
    return Call<22, int>("ProtocolRead", handle, item, buffer, capacity);
}
int OrloDllModule::ReadCamName(int handle, int camera, void* buffer, int* length)
{
    return Call<37, int>("ReadCamName", handle, camera, buffer, length);
}
int OrloDllModule::Arch_Open(int channel)
{
    return Call<40, int>("Arch_Open", channel);
}
int OrloDllModule::Arch_Close(int channel)
{
    return Call<41, int>("Arch_Close", channel);
}
int OrloDllModule::Arch_GetInfo(int channel, double* begin, double* end)
{
    return Call<42, int>("Arch_GetInfo", channel, begin, end);
}
double OrloDllModule::Arch_GetCurrent(int channel)
{
    return Call<43, double>("Arch_GetCurrent", channel);
}
int OrloDllModule::Arch_FindData(int channel, double time, bool forward)
{
    return Call<44, int>("Arch_FindData", channel, time, forward);
}
int OrloDllModule::Arch_ReadNextAJPG(int channel, int step, int* camera, bool* cameraMask, int* value, double* time,
                                     void* extra, int* extraLength, void* data, int* dataLength)
{
    return Call<45, int>("Arch_ReadNextAJPG", channel, step, camera, cameraMask, value, time, extra, extraLength, data,
                         dataLength);
}
int OrloDllModule::Arch_ReadPrevAJPG(int channel, int step, int* camera, bool* cameraMask, int* value, double* time,
                                     void* extra, int* extraLength, void* data, int* dataLength)
{
    return Call<46, int>("Arch_ReadPrevAJPG", channel, step, camera, cameraMask, value, time, extra, extraLength, data,
                         dataLength);
}
int OrloDllModule::OrloCamTele(int handle, int camera, TOrloTeleFunction function, unsigned char* block)
{
    return Call<47, int>("OrloCamTele", handle, camera, function, block);
}
int OrloDllModule::ExtPultSwitchCam(int handle, int value)
{
    return Call<48, int>("ExtPultSwitchCam", handle, value);
}

bool OrloDllModule::InterruptExchanges()
{
    if (!m_interrupt)
        return false;
    // This entry returns nothing and has no table position, so Call cannot serve it, and the
    // choice between guarded and direct is repeated here. A fault gives false, like a missing
    // entry.
    const auto function = reinterpret_cast<void (*)()>(m_interrupt);
    if (!m_guarded) {
        function();
        return true;
    }
    const std::uint32_t code = platform::RunGuarded([&] { function(); });
    if (code != 0)
        SetLastFault("InterruptExchanges", code);
    return code == 0;
}

OrloDllCustomLibModule::OrloDllCustomLibModule()
{
    m_guarded = false;
}

// Loads no file and has no failure result. BuiltinFunction has to follow the same position order
// as the maker's table, because the inherited wrappers use the same numbers for both.
int OrloDllCustomLibModule::Load()
{
    for (int i = 0; i < kTableSize; ++i)
        m_table[i] = clientlib::BuiltinFunction(i);
    m_interrupt = reinterpret_cast<Entry>(&clientlib::InterruptExchanges);
    m_loaded = true;
    return 0;
}

int OrloDllCustomLibModule::Unload()
{
    // The table stays bound, since these functions are part of the program; IsLoaded is what tells
    // a caller that the module is no longer to be used.
    m_loaded = false;
    return 0;
}
