/*
 * Checks the conversions between OLE times (days since 30.12.1899 as a double, the fraction being
 * the time of day), calendar parts, text and milliseconds since 1970. Fixed dates pin the scale,
 * round trips and midnight pin the rounding, and extreme inputs pin the limits.
 */
#include "utils/OleTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace utils;

TEST(OleTime, KnownDates)
{
    struct Case
    {
        double ole;
        OleDateParts parts;
        const char* text;
    };
    // 36585 is 36526 plus 59 days (31 of January, 28 of February), hence the leap day. The last
    // case adds 47109 seconds and 250 ms to day 46005.
    const Case cases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0, 0}, "30.12.1899 00:00:00"},
        {25569.0, {1970, 1, 1, 0, 0, 0, 0}, "01.01.1970 00:00:00"},
        {25569.5, {1970, 1, 1, 12, 0, 0, 0}, "01.01.1970 12:00:00"},
        {36526.0, {2000, 1, 1, 0, 0, 0, 0}, "01.01.2000 00:00:00"},
        {36585.0, {2000, 2, 29, 0, 0, 0, 0}, "29.02.2000 00:00:00"},
        {46005.0 + (13 * 3600 + 5 * 60 + 9) / 86400.0 + 250 * kOleMillisecond,
         {2025, 12, 14, 13, 5, 9, 250},
         "14.12.2025 13:05:09"},
    };
    for (const Case& c : cases) {
        const OleDateParts p = OleToParts(c.ole);
        EXPECT_EQ(p.year, c.parts.year) << c.text;
        EXPECT_EQ(p.month, c.parts.month) << c.text;
        EXPECT_EQ(p.day, c.parts.day) << c.text;
        EXPECT_EQ(p.hour, c.parts.hour) << c.text;
        EXPECT_EQ(p.minute, c.parts.minute) << c.text;
        EXPECT_EQ(p.second, c.parts.second) << c.text;
        EXPECT_EQ(p.millisecond, c.parts.millisecond) << c.text;
        // The text has no milliseconds: 13:05:09.250 prints as 13:05:09.
        EXPECT_EQ(FormatOleTime(c.ole), c.text);
        EXPECT_NEAR(PartsToOle(c.parts), c.ole, kOleMillisecond / 2) << c.text;
    }
}

TEST(OleTime, MillisecondsSince1970RoundTrip)
{
    EXPECT_DOUBLE_EQ(MsSince1970ToOle(0), 25569.0);
    EXPECT_DOUBLE_EQ(MsSince1970ToOle(86400000), 25570.0);
    // Dividing by a day's milliseconds is rarely exact in binary, so the way back must round, not
    // truncate. The negative value lies one day and 1 ms before 1970.
    for (std::int64_t ms : {std::int64_t(0), std::int64_t(1), std::int64_t(999), std::int64_t(1765717509250),
                            std::int64_t(-86400001), std::int64_t(4102444800123)})
        EXPECT_EQ(OleToMsSince1970(MsSince1970ToOle(ms)), ms) << ms;
}

TEST(OleTime, RoundsToTheNearestMillisecondAcrossMidnight)
{
    // A third of a millisecond before midnight rounds up into the next day.
    const double ole = 36527.0 - kOleMillisecond / 3;
    const OleDateParts p = OleToParts(ole);
    EXPECT_EQ(p.day, 2);
    EXPECT_EQ(p.hour, 0);
    EXPECT_EQ(p.millisecond, 0);
    // Text is cut to the second, not rounded: 23:59:59.998 stays on 1 January.
    EXPECT_EQ(FormatOleTime(36527.0 - 2 * kOleMillisecond), "01.01.2000 23:59:59");
}

TEST(OleTime, NowIsCurrentUtcWithMillisecondResolution)
{
    using namespace std::chrono;
    // Two clock readings enclose OleNow, so the test needs no guessed tolerance.
    const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const double now = OleNow();
    const auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::int64_t ms = OleToMsSince1970(now);
    EXPECT_GE(ms, before);
    EXPECT_LE(ms, after);
    // A whole number of milliseconds.
    EXPECT_NEAR(MsSince1970ToOle(ms), now, kOleMillisecond / 1000);
}

TEST(OleTime, AbsurdValuesStayDefined)
{
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so these inputs
    // must be caught first: NaN gives 0, huge values the nearest limit.
    EXPECT_EQ(OleToMsSince1970(NAN), 0);
    EXPECT_EQ(FormatOleTime(1e300), "31.12.9999 23:59:59");
    EXPECT_EQ(FormatOleTime(-1e300), "01.01.0100 00:00:00");
}
