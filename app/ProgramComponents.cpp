/*
 * Gathers name and version pairs for the program and its libraries, then turns such a list into
 * plain text. Most versions come from calls into the loaded libraries; libjpeg-turbo and libyuv
 * are read from header macros and marked as build-time values. The two steps share no state, so
 * the text shows whatever list the caller passes in.
 */
#include "ProgramComponents.h"

#include "app/Startup.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QStringList>

#include <jconfig.h>
#include <libyuv/version.h>
#include <sodium.h>
#include <sqlite3.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
}

namespace about {

namespace {

// The # operator takes its argument unexpanded, so the second macro is needed to expand a version
// macro first; used directly, this one would yield the macro's name.
#define LOKTARA_TEXT(x) #x
#define LOKTARA_MACRO_TEXT(x) LOKTARA_TEXT(x)

QString AsBuilt(const QString& version)
{
    return QCoreApplication::translate("ProgramComponents", "%1 (при сборке)").arg(version);
}

// A version number as the FFmpeg libraries pack it.
QString FfmpegVersion(unsigned version)
{
    // Major sits above bit 16, minor and micro in one byte each: 3934820 gives 60.10.100.
    return QStringLiteral("%1.%2.%3").arg(version >> 16).arg((version >> 8) & 0xff).arg(version & 0xff);
}

} // namespace

std::vector<Component> ProgramComponents()
{
    std::vector<Component> components;
    components.push_back({QStringLiteral("Loktara"), startup::ProgramVersion()});
    components.push_back({QStringLiteral("Qt"), QString::fromLatin1(qVersion())});
    components.push_back({QStringLiteral("libavcodec"),
                          QStringLiteral("%1 (FFmpeg %2)")
                              .arg(FfmpegVersion(avcodec_version()), QString::fromLatin1(av_version_info()))});
    components.push_back(
        {QStringLiteral("libjpeg-turbo"), AsBuilt(QStringLiteral(LOKTARA_MACRO_TEXT(LIBJPEG_TURBO_VERSION)))});
    components.push_back({QStringLiteral("libyuv"), AsBuilt(QString::number(LIBYUV_VERSION))});
    components.push_back({QStringLiteral("libsodium"), QString::fromLatin1(sodium_version_string())});
    components.push_back({QStringLiteral("SQLite"), QString::fromLatin1(sqlite3_libversion())});
    // Read once, so the driver list and the QPSQL line below cannot disagree.
    const QStringList drivers = QSqlDatabase::drivers();
    components.push_back({QCoreApplication::translate("ProgramComponents", "Драйверы Qt SQL"),
                          drivers.isEmpty() ? QCoreApplication::translate("ProgramComponents", "нет")
                                            : drivers.join(QStringLiteral(", "))});
    // Tells only whether the driver is listed; no connection is tried.
    components.push_back({QCoreApplication::translate("ProgramComponents", "Клиент PostgreSQL"),
                          drivers.contains(QStringLiteral("QPSQL"))
                              ? QCoreApplication::translate("ProgramComponents", "драйвер QPSQL есть")
                              : QCoreApplication::translate("ProgramComponents", "драйвера QPSQL нет")});
    return components;
}

QString ComponentsText(const std::vector<Component>& components, const QString& dataFolder)
{
    QStringList lines;
    for (const Component& c : components)
        lines << c.name + QStringLiteral(": ") + c.version;
    // The empty string makes a blank line before the folder; join adds no trailing newline.
    lines << QString() << QCoreApplication::translate("ProgramComponents", "Папка данных: %1").arg(dataFolder);
    return lines.join(QLatin1Char('\n'));
}

} // namespace about
