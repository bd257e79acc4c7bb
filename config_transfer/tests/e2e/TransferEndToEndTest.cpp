// Whole transfers over the real client library, link server and simulated
// telephone: what arrives is compared with what the telephone holds, and what
// is sent with what the telephone stored.
#include <gtest/gtest.h>

#include "TransferSession.h"

using namespace tvx_transfer;

namespace {

// The records that travel in a configuration transfer of this telephone.
void ExpectSameTravelled(const CData_All& a, const CData_All& b, int keys, bool gated, bool infoText) {
    const CData_AllCfg& x = a.m_AllCfg;
    const CData_AllCfg& y = b.m_AllCfg;
    EXPECT_TRUE(x.m_Basic == y.m_Basic);
    for (int i = 0; i < keys; ++i) EXPECT_TRUE(x.m_Key[i] == y.m_Key[i]) << "key " << i;
    for (int i = 0; i < CData_AllCfg::MSNPARAS; ++i) EXPECT_TRUE(x.m_MsnPara[i] == y.m_MsnPara[i]) << i;
    for (int i = 0; i < CData_AllCfg::DIALFILTERS; ++i) EXPECT_TRUE(x.m_DialFilter[i] == y.m_DialFilter[i]) << i;
    for (int i = 0; i < CData_AllCfg::DIALVIPS; ++i) EXPECT_TRUE(x.m_DialVip[i] == y.m_DialVip[i]) << i;
    if (!gated) return;
    for (int i = 0; i < CData_AllCfg::ALARMCALLS; ++i) EXPECT_TRUE(x.m_AlarmCall[i] == y.m_AlarmCall[i]) << i;
    EXPECT_TRUE(x.m_AnswerMaschine == y.m_AnswerMaschine);
    for (int i = 0; i < CData_AllCfg::ANSMASCHPERMSNS; ++i)
        EXPECT_TRUE(x.m_AnsMaschPerMsn[i] == y.m_AnsMaschPerMsn[i]) << i;
    for (int i = 0; i < CData_AllCfg::ANSMASCHTIMETYPES; ++i)
        EXPECT_TRUE(x.m_AnsMaschTimeType[i] == y.m_AnsMaschTimeType[i]) << i;
    if (infoText) {
        EXPECT_TRUE(x.m_AnsMaschInfoText == y.m_AnsMaschInfoText);
    }
}

TEST(TransferEndToEnd, ReceiveThenSendAChangedConfiguration) {
    TransferSession s("k610-200");
    ASSERT_TRUE(s.phone->up());
    CData_All got;
    ASSERT_EQ(s.dialog->Run(got, TRANSFER_CFG_RX), TRANS_END);
    EXPECT_EQ(s.dialog->progress, 100);
    EXPECT_EQ(s.dialog->msgId, plat::registerWindowMessage("Tavrix_Message")) << "the library overwrote it";
    CData_All held;
    ASSERT_TRUE(s.phone->Holds(held, s.File("held.Zrn")));
    EXPECT_TRUE(got.m_Version == held.m_Version);
    ExpectSameTravelled(got, held, 14, true, true);

    got.m_AllCfg.m_Basic.DialPre = "8";
    got.m_AllCfg.m_Key[13].DialKeyMsn = "6543";
    got.m_AllCfg.m_DialVip[9].Name = "Chef";
    got.m_AllCfg.m_AlarmCall[2].Minute = 45;
    got.m_AllCfg.m_AnsMaschPerMsn[4].Active = 1;
    ASSERT_EQ(s.dialog->Run(got, TRANSFER_CFG_TX), TRANS_END);
    CData_All stored;
    ASSERT_TRUE(s.phone->Holds(stored, s.File("stored.Zrn")));
    EXPECT_EQ(stored.m_AllCfg.m_Basic.DialPre, "8");
    EXPECT_EQ(stored.m_AllCfg.m_DialVip[9].Name, "Chef");
    ExpectSameTravelled(got, stored, 14, true, false);
}

TEST(TransferEndToEnd, PhoneBookOf250EntriesBothWays) {
    TransferSession s("k600-150", 250);
    ASSERT_TRUE(s.phone->up());
    CData_All got;
    ASSERT_EQ(s.dialog->Run(got, TRANSFER_PB_RX), TRANS_END);
    CData_All held;
    ASSERT_TRUE(s.phone->Holds(held, s.File("held.Zrn")));
    ASSERT_EQ(got.m_AllDialName.GetCount(), 250u);
    EXPECT_TRUE(got.m_AllDialName == held.m_AllDialName);

    // Another book goes back: every name changed, the last entry's number too.
    for (CData* e = got.m_AllDialName.Lst().GetFirst(); e; e = got.m_AllDialName.Lst().GetNext())
        static_cast<CData_DialName*>(e)->Name += "x";
    static_cast<CData_DialName*>(got.m_AllDialName.Lst().Find(249))->MsnExt = "0049301";
    ASSERT_EQ(s.dialog->Run(got, TRANSFER_PB_TX), TRANS_END);
    CData_All stored;
    ASSERT_TRUE(s.phone->Holds(stored, s.File("stored.Zrn")));
    ASSERT_EQ(stored.m_AllDialName.GetCount(), 250u);
    EXPECT_TRUE(stored.m_AllDialName.Lst() == got.m_AllDialName.Lst());
}

TEST(TransferEndToEnd, LineFaultsEndInSuccessThroughRepeatsOrInError) {
    const struct {
        const char* fault;
        int end;
    } cases[] = {
        {"config drop-reply 20", TRANS_END},    // one reply lost: the block is repeated
        {"fault late 1500", TRANS_END},         // the connect confirm comes late
        {"config nak 6", TRANS_ERR},            // more than the repeats allow
        {"config hangup-at key", TRANS_ERR},    // the telephone hangs up in the middle
        {"config wrong-length", TRANS_ERR},     // a reply that does not decode
        {"config reject-pin", TRANS_REJECTED},  // only for a send
    };
    TransferSession s("k600-150");
    ASSERT_TRUE(s.phone->up());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        s.phone->Cmd("config clear");
        s.phone->Cmd(c.fault);
        PumpUntil([] { return false; }, 100);
        CData_All doc;
        const bool send = c.end == TRANS_REJECTED;
        const int st = s.dialog->Run(doc, send ? TRANSFER_CFG_TX : TRANSFER_CFG_RX, 500, 5, 60000);
        EXPECT_EQ(st, c.end) << "-1: it did not end";
    }
}

}  // namespace
