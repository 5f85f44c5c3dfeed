/*
 * Picks the folder for evidence as a path only, without creating or checking it. The home folder
 * stands in when the system names no pictures folder.
 */
#include "EvidenceFolder.h"

#include "config/LocalText.h"

#include <QDir>
#include <QStandardPaths>

QString DefaultEvidenceFolder()
{
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath();
    return pictures + QStringLiteral("/Loktara");
}

QString EvidenceFolder(const EvidenceSettings& settings)
{
    return settings.Folder.empty() ? DefaultEvidenceFolder() : FromLocal8Bit(settings.Folder);
}
