#include "ConfigTestSupport.h"

#include <QFile>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Secrets written by the tests are protected with a key in a folder of the
// test run, never in the user's own configuration.
struct PrivateKeyFolder
{
    PrivateKeyFolder()
    {
        dir.setAutoRemove(true);
        setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
    }
    QTemporaryDir dir;
} g_keyFolder;

QStringList g_lines;

void Capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_lines << message;
}

} // namespace

QString ConfigData(const char* name)
{
    return QString(LOKTARA_TEST_DATA "/config/") + name;
}

std::string ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::string();
    const QByteArray bytes = f.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void WriteAll(const QString& path, const std::string& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content.data(), static_cast<qint64>(content.size()));
}

MessageCapture::MessageCapture()
{
    g_lines.clear();
    qInstallMessageHandler(Capture);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(nullptr);
}

const QStringList& MessageCapture::Lines() const
{
    return g_lines;
}

TestDir::TestDir() = default;

TestDir::~TestDir()
{
    if (::testing::Test::HasFailure()) {
        m_dir.setAutoRemove(false);
        std::fprintf(stderr, "kept %s\n", qPrintable(m_dir.path()));
    }
}
