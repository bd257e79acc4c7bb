// Throughput of the serial line framing: stuffing, de-stuffing and the frame checks.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "FrameScanner.h"
#include "LinkL2Frame.h"

namespace {

// A stream of data frames of the given payload size; fraction of special bytes in the payload.
std::vector<uint8_t> Stream(size_t payload, double specials, size_t frames) {
    // The fixed seed yields the same stream in each run, which keeps results comparable.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<uint8_t> line, data(payload), frame(payload + L2_OVERHEAD), stuffed(StuffedSize(payload + L2_OVERHEAD));
    for (size_t f = 0; f < frames; ++f) {
        // The mask keeps ordinary bytes below 0x80, so none is A5, D4 or F1 by chance and the
        // requested fraction alone decides the stuffing.
        for (auto& b : data) b = u(rng) < specials ? 0xA5 : static_cast<uint8_t>(rng() & 0x7F);
        size_t n = L2FrameBuild(frame.data(), frame.size(), 1, CTRL_DATA, data.data(), data.size());
        size_t s = FrameEncode(frame.data(), n, stuffed.data());
        // stuffed is sized for the worst case; only the first s bytes belong to this frame.
        line.insert(line.end(), stuffed.begin(), stuffed.begin() + s);
    }
    return line;
}

void BM_Scan(benchmark::State& state) {
    const size_t payload = static_cast<size_t>(state.range(0));
    const auto line = Stream(payload, state.range(1) / 100.0, 256);
    FrameScanner scanner(payload + L2_OVERHEAD);
    size_t frames = 0;
    for (auto _ : state) {
        size_t pos = 0;
        while (pos < line.size()) {
            // Scan moves pos forward and returns a length only when a frame is complete, so a
            // result of 0 just continues the loop.
            size_t n = scanner.Scan(line.data(), line.size(), pos);
            if (n) {
                uint8_t ctrl;
                benchmark::DoNotOptimize(L2FrameCheck(scanner.Frame(), n, &ctrl));
                ++frames;
            }
        }
    }
    // Counts line bytes, stuffing included, whereas BM_Encode counts bytes before stuffing.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
    benchmark::DoNotOptimize(frames);
}
BENCHMARK(BM_Scan)->Args({120, 0})->Args({120, 10})->Args({120, 100})->Args({4096, 10});

void BM_Encode(benchmark::State& state) {
    const size_t payload = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> frame(payload, 0x42), out(StuffedSize(payload));
    // Every tenth byte needs stuffing: for 126 bytes, positions 0 to 120, which is 13.
    for (size_t i = 0; i < payload; i += 10) frame[i] = 0xD4;
    for (auto _ : state) benchmark::DoNotOptimize(FrameEncode(frame.data(), frame.size(), out.data()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload));
}
// The sizes are BM_Scan's payloads of 120 and 4096 plus 6 bytes of frame overhead.
BENCHMARK(BM_Encode)->Arg(126)->Arg(4102);

}  // namespace
