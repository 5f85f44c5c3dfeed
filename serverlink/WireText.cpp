/*
 * Converts text between the locale's encoding and Windows-1251 by way of Unicode, and builds the
 * wire password on top of that.
 */
#include "WireText.h"

#include "wire/PasswordKeys.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>

namespace {

// Looked up at the first call and kept, as searching codecs by name each time would be wasteful.
QTextCodec* Windows1251()
{
    static QTextCodec* codec = QTextCodec::codecForName("Windows-1251");
    return codec;
}

} // namespace

std::string WireToLocal(const std::string& windows1251)
{
    const QString text = Windows1251()->toUnicode(windows1251.data(), static_cast<int>(windows1251.size()));
    const QByteArray local = QTextCodec::codecForLocale()->fromUnicode(text);
    return std::string(local.constData(), static_cast<std::size_t>(local.size()));
}

std::string LocalToWire(const std::string& local)
{
    const QString text = QTextCodec::codecForLocale()->toUnicode(local.data(), static_cast<int>(local.size()));
    const QByteArray wire = Windows1251()->fromUnicode(text);
    return std::string(wire.constData(), static_cast<std::size_t>(wire.size()));
}

// The conversion comes first because Windows-1251 holds each character in one byte, so counting
// bytes then counts characters.
std::string NormalizePassword(const std::string& localPassword)
{
    return orlo_protocol::PasswordOnTheWire(LocalToWire(localPassword));
}
