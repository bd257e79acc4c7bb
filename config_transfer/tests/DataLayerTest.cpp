// The transfer state machine against the in-process telephone model: the
// blocks of every transfer type and telephone, progress, repeats, refusals,
// disconnects and the simulation types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CData_Edition.h"
#include "TraceCapture.h"
#include "TransferRig.h"

namespace {

// Second byte of a block's head. With REQ the block is asked for, with DATA its contents follow:
// {0x62, 0x00, 0x02} asks for entry 2 of list 0x62, while {0x20, 0x01, 0x01} hands over block 0x20
// with the value 1.
constexpr uint8_t REQ = 0x00;
constexpr uint8_t DATA = 0x01;

// The configuration receive of a telephone: which basic blocks and keys it has
// and whether the gated states run.
Blocks CfgRx(int basic, int keys, bool alarm, bool answer) {
    // The expected heads are compared as a sequence, so the order of the calls below is part of
    // the expectation. For the K600 1.50, with 6 basic blocks, 14 keys and no gated states, they
    // add up to 2 + 6 + 10 + 14 + 10 + 14 = 56 blocks.
    Blocks b;
    b.Add(0x10, REQ).Add(0x30, REQ).Basic(REQ, basic);
    b.List(0x60, REQ, 10).List(0x61, REQ, 14).List(0x62, REQ, 10).List(0x80, REQ, keys);
    if (alarm) b.List(0x63, REQ, 3);
    // The answering machine part adds 1 + 11 + 1 + 9 = 22 blocks. With the 3 of list 0x63 and a
    // seventh basic block, the K610 2.00 comes to 82.
    if (answer) b.Add(0xA0, REQ).List(0xA1, REQ, 11).Add(0xA3, REQ).List(0xA2, REQ, 9);
    return b;
}

// Sending still begins with two requests. The PIN block 0x18 then goes ahead of the configuration
// data, so a telephone that rejects the PIN has not been given any of it. Block 0xA3 is requested
// on receive but has no counterpart here.
Blocks CfgTx(int basic, int keys, bool alarm, bool answer) {
    Blocks b;
    b.Add(0x10, REQ).Add(0x30, REQ).Add(0x18, DATA).Basic(DATA, basic);
    b.List(0x60, DATA, 10).List(0x61, DATA, 14).List(0x62, DATA, 10).List(0x80, DATA, keys);
    if (alarm) b.List(0x63, DATA, 3);
    if (answer) b.Add(0xA0, DATA).List(0xA1, DATA, 11).List(0xA2, DATA, 9);
    return b;
}

Blocks PbRx(int entries, bool msnAgain) {
    Blocks b;
    b.Add(0x10, REQ).Add(0x20, REQ).List(0x21, REQ, entries);
    if (msnAgain) b.List(0x60, REQ, 10);
    return b;
}

// Here block 0x20 goes out as data, because the sender announces the number of entries before it
// sends them.
Blocks PbTx(int entries) {
    Blocks b;
    b.Add(0x10, REQ).Add(0x20, DATA).List(0x21, DATA, entries);
    return b;
}

// Entries of a phone book of the transfer copy.
void FillBook(CData_All& doc, int n) {
    for (int i = 0; i < n; ++i) {
        auto* e = new CData_DialName;
        e->SetIndex(i);
        e->Name = "Name " + std::to_string(i);
        e->MsnExt = std::to_string(700 + i);
        doc.m_AllDialName.Lst().Insert(e);
    }
}

// One row of the transfer table. The blocks are what must be written, in order; done and total are
// the layer's own progress counters, which do not equal the number of blocks. The K600 receive
// writes 56 blocks but counts 54 done of 79.
struct Case {
    const char* name;
    const char* profile;
    const char* oem;  // the program's edition firm
    int type;
    Blocks blocks;
    int done, total;
};

// Runs each row against a fresh rig whose telephone answers everything, then compares the written
// heads, both counters and the percentage. A new telephone or a changed state sequence needs its
// row here adjusted in all three figures.
TEST(Transfer, BlocksStateAndProgressOfEveryTypeAndTelephone) {
    const Case cases[] = {
        {"K600 1.50 receive", "k600-150", "ZARNU", TRANSFER_CFG_RX, CfgRx(6, 14, false, false), 54, 79},
        {"K610 2.00 receive", "k610-200", "ZARNU", TRANSFER_CFG_RX, CfgRx(7, 14, true, true), 80, 80},
        {"KV610 2.10 receive", "kv610-210", "ZARNU", TRANSFER_CFG_RX, CfgRx(8, 14, true, true), 81, 81},
        {"R900 receive", "k600-r900", "ZARNU", TRANSFER_CFG_RX, CfgRx(6, 62, false, false), 102, 127},
        {"KV600 2.00 without answering machine", "kv600-200-grimola", "GRIMOLA", TRANSFER_CFG_RX,
         CfgRx(7, 14, true, false), 58, 80},
        {"partner receive", "k600-150", "ZARNU", TRANSFER_CFG_RX_KAVLIN, CfgRx(6, 14, false, false), 54, 79},
        {"K600 1.50 send", "k600-150", "ZARNU", TRANSFER_CFG_TX, CfgTx(6, 14, false, false), 55, 80},
        {"K610 2.00 send", "k610-200", "ZARNU", TRANSFER_CFG_TX, CfgTx(7, 14, true, true), 80, 81},
        {"R900 send", "k600-r900", "ZARNU", TRANSFER_CFG_TX_KAVLIN, CfgTx(6, 62, false, false), 103, 128},
        {"phone book receive", "k600-150", "ZARNU", TRANSFER_PB_RX, PbRx(5, false), 6, 6},
        {"phone book receive, MSN re-read", "kv610-210", "ZARNU", TRANSFER_PB_RX_KAVLIN, PbRx(5, true), 16, 6},
        {"phone book send", "k600-150", "ZARNU", TRANSFER_PB_TX, PbTx(3), 3, 4},
        {"phone book send 2.10", "kv610-210", "ZARNU", TRANSFER_PB_TX_KAVLIN, PbTx(3), 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferRig rig(c.profile, c.type);
        // The edition firm decides which telephones are admitted, so it has to be set before the
        // run; with the wrong one the transfer would stop after the version block.
        rig.app.m_strOem = c.oem;
        // The transfer copy's phone book starts empty, so a send needs entries of its own, while a
        // receive gets them from the telephone.
        if (c.type == TRANSFER_PB_TX || c.type == TRANSFER_PB_TX_KAVLIN) FillBook(*rig.trans, 3);
        // Run also returns true for transfers that end in TRANS_ERR or TRANS_REJECTED, as later
        // tests rely on. Success therefore has to be read from the status.
        ASSERT_TRUE(rig.Run());
        EXPECT_EQ(rig.data->GetStatus(-1), TRANS_END);
        EXPECT_EQ(rig.Heads(), c.blocks.heads);
        EXPECT_EQ(rig.data->m_nDone, c.done);
        EXPECT_EQ(rig.data->m_nTotal, c.total);
        // Integer division drops the fraction: 54 * 100 / 79 is 68, and 55 * 100 / 80 is also 68.
        EXPECT_EQ(rig.data->GetProgress(), c.done * 100 / c.total);
        // The model answers at once, so a timer that fired would mean that a reply was missed or
        // not recognised.
        EXPECT_EQ(rig.timers.fired, 0);
    }
}

TEST(Transfer, K600ReceiveIs56PairsAt68PercentAndHoldsWhatTheTelephoneHolds) {
    TransferRig rig("k600-150", TRANSFER_CFG_RX);
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.written.size(), 56u);
    EXPECT_EQ(rig.data->GetProgress(), 68);
    // The copy the transfer filled is compared with the telephone model's own data, so a block
    // that was acknowledged but decoded wrongly shows up here even though the heads and counters
    // are right.
    const CData_AllCfg& got = rig.trans->m_AllCfg;
    const CData_AllCfg& phone = rig.phone.Data().m_AllCfg;
    EXPECT_TRUE(got.m_Basic == phone.m_Basic);
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(got.m_Key[i] == phone.m_Key[i]) << i;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(got.m_MsnPara[i] == phone.m_MsnPara[i]) << i;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(got.m_DialVip[i] == phone.m_DialVip[i]) << i;
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(got.m_DialFilter[i] == phone.m_DialFilter[i]) << i;
    EXPECT_TRUE(rig.trans->m_Version == rig.phone.Data().m_Version);
}

// Changes one field in several kinds of block and looks for it in the telephone afterwards. The
// K610 2.00 is used because its send runs the gated alarm and answering machine states; with the
// K600 1.50 the alarm state does not run.
TEST(Transfer, SendStoresTheConfigurationInTheTelephone) {
    TransferRig rig("k610-200", TRANSFER_CFG_TX);
    CData_AllCfg& c = rig.trans->m_AllCfg;
    c.m_Basic.DialPre = "9";
    c.m_Key[5].DialKeyMsn = "12345";
    c.m_MsnPara[2].Msn = "999";
    c.m_AlarmCall[1].Hour = 21;
    c.m_AnsMaschPerMsn[10].Active = 1;
    ASSERT_TRUE(rig.Run());
    ASSERT_EQ(rig.data->GetStatus(-1), TRANS_END);
    const CData_AllCfg& stored = rig.phone.Data().m_AllCfg;
    EXPECT_EQ(stored.m_Basic.DialPre, "9");
    EXPECT_EQ(stored.m_Key[5].DialKeyMsn, "12345");
    EXPECT_EQ(stored.m_MsnPara[2].Msn, "999");
    EXPECT_EQ(stored.m_AlarmCall[1].Hour, 21);
    EXPECT_EQ(stored.m_AnsMaschPerMsn[10].Active, 1);
}

// Faults by the number of the block written (0 the version request).
struct Fault {
    // Identical blocks written in a row share one number. Numbers start at 0, and a repeated block
    // keeps its number, so several faults can hit the same block.
    int block;
    enum { Nak, Silence } what;
    int times;
};

// The expected writes include the repeats. Five faults on one block cost five extra writes, 56 + 5
// = 61. Six end the transfer: four writes come before block 3, because number 1 is written twice,
// and six writes of block 3 follow, making 10.
struct RepeatCase {
    const char* name;
    std::vector<Fault> faults;
    int end;
    int writes;  // blocks written in all
};

// The limit in force is five repeats of one block, whatever mixture of negative replies and
// silence caused them. An accepted reply sets the count back, so five faults on block 3 and five
// on block 4 still end well.
TEST(Transfer, NegativeAcknowledgementsAndSilenceRepeatUpToTheLimit) {
    const RepeatCase cases[] = {
        {"five NAKs", {{3, Fault::Nak, 5}}, TRANS_END, 56 + 5},
        {"six NAKs", {{3, Fault::Nak, 6}}, TRANS_ERR, 4 + 6},
        {"five silences", {{3, Fault::Silence, 5}}, TRANS_END, 56 + 5},
        {"six silences", {{3, Fault::Silence, 6}}, TRANS_ERR, 4 + 6},
        {"NAKs and silences count alike", {{3, Fault::Nak, 3}, {3, Fault::Silence, 3}}, TRANS_ERR, 4 + 6},
        {"a good reply restarts the count", {{3, Fault::Nak, 5}, {4, Fault::Silence, 5}}, TRANS_END, 56 + 10},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        TransferRig rig("k600-150", TRANSFER_CFG_RX);
        // The answers to block k follow the fault list; k counts distinct blocks
        // in a row (the count request and the first basic request are one).
        std::vector<std::pair<int, int>> plan;  // per fault: block, Nak(0)/Silence(1)
        // Spreads the fault list into one plan entry per disturbed write; {3, Nak, 3} followed by
        // {3, Silence, 3} becomes six entries for block 3.
        for (const Fault& f : c.faults)
            for (int i = 0; i < f.times; ++i) plan.push_back({f.block, f.what});
        size_t next = 0;
        int block = -1;
        std::vector<uint8_t> last;
        // The rig's own handler is kept before it is replaced, because undisturbed blocks must
        // still reach the telephone model for an answer.
        auto answer = Peer().onWrite;
        Peer().onWrite = [&](const std::vector<uint8_t>& b) {
            // A repeat is byte for byte the same as the block before it, so only a different block
            // moves the number on. It starts at -1 so that the first write becomes block 0.
            if (b != last) ++block;
            last = b;
            // An entry is used up only when its block is written. Once the entries for a block are
            // spent, its next repeat falls through to the real answer.
            if (next < plan.size() && plan[next].first == block) {
                const int what = plan[next++].second;
                // The rig's handler is bypassed on this path, so the write has to be recorded here
                // or the total would come out short.
                rig.written.push_back(b);
                if (what == Fault::Nak) {
                    // {0x00, 0x00} is the negative acknowledgement. Queuing the bytes is not
                    // enough: the layer reads only when a data notification tells it to, so one is
                    // queued as well.
                    Peer().rx.push_back({0x00, 0x00});
                    rig.pending.push_back(TVXNOTIFY_DATA);
                }
                // For silence nothing is queued, which leaves the data timer as the only thing
                // that can bring about the repeat.
                return;
            }
            answer(b);
        };
        ASSERT_TRUE(rig.Run());
        EXPECT_EQ(rig.data->GetStatus(-1), c.end);
        EXPECT_EQ(int(rig.written.size()), c.writes);
    }
}

TEST(Transfer, TooManyRepeatsIsTraced) {
    TRACE_OF(trace, [] {
        TransferRig rig("k600-150", TRANSFER_CFG_RX);
        rig.phone.SetFault("nak 6");
        rig.Run();
    });
    // The odd spelling is that of the traced text and has to match it letter for letter.
    EXPECT_NE(trace.find("CLayerPP_Data: OnRx Quit neagativ!"), std::string::npos);
    EXPECT_NE(trace.find("CLayerPP_Data: RepeatBlock() too much repeats!"), std::string::npos) << trace;
}

// A rejected PIN is a final answer, unlike a negative acknowledgement of an ordinary block. The
// PIN block must appear once in the heads, with no repeat and no configuration data after it.
TEST(Transfer, RejectedPinEndsAtOnceWithoutRepeat) {
    TransferRig rig("k600-150", TRANSFER_CFG_TX);
    rig.trans->m_AllCfg.m_Basic.PIN = "1111";
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.data->GetStatus(-1), TRANS_REJECTED);
    EXPECT_EQ(rig.Heads(), (std::vector<std::string>{"10 00", "30 00", "18 01"}));
    // A hang-up after the refusal keeps it.
    rig.link->OnRx(TVXNOTIFY_DISCONNECT, -1, 0, 0);
    EXPECT_EQ(rig.data->GetStatus(-1), TRANS_REJECTED);
}

