#include "config/LocalText.h"

#include <QTextCodec>

#include <gtest/gtest.h>

namespace {

// Runs with the locale's codec set to one of that name.
class LocalCodec
{
public:
    explicit LocalCodec(const char* name) : m_before(QTextCodec::codecForLocale())
    {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName(name));
    }
    ~LocalCodec() { QTextCodec::setCodecForLocale(m_before); }

private:
    QTextCodec* m_before;
};

} // namespace

// Servers write Windows-1251; a desktop whose locale is UTF-8 still reads
// their Cyrillic, and a text that is UTF-8 or plain ASCII as it is.
TEST(LocalText, ServerTextsInTheServersCodePage)
{
    const QString plate = QString::fromUtf8("А123ВС77");
    const struct
    {
        const char* codec;
        std::string bytes;
        QString expected;
    } cases[] = {
        {"UTF-8",
         "\xC0"
         "123"
         "\xC2\xD1"
         "77",
         plate},
        {"UTF-8", plate.toUtf8().toStdString(), plate},
        {"UTF-8", "A123BC77", QStringLiteral("A123BC77")},
        {"windows-1251",
         "\xC0"
         "123"
         "\xC2\xD1"
         "77",
         plate},
    };
    for (const auto& c : cases) {
        LocalCodec codec(c.codec);
        EXPECT_EQ(FromServerText(c.bytes), c.expected) << c.codec << " " << c.bytes;
    }
    // Everything else keeps to the locale's codec alone.
    LocalCodec codec("UTF-8");
    EXPECT_NE(FromLocal8Bit("\xC0"
                            "123"),
              QString::fromUtf8("А123"));
}
