#include "platform/SystemInfo.h"
#include "platform/DebugOutput.h"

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
