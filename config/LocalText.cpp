/*
 * Both directions pass explicit lengths, so a zero byte inside a text does not cut it short.
 */
#include "LocalText.h"

#include <QTextCodec>

std::string ToLocal8Bit(const QString& text)
{
    const QByteArray bytes = QTextCodec::codecForLocale()->fromUnicode(text);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString FromLocal8Bit(const std::string& text)
{
    return QTextCodec::codecForLocale()->toUnicode(text.data(), static_cast<int>(text.size()));
}
