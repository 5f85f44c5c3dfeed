// The plate poller against simulated servers whose events cannot be true:
// one that never runs out of them, and events naming cameras the server
// does not carry or times with a fraction beyond reason.

#include "app/OrloAvtoHelper.h"
#include "support/LinkFixture.h"
#include "support/TestSupport.h"

#include <QTextCodec>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

using avto::OrloAvtoHelper;
using avto::ProtocolText;
using test_support::WaitUntil;

namespace {

// OLE date of 01.02.2016 and a time of day in milliseconds.
double February2016(int milliseconds)
{
    return 42401 + milliseconds / 86400000.0;
}

class PollerAgainstServers : public test_support::LinkWithServers
{
protected:
    void SetUp() override { QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8")); }
    void TearDown() override
    {
        m_helper.reset();
        QTextCodec::setCodecForLocale(nullptr);
    }

    // The poller on the fixture's link, every text it hands on kept; each
    // server's protocol log is read back from its oldest item.
    void StartPoller()
    {
        m_helper =
            std::make_unique<OrloAvtoHelper>(std::shared_ptr<IOrloServerManager>(std::shared_ptr<void>(), &m_link));
        m_helper->SetProtocolSink(
            [this](const ProtocolText& text) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_texts.push_back(text);
            },
            [](const std::string&) { return -1LL; });
        m_helper->SetRunning(true);
    }

    std::vector<ProtocolText> Texts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }
    // How many texts handed on hold the part.
    int TextsWith(const std::string& part) const
    {
        int count = 0;
        for (const ProtocolText& t : Texts())
            count += t.text.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
    bool Polled(const std::string& text) const
    {
        for (const ProtocolText& t : Texts())
            if (t.item == -1 && t.text == text)
                return true;
        return false;
    }

    std::unique_ptr<OrloAvtoHelper> m_helper;
    mutable std::mutex m_mutex;
    std::vector<ProtocolText> m_texts;
};

} // namespace

// A server whose events never run out is drained a share at a time: the
// next server's plate is taken while the flood goes on.
TEST_F(PollerAgainstServers, AServerThatNeverRunsOutOfEventsLeavesTheOthersTheirTurn)
{
    sim::OrloSimServer& flooding = AddSim(0, 4);
    sim::OrloSimServer& other = AddSim(4, 4);
    Connect();
    flooding.SetFault(sim::Fault::EndlessEvents);
    StartPoller();
    other.QueuePlate(5, "А123ВС77", "01.02.2016 10:11:12");
    ASSERT_TRUE(WaitUntil([&] { return m_helper->QueuedEvents() == 1; }));
    char plate[OrloAvtoHelper::kPlateBytes + 1];
    int camera = 0;
    ASSERT_EQ(m_helper->GetNextPlateEvent(plate, nullptr, &camera, nullptr), 0);
    EXPECT_EQ(camera, 6);
    EXPECT_STREQ(plate, "А123ВС77");
    EXPECT_GT(TextsWith("flood"), 0);
}

// Events that name a camera the server does not carry are dropped, from
// the read back of its log as from polling, with a debug line; a plate's
// time keeps the milliseconds of a fraction however long.
TEST_F(PollerAgainstServers, EventsOfCamerasTheServerDoesNotCarryAreDroppedAndTimesKeepTheirSecond)
{
    struct Case
    {
        const char* camera; // the <C> field
        const char* time;   // the <T> field
        bool taken;
        double ole; // the plate's time when taken
    };
    const std::string longFraction = "01.02.2016 10:11:12.123" + std::string(397, '9');
    const Case cases[] = {
        {"1025", "01.02.2016 10:11:12", false, 0},
        {"99999999999", "01.02.2016 10:11:12", false, 0},
        {"16", "01.02.2016 10:11:12", false, 0}, // one past the server's last
        {"-1", "01.02.2016 10:11:12", false, 0},
        {"15", "01.02.2016 10:11:12.5", true, February2016(((10 * 60 + 11) * 60 + 12) * 1000 + 5)},
        {"0", longFraction.c_str(), true, February2016(((10 * 60 + 11) * 60 + 12) * 1000 + 123)},
    };
    sim::OrloSimServer& server = AddSim(0, 16);
    Connect();
    std::vector<std::string> texts;
    for (const Case& c : cases) {
        texts.push_back("<W>4097</W><C>" + std::string(c.camera) + "</C><T>" + c.time + "</T><S>P" +
                        std::to_string(texts.size()) + "</S>");
        server.QueueEvent(texts.back());
    }
    const std::string last = "<W>1</W><C>3</C><S>last</S>";
    server.QueueEvent(last);
    test_support::MessageCapture messages;
    StartPoller();
    ASSERT_TRUE(WaitUntil([&] { return Polled(last); }));

    // Taken: read back and polled, the plates queued in turn; dropped:
    // neither, and said.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(TextsWith(texts[i]), c.taken ? 2 : 0) << texts[i];
        EXPECT_EQ(messages.Contains(QString("camera index %1,").arg(c.camera)), !c.taken) << c.camera;
        if (!c.taken)
            continue;
        char plate[OrloAvtoHelper::kPlateBytes + 1];
        int camera = 0;
        double time = 0;
        ASSERT_EQ(m_helper->GetNextPlateEvent(plate, nullptr, &camera, &time), 0) << texts[i];
        EXPECT_EQ(camera, std::stoi(c.camera) + 1);
        EXPECT_EQ(std::string(plate), "P" + std::to_string(i));
        EXPECT_NEAR(time, c.ole, 1e-9) << c.time;
    }
    EXPECT_EQ(m_helper->QueuedEvents(), 0);
}
