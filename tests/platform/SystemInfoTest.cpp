#include "platform/SystemInfo.h"
#include "platform/DebugOutput.h"

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

QString g_category;
QString g_message;

void Capture(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    g_category = context.category;
    g_message = message;
}

} // namespace

TEST(SystemInfo, ClocksAndProcessors)
{
    EXPECT_GE(platform::ProcessorCount(), 1u);

    const std::uint64_t t0 = platform::TickCount64();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(platform::TickCount64() - t0, 20u);

    // Local wall-clock time differs from UTC by the zone's offset.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::int64_t expected = static_cast<std::int64_t>(now) * 1000 + std::int64_t(local.tm_gmtoff) * 1000;
    EXPECT_NEAR(static_cast<double>(platform::LocalWallClockMs()), static_cast<double>(expected), 2000.0);
}

TEST(SystemInfo, DebugOutputGoesToTheDefaultCategory)
{
    const QtMessageHandler previous = qInstallMessageHandler(Capture);
    platform::DebugOutput("\nError: 10061");
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_category, "default");
    EXPECT_EQ(g_message, "\nError: 10061");
}

TEST(SystemInfo, DebugLinesAreOffUnlessAskedFor)
{
    unsetenv("QT_LOGGING_RULES");
    unsetenv("QT_LOGGING_CONF");
    struct Case
    {
        const char* flag; // LOKTARA_DEBUG, or null for unset
        bool shown;
    };
    for (const Case c : {Case{nullptr, false}, Case{"1", true}, Case{"0", false}, Case{"yes", true}}) {
        if (c.flag)
            setenv("LOKTARA_DEBUG", c.flag, 1);
        else
            unsetenv("LOKTARA_DEBUG");
        platform::ConfigureDebugOutput();
        g_message.clear();
        const QtMessageHandler previous = qInstallMessageHandler(Capture);
        platform::DebugOutput("per-frame line");
        const QString debugSeen = g_message;
        qWarning("a warning");
        qInstallMessageHandler(previous);
        EXPECT_EQ(debugSeen, c.shown ? QString("per-frame line") : QString()) << (c.flag ? c.flag : "unset");
        EXPECT_EQ(g_message, "a warning"); // warnings are always shown
    }
    unsetenv("LOKTARA_DEBUG");
    QLoggingCategory::setFilterRules("default.debug=true");
}
