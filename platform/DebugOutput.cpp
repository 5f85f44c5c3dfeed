#include "DebugOutput.h"

#include <QDebug>

namespace platform {

void DebugOutput(const std::string& text)
{
    qDebug().noquote() << QString::fromLocal8Bit(text.data(), static_cast<int>(text.size()));
}

} // namespace platform
