#include "LocalText.h"

#include <QTextCodec>

namespace {

// The IANA number of UTF-8.
constexpr int kUtf8Mib = 106;

} // namespace

std::string ToLocal8Bit(const QString& text)
{
    const QByteArray bytes = QTextCodec::codecForLocale()->fromUnicode(text);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString FromLocal8Bit(const std::string& text)
{
    return QTextCodec::codecForLocale()->toUnicode(text.data(), static_cast<int>(text.size()));
}

QString FromServerText(const std::string& text)
{
    QTextCodec* local = QTextCodec::codecForLocale();
    QTextCodec::ConverterState state;
    const QString decoded = local->toUnicode(text.data(), static_cast<int>(text.size()), &state);
    if (state.invalidChars == 0 || local->mibEnum() != kUtf8Mib)
        return decoded;
    if (QTextCodec* windows = QTextCodec::codecForName("windows-1251"))
        return windows->toUnicode(text.data(), static_cast<int>(text.size()));
    return decoded;
}
