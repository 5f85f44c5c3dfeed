#pragma once

#include <QString>

struct GeneralSettings;
struct MapRecord;

// Reads and writes settings.xml and the map files. The readers fill a record
// the caller prepared with its defaults; fields the file lacks keep their
// values. Paths are converted to the local 8-bit code page.
class SettingsManager
{
public:
    // True when the file was parsed and has a root element.
    static bool ReadSettings(const QString& path, GeneralSettings& settings);
    // False for an empty path or when the file could not be saved; a failed
    // save leaves the previous file as it was.
    static bool WriteSettings(const QString& path, const GeneralSettings& settings);

    // False for a null record, an empty path, an unparsable file or a file
    // without a root element.
    static bool ReadMapFile(const QString& path, MapRecord* map);
    // False for a null record, an empty path or a failed save.
    static bool WriteMapFile(const QString& path, const MapRecord* map);
};
