#pragma once

#include <QString>

#include <string>

// Turning a map's name and its image path into files inside the maps
// directory. Both come from map files, which anyone may hand over, so a name
// or path that could reach outside that directory is refused.

// True when the name can be a file name in the maps directory on any system
// the maps may be copied to: not empty, not starting with a dot, without a
// path separator ('/' or '\'), control character (NUL included) or any of
// < > : " | ? *. Other bytes, the locale's letters among them, are fine.
// A refused name gets a short reason in why.
bool IsSafeMapName(const std::string& name, std::string* why = nullptr);

// "<mapsDirectory>/<name>.xml", or an empty path (and a debug line) when the
// name is refused.
QString MapFilePath(const QString& mapsDirectory, const std::string& name);

// The map image's path inside the maps directory (subfolders allowed), or an
// empty path when the image path is empty, absolute, holds a control
// character or leads out of the directory.
QString MapImagePath(const QString& mapsDirectory, const std::string& imagePath);
