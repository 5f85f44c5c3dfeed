// The plate poller hands every event text on: what a server's protocol log
// holds past the bookmark, once per connection, and every event polled.

#include "app/OrloAvtoHelper.h"

#include "support/FakeServerLink.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

using avto::OrloAvtoHelper;
using avto::ProtocolText;
using test_support::FakeServerLink;
using test_support::WaitUntil;

namespace {

constexpr const char* kServer = "10.0.0.7:5001";
constexpr const char* kPlateText = "<W>4097</W><C>3</C><S>P1</S>"; // camera 4, the last

std::vector<std::string> LogTexts(int count)
{
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back("item " + std::to_string(i));
    return texts;
}

class ProtocolSink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_link->SetStates({State(1)});
        m_link->SetProtocolLog(1, 0, LogTexts(5));
        m_helper = std::make_unique<OrloAvtoHelper>(m_link);
    }
    void TearDown() override { m_helper.reset(); }

    static ServerStateInfo State(int handle, int state = kStateConnected)
    {
        ServerStateInfo s = test_support::ServerState("10.0.0.7", 5001, state, 1, 4);
        s.handle = handle;
        return s;
    }

    void StartWithSink()
    {
        m_helper->SetProtocolSink(
            [this](const ProtocolText& text) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_texts.push_back(text);
            },
            [this](const std::string& server) { return server == kServer ? m_bookmark.load() : -100; });
        m_helper->SetRunning(true);
    }

    std::vector<ProtocolText> Texts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }
    bool TextsReach(std::size_t count)
    {
        return WaitUntil([&] { return Texts().size() >= count; });
    }
    // Waits until the poller has gone through the server states as they
    // are now.
    bool PolledAgain()
    {
        const int from = m_link->StateReads();
        return WaitUntil([&] { return m_link->StateReads() >= from + 2; });
    }

    // The texts from `from` on are the log's items first..last of handle.
    void ExpectItems(std::size_t from, long long first, long long last, int handle)
    {
        const std::vector<ProtocolText> texts = Texts();
        ASSERT_GE(texts.size(), from + static_cast<std::size_t>(last - first + 1));
        for (long long n = first; n <= last; ++n) {
            const ProtocolText& t = texts[from + static_cast<std::size_t>(n - first)];
            EXPECT_EQ(t.item, n);
            EXPECT_EQ(t.text, "item " + std::to_string(n));
            EXPECT_EQ(t.server, kServer);
            EXPECT_EQ(t.handle, handle);
        }
    }

    std::shared_ptr<FakeServerLink> m_link = std::make_shared<FakeServerLink>();
    std::atomic<long long> m_bookmark{1};
    mutable std::mutex m_mutex;
    std::vector<ProtocolText> m_texts;
    std::unique_ptr<OrloAvtoHelper> m_helper;
};

} // namespace

TEST_F(ProtocolSink, TheLogPastTheBookmarkOncePerConnectionThenEveryPolledText)
{
    m_link->QueueProtocolEvent(1, kPlateText);
    StartWithSink();
    ASSERT_TRUE(TextsReach(4));
    ExpectItems(0, 2, 4, 1);
    const ProtocolText polled = Texts()[3];
    EXPECT_EQ(polled.item, -1);
    EXPECT_EQ(polled.text, kPlateText);
    EXPECT_EQ(polled.server, kServer);
    EXPECT_EQ(polled.handle, 1);
    ASSERT_EQ(m_link->ProtocolReadBacks().size(), 1u);
    EXPECT_EQ(m_link->ProtocolReadBacks()[0].fromItem, 2);
    EXPECT_EQ(m_link->ProtocolReadBacks()[0].maxItems, OrloAvtoHelper::kReadBackLimit);
    // The plate is still taken for the controller.
    EXPECT_TRUE(WaitUntil([&] { return m_helper->QueuedEvents() == 1; }));

    // Later events are polled; the log is not read again on this connection.
    m_link->QueueProtocolEvent(1, "<W>1</W>");
    ASSERT_TRUE(TextsReach(5));
    EXPECT_EQ(Texts()[4].item, -1);
    ASSERT_TRUE(PolledAgain());
    EXPECT_EQ(m_link->ProtocolReadBacks().size(), 1u);
    EXPECT_EQ(Texts().size(), 5u);
}

namespace {

// A new connection is read back again, from the bookmark as it is then.
struct Reconnection
{
    const char* what;
    bool gap;     // seen not logged in before it comes back
    int gapState; // the state meanwhile
    bool refused; // the password refused meanwhile
    int handle;   // its connection handle when back
};

void PrintTo(const Reconnection& c, std::ostream* out)
{
    *out << c.what;
}

class ProtocolSinkReconnection : public ProtocolSink, public ::testing::WithParamInterface<Reconnection>
{
};

} // namespace

TEST_P(ProtocolSinkReconnection, IsReadBackFromTheBookmark)
{
    const Reconnection& c = GetParam();
    StartWithSink();
    ASSERT_TRUE(TextsReach(3));
    ExpectItems(0, 2, 4, 1);

    // What was handed on is recorded; two more events come.
    m_bookmark.store(4);
    m_link->SetProtocolLog(c.handle, 0, LogTexts(7));
    if (c.gap) {
        ServerStateInfo away = State(1, c.gapState);
        away.loginRefused = c.refused;
        m_link->SetStates({away});
        ASSERT_TRUE(PolledAgain());
        EXPECT_EQ(m_link->ProtocolReadBacks().size(), 1u); // not while away
    }
    m_link->SetStates({State(c.handle)});
    ASSERT_TRUE(TextsReach(5));
    ExpectItems(3, 5, 6, c.handle);
    const auto readBacks = m_link->ProtocolReadBacks();
    ASSERT_EQ(readBacks.size(), 2u);
    EXPECT_EQ(readBacks[1].handle, c.handle);
    EXPECT_EQ(readBacks[1].fromItem, 5);
}

INSTANTIATE_TEST_SUITE_P(Connections, ProtocolSinkReconnection,
                         ::testing::Values(Reconnection{"SeenNotConnected", true, kStateUnreachable, false, 1},
                                           Reconnection{"PasswordRefusedMeanwhile", true, kStateConnected, true, 1},
                                           Reconnection{"NewConnectionHandle", false, kStateConnected, false, 2}),
                         [](const ::testing::TestParamInfo<Reconnection>& info) { return info.param.what; });

TEST_F(ProtocolSink, WithoutASinkNothingIsReadBack)
{
    m_link->QueueProtocolEvent(1, kPlateText);
    m_helper->SetRunning(true);
    ASSERT_TRUE(WaitUntil([&] { return m_helper->QueuedEvents() == 1; }));
    ASSERT_TRUE(PolledAgain());
    EXPECT_TRUE(m_link->ProtocolReadBacks().empty());
}
