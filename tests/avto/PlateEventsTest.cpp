// Plate events from the servers' event texts, their times, the queue, and
// the camera state codes of the status tick.

#include "app/OrloAvtoHelper.h"
#include "serverlink/IOrloServerManager.h"

#include <QTextCodec>

#include <gtest/gtest.h>

#include <cstring>

using avto::OrloAvtoHelper;

namespace {

// OLE date of a moment (days since 1899-12-30).
double Ole(int days, int milliseconds)
{
    return days + milliseconds / 86400000.0;
}

class EventMonitor : public ::testing::Test
{
protected:
    // Texts are held in the locale's encoding; here it is UTF-8.
    void SetUp() override { QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8")); }
    void TearDown() override { QTextCodec::setCodecForLocale(nullptr); }
};

} // namespace

TEST_F(EventMonitor, PlateEventsFromEventTexts)
{
    struct Case
    {
        const char* text;
        bool queued;
        int camera; // 1-based, as delivered
        const char* plate;
        double time;
    };
    // 2016-02-01 is day 42401 after 1899-12-30.
    const Case cases[] = {
        {"<W>4097</W><C>4</C><S>А123ВС77</S><T>01.02.2016 10:11:12.5</T>", true, 5, "А123ВС77",
         Ole(42401, ((10 * 60 + 11) * 60 + 12) * 1000 + 5)},
        {"<W>4096</W><C>4</C><S>X</S>", false, 0, "", 0},
        {"<W>4097</W><C>1025</C><S>X</S>", false, 0, "", 0},
        {"<W>4097</W><C>1024</C><S>X</S>", true, 1025, "X", 0},
        {"<W>4097</W><C>-1</C><S>X</S>", false, 0, "", 0},
        {"<W>4097</W><C>7<S>X</S>", true, 1, "X", 0}, // no closing tag: empty field, index 0
        {"<C>4</C><S>X</S>", false, 0, "", 0},        // no type
        {"<W> +4097xyz</W><C>2</C><S>X</S>", true, 3, "X", 0},
        // Times that name no date of the calendar give 0.
        {"<W>4097</W><C>0</C><S>X</S><T>31.02.2016 10:00:00</T>", true, 1, "X", 0},
        {"<W>4097</W><C>0</C><S>X</S><T>29.02.2015 10:00:00</T>", true, 1, "X", 0},
        {"<W>4097</W><C>0</C><S>X</S><T>01.13.2016 10:00:00</T>", true, 1, "X", 0},
        {"<W>4097</W><C>0</C><S>X</S><T>01.01.1399 10:00:00</T>", true, 1, "X", 0},
        {"<W>4097</W><C>0</C><S>X</S><T>99999999999999999999999.01.2016 10:00:00</T>", true, 1, "X", 0},
        {"<W>4097</W><C>0</C><S>X</S><T>yesterday</T>", true, 1, "X", 0},
        // A leap day, and hours, minutes and seconds that carry over.
        {"<W>4097</W><C>0</C><S>X</S><T>29.02.2016 00:00:00</T>", true, 1, "X", Ole(42429, 0)},
        {"<W>4097</W><C>0</C><S>X</S><T>at 01.02.2016 25:61:61.500 here</T>", true, 1, "X",
         Ole(42402, ((2 * 60 + 2) * 60 + 1) * 1000 + 500)},
        // A fraction counts milliseconds: digits beyond the third are less.
        {"<W>4097</W><C>0</C><S>X</S><T>01.02.2016 10:11:12.987654321987654321987654321</T>", true, 1, "X",
         Ole(42401, ((10 * 60 + 11) * 60 + 12) * 1000 + 987)},
        // A plate of more than 16 bytes keeps only whole characters.
        {"<W>4097</W><C>0</C><S>ЖЖЖЖЖЖЖЖЖ</S>", true, 1, "ЖЖЖЖЖЖЖЖ", 0},
        {"<W>4097</W><C>0</C><S>A12345678901234Ж</S>", true, 1, "A12345678901234", 0},
    };
    for (const Case& c : cases) {
        OrloAvtoHelper helper(nullptr);
        helper.ParseEvent(c.text, 7);
        char plate[OrloAvtoHelper::kPlateBytes + 1];
        std::memset(plate, '#', sizeof plate);
        int handle = 0, camera = 0;
        double time = -1;
        const int result = helper.GetNextPlateEvent(plate, &handle, &camera, &time);
        ASSERT_EQ(result == 0, c.queued) << c.text;
        if (!c.queued) {
            EXPECT_EQ(result, OrloAvtoHelper::kNoEvent);
            continue;
        }
        EXPECT_EQ(handle, 7);
        EXPECT_EQ(camera, c.camera) << c.text;
        EXPECT_STREQ(plate, c.plate) << c.text;
        EXPECT_NEAR(time, c.time, 1e-9) << c.text;
    }
}

TEST_F(EventMonitor, ElevenEventsBeforeATickLoseTheFirst)
{
    OrloAvtoHelper helper(nullptr);
    for (int i = 0; i < 11; ++i)
        helper.ParseEvent("<W>4097</W><C>" + std::to_string(i) + "</C><S>P" + std::to_string(i) + "</S>", 1);
    EXPECT_EQ(helper.QueuedEvents(), 10);
    char plate[17];
    int camera = 0;
    for (int i = 1; i <= 10; ++i) {
        ASSERT_EQ(helper.GetNextPlateEvent(plate, nullptr, &camera, nullptr), 0);
        EXPECT_EQ(camera, i + 1);
        EXPECT_EQ(std::string(plate), "P" + std::to_string(i));
    }
    EXPECT_EQ(helper.GetNextPlateEvent(plate, nullptr, &camera, nullptr), OrloAvtoHelper::kNoEvent);
}

TEST(CameraStateCodes, MarkedThenNotWorkingThenAlarmOnMapsThatShowIt)
{
    struct Case
    {
        bool marked, working, motion, showAlarms;
        int code;
    };
    using namespace camera_state;
    const Case cases[] = {
        {true, false, true, true, kMarked},      {true, true, false, false, kMarked},
        {false, false, true, true, kNotWorking}, {false, false, false, false, kNotWorking},
        {false, true, true, true, kInAlarm},     {false, true, true, false, kWorking},
        {false, true, false, true, kWorking},
    };
    for (const Case& c : cases) {
        CameraStatusInfo status;
        status.marked = c.marked;
        status.working = c.working;
        status.status.motion = c.motion;
        EXPECT_EQ(avto::CameraStateCode(status, c.showAlarms), c.code)
            << c.marked << c.working << c.motion << c.showAlarms;
    }
}
