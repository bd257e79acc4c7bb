// A program that closes a link and opens the same pair again at once gets it
// at the first try, with or without a server that stays; the telephone sees
// the old link's disconnect before the new link's connect.
#include "EndToEnd.h"

using namespace tvx_e2e;

namespace {

// The telephone's log lines for service 1, in order: "C" connect, "D" disconnect.
std::string ConnectsAndDisconnects(const std::string& log) {
    std::string seen;
    size_t at = 0;
    while ((at = log.find("S01 ", at)) != std::string::npos) {
        at += 4;
        if (log.compare(at, 11, "CONNECT_ACK") == 0) continue;
        if (log.compare(at, 7, "CONNECT") == 0) seen += 'C';
        if (log.compare(at, 10, "DISCONNECT") == 0) seen += 'D';
    }
    return seen;
}

}  // namespace

class ReopenAtOnce : public EndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(ReopenAtOnce, EveryReopenIsAcceptedAtTheFirstTry) {
    Settings({{"Mode/Stay", GetParam()}});
    Phone phone(2, LogFile(2));
    ASSERT_TRUE(phone.up());
    constexpr int kRounds = 4;
    uint32_t link = OpenLink(2, 1);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NE(link, 0u);
        ASSERT_TRUE(client->WaitFor(2, 1, TVXNOTIFY_CONNECT));
        Echo(link, 8, static_cast<uint8_t>(round));
        client->notes.clear();
        ASSERT_EQ(client->Close(link), 1);
        if (round + 1 == kRounds) break;
        link = 0;
        ASSERT_EQ(client->Open(&link, &client->msg, 2, 1, client->hwnd(), 0), 0) << "refused right after the close";
    }
    const std::string expected = [] {
        std::string s;
        for (int i = 0; i < kRounds; ++i) s += "CD";
        return s;
    }();
    EXPECT_TRUE(pumpUntil([&] { return ConnectsAndDisconnects(phone.Log()) == expected; }, 5000)) << phone.Log();
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, ReopenAtOnce, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param ? "Stay" : "QuitWhenIdle"; });
