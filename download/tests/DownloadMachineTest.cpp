// The download state machine against a scripted telephone and a fake clock:
// the poll, the request, the repeat rule, every way a download ends, the USB
// re-open, the checksum read-out and server mode.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "MachineHarness.h"

using namespace dwl_test;
namespace fs = std::filesystem;

namespace {

const Bytes kAck = {0x05};
const Bytes kNak = {0x06};

// The telephone's answer to a checksum request that matches the bank.
Bytes GoodChecksum(const dwl::CData& fw, int bank) {
    // The bank sum is kept as twice the sum of the bank's bytes, so it is halved first, and the
    // telephone reports the low 16 bits, high byte first. A bank of 32768 bytes of 01 has the sum
    // 65536; half is 8000 hex, which gives the answer 13 80 00.
    const uint32_t c = (fw.m_dwBankSum[static_cast<size_t>(bank)] / 2) & 0xFFFF;
    return {0x13, static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

// Runs the machine with a firmware of two banks already loaded. Tests that need another port or
// another image call Make or Load again. The two helpers play a willing telephone up to the point
// a test is about.
class DownloadMachineTest : public MachineFixture {
protected:
    void SetUp() override {
        Make();
        Load(Firmware(2));
    }
    // Answers every frame and display with ACK and every checksum request with
    // the bank's checksum, until something else is asked; at most n answers.
    void AnswerData(int n = 100000) {
        // Stops at the first message that is neither a frame (04), a text (14) nor a checksum
        // request (12). With matching checksums that is the version write (10), which stays
        // unanswered for the test to look at. The bound turns a machine that never gets there into
        // a failed test instead of an endless loop.
        for (int i = 0; i < n; ++i) {
            const Bytes& last = Last();
            if (last[0] == 0x04 || last[0] == 0x14)
                Deliver(kAck);
            else if (last[0] == 0x12)
                Deliver(GoodChecksum(*fw, last[1]));
            else
                return;
        }
    }
    // Acknowledges frames and texts until the machine sends a message with the code.
    void AckUntil(uint8_t code) {
        // The code is compared before each ACK, so the message looked for is itself left
        // unanswered.
        for (int i = 0; i < 100000 && Last()[0] != code; ++i) Deliver(kAck);
    }
    // Without a box the result is an empty string, so a missing message shows up as a failed
    // comparison rather than as an access to an empty list.
    std::string Ending() const { return view.boxes.empty() ? std::string() : view.boxes.back().text; }
};

TEST_F(DownloadMachineTest, APollOnlyIdentifiesTheTelephoneAndClosesTheLink) {
    EXPECT_TRUE(view.startEnabled) << "firmware loaded";
    EXPECT_EQ(view.file, "K600");
    m->OnApplicationNotify(DL_CONNECT, 0);
    EXPECT_EQ(Last(), B(dwl_vocab::DWL_VERSION_REQ));
    EXPECT_TRUE(view.Runs(IDT_T4)) << "keep-alive while the link is up";
    // Ten seconds without an answer bring out the keep-alive byte FF and no second version
    // request.
    Advance(10000);
    EXPECT_EQ(Last(), Bytes{0xFF});
    EXPECT_FALSE(view.Runs(IDT_T1) || view.Runs(IDT_T2) || view.Runs(IDT_T3)) << "no timer guards the poll";
    Deliver(PhoneBlock(0, 0, "V2.10"));
    EXPECT_EQ(view.telephone, "Tischtelefon");
    EXPECT_EQ(link->closes, 1);
    EXPECT_FALSE(view.Runs(IDT_T4));
    EXPECT_EQ(m->m_nDwlState, DWL_ST_DFLT_POLLING);
}

TEST_F(DownloadMachineTest, TheRequestNamesTheBanksAndTheDatabaseVersion) {
    StartToRequest();
    EXPECT_EQ(link->opens.back(), (std::pair<int, int>{1, 3}));
    EXPECT_EQ(view.startText, "Download abbrechen");
    // Code 00, then the number of banks (2), the bank numbers 00 and 01, the length 04 and the
    // four bytes of the database version.
    EXPECT_EQ(Last(), (Bytes{0x00, 0x02, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_TRUE(view.Runs(IDT_T3));
    // The road from request to data: 02 confirms and is acknowledged, the first 11 step opens the
    // erase with its range, later 11 steps move the bar, and 03 gives the go. The guarding timer
    // changes with the stage, from T3 for the request over T2 to T1.
    Deliver("\x02");
    EXPECT_EQ(Last(), kAck);
    EXPECT_TRUE(view.Runs(IDT_T2));
    Deliver(Bytes{0x11, 200});
    EXPECT_EQ(view.upper, 200) << "the first step gives the erase's range";
    EXPECT_FALSE(view.startEnabled);
    EXPECT_EQ(view.startText, "Lösche Flash...");
    EXPECT_TRUE(view.Runs(IDT_T2)) << "after the first step the erase is still guarded";
    Deliver(Bytes{0x11, 0});
    EXPECT_EQ(view.position, 1);
    EXPECT_TRUE(view.Runs(IDT_T1));
    Deliver("\x03");
    EXPECT_TRUE(view.startEnabled);
    EXPECT_EQ(view.startText, "Download abbrechen");
    EXPECT_EQ(Last(), (Bytes{0x14, 0x04, '0', '0', ' ', '%'})) << "the first frame waits for the first text";
    Deliver(kAck);
    ASSERT_EQ(Last().size(), 4u + 116u);
    // Four bytes stand before the data. The third is the sequence number, which starts at 0, and
    // the fourth is the data length, 116 for a full frame.
    EXPECT_EQ(Bytes(Last().begin(), Last().begin() + 4), (Bytes{0x04, 0x00, 0x00, 116}));
}

TEST_F(DownloadMachineTest, UnexpectedInputsResetThePanelAndNameInputAndState) {
    struct Case {
        const char* what;
        Bytes input;
        int stepsBefore;  // 0 request sent, 1 after CONF, 2 after the first erase step
        std::string shown;
    };
    // The shown text ends with what came in. For an unexpected message that is its code and the
    // state it met: 02 after the request, 03 after CONF, 04 after the first erase step. For an
    // error block it is the two bytes received.
    const Case cases[] = {
        {"NAK while erasing", kNak, 2, "Unbekannte Nachricht: MSG -> 06 State -> 04"},
        {"GO before CONF", {0x03}, 0, "Unbekannte Nachricht: MSG -> 03 State -> 02"},
        {"zero block", {0x00, 0x05}, 1, "Unbekannte Nachricht: MSG -> 00 State -> 03"},
        {"ERROR 4", {0x09, 0x04}, 1, "Fehler bei der Datenübertragung. 09 04"},
        {"ERROR 1",
         {0x09, 0x01},
         0,
         "Es ist ein Fehler beim Verbinden aufgetreten.\nBitte wiederholen Sie den Vorgang. 09 01"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The cases share one machine and one view. Boxes are cleared because exactly one is
        // expected per case, and the next StartToRequest works only because the reset before it
        // was complete.
        view.boxes.clear();
        StartToRequest();
        if (k.stepsBefore >= 1) Deliver("\x02");
        if (k.stepsBefore >= 2) Deliver(Bytes{0x11, 0x03});
        Deliver(k.input);
        EXPECT_EQ(m->m_nDwlState, DWL_ST_DFLT_POLLING);
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_EQ(BoxText(), k.shown);
        EXPECT_EQ(view.boxes[0].style, MB_ICONHAND);
        EXPECT_TRUE(view.timers.empty());
        EXPECT_TRUE(view.startEnabled) << "start again whenever a firmware is loaded";
        EXPECT_EQ(view.startText, "Starte Download");
    }
}

TEST_F(DownloadMachineTest, AnErrorCodeOutsideTheTableChangesNothingButKeepsTheTimer) {
    StartToData();
    Deliver(kAck);  // the first frame goes out
    const Bytes frame = Last();
    Deliver(Bytes{0x09, 0x07});
    EXPECT_TRUE(view.boxes.empty());
    EXPECT_EQ(m->m_nDwlState, DWL_ST_SEND);
    EXPECT_TRUE(view.Runs(IDT_T1)) << "no wait without a bound";
    // The error block neither stops nor answers the frame, so the running T1 period of 3000 ms
    // still leads to a repeat with the same bytes.
    Advance(3000);
    EXPECT_EQ(Last(), frame) << "the time-out repeats the frame";
}

TEST_F(DownloadMachineTest, TheRepeatRuleCountsTenSendingsAndAnAckStartsAnew) {
    sw.m_bStatistics = true;
    StartToData();
    Deliver(kAck);
    const Bytes frame = Last();
    Deliver(kNak);
    EXPECT_EQ(Last(), frame) << "a repeated frame is the frame last put out";
    Advance(3000);
    EXPECT_EQ(Last(), frame);
    EXPECT_EQ(view.naks, 1);
    EXPECT_EQ(view.timeouts, 1);
    // The ACK clears the two failures counted so far. If they still counted, the time-outs below
    // would end the download at the eighth instead of the tenth.
    Deliver(kAck);
    EXPECT_EQ(Last()[2], frame[2] + 1) << "the next frame, the next sequence number";
    EXPECT_EQ(m->m_nRetry, 0);
    // The frame went out once before the loop; nine time-outs make ten sendings. The tenth
    // time-out finds no sending left and ends the download.
    for (int i = 0; i < 9; ++i) Advance(3000);
    EXPECT_EQ(m->m_nDwlState, DWL_ST_SEND) << "ten sendings";
    Advance(3000);
    EXPECT_EQ(m->m_nDwlState, DWL_ST_DFLT_POLLING);
    EXPECT_EQ(Ending(), DwlString(61210)) << "ten time-outs of a frame";
}

// One rule is checked for each kind of message: nine failures each bring the same bytes again, the
// tenth ends the download. A frame that runs out of time is not in this table, because it ends
// with message 61210 instead of 61215.
TEST_F(DownloadMachineTest, EveryStepEndsAfterTenFailures) {
    struct Case {
        const char* what;
        std::function<void()> reach;
        Bytes failure;  // empty: time-out
        int message;
        // The timer whose period is waited out when the failure is a time-out. It has to be the
        // one guarding that step: displays and the end message run on T1, the request and the
        // checksum request on T3.
        unsigned timer = IDT_T3;
    };
    const Case cases[] = {
        {"request by NAK", [&] { StartToRequest(); }, kNak, 61215},
        {"request by time-out", [&] { StartToRequest(); }, {}, 61215},
        {"frame by NAK",
         [&] {
             StartToData();
             Deliver(kAck);
         },
         kNak, 61215},
        {"display by time-out", [&] { StartToData(); }, {}, 61215, IDT_T1},
        {"checksum by time-out",
         [&] {
             StartToData();
             AckUntil(0x12);
         },
         {},
         61215},
        {"end by NAK",
         [&] {
             // AnswerData leaves the version write open; the ACK after it brings out the end
             // message, which is the one that is to fail here.
             StartToData();
             AnswerData();
             Deliver(kAck);
         },
         kNak, 61215},
        {"end by time-out",
         [&] {
             StartToData();
             AnswerData();
             Deliver(kAck);
         },
         {},
         61215,
         IDT_T1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        view.boxes.clear();
        k.reach();
        // Kept for comparison, since a repeat has to be byte for byte the message that failed.
        const Bytes first = Last();
        for (int i = 0; i < 9; ++i) {
            k.failure.empty() ? Advance(DwlTimerPeriod(k.timer)) : Deliver(k.failure);
            // Failure i = 0 causes the second sending, hence i + 2 in the message.
            ASSERT_NE(m->m_nDwlState, DWL_ST_DFLT_POLLING) << "sending " << i + 2;
            EXPECT_EQ(Last(), first);
        }
        k.failure.empty() ? Advance(DwlTimerPeriod(k.timer)) : Deliver(k.failure);
        EXPECT_EQ(m->m_nDwlState, DWL_ST_DFLT_POLLING);
        EXPECT_EQ(Ending(), DwlString(k.message));
    }
}

TEST_F(DownloadMachineTest, ARejectedRequestEndsTheDownload) {
    StartToRequest();
    Deliver("\x01");
    EXPECT_EQ(m->m_nDwlState, DWL_ST_DFLT_POLLING);
    EXPECT_EQ(Ending(), "Das Telefon hat die Verbindung abgelehnt. Bitte versuchen Sie es nochmal.");
    EXPECT_EQ(link->hangUps, 1);
    EXPECT_EQ(link->closes, 1);
}

TEST_F(DownloadMachineTest, TheWalkChecksEveryBankByItsNumberThenWritesTheVersionAndEnds) {
    // Banks 0, 1 and 3 (no bank 2): every bank sent is asked for by its own number.
    fwhex::Image image = fwhex::Sample(2, fwhex::SampleVersion(0, 0, "V3.00"), 3);
    // Bank 3 is added behind banks 0 and 1, which leaves a gap at bank 2. A machine that asked by
    // position in the list would ask for 2 instead of 3.
    image.banks[3].assign(200, 0x42);
    image.name = "K600";
    const std::string hex = fwhex::ToHex(image);
    auto data = std::make_unique<dwl::CData>();
    ASSERT_EQ(data->LoadImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(hex.data()), hex.size())), 1);
    Load(std::move(data));
    StartToData();
    std::vector<int> asked;
    std::vector<uint8_t> sequence;
    for (int i = 0; i < 100000 && m->m_nDwlState != DWL_ST_SEND_VERSIONINFO; ++i) {
        const Bytes last = Last();
        if (last[0] == 0x12) {
            asked.push_back(last[1]);
            Deliver(GoodChecksum(*fw, last[1]));
        } else {
            if (last[0] == 0x04) sequence.push_back(last[2]);
            Deliver(kAck);
        }
    }
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 3}));
    // The sequence number runs on from bank to bank without a restart and is one byte wide, so a
    // frame with index 256 would carry 00 again.
    for (size_t i = 0; i < sequence.size(); ++i) ASSERT_EQ(sequence[i], static_cast<uint8_t>(i)) << i;
    ASSERT_EQ(Last()[0], 0x10);
    EXPECT_EQ(Last()[1], 0x01);
    // The last two steps: the ACK of the version write brings the end message 07, and only the
    // telephone's 08 makes the download a success. The sequence number is then back at 0 for the
    // next download.
    Deliver(kAck);
    EXPECT_EQ(Last(), Bytes{0x07});
    Deliver("\x08");
    EXPECT_EQ(Ending(), "Der Download war erfolgreich.");
    EXPECT_EQ(view.boxes.back().style, MB_ICONINFORMATION);
    EXPECT_EQ(m->m_bySequence, 0);
}

TEST_F(DownloadMachineTest, TheVersionWriteIsTheTelephonesRecordWithTheFirmwaresName) {
    StartToData();
    AnswerData();
    ASSERT_EQ(Last()[0], 0x10);
    CVersionInfo written;
    ASSERT_EQ(written.Parse(Last()), 1);
    EXPECT_EQ(written.SerialNo, "123456789");
    // The telephone still reports its own version text here, not the V3.00 of the firmware; only
    // the edition text is replaced, by the firmware's name.
    EXPECT_EQ(written.VersionText, "V2.10");
    EXPECT_EQ(written.OemString, "K600");
}

TEST_F(DownloadMachineTest, ABadBankErasesItsSectorAndEverySentBankIsCheckedAgain) {
    Load(Firmware(4, "V3.00", 300));
    StartToData();
    // Notes only checks (C with the bank) and erases (E with the sector); frames and texts are
    // acknowledged without an entry.
    std::vector<std::string> road;
    int badAnswers = 1;  // bank 3 answers wrong once
    for (int i = 0; i < 100000 && m->m_nDwlState != DWL_ST_SEND_VERSIONINFO; ++i) {
        const Bytes last = Last();
        if (last[0] == 0x12) {
            road.push_back("C" + std::to_string(last[1]));
            // The count goes down only when bank 3 is asked, because the second condition is not
            // evaluated for other banks. So the first check of bank 3 fails and the second one
            // passes.
            if (last[1] == 3 && badAnswers-- > 0)
                Deliver(Bytes{0x13, 0x00, 0x00});
            else
                Deliver(GoodChecksum(*fw, last[1]));
        } else if (last[0] == 0x15) {
            road.push_back("E" + std::to_string(last[1]));
            Deliver("\x03");
        } else {
            Deliver(kAck);
        }
    }
    // Two banks share a sector: bank 3 lies in sector 3 / 2 = 1, together with bank 2. Erasing it
    // takes both banks away, so both are checked again, while banks 0 and 1 in sector 0 are left
    // alone.
    EXPECT_EQ(road, (std::vector<std::string>{"C0", "C1", "C2", "C3", "E1", "C2", "C3"}));
}

TEST_F(DownloadMachineTest, ASectorErasedTenTimesWithoutAMatchEndsTheDownload) {
    StartToData();
    int erases = 0;
    for (int i = 0; i < 100000 && m->m_nDwlState != DWL_ST_DFLT_POLLING; ++i) {
        const Bytes last = Last();
        if (last[0] == 0x12) {
            // Bank 1 gets a wrong answer each time it is asked. Its sector is number 0, so bank 0
            // has to pass again in each round as well.
            Deliver(last[1] == 1 ? Bytes{0x13, 0x00, 0x01} : GoodChecksum(*fw, last[1]));
        } else if (last[0] == 0x15) {
            ++erases;
            Deliver("\x03");
        } else {
            Deliver(kAck);
        }
    }
    // Erases have a limit of their own: the ACKs given between two erases must not start this
    // count anew, or the loop would run to its bound.
    EXPECT_EQ(erases, 10);
    EXPECT_EQ(Ending(), DwlString(61215));
}

TEST_F(DownloadMachineTest, TheTelephoneSeesEveryTenthOnceAndInOrder) {
    struct Case {
        int banks;
        int lastUsed;
    };
    // Two images of full banks and one with very few used bytes. The texts must be the same eleven
    // in each case, with no tenth left out or shown twice, however many frames lie between them.
    const Case cases[] = {{1, 32767}, {2, 32767}, {3, 100}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.banks);
        Load(Firmware(k.banks, "V3.00", k.lastUsed));
        // The list of sent messages grows over the cases, so texts of the case before would be
        // counted again.
        link->sent.clear();
        StartToData();
        AnswerData();
        std::vector<std::string> texts;
        for (const Bytes& b : link->sent)
            if (b[0] == 0x14) texts.emplace_back(b.begin() + 2, b.end());
        EXPECT_EQ(texts, (std::vector<std::string>{"00 %", "10 %", "20 %", "30 %", "40 %", "50 %", "60 %", "70 %",
                                                   "80 %", "90 %", "100 %"}));
        m->ResetDownload();
    }
}

TEST_F(DownloadMachineTest, ALinkThatDropsDuringADownloadResetsThePanel) {
    struct Case {
        const char* what;
        std::function<void()> reach;
    };
    const Case cases[] = {
        {"request", [&] { StartToRequest(); }},
        {"erase",
         [&] {
             StartToRequest();
             Deliver("\x02");
             Deliver(Bytes{0x11, 3});
         }},
        {"data",
         [&] {
             StartToData();
             Deliver(kAck);
         }},
        {"checksum",
         [&] {
             StartToData();
             AckUntil(0x12);
         }},
    };
    // Whatever the stage, a dropped link ends in the same way: one message, the polling state and
    // no timer left that could fire into the next download.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        view.boxes.clear();
        k.reach();
        m->OnApplicationNotify(DL_DISCONNECT, 0);
        EXPECT_EQ(m->m_nDwlState, DWL_ST_DFLT_POLLING);
        EXPECT_EQ(Ending(), DwlString(61210));
        EXPECT_TRUE(view.timers.empty());
    }
}

TEST_F(DownloadMachineTest, UsbClosesAfterTheConfirmationAndAsksAgainOverANewLink) {
    Make(DWL_PORT_USB);
    Load(Firmware(1));
    StartToRequest();
    EXPECT_EQ(link->opens.back(), (std::pair<int, int>{10, 3}));
    EXPECT_EQ(m->m_nDwlState, DWL_ST_USB_CONF);
    const Bytes request = Last();
    Deliver("\x02");
    EXPECT_EQ(link->closes, 1);
    // The machine closed the link itself, and the notification of that arrives like that of a lost
    // link. Here it must neither show a box nor reset the download.
    m->OnApplicationNotify(DL_DISCONNECT, 0);
    EXPECT_TRUE(view.boxes.empty()) << "the program's own close";
    // Only the re-opening fails, as the first link is already up. The first attempt comes after
    // 5000 ms, and a failed one is repeated after another 3000 ms while the state stays the same.
    link->openResult = 0;
    Advance(5000);
    EXPECT_EQ(link->opens.size(), 2u);
    EXPECT_EQ(m->m_nDwlState, DWL_ST_USB_CONF);
    link->openResult = 1;
    Advance(3000);
    EXPECT_EQ(link->opens.size(), 3u);
    EXPECT_EQ(link->opens.back(), (std::pair<int, int>{10, 3}));
    EXPECT_EQ(m->m_nDwlState, DWL_ST_CONF);
    EXPECT_EQ(Last(), request);
    // The same code 02 has two meanings: in the first state it leads to the close, over the new
    // link it leads on to the erase.
    Deliver("\x02");
    EXPECT_EQ(m->m_nDwlState, DWL_ST_PROGRESS01);
}

TEST_F(DownloadMachineTest, UsbWithChecksumsReadsThemOutOncePerDownload) {
    sw.m_bChecksum = true;
    Make(DWL_PORT_USB);
    Load(Firmware(1));
    StartToRequest();
    // Each answer brings the request for the next bank, so 32 answers carry the read-out to its
    // end.
    for (int bank = 0; bank < 32; ++bank) Deliver(Bytes{0x13, 0x00, static_cast<uint8_t>(bank)});
    ASSERT_EQ(Last()[0], 0x00) << "the request after the read-out";
    Deliver("\x02");
    EXPECT_EQ(link->closes, 1);
    Advance(5000);
    EXPECT_EQ(m->m_nDwlState, DWL_ST_CONF);
    EXPECT_EQ(Last()[0], 0x00) << "the request again, over the new link";
    // The request goes out twice, once per link, but the read-out must not: 32 checksum requests
    // in total, one pass counted and no row with number 1.
    int requests = 0;
    for (const Bytes& b : link->sent) requests += b[0] == 0x12;
    EXPECT_EQ(requests, 32);
    EXPECT_EQ(view.checksums.count({1, 0}), 0u) << "one row per download";
    EXPECT_EQ(m->m_nPass, 1);
}

TEST_F(DownloadMachineTest, TheChecksumReadOutFillsARowPerPassBeforeTheRequest) {
    sw.m_bChecksum = true;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        StartToRequest();
        EXPECT_EQ(m->m_nDwlState, DWL_ST_CHKS);
        // Column 0 of a row holds the number of the pass, so the checksum of a bank stands in
        // column bank + 1.
        EXPECT_EQ(view.checksums[std::make_pair(pass, 0)], static_cast<unsigned>(pass));
        for (int bank = 0; bank < 32; ++bank) {
            ASSERT_EQ(Last(), (Bytes{0x12, static_cast<uint8_t>(bank)}));
            EXPECT_TRUE(view.Runs(IDT_T3)) << "the read-out is guarded";
            if (bank == 5) {
                Advance(5000);
                ASSERT_EQ(Last(), (Bytes{0x12, 5})) << "a time-out asks again";
            }
            Deliver(Bytes{0x13, 0x12, static_cast<uint8_t>(bank)});
        }
        // Column 32 belongs to bank 31 (1F hex), which answered 12 1F.
        EXPECT_EQ(view.checksums[std::make_pair(pass, 32)], 0x121Fu);
        EXPECT_EQ(m->m_nDwlState, DWL_ST_CONF);
        EXPECT_EQ(Last()[0], 0x00) << "then the request";
        EXPECT_EQ(m->m_nPass, pass + 1);
        m->ResetDownload();
    }
}

