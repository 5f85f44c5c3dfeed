/*
 * Escapes outside text, decoded from the local 8-bit encoding, character by character so that a
 * terminal can show it.
 */
#include "ProbeText.h"

#include <QChar>
#include <QString>

namespace probe {

std::string Printable(const std::string& local)
{
    const QString text = QString::fromLocal8Bit(local.data(), static_cast<int>(local.size()));
    QString out;
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || c == QChar('\\') ||
            c.isSurrogate() || c == QChar::ReplacementCharacter)
            out += QString("\\u{%1}").arg(c.unicode(), 0, 16);
        else
            out += c;
    }
    const QByteArray bytes = out.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace probe
