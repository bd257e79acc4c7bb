// The simulated telephone's configuration side on its own: answers, stores,
// the PIN check, the fault knobs and filing what it holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAppData.h"
#include "ConfigPhone.h"
#include "TempSession.h"

namespace {

using Reply = tsim::ConfigPhone::Reply;

// Hands one block straight to OnBlock, with no link or transport between; taking the vector by
// value lets a test pass a braced byte list.
Reply Send(tsim::ConfigPhone& p, std::vector<uint8_t> b) {
    return p.OnBlock(b.data(), b.size());
}

TEST(ConfigPhone, AnswersStoresAndChecksThePin) {
    CAppData app;
    tsim::ConfigPhone phone;
    // The book gets 3 entries, which the request for entry 5 further down relies on.
    ASSERT_TRUE(phone.SelectProfile("k600-r900", 3));
    EXPECT_FALSE(phone.SelectProfile("no-such-telephone"));
    // The failed selection just before must leave the earlier profile in place.
    EXPECT_EQ(phone.Profile(), "k600-r900");

    Reply r = Send(phone, {0x10, 0x00});
    ASSERT_EQ(r.kind, Reply::Send);
    CData_Version v;
    // The length MoveBlock returns must equal the reply's size, so a reply with bytes too many or
    // too few fails even when its fields decode.
    EXPECT_EQ(v.MoveBlock(DATADIR_DECODE, r.block, 0), int(r.block.size()));
    EXPECT_EQ(v.Version, "1.50");
    r = Send(phone, {0x30, 0x00});
    EXPECT_EQ(r.block[5], 1) << "the R900 flag of basic block 0";

    CData_Key key;
    key.SetIndex(61);
    key.DialKeyMsn = "777";
    std::vector<uint8_t> block(256);
    // 256 bytes is only working room for the encoder; the block is cut to the returned length so
    // that no padding is sent.
    block.resize(size_t(key.MoveBlock(DATADIR_DATA, block, 0)));
    // 00 01 is the answer to a block that was taken; a wrong PIN and an unknown block both get 00
    // 00.
    EXPECT_EQ(Send(phone, block).block, (std::vector<uint8_t>{0x00, 0x01}));
    EXPECT_EQ(phone.Data().m_AllCfg.m_Key[61].DialKeyMsn, "777");

    EXPECT_EQ(Send(phone, {0x18, 0x01, 0x04, '7', '3', '9', '1'}).block, (std::vector<uint8_t>{0x00, 0x01}));
    EXPECT_EQ(Send(phone, {0x18, 0x01, 0x04, '0', '0', '0', '0'}).block, (std::vector<uint8_t>{0x00, 0x00}));
    EXPECT_EQ(Send(phone, {0x77, 0x00}).block, (std::vector<uint8_t>{0x00, 0x00})) << "a block it does not know";

    // The phone book: an entry beyond the book comes back empty; a count block starts a new book.
    r = Send(phone, {0x21, 0x00, 0x05});
    CData_DialName e;
    // Same index as the last byte of the request: 5, in a book of 3.
    e.SetIndex(5);
    EXPECT_EQ(e.MoveBlock(DATADIR_DECODE, r.block, 0), int(r.block.size()));
    EXPECT_TRUE(e.Name.empty());
    EXPECT_EQ(Send(phone, {0x20, 0x01, 0x00}).block, (std::vector<uint8_t>{0x00, 0x01}));
    // The count drops from 3 to 0, so the old entries do not survive the count block.
    EXPECT_EQ(phone.Data().m_AllDialName.GetCount(), 0u);
}

TEST(ConfigPhone, FaultKnobs) {
    CAppData app;
    tsim::ConfigPhone phone;
    const std::vector<uint8_t> req = {0x10, 0x00};
    // Here the number is how many replies are refused: two short answers, then the third is whole
    // again without clearing the fault.
    ASSERT_TRUE(phone.SetFault("nak 2"));
    EXPECT_EQ(Send(phone, req).block.size(), 2u);
    EXPECT_EQ(Send(phone, req).block.size(), 2u);
    EXPECT_GT(Send(phone, req).block.size(), 2u);
    // Here the number picks which reply is lost: the first goes out, the second is dropped, the
    // third goes out.
    ASSERT_TRUE(phone.SetFault("drop-reply 2"));
    EXPECT_EQ(Send(phone, req).kind, Reply::Send);
    EXPECT_EQ(Send(phone, req).kind, Reply::None);
    EXPECT_EQ(Send(phone, req).kind, Reply::Send);
    // Measured before the fault is set, as the faulty reply is compared with it and must be one
    // byte longer.
    const size_t good = Send(phone, req).block.size();
    ASSERT_TRUE(phone.SetFault("wrong-length"));
    EXPECT_EQ(Send(phone, req).block.size(), good + 1);
    // The phase decides, not the next block: the version request is still answered, and the key
    // block ends the connection.
    ASSERT_TRUE(phone.SetFault("hangup-at key"));
    EXPECT_EQ(Send(phone, req).kind, Reply::Send);
    EXPECT_EQ(Send(phone, {0x80, 0x00, 0x00}).kind, Reply::Disconnect);
    ASSERT_TRUE(phone.SetFault("reject-pin"));
    EXPECT_EQ(Send(phone, {0x18, 0x01, 0x04, '7', '3', '9', '1'}).block, (std::vector<uint8_t>{0x00, 0x00}));
    // Empty text, a count that is no number, an unknown phase and an unknown fault name.
    for (const char* bad : {"", "nak x y", "hangup-at nowhere", "explode"}) EXPECT_FALSE(phone.SetFault(bad)) << bad;
}

TEST(ConfigPhone, FilesWhatItHoldsAndReadsItBack) {
    // Declared first so that it outlives both telephones; the file is written below its root.
    plat::testing::TempSession session;
    CAppData app;
    tsim::ConfigPhone phone;
    ASSERT_TRUE(phone.SelectProfile("k610-200", 7, true));
    // Changed after the profile is selected, so the other telephone can get this value only
    // through the file.
    phone.Data().m_AllCfg.m_MsnPara[3].Msn = "31415";
    const std::string file = (session.root() / "phone.Zrn").string();
    ASSERT_TRUE(phone.Save(file));
    tsim::ConfigPhone other;
    ASSERT_TRUE(other.Load(file));
    EXPECT_EQ(other.Data().m_AllCfg.m_MsnPara[3].Msn, "31415");
    EXPECT_EQ(other.Data().m_AllDialName.GetCount(), 7u);
    EXPECT_TRUE(other.Data().m_Version == phone.Data().m_Version);
    EXPECT_FALSE(other.Load((session.root() / "missing.Zrn").string()));
}

}  // namespace
