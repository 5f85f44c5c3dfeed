/*
 * Checks the ordering and equality of server records, and the list clean-up that depends on both.
 * Address and port alone identify a server; the other fields must not influence either comparison.
 */
#include "config/ServerRecord.h"

#include <gtest/gtest.h>

namespace {

ServerRecord Server(const std::string& address, int port, const std::string& password = "")
{
    ServerRecord s;
    s.Address = address;
    s.Port = port;
    s.Username = password;
    return s;
}

// Reduces a list to the two identifying fields, so the resulting order can be compared in one
// step.
std::vector<std::pair<std::string, int>> Keys(const std::vector<ServerRecord>& list)
{
    std::vector<std::pair<std::string, int>> keys;
    for (const ServerRecord& s : list)
        keys.emplace_back(s.Address, s.Port);
    return keys;
}

} // namespace

TEST(ServerRecord, SortAndRemoveDuplicates)
{
    std::vector<ServerRecord> list = {Server("b", 1), Server("a", 7), Server("a", 2, "first"),
                                      Server("a", 2, "second")};
    SortAndRemoveDuplicates(list);
    EXPECT_EQ(Keys(list), (std::vector<std::pair<std::string, int>>{{"a", 2}, {"a", 7}, {"b", 1}}));
    // Of two records with the same address and port the earlier one stays, with its password, so
    // sorting must not swap equal records.
    EXPECT_EQ(list[0].Username, "first");
}

TEST(ServerRecord, OrderIsBytewiseThenPort)
{
    struct Case
    {
        ServerRecord a, b;
        bool less;
    };
    // The address decides before the port, hence 5001 sorts before 1 in the first case. Bytes
    // compare as unsigned: 0xD0 is above 'z' (0x7A), while as a signed char it would be negative
    // and sort first. A record is not less than itself, which sorting requires.
    const Case cases[] = {
        {Server("10.0.0.1", 5001), Server("10.0.0.10", 1), true}, // a prefix sorts first
        {Server("10.0.0.10", 1), Server("10.0.0.1", 5001), false},
        {Server("Host", 1), Server("host", 1), true},  // 'H' (0x48) before 'h' (0x68)
        {Server("z", 1), Server("\xd0\xb0", 1), true}, // bytes above 0x7f sort last
        {Server("a", 5001), Server("a", 5002), true},
        {Server("a", 5002), Server("a", 5001), false},
        {Server("a", 5001), Server("a", 5001), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a < c.b, c.less) << c.a.Address << ":" << c.a.Port << " vs " << c.b.Address << ":" << c.b.Port;
}

TEST(ServerRecord, EqualityIgnoresPasswordTrafficAndStatus)
{
    ServerRecord a = Server("host", 5001, "one");
    ServerRecord b = Server("host", 5001, "two");
    b.Traffic = 1;
    b.Status = 3;
    EXPECT_EQ(a, b);
    EXPECT_NE(a, Server("host", 5002));
    EXPECT_NE(a, Server("Host", 5001));
}