TEST_F(DownloadMachineTest, TheStartButtonAbortsAndAQuestionThatOutlivesItsDownloadStops) {
    StartToData();
    m->OnStart();
    EXPECT_EQ(m->m_nDwlState, DWL_ST_DFLT_POLLING);
    EXPECT_EQ(Ending(), "Übertragung vom Benutzer unterbrochen!");

    // An older firmware asks; while the question is open the operator aborts.
    view.boxes.clear();
    view.onBox = [&] {
        view.onBox = nullptr;
        m->OnStart();
    };
    // The telephone's V4.00 is newer than the firmware's V3.00, which is what raises the question.
    StartToRequest(PhoneBlock(0, 0, "V4.00"));
    EXPECT_EQ(BoxText(0), DwlString(61205));
    EXPECT_EQ(m->m_nDwlState, DWL_ST_DFLT_POLLING) << "the answer is not acted on";
    EXPECT_NE(Last()[0], 0x00) << "no request went out";
}

TEST_F(DownloadMachineTest, ADeclinedOrRefusedDownloadReleasesTheLinkAndTheNextStartStarts) {
    struct Case {
        const char* name;
        Bytes phone;
        int box;
    };
    // The firmware loaded is type 0 with V3.00. Each telephone differs from the accepted one in a
    // single respect, so each row reaches its own message.
    const Case cases[] = {
        {"older firmware, No", PhoneBlock(0, 0, "V4.00"), 61205},
        {"the same version, No", PhoneBlock(0, 0, "V3.00"), 61244},
        {"another type", PhoneBlock(1, 0, "V2.10"), 61206},
        {"another database version, No", PhoneBlock(0, 0, "V2.10", {9, 9, 9, 9}), 61235},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.boxes.clear();
        view.answers = {IDNO};
        // The link object is shared by the cases and its counter runs on, so the check below
        // compares with the value before the start.
        const int closes = link->closes;
        StartToRequest(c.phone);
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_EQ(BoxText(0), DwlString(c.box));
        EXPECT_EQ(m->m_nDwlState, DWL_ST_DFLT_POLLING);
        EXPECT_EQ(link->open, 0) << "the link is released";
        EXPECT_GT(link->closes, closes);
        EXPECT_FALSE(view.Runs(IDT_T4)) << "no keep-alive on a released link";
        EXPECT_EQ(view.startText, DwlString(61218));
        EXPECT_TRUE(view.startEnabled);
        // The next start polls again and, accepted, starts.
        StartToRequest(PhoneBlock(0, 0, "V2.10"));
        EXPECT_EQ(m->m_nDwlState, DWL_ST_CONF);
        EXPECT_EQ(Last()[0], 0x00) << "the request";
        // The count is still the one box of the refusal: a start over a properly released link
        // needs no further message.
        EXPECT_EQ(view.boxes.size(), 1u) << "no 61242";
        m->ResetDownload();
    }
}

