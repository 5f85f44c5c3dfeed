/*
 * Maps Windows library names to Linux ones and loads them with dlopen. Load frees the library held
 * before, then tries its candidate paths in order until one opens, and Symbol searches that
 * handle. Free and Detach both leave the object empty, but only Free calls dlclose, after which
 * addresses obtained from Symbol must not be used.
 */
#include "DynamicLibrary.h"

#include "platform/AsciiCase.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

#include <utility>

namespace platform {

namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size test comes first, as the subtraction would wrap for a shorter text.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

std::string LibraryFileName(const std::string& windowsName)
{
    if (!EndsWith(platform::LowerAscii(windowsName), ".dll"))
        return windowsName;
    const auto slash = windowsName.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? std::string() : windowsName.substr(0, slash + 1);
    // Only the suffix test ignores case; the name keeps its own: "plugins/Foo.DLL" becomes
    // "plugins/libFoo.so".
    const std::string base = windowsName.substr(dir.size(), windowsName.size() - dir.size() - 4);
    return dir + "lib" + base + ".so";
}

std::string ExecutableDirectory()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    // readlink writes no terminating NUL, so the returned length bounds the string.
    std::string path(buffer, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool ReadVersionRecord(const std::string&, VersionRecord& version)
{
    version = VersionRecord{};
    return false;
}

DynamicLibrary::~DynamicLibrary()
{
    Free();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_path(std::move(other.m_path)),
      m_error(std::move(other.m_error))
{
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    if (this != &other) {
        Free();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
    }
    return *this;
}

bool DynamicLibrary::Load(const std::string& windowsName)
{
    Free();
    m_error.clear();
    const std::string fileName = LibraryFileName(windowsName);
    if (fileName.empty()) {
        m_error = "empty library name";
        return false;
    }

    std::string candidates[3];
    int count = 0;
    // A name with a directory is tried exactly as given, with no search.
    if (fileName.find('/') != std::string::npos) {
        candidates[count++] = fileName;
    } else {
        const std::string executableDir = ExecutableDirectory();
        candidates[count++] = executableDir + "/" + fileName;
        // An installed tree keeps the program in bin/ and its libraries in
        // lib/loktara/ beside it.
        candidates[count++] = executableDir + "/../" + kInstalledLibraryDirectory + "/" + fileName;
        // A bare name makes the loader walk the system's search path.
        candidates[count++] = fileName;
    }
    for (int i = 0; i < count; ++i) {
        // Clears any older error, so the text read below belongs to this attempt. After a complete
        // failure m_error describes the last candidate that reported one.
        dlerror();
        // RTLD_NOW resolves undefined symbols at once, so a library lacking a dependency fails
        // here and not at a later call.
        m_handle = dlopen(candidates[i].c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle) {
            m_path = candidates[i];
            link_map* map = nullptr;
            // The loader's own record tells which file a bare name was resolved to; the candidate
            // stands in when it gives no name.
            if (dlinfo(m_handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0])
                m_path = map->l_name;
            return true;
        }
        if (const char* err = dlerror())
            m_error = err;
    }
    return false;
}

void* DynamicLibrary::Symbol(const std::string& exportName) const
{
    if (!m_handle || exportName.empty())
        return nullptr;
    const char* name = exportName.c_str();
    if (name[0] == '@')
        ++name;
    dlerror();
    return dlsym(m_handle, name);
}

void DynamicLibrary::Free()
{
    // m_error is left as it is, which is why Load clears it separately.
    if (m_handle)
        dlclose(m_handle);
    m_handle = nullptr;
    m_path.clear();
}

void DynamicLibrary::Detach()
{
    m_handle = nullptr;
    m_path.clear();
}

} // namespace platform
