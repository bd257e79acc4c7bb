// In-process rig of one transfer: the two layers over the fake client library,
// the telephone model behind it, and timers that the test fires itself. Replies
// are handed back as DATA notifications after the write that caused them, as
// the dialog's message loop would.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CData_All.h"
#include "CLayerPP_Data.h"
#include "CLayerPP_Tavrix.h"
#include "ConfigPhone.h"
#include "FakeTavrixPeer.h"

FakeTavrixPeer& Peer();

class FakeTimers : public LayerTimerHost {
public:
    void SetTimer(unsigned id, unsigned ms) override { armed[id] = ms; }
    void KillTimer(unsigned id) override { armed.erase(id); }
    // Fires the timer as the window would; false when it is not armed.
    bool Fire(unsigned id) {
        if (!armed.count(id)) return false;
        ++fired;
        CLayerPP::TimerProc(0, 0x0113, id, 0);
        return true;
    }
    std::map<unsigned, unsigned> armed;
    int fired = 0;
};

// "10 00", "21 00 03": id, kind and index byte of a block, as text.
inline std::string Head(const std::vector<uint8_t>& b, bool withIndex) {
    char text[16];
    if (b.size() >= 3 && withIndex)
        std::snprintf(text, sizeof text, "%02X %02X %02X", b[0], b[1], b[2]);
    else if (b.size() >= 2)
        std::snprintf(text, sizeof text, "%02X %02X", b[0], b[1]);
    else
        std::snprintf(text, sizeof text, "%02X", b.empty() ? 0 : b[0]);
    return text;
}

inline bool HasIndexByte(uint8_t id) {
    return id == 0x21 || (id >= 0x60 && id <= 0x63) || id == 0x80 || id == 0xA1 || id == 0xA2;
}

struct TransferRig {
    explicit TransferRig(const std::string& profile, int type, int entries = 5, int repeatData = 5) {
        Peer() = FakeTavrixPeer{};
        app.m_strOem = "ZARNU";
        app.m_strCountry = "GER";
        CLayerPP::SetTimerHost(&timers);
        EXPECT_TRUE(phone.SelectProfile(profile, entries));
        trans = std::make_unique<CData_All>();
        trans->m_AllDialName.Lst().DeleteFrom(0);
        const unsigned service = type >= TRANSFER_PB_RX && type <= TRANSFER_PB_TX_KAVLIN ? 2 : 1;
        link = std::make_unique<CLayerPP_Tavrix>(2, service, 0, &msgId, 0, 1);
        data = std::make_unique<CLayerPP_Data>(trans.get(), type, 2000, 2000, repeatData);
        link->LinkUp(data.get(), 0);
        Peer().onWrite = [this](const std::vector<uint8_t>& b) {
            written.push_back(b);
            const tsim::ConfigPhone::Reply r = phone.OnBlock(b.data(), b.size());
            if (r.kind == tsim::ConfigPhone::Reply::Send) {
                Peer().rx.push_back(r.block);
                pending.push_back(TVXNOTIFY_DATA);
            } else if (r.kind == tsim::ConfigPhone::Reply::Disconnect) {
                pending.push_back(TVXNOTIFY_DISCONNECT);
            }
        };
    }
    ~TransferRig() {
        data->Close(-1);
        data.reset();
        link.reset();
        CLayerPP::SetTimerHost(nullptr);
    }

    // Opens, connects and runs until a final state; a silence fires the reply
    // timer. False when it does not end within maxSteps events.
    bool Run(int maxSteps = 5000) {
        if (!data->Open(-1)) return false;
        link->OnRx(TVXNOTIFY_CONNECT, -1, 0, 0);
        return Pump(maxSteps);
    }
    bool Pump(int maxSteps = 5000) {
        for (int step = 0; step < maxSteps; ++step) {
            const int st = data->GetStatus(-1);
            if (st != TRANS_BUSY && st != TRANS_IDLE) return true;
            if (!pending.empty()) {
                const int code = pending.front();
                pending.pop_front();
                link->OnRx(code, -1, 0, 0);
            } else if (!timers.Fire(unsigned(data->Slot()))) {
                return false;
            }
        }
        return false;
    }
    std::vector<std::string> Heads() const {
        std::vector<std::string> out;
        for (const auto& b : written) out.push_back(Head(b, !b.empty() && HasIndexByte(b[0])));
        return out;
    }

    CAppData app;
    FakeTimers timers;
    tsim::ConfigPhone phone;
    std::unique_ptr<CData_All> trans;
    unsigned msgId = 0;
    std::unique_ptr<CLayerPP_Tavrix> link;
    std::unique_ptr<CLayerPP_Data> data;
    std::vector<std::vector<uint8_t>> written;
    std::deque<int> pending;
};

// The heads of a run of blocks: kind 00 or 01, ids with an index byte counted
// from 0 (index 10 of 0xA1 is 255).
struct Blocks {
    std::vector<std::string> heads;
    Blocks& Add(uint8_t id, uint8_t kind) {
        char text[16];
        std::snprintf(text, sizeof text, "%02X %02X", id, kind);
        heads.push_back(text);
        return *this;
    }
    Blocks& List(uint8_t id, uint8_t kind, int count) {
        for (int i = 0; i < count; ++i) {
            char text[16];
            const int index = id == 0xA1 && i == 10 ? 255 : i;
            std::snprintf(text, sizeof text, "%02X %02X %02X", id, kind, index);
            heads.push_back(text);
        }
        return *this;
    }
    Blocks& Basic(uint8_t kind, int count) {
        for (int i = 0; i < count; ++i) Add(CData_Basic::BLOCK_IDS[i], kind);
        return *this;
    }
};
