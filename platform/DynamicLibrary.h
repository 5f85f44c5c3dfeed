#pragma once

#include <string>

namespace platform {

// The file name this platform gives a library known by its Windows name:
// "OrloDll9.dll" becomes "libOrloDll9.so". Names without ".dll" are kept.
std::string LibraryFileName(const std::string& windowsName);

// Where an installed tree keeps the stand-in libraries, relative to its
// root (the executables lie in bin/).
constexpr const char* kInstalledLibraryDirectory = "lib/loktara";

// The directory holding the running executable, without a trailing '/'.
std::string ExecutableDirectory();

// Fixed version record of a library file.
struct VersionRecord
{
    unsigned major = 0;
    unsigned minor = 0;
    unsigned release = 0;
    unsigned build = 0;
};

// Shared libraries on this platform carry no version record: gives false
// with all four numbers 0.
bool ReadVersionRecord(const std::string& windowsName, VersionRecord& version);

// A dynamic library loaded by its Windows file name.
//
// Load() looks in the executable's directory first, then in
// ../lib/loktara beside it (an installed tree), then along the system's usual
// search path. The library is freed when the object is destroyed,
// unless it was detached.
class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool Load(const std::string& windowsName);
    bool IsLoaded() const { return m_handle != nullptr; }
    // Full path of the file that was loaded.
    const std::string& Path() const { return m_path; }
    // The text of the last loader failure, for diagnostics.
    const std::string& LastError() const { return m_error; }

    // Address of an export, or null. A leading '@' of a Windows export name
    // is dropped: ELF reserves '@' for symbol versions, so such exports are
    // published without it.
    void* Symbol(const std::string& exportName) const;

    void Free();
    // Forgets the handle without freeing: the library stays loaded until the
    // process ends.
    void Detach();

private:
    void* m_handle = nullptr;
    std::string m_path;
    std::string m_error;
};

} // namespace platform
