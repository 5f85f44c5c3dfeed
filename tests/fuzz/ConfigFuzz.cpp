// libFuzzer target: settings.xml and map files as anyone could hand them
// over, read as the program reads them at start (the bytes go through both
// readers), then written back as the program would.

#include "config/GeneralSettings.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "platform/DebugOutput.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

namespace {

QString g_scratch;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    platform::ConfigureDebugOutput();
    g_scratch = QString("/tmp/loktara-config-fuzz-%1.xml").arg(getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    GeneralSettings settings;
    if (SettingsManager::ReadSettingsFromBytes(bytes, settings))
        SettingsManager::WriteSettings(g_scratch, settings);
    MapRecord map;
    if (SettingsManager::ReadMapFromBytes(bytes, &map))
        SettingsManager::WriteMapFile(g_scratch, &map);
    return 0;
}