TEST_F(DownloadMachineTest, ADisplayTextAndItsHeldFrameShareOneRepeatCount) {
    StartToData();
    ASSERT_EQ(Last()[0], 0x14) << "the first frame is held behind 00 %";
    // An ACK normally clears the count, but the ACK of a text that holds back a frame does not.
    // Five failures of the text and four of the frame make nine, and the next one is the tenth.
    for (int i = 0; i < 5; ++i) Deliver(kNak);
    EXPECT_EQ(Last()[0], 0x14);
    Deliver(kAck);
    ASSERT_EQ(Last()[0], 0x04) << "the held frame";
    for (int i = 0; i < 4; ++i) Deliver(kNak);
    EXPECT_EQ(m->m_nDwlState, DWL_ST_SEND) << "nine failures so far";
    Deliver(kNak);
    EXPECT_EQ(m->m_nDwlState, DWL_ST_DFLT_POLLING);
    EXPECT_EQ(Ending(), DwlString(61215));
}

// Runs the machine as an unattended server: calls come in without a start, questions go to the log
// instead of a box, and after a call the panel opens its port again. Firmware files and the log
// are looked for relative to the current directory, so the tests move into the session's own
// folder.
class ServerModeTest : public MachineFixture {
protected:
    // Taken when the object is built, before SetUp changes the directory, so that TearDown can go
    // back to it.
    fs::path cwd = fs::current_path();
    void SetUp() override {
        sw.m_bServerMode = true;
        sw.m_bLogFile = true;
        link = std::make_unique<FakeLink>(CONNECTION_S0);
        Make(DWL_PORT_ISDN);
        fs::current_path(session.root());
        // Choosing the port opens the link again, as listening for the next call requires.
        view.onSelectPort = [&] { link->open = link->OpenConnection(0, 3); };
    }
    void TearDown() override { fs::current_path(cwd); }
    std::string Log() const {
        // Opened as binary so that the \r\n of the log lines is compared as written. A log that
        // does not exist gives an empty string.
        std::ifstream f(session.root() / "011024.log", std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // Plays an incoming call up to the telephone's version block. The block is queued before the
    // notification, which carries only its length. A failed ASSERT leaves this helper, not the
    // test that called it.
    void Call(const Bytes& phone) {
        m->OnApplicationNotify(DL_CONNECT, 0);
        ASSERT_EQ(m->m_nDwlState, DWL_ST_POLLING);
        ASSERT_EQ(Last(), B(dwl_vocab::DWL_VERSION_REQ));
        link->rx.push_back(phone);
        m->OnApplicationNotify(DL_DATA, static_cast<long>(phone.size()));
    }
};

TEST_F(ServerModeTest, AMissingFirmwareIsLoggedWithItsPathAndThePanelListensAgain) {
    Call(PhoneBlock(0x10, 0x00, "V2.10"));
    EXPECT_NE(Log().find(" MSN 4711 connects\r\n"), std::string::npos) << Log();
    // The path is made from the telephone's block: type and edition as two hex digits each for the
    // folders, then both names for the file.
    EXPECT_NE(Log().find(" File not found: 10/00/KV600Zarnu.hex\r\n"), std::string::npos) << Log();
    EXPECT_EQ(m->m_nDwlState, DWL_ST_DFLT_POLLING);
    EXPECT_EQ(view.portChoices, 1);
    EXPECT_TRUE(view.boxes.empty()) << "nobody sits at a server";
}

TEST_F(ServerModeTest, TheTelephonesOwnFirmwareIsLoadedAndSentWithoutQuestions) {
    fs::create_directories("00/00");
    {
        fwhex::Image image = fwhex::Sample(1, fwhex::SampleVersion(0, 0, "V1.00"), 5);
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the call looks for it.
        std::ofstream("00/00/K600Zarnu.hex") << fwhex::ToHex(image);
    }
    // Two reasons to ask at once: the file's V1.00 is older than the telephone's V2.10, and the
    // database versions differ. Neither may hold up the server.
    Call(PhoneBlock(0, 0, "V2.10", {9, 9, 9, 9}));
    EXPECT_NE(Log().find(" MSN 4711 " + std::string(DwlString(61205)) + "\r\n"), std::string::npos)
        << "an older firmware is answered yes in the log\n"
        << Log();
    EXPECT_EQ(m->m_nDwlState, DWL_ST_CONF);
    ASSERT_NE(m->Firmware(), nullptr);
    EXPECT_EQ(Last()[1], 1) << "one bank";
}

TEST_F(ServerModeTest, ARefusedDownloadHangsUpAndListensAgainWithALogLine) {
    fs::create_directories("00/01");
    {
        // The file lies where type 0, edition 1 is looked for, but its version block says type 1.
        // The contents decide, not the path, and the download is refused.
        fwhex::Image image = fwhex::Sample(1, fwhex::SampleVersion(1, 1, "V3.00"), 5);
        std::ofstream("00/01/K600LuMBA.hex") << fwhex::ToHex(image);
    }
    Call(PhoneBlock(0, 1, "V2.10"));
    EXPECT_NE(Log().find(DwlString(61206)), std::string::npos) << Log();
    EXPECT_NE(Log().find("download refused"), std::string::npos) << Log();
    EXPECT_EQ(m->m_nDwlState, DWL_ST_DFLT_POLLING);
    EXPECT_GE(link->hangUps, 1);
    EXPECT_EQ(view.portChoices, 1);
}

TEST_F(ServerModeTest, TheEndOfTheCallResetsThePanel) {
    Call(PhoneBlock(0x10, 0x00, "V2.10"));
    // The missing firmware has already led to one port choice; the counter is cleared so that the
    // check sees only the one caused by the hang-up.
    view.portChoices = 0;
    m->OnApplicationNotify(DL_CONNECT, 0);
    m->OnApplicationNotify(DL_DISCONNECT, 0);
    EXPECT_NE(Log().find(" MSN 4711 disconnects\r\n"), std::string::npos) << Log();
    EXPECT_EQ(m->m_strMsn, "");
    EXPECT_EQ(view.portChoices, 1);
}

}  // namespace
