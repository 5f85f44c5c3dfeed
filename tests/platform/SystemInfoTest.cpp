/*
 * Checks the platform helpers against the standard clock and Qt's message stream. The logging
 * tests capture what is emitted, and the last one changes the process environment and Qt's filter
 * rules, then sets a known state before it ends.
 */
#include "platform/SystemInfo.h"
#include "platform/DebugOutput.h"
#include "support/TestSupport.h"

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

using test_support::MessageCapture;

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
    // tm_gmtoff is in seconds east of UTC: at UTC+2 it is 7200, which adds 7,200,000 ms.
    const std::int64_t expected = static_cast<std::int64_t>(now) * 1000 + std::int64_t(local.tm_gmtoff) * 1000;
    // time() drops the fraction of a second, so up to 999 ms of the tolerance is rounding; the
    // rest allows for a delay between the two readings.
    EXPECT_NEAR(static_cast<double>(platform::LocalWallClockMs()), static_cast<double>(expected), 2000.0);
}

TEST(SystemInfo, DebugOutputGoesToTheDefaultCategory)
{
    MessageCapture capture;
    platform::DebugOutput("\nError: 10061");
    EXPECT_EQ(capture.Categories(), QStringList{"default"});
    EXPECT_EQ(capture.Lines(), QStringList{"\nError: 10061"});
}

TEST(SystemInfo, DebugLinesAreOffUnlessAskedFor)
{
    // Qt ranks rules from these variables above those set in code.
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
        MessageCapture capture;
        platform::DebugOutput("per-frame line");
        qWarning("a warning");
        const QStringList expected =
            c.shown ? QStringList{"per-frame line", "a warning"} : QStringList{"a warning"}; // warnings always shown
        EXPECT_EQ(capture.Lines(), expected) << (c.flag ? c.flag : "unset");
    }
    unsetenv("LOKTARA_DEBUG");
    // Filter rules are process-wide, so debug lines are left on for later tests.
    QLoggingCategory::setFilterRules("default.debug=true");
}
