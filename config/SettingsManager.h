#pragma once

#include <QString>

#include <string>

struct GeneralSettings;
struct MapRecord;

// What kept a map file from being read beyond a file that cannot be opened
// or parsed: a file that lists more cameras than a map holds
// (camera_limits::kCamerasMax) is damaged.
struct MapFileDamage
{
    int cameras = 0; // the cameras the damaged file lists; 0 when it is not damaged
};

// Reads and writes settings.xml and the map files. The readers fill a record
// the caller prepared with its defaults; fields the file lacks keep their
// values. Paths are converted to the local 8-bit code page. A file nested
// deeper than the configuration files ever are is refused as malformed.
//
// Passwords and the map server's key are written protected for the user. A
// protected value that cannot be opened is read as the stored text and
// written back unchanged; a value that cannot be protected fails the save.
class SettingsManager
{
public:
    // True when the file was parsed and has a root element.
    static bool ReadSettings(const QString& path, GeneralSettings& settings);
    // ReadSettings on the bytes of a file already in memory.
    static bool ReadSettingsFromBytes(const std::string& bytes, GeneralSettings& settings);
    // False for an empty path, a secret that cannot be protected or a failed
    // save; then the previous file is left as it was.
    static bool WriteSettings(const QString& path, const GeneralSettings& settings);

    // False for a null record, an empty path, an unparsable file, a file
    // without a root element or a damaged file (said in *damage, when
    // given); a damaged file leaves the record as it was.
    static bool ReadMapFile(const QString& path, MapRecord* map, MapFileDamage* damage = nullptr);
    // ReadMapFile on the bytes of a file already in memory.
    static bool ReadMapFromBytes(const std::string& bytes, MapRecord* map, MapFileDamage* damage = nullptr);
    // False for a null record, an empty path, a secret that cannot be
    // protected or a failed save; then the previous file is left as it was.
    static bool WriteMapFile(const QString& path, const MapRecord* map);
};
