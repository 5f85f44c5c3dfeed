/*
 * Sends text, read in the local 8-bit encoding, to Qt's default logging category and sets its
 * debug rule from the environment.
 */
#include "DebugOutput.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QtGlobal>

namespace platform {

void DebugOutput(const std::string& text)
{
    qDebug().noquote() << QString::fromLocal8Bit(text.data(), static_cast<int>(text.size()));
}

void WarningOutput(const std::string& text)
{
    qWarning().noquote() << QString::fromLocal8Bit(text.data(), static_cast<int>(text.size()));
}

void ConfigureDebugOutput()
{
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES") || qEnvironmentVariableIsSet("QT_LOGGING_CONF"))
        return;
    const QByteArray flag = qgetenv("LOKTARA_DEBUG");
    // Unset, empty and "0" mean off; any other text, even "00", turns debug lines on.
    const bool on = !flag.isEmpty() && flag != "0";
    QLoggingCategory::setFilterRules(on ? QStringLiteral("default.debug=true") : QStringLiteral("default.debug=false"));
}

} // namespace platform