// The head and the length byte 04 stay readable in the trace while the four digits are masked. The
// second check looks for the digits 7391 as hexadecimal character codes, in case they appear in
// some other line.
TEST(Transfer, ThePinNeverShowsInTheTrace) {
    TRACE_OF(trace, [] {
        TransferRig rig("k600-150", TRANSFER_CFG_TX);
        rig.trans->m_AllCfg.m_Basic.PIN = "7391";
        rig.Run();
    });
    EXPECT_NE(trace.find("Write().{ 18 01 04 ** ** ** ** }"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("37 33 39 31"), std::string::npos);
}

// One row of the admission table: the edition firm, a change made to the telephone through its
// fault command, and the build kind together decide the expected end.
struct RefusalCase {
    const char* name;
    const char* profile;
    const char* oem;
    const char* fault;
    bool phoneBookBuild;
    int end;
};

// Admission depends on the combination rather than on the telephone alone. In the JARDENO edition
// OEM 0 is refused by the normal build and accepted by the phone book build, and for OEM 6 it is
// the other way round.
TEST(Transfer, TelephonesTheEditionDoesNotAdmitAreRefused) {
    const RefusalCase cases[] = {
        {"unknown type", "k600-150", "ZARNU", "type 5", false, TRANS_ERR},
        {"OEM of another firm", "k600-150", "ZARNU", "oem 4", false, TRANS_ERR},
        {"unknown OEM", "k600-150", "ZARNU", "oem 3", false, TRANS_ERR},
        {"K600 not in this edition", "k600-150", "GRIMOLA", "oem 4", false, TRANS_ERR},
        {"KV590 needs 2.10 and its setting", "k600-150", "ZARNU", "type 20", false, TRANS_ERR},
        {"HOSTRA edition admits OEM 0", "kv610-210", "HOSTRA", "clear", false, TRANS_ERR},
        {"HOSTRA KV600", "kv600-200-grimola", "HOSTRA", "oem 0", false, TRANS_END},
        {"JARDENO telephone", "kv610-210", "JARDENO", "oem 6", false, TRANS_END},
        {"JARDENO OEM 0 only in the phone book edition", "kv610-210", "JARDENO", "oem 0", false, TRANS_ERR},
        {"phone book edition, JARDENO OEM 0", "kv610-210", "JARDENO", "oem 0", true, TRANS_END},
        {"phone book edition, OEM 6", "kv610-210", "JARDENO", "oem 6", true, TRANS_ERR},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The build kind is a global setting, so it is chosen before the rig exists and put back
        // at the end of each pass; otherwise later tests would run as the phone book edition.
        SetPhoneBookBuild(c.phoneBookBuild);
        TransferRig rig(c.profile, TRANSFER_PB_RX);
        rig.app.m_strOem = c.oem;
        ASSERT_TRUE(rig.phone.SetFault(c.fault));
        ASSERT_TRUE(rig.Run());
        EXPECT_EQ(rig.data->GetStatus(-1), c.end);
        if (c.end == TRANS_ERR) {
            // The decision is made on the version reply, so the version request must be the only
            // block the telephone ever sees.
            EXPECT_EQ(rig.written.size(), 1u) << "nothing after the version block";
        }
        SetPhoneBookBuild(false);
    }
}

// During a transfer the program's properties describe the connected telephone. If it does not
// succeed they have to return to the current configuration, here a 1.50 without answering machine,
// although the connected K610 has one.
TEST(Transfer, AfterAFailureThePropertiesFollowTheCurrentConfigurationAgain) {
    for (const char* how : {"refused", "cancelled", "hang-up"}) {
        SCOPED_TRACE(how);
        TransferRig rig("k610-200", TRANSFER_CFG_RX);
        rig.app.CreateConfigurations();
        rig.app.m_pDataCur->m_Version.PhoneType = 0;
        rig.app.m_pDataCur->m_Version.Version = "1.50";
        rig.app.m_nVersion = 1500;
        rig.app.DerivatToProperties(0);
        ASSERT_EQ(rig.app.m_bPropAnswerMachine, 0);
        // Copied into a string because == on two character pointers would compare addresses, not
        // text.
        const std::string h = how;
        if (h == "refused") {
            rig.phone.SetFault("oem 7");
            ASSERT_TRUE(rig.Run());
        } else if (h == "hang-up") {
            rig.phone.SetFault("hangup-at key");
            ASSERT_TRUE(rig.Run());
        } else {
            // Cancelling needs a transfer stopped halfway, so this branch opens, connects and
            // pumps by hand where the others call Run.
            ASSERT_EQ(rig.data->Open(-1), 1);
            rig.link->OnRx(TVXNOTIFY_CONNECT, -1, 0, 0);
            rig.Pump(30);
            EXPECT_EQ(rig.app.m_bPropAnswerMachine, 1) << "while it runs the telephone's properties hold";
            rig.data->Close(-1);
        }
        EXPECT_NE(rig.data->GetStatus(-1), TRANS_END);
        EXPECT_EQ(rig.app.m_bPropAnswerMachine, 0);
        EXPECT_EQ(rig.app.m_nVersion, 1500);
    }
}

// The transfer type in each row is one that passes through the phase: the PIN is only sent, for
// instance, while entries travel both ways. Besides the error status, the link must have been
// closed, which shows in the library being unloaded.
TEST(Transfer, ADisconnectInAnyPhaseEndsInError) {
    const struct {
        const char* phase;
        int type;
    } cases[] = {{"version", TRANSFER_CFG_RX}, {"count", TRANSFER_PB_RX},  {"basic", TRANSFER_CFG_RX},
                 {"key", TRANSFER_CFG_RX},     {"pin", TRANSFER_CFG_TX},   {"msnpara", TRANSFER_CFG_TX},
                 {"entries", TRANSFER_PB_RX},  {"entries", TRANSFER_PB_TX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        TransferRig rig("k600-150", c.type);
        // An empty book sends only its count, so without entries the hang-up in the entry phase
        // would have nothing to act on.
        if (c.type == TRANSFER_PB_TX) FillBook(*rig.trans, 2);
        ASSERT_TRUE(rig.phone.SetFault(std::string("hangup-at ") + c.phase));
        ASSERT_TRUE(rig.Run());
        EXPECT_EQ(rig.data->GetStatus(-1), TRANS_ERR);
        EXPECT_FALSE(rig.link->IsLibraryLoaded()) << "the link layer closed";
    }
}

// TRANS_END is final. Notifications that arrive late must neither turn it into an error nor start
// another write.
TEST(Transfer, AHangUpAfterTheEndKeepsTheSuccess) {
    TransferRig rig("k600-150", TRANSFER_PB_RX);
    ASSERT_TRUE(rig.Run());
    ASSERT_EQ(rig.data->GetStatus(-1), TRANS_END);
    // A late negative acknowledgement does not send the block again either.
    Peer().rx.push_back({0x00, 0x00});
    // The data notification comes before the disconnect, since the disconnect closes the link and
    // the reply would then not be read at all.
    rig.link->OnRx(TVXNOTIFY_DATA, -1, 0, 0);
    rig.link->OnRx(TVXNOTIFY_DISCONNECT, -1, 0, 0);
    EXPECT_EQ(rig.data->GetStatus(-1), TRANS_END);
    // The version request, the count request and five entries; an eighth write would be a repeat
    // caused by the late reply.
    EXPECT_EQ(rig.written.size(), 7u);
}

// Opening arms a timer under the layer's slot number and leaves the status idle. If no connect
// arrives before it fires, the transfer fails and the whole stack is closed.
TEST(Transfer, NoConnectWithinTheOpenTimeIsAnError) {
    TransferRig rig("k600-150", TRANSFER_CFG_RX);
    ASSERT_EQ(rig.data->Open(-1), 1);
    EXPECT_EQ(rig.timers.armed.at(unsigned(rig.data->Slot())), 2000u);
    EXPECT_EQ(rig.data->GetStatus(-1), TRANS_IDLE);
    // Data before the connect is not read.
    Peer().rx.push_back({0x10, 0x01});
    rig.link->OnRx(TVXNOTIFY_DATA, -1, 0, 0);
    // The block is still in the peer's queue, so the notification did not lead to a read.
    EXPECT_EQ(Peer().rx.size(), 1u);
    // A further Open during the wait must not take away the running timer, which the next line
    // still has to be able to fire.
    rig.data->Open(-1);
    ASSERT_TRUE(rig.timers.Fire(unsigned(rig.data->Slot())));
    EXPECT_EQ(rig.data->GetStatus(-1), TRANS_ERR);
    EXPECT_FALSE(rig.link->IsLibraryLoaded());
}

TEST(Transfer, ADataNotificationWithNothingToReadIsNoReply) {
    TransferRig rig("k600-150", TRANSFER_CFG_RX);
    ASSERT_EQ(rig.data->Open(-1), 1);
    rig.link->OnRx(TVXNOTIFY_CONNECT, -1, 0, 0);
    // Connecting has already written the version request, and the telephone's reply is waiting.
    // Both the notification and its bytes are removed, so that the next notification finds nothing
    // to read.
    rig.pending.clear();
    Peer().rx.clear();
    rig.link->OnRx(TVXNOTIFY_DATA, -1, 0, 0);
    EXPECT_EQ(rig.data->GetStatus(-1), TRANS_BUSY);
    EXPECT_EQ(rig.data->m_nState, 4);
    EXPECT_TRUE(rig.timers.armed.count(unsigned(rig.data->Slot()))) << "the reply is still awaited";
    // An empty read counts as neither a reply nor a negative one: no repeat is sent and the
    // original wait goes on.
    EXPECT_EQ(rig.written.size(), 1u);
}

TEST(Transfer, AReplyOfTheWrongLengthIsAnError) {
    TRACE_OF(trace, [] {
        TransferRig rig("k600-150", TRANSFER_CFG_RX);
        rig.phone.SetFault("wrong-length");
        rig.Run();
        std::printf("status %d\n", rig.data->GetStatus(-1));
        // The result leaves the captured body as trace text; the check after it fails if this
        // marker is present.
        if (rig.data->GetStatus(-1) != TRANS_ERR) TraceLine("test", "NOT IN ERROR");
    });
    EXPECT_NE(trace.find("CLayerPP_Data: MoveBlock() can't read block!"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("NOT IN ERROR"), std::string::npos);
}

TEST(Transfer, PhoneBookEdgeCases) {
    {
        SCOPED_TRACE("fourth entry without name");
        TransferRig rig("k600-150", TRANSFER_PB_RX, 6);
        // Find counts from 0, so index 3 is the fourth of the six entries held by the telephone.
        static_cast<CData_DialName*>(rig.phone.Data().m_AllDialName.Lst().Find(3))->Name.clear();
        ASSERT_TRUE(rig.Run());
        EXPECT_EQ(rig.data->GetStatus(-1), TRANS_END);
        EXPECT_EQ(rig.trans->m_AllDialName.GetCount(), 3u);
        // The telephone announced six entries, but the stored count must match the three kept. The
        // heads below still show four entry requests, because the fourth reply is what reveals the
        // end.
        EXPECT_EQ(rig.trans->m_AllDialName.m_DialNameBasic.Count, 3);
        EXPECT_EQ(rig.data->GetProgress(), 100);
        EXPECT_EQ(rig.Heads(), PbRx(4, false).heads);
    }
    {
        SCOPED_TRACE("second entry without number: one announced, one sent");
        TransferRig rig("k600-150", TRANSFER_PB_TX);
        FillBook(*rig.trans, 4);
        static_cast<CData_DialName*>(rig.trans->m_AllDialName.Lst().Find(1))->MsnExt.clear();
        ASSERT_TRUE(rig.Run());
        EXPECT_EQ(rig.Heads(), PbTx(1).heads);
        // The count is worked out before anything is sent and stops at the first entry without
        // number. Entries 2 and 3 have numbers but lie behind the gap, so 1 is announced, not 3.
        EXPECT_EQ(rig.written[1], (std::vector<uint8_t>{0x20, 0x01, 0x01}));
        EXPECT_EQ(rig.phone.Data().m_AllDialName.GetCount(), 1u);
    }
    {
        SCOPED_TRACE("empty book sent");
        TransferRig rig("k600-150", TRANSFER_PB_TX);
        ASSERT_TRUE(rig.Run());
        EXPECT_EQ(rig.written.back(), (std::vector<uint8_t>{0x20, 0x01, 0x00}));
        // Sending counts done against entries plus one, as in the table's 3 of 4, so an empty book
        // stays at 0 percent although it is complete. Receiving also counts the step for the count
        // itself and reaches 100.
        EXPECT_EQ(rig.data->GetProgress(), 0);
        // The model starts with entries of its own, so a count of 0 alone is enough to empty the
        // telephone's book.
        EXPECT_EQ(rig.phone.Data().m_AllDialName.GetCount(), 0u);
    }
    {
        SCOPED_TRACE("empty book received");
        TransferRig rig("k600-150", TRANSFER_PB_RX, 0);
        ASSERT_TRUE(rig.Run());
        EXPECT_EQ(rig.Heads(), PbRx(0, false).heads);
        EXPECT_EQ(rig.data->GetProgress(), 100);
    }
}

// In these types the program plays the telephone: it waits for blocks instead of asking for them.
// There is no last block, so the status stays busy until an error.
TEST(Transfer, SimulationTypesAnswerAndAcknowledgeAndNeverEnd) {
    {
        SCOPED_TRACE("type 9 takes data blocks");
        // The last argument sets the repeat limit to 2, which the timer loop below depends on.
        TransferRig rig("k600-150", TRANSFER_SIMU_RX, 0, 2);
        // Replaces the telephone model with a plain recorder, as the test itself acts as the peer
        // and must not get answers it did not queue.
        Peer().onWrite = [&](const std::vector<uint8_t>& b) { rig.written.push_back(b); };
        ASSERT_EQ(rig.data->Open(-1), 1);
        rig.link->OnRx(TVXNOTIFY_CONNECT, -1, 0, 0);
        EXPECT_EQ(rig.data->m_nState, 23);
        std::vector<uint8_t> key(256);
        rig.phone.Data().m_AllCfg.m_Key[4].DialKeyMsn = "4711";
        // The buffer needs its full size before the key writes itself into it; MoveBlock returns
        // the length used, and the block is cut to that.
        key.resize(size_t(rig.phone.Data().m_AllCfg.m_Key[4].MoveBlock(DATADIR_DATA, key, 0)));
        Peer().rx.push_back(key);
        rig.link->OnRx(TVXNOTIFY_DATA, -1, 0, 0);
        EXPECT_EQ(rig.trans->m_AllCfg.m_Key[4].DialKeyMsn, "4711");
        EXPECT_EQ(rig.written.back(), (std::vector<uint8_t>{0x00, 0x01}));
        EXPECT_EQ(rig.data->GetProgress(), 50);
        // The peer goes quiet: the acknowledgement is repeated, then it fails.
        for (int i = 0; i < 3; ++i) rig.timers.Fire(unsigned(rig.data->Slot()));
        EXPECT_EQ(rig.data->GetStatus(-1), TRANS_ERR);
        EXPECT_EQ(rig.written.size(), 3u);
    }
    {
        SCOPED_TRACE("type 8 answers requests");
        TransferRig rig("k600-150", TRANSFER_SIMU_TX);
        Peer().onWrite = [&](const std::vector<uint8_t>& b) { rig.written.push_back(b); };
        rig.trans->m_AllCfg.m_DialVip[2].Msn = "0815";
        ASSERT_EQ(rig.data->Open(-1), 1);
        rig.link->OnRx(TVXNOTIFY_CONNECT, -1, 0, 0);
        EXPECT_EQ(rig.data->m_nState, 44);
        Peer().rx.push_back({0x62, 0x00, 0x02});
        rig.link->OnRx(TVXNOTIFY_DATA, -1, 0, 0);
        ASSERT_EQ(rig.written.size(), 1u);
        CData_DialVip vip;
        // The decoding entry gets the index that was requested. Decoding must then use up the
        // entire written block, which also proves that its length is right.
        vip.SetIndex(2);
        EXPECT_EQ(vip.MoveBlock(DATADIR_DECODE, rig.written[0], 0), int(rig.written[0].size()));
        EXPECT_EQ(vip.Msn, "0815");
        EXPECT_EQ(rig.data->GetStatus(-1), TRANS_BUSY);
        Peer().rx.push_back({0x99, 0x00});
        rig.link->OnRx(TVXNOTIFY_DATA, -1, 0, 0);
        EXPECT_EQ(rig.data->GetStatus(-1), TRANS_ERR) << "a block it does not know";
    }
}

// The type is looked at only once the link is connected, so opening works and the error comes
// before a single block is written.
TEST(Transfer, UnknownTypeEndsInErrorAtTheConnect) {
    TransferRig rig("k600-150", 10);
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.data->GetStatus(-1), TRANS_ERR);
    EXPECT_TRUE(rig.written.empty());
}

TEST(Transfer, UnworkableSettingsAreReplacedWithATrace) {
    TRACE_OF(trace, [] {
        CData_All doc;
        // The last three arguments are open time, data time and repeat limit. Times of 0 and -5
        // both become 2000, and a limit of -1 becomes 0; the second object shows that workable
        // values are left alone.
        CLayerPP_Data data(&doc, 0, 0, -5, -1);
        if (data.m_nTimerOpen != 2000 || data.m_nTimerData != 2000 || data.m_nRepeatData != 0)
            TraceLine("test", "NOT CLAMPED");
        CLayerPP_Data kept(&doc, 0, 500, 700, 3);
        if (kept.m_nTimerOpen != 500 || kept.m_nTimerData != 700 || kept.m_nRepeatData != 3)
            TraceLine("test", "CHANGED");
    });
    EXPECT_NE(trace.find("CLayerPP_Data: Constructor() RepeatData -1 out of range, 0 used"), std::string::npos)
        << trace;
    EXPECT_NE(trace.find("CLayerPP_Data: Constructor() TimerData -5 out of range, 2000 used"), std::string::npos);
    EXPECT_EQ(trace.find("NOT CLAMPED"), std::string::npos);
    EXPECT_EQ(trace.find("CHANGED"), std::string::npos);
}

TEST(Transfer, StateTextsAreTraced) {
    TRACE_OF(trace, [] {
        TransferRig rig("k600-150", TRANSFER_CFG_TX);
        rig.Run();
    });
    for (const char* text :
         {"CLayerPP_Data: Constructor().", "CLayerPP_Data: Open().", "CLayerPP_Data: OnRx CONNECT",
          "CLayerPP_Data: State_Rx_Version()", "CLayerPP_Data: State_Tx_Cfg_Count()", "CLayerPP_Data: State_Tx_Pin()",
          "CLayerPP_Data: State_Tx_Key()", "CLayerPP_Data: State_End()"})
        EXPECT_NE(trace.find(text), std::string::npos) << text;
    // The 1.50 has no alarm blocks, so the state must be passed over without even its trace text.
    EXPECT_EQ(trace.find("State_Tx_AlarmCalls()"), std::string::npos) << "a gated state that does not run";
}

}  // namespace
