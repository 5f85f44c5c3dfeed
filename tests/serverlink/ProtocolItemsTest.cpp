// Reading back a server's protocol log through the link, against the
// simulated server.

#include "support/LinkFixture.h"
#include "support/SimFixture.h"

#include <QTextCodec>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using test_support::LinkWithServers;

namespace {

std::vector<long long> Numbers(const std::vector<ProtocolItem>& items)
{
    std::vector<long long> numbers;
    for (const ProtocolItem& item : items)
        numbers.push_back(item.number);
    return numbers;
}

// Both ends are included: Range(4, 11) gives eight numbers. A last below the first gives an empty
// list.
std::vector<long long> Range(long long first, long long last)
{
    std::vector<long long> numbers;
    for (long long n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

class ProtocolReadBack : public LinkWithServers
{
protected:
    // The expected texts in this file are UTF-8. The locale codec belongs to the whole process, so
    // TearDown hands the choice back to Qt; left set, it would carry over into later tests.
    void SetUp() override { QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8")); }
    void TearDown() override { QTextCodec::setCodecForLocale(nullptr); }

    // A server whose log keeps 8 of the 12 events raised: items 4..11, the
    // last one in Cyrillic.
    sim::OrloSimServer& ServerWithLog()
    {
        // Numbers start at 0, so the eleven plain events are 0 to 10 and the text of each ends in
        // its own number; the Cyrillic one is 11. With 8 kept, 12 - 8 = 4 is the oldest left. All
        // are raised before connecting, so the log no longer changes while the tests read it.
        sim::ServerConfig config = test_support::SimConfig(0, 4);
        config.protocolItems = 8;
        sim::OrloSimServer& server = AddSim(config);
        for (int i = 0; i < 11; ++i)
            server.QueueEvent("event " + std::to_string(i));
        server.QueueEvent("\xc2\xf5\xee\xe4"); // "Вход" in Windows-1251
        Connect();
        return server;
    }

    int Handle()
    {
        std::vector<ServerStateInfo> states;
        m_link.GetServerStates(states);
        return states.empty() ? 0 : states[0].handle;
    }
};

} // namespace

TEST_F(ProtocolReadBack, ItemsFromTheOneAskedAtMostTheNewestAndAllAfterARestart)
{
    ServerWithLog();
    const int handle = Handle();
    struct Case
    {
        const char* what;
        long long fromItem;
        int maxItems;
        std::vector<long long> numbers;
    };
    // The limit keeps the newest items, not the first ones found: from 5 with at most 2, the
    // candidates 5 to 11 shrink to 10 and 11. Asking from 12, the number the next event will get,
    // means nothing new. Asking from 40, beyond that, can only mean that the server has begun
    // numbering again, so everything kept is read.
    const Case cases[] = {
        {"everything kept", 0, 2000, Range(4, 11)},
        {"from an item kept", 7, 2000, Range(7, 11)},
        {"the newest when more", 0, 3, Range(9, 11)},
        {"from an item, at most", 5, 2, Range(10, 11)},
        {"nothing new", 12, 2000, {}},
        {"the server numbers anew", 40, 2000, Range(4, 11)},
        {"none wanted", 0, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<ProtocolItem> items;
        ASSERT_EQ(m_link.ReadProtocolItems(handle, c.fromItem, c.maxItems, items), 0) << c.what;
        EXPECT_EQ(Numbers(items), c.numbers) << c.what;
        for (const ProtocolItem& item : items)
            EXPECT_EQ(item.text, item.number == 11 ? "Вход" : "event " + std::to_string(item.number)) << c.what;
    }

    std::vector<ProtocolItem> items;
    // The list still holds the items of no earlier case, and a failed call must leave it empty.
    EXPECT_EQ(m_link.ReadProtocolItems(handle + 1, 0, 2000, items), -1); // no such connection
    EXPECT_TRUE(items.empty());
}

// Items that leave the log while the newer ones are read are passed over.
TEST_F(ProtocolReadBack, ItemsThatLeaveTheLogMeanwhileArePassedOver)
{
    sim::OrloSimServer& server = ServerWithLog();
    // Reading item 4 raises three events: items 4..6 leave the log.
    server.SetReplyHook(orlo_protocol::kCmdProtocolRead, [&server](const sim::ReceivedRequest& request, sim::Reply&) {
        // The header's field carries the number of the item asked for. Three new events push out
        // the three oldest, so the log then spans 7 to 14.
        if (request.header.a == 4)
            for (int i = 12; i < 15; ++i)
                server.QueueEvent("event " + std::to_string(i));
    });
    std::vector<ProtocolItem> items;
    ASSERT_EQ(m_link.ReadProtocolItems(Handle(), 0, 2000, items), 0);
    // Item 4 is still delivered, as its answer was already being made. 5 and 6 are gone when their
    // turn comes, and reading ends at 11, the newest when it began, so 12 to 14 are left for a
    // later call.
    EXPECT_EQ(Numbers(items), (std::vector<long long>{4, 7, 8, 9, 10, 11}));
    // Each text must stay with its own number across the gap, so the second entry is event 7 and
    // not event 5.
    EXPECT_EQ(items[1].text, "event 7");
}
