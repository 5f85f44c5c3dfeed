/*
 * Gives tests polling, file access, temporary folders and a record of Qt's log messages. The
 * record lives in globals, because a Qt message handler is a plain function: creating a
 * MessageCapture empties it and installs the handler, and the capture's methods read it under the
 * mutex the handler writes it with. Captures share that one record, so a second one wipes what the
 * first has collected.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <thread>

namespace test_support {

namespace {

std::mutex g_messagesMutex;
QStringList g_lines;
QStringList g_categories;

// Qt calls this on whichever thread logs, hence the lock. Both lists grow together, so an index
// means the same message in each.
void Capture(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    std::lock_guard<std::mutex> lock(g_messagesMutex);
    g_lines << message;
    g_categories << QString::fromLatin1(context.category ? context.category : "");
}

} // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A last check, for a condition that came true during the final sleep; a zero deadline still
    // gets this one.
    return condition();
}

QString TestData(const char* area, const char* name)
{
    return QString(LOKTARA_TEST_DATA "/%1/%2").arg(area, name);
}

std::string ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::string();
    const QByteArray bytes = f.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool WriteFile(const QString& path, const std::string& content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(content.data(), static_cast<qint64>(content.size())) == static_cast<qint64>(content.size());
}

TempFolder::TempFolder() = default;

TempFolder::~TempFolder()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no test info and the folder is removed as usual. After a
    // failure it stays for inspection and its path is printed.
    if (test && ::testing::Test::HasFailure()) {
        m_dir.setAutoRemove(false);
        std::fprintf(stderr, "kept %s\n", qPrintable(m_dir.path()));
    }
}

bool MakeMapsFolder(const TempFolder& folder, const QString& planName)
{
    if (!QDir(folder.Path()).mkdir("maps"))
        return false;
    return planName.isEmpty() || QFile::copy(TestData("map", "plan-200x100.svg"), folder.File("maps/" + planName));
}

MessageCapture::MessageCapture()
{
    std::lock_guard<std::mutex> lock(g_messagesMutex);
    g_lines.clear();
    g_categories.clear();
    qInstallMessageHandler(Capture);
}

MessageCapture::~MessageCapture()
{
    // Puts back Qt's default handler, not one installed before the capture.
    qInstallMessageHandler(nullptr);
}

QStringList MessageCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(g_messagesMutex);
    return g_lines;
}

QStringList MessageCapture::Categories() const
{
    std::lock_guard<std::mutex> lock(g_messagesMutex);
    return g_categories;
}

bool MessageCapture::Contains(const QString& text) const
{
    std::lock_guard<std::mutex> lock(g_messagesMutex);
    for (const QString& line : g_lines)
        if (line.contains(text))
            return true;
    return false;
}

} // namespace test_support
