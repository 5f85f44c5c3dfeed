/*
 * Builds file paths for maps and their images from names held as local 8-bit text. Each name or
 * path is checked first; a refused one is logged with its reason and gives an empty string, which
 * callers must test for. Only the text is examined, not whether the file exists.
 */
#include "MapNames.h"

#include "config/LocalText.h"

#include <QDebug>
#include <QDir>

#include <cstdio>
#include <cstring>

namespace {

bool IsControl(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

bool HasControl(const std::string& text)
{
    for (char c : text) {
        if (IsControl(c))
            return true;
    }
    return false;
}

bool Refuse(std::string* why, const char* reason)
{
    // The reason is optional; on success the caller's string is left untouched.
    if (why)
        *why = reason;
    return false;
}

// A name or path for a debug line: control characters shown as \xNN.
QString Printable(const std::string& text)
{
    std::string shown;
    for (char c : text) {
        if (IsControl(c)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return FromLocal8Bit(shown);
}

QString WithSlash(const QString& directory)
{
    // An empty directory stays empty, so the result is a relative path and not one at the root.
    return directory.isEmpty() || directory.endsWith('/') ? directory : directory + '/';
}

} // namespace

bool IsSafeMapName(const std::string& name, std::string* why)
{
    if (name.empty())
        return Refuse(why, "the name is empty");
    if (name == "." || name == "..")
        return Refuse(why, "the name is a directory reference");
    if (name.front() == '.')
        return Refuse(why, "the name starts with a dot");
    for (char c : name) {
        if (c == '/' || c == '\\')
            return Refuse(why, "the name contains a path separator");
        if (IsControl(c))
            return Refuse(why, "the name contains a control character");
        // strchr also matches the terminating zero, but a zero byte has already been refused as a
        // control character.
        if (std::strchr("<>:\"|?*", c))
            return Refuse(why, "the name contains a character file systems refuse");
    }
    return true;
}

QString MapFilePath(const QString& mapsDirectory, const std::string& name)
{
    std::string why;
    if (!IsSafeMapName(name, &why)) {
        qDebug().nospace().noquote() << "MapFilePath: the map name \"" << Printable(name)
                                     << "\" refused: " << QString::fromStdString(why);
        return QString();
    }
    return WithSlash(mapsDirectory) + FromLocal8Bit(name) + ".xml";
}

QString MapImagePath(const QString& mapsDirectory, const std::string& imagePath)
{
    if (imagePath.empty())
        return QString();
    const char* why = nullptr;
    QString cleaned;
    if (HasControl(imagePath)) {
        why = "the path contains a control character";
    } else {
        const QString path = FromLocal8Bit(imagePath);
        // Cleaning resolves inner dots before the checks: "a/../b.png" becomes "b.png" and is
        // accepted, while "a/../../b.png" becomes "../b.png" and is refused. A name such as
        // "..b.png" passes, because the test includes the slash.
        cleaned = QDir::cleanPath(path);
        if (path.startsWith('/') || path.startsWith('\\') || QDir::isAbsolutePath(path))
            why = "the path is absolute";
        else if (cleaned == ".." || cleaned.startsWith("../"))
            why = "the path leads out of the maps directory";
        else if (cleaned == ".")
            why = "the path names the maps directory itself";
    }
    if (why) {
        qDebug().nospace().noquote() << "MapImagePath: the image path \"" << Printable(imagePath)
                                     << "\" refused: " << why;
        return QString();
    }
    return WithSlash(mapsDirectory) + cleaned;
}
