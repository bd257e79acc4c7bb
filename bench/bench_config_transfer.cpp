// Whole transfers on the simulated telephone at 57600 baud (the telephone
// paces its line bytes): configuration receive and send, and phone-book
// receive and send of 250 entries, through the transfer layers, the client
// library and the link server. Each is reported against the wire time of the
// frames it exchanged in both directions, computed from the blocks actually
// written and read, framed and stuffed as on the line: a first receive, which
// starts the link server, and then transfers one straight after another.
// Runs in a private session of its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "FrameScanner.h"
#include "LinkL2Frame.h"
#include "TransferSession.h"

using namespace tvx_transfer;

namespace {

constexpr double kBaud = 57600;

// Line bytes of one data frame carrying the block on the service.
size_t LineBytes(const std::vector<uint8_t>& block, uint8_t service) {
    uint8_t frame[512], line[StuffedSize(512)];
    const size_t n = L2FrameBuild(frame, sizeof frame, service, CTRL_DATA, block.data(), block.size());
    return FrameEncode(frame, n, line);
}

// Connect, its acknowledgement and the disconnect, each a bare frame.
size_t LinkFrameBytes(uint8_t service) {
    size_t total = 0;
    for (uint8_t ctrl : {CTRL_CONNECT, CTRL_CONNECT_ACK, CTRL_DISCONNECT}) {
        uint8_t frame[16], line[StuffedSize(16)];
        total += FrameEncode(frame, L2FrameBuild(frame, sizeof frame, service, ctrl, nullptr, 0), line);
    }
    return total;
}

TransferSession& Session() {
    static TransferSession* s = [] {
        auto* session = new TransferSession("k610-200", 250);
        plat::Settings("Tavrix", "Tavrixs").setInt("Mode", "Stay", 1);  // one server for every run
        return session;
    }();
    return *s;
}

// Ends the link server (it stays between transfers), so that the next
// transfer starts it as a first one does.
void EndServer() {
    const plat::Hwnd server = plat::findWindow("Tavrixs");
    if (!server) return;
    const uint32_t pid = plat::hwndProcessId(server);
    plat::postMessage(server, plat::WM_CLOSE, 0, 0);
    PumpUntil([pid] { return !plat::processRunning(pid) && plat::findWindow("Tavrixs") == 0; }, 5000);
}

void Transfer(benchmark::State& state, int type, bool first = false) {
    TransferSession& s = Session();
    if (!s.phone->up()) {
        state.SkipWithError("telephone did not start");
        return;
    }
    const uint8_t service = type >= TRANSFER_PB_RX ? 2 : 1;
    static CData_All& doc = *new CData_All;  // what the last receive brought
    double wire = 0, wall = 0;
    size_t pairs = 0, bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CData_All copy = doc;
        if (first) EndServer();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const int status = s.dialog->Run(copy, type);
        const auto t1 = std::chrono::steady_clock::now();
        if (status != TRANS_END) {
            state.SkipWithError(("transfer ended with status " + std::to_string(status)).c_str());
            return;
        }
        if (type == TRANSFER_CFG_RX || type == TRANSFER_PB_RX) doc = copy;  // what a send sends next
        size_t line = LinkFrameBytes(service);
        for (const auto& b : s.dialog->out) line += LineBytes(b, service);
        for (const auto& b : s.dialog->in) line += LineBytes(b, service);
        bytes = line;
        pairs = s.dialog->out.size();
        wire += double(line) * 10.0 / kBaud;
        wall += std::chrono::duration<double>(t1 - t0).count();
    }
    state.counters["blocks"] = double(pairs);
    state.counters["line_bytes"] = double(bytes);
    state.counters["wire_ms"] = 1000 * wire / double(state.iterations());
    state.counters["ratio"] = wall / wire;
    state.counters["over_wire_ms_per_block"] = 1000 * (wall - wire) / double(state.iterations()) / double(pairs);
}

// The first transfer of a program: the link server is started for it.
void BM_ConfigReceiveFirst(benchmark::State& state) {
    Transfer(state, TRANSFER_CFG_RX, true);
}
// Receives first, so that the sends carry a real configuration and book.
void BM_ConfigReceive(benchmark::State& state) {
    Transfer(state, TRANSFER_CFG_RX);
}
void BM_ConfigSend(benchmark::State& state) {
    Transfer(state, TRANSFER_CFG_TX);
}
void BM_PhoneBookReceive250(benchmark::State& state) {
    Transfer(state, TRANSFER_PB_RX);
}
void BM_PhoneBookSend250(benchmark::State& state) {
    Transfer(state, TRANSFER_PB_TX);
}

BENCHMARK(BM_ConfigReceiveFirst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ConfigReceive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ConfigSend)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PhoneBookReceive250)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_PhoneBookSend250)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    Session();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete &Session();
    return 0;
}
