// libFuzzer target: the de-stuffing scanner. The input is cut into reads at
// points the first byte chooses; every frame found must fit maxFrame, and a
// frame stuffed again must scan back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FrameScanner.h"

namespace {
struct Counter : FrameScanner::Listener {
    size_t drops = 0;
    void OnDrop(FrameScanner::Drop, const uint8_t*, size_t len) override {
        if (len > 64) std::abort();
        ++drops;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t step = 1 + data[0] % 17;
    Counter counter;
    FrameScanner scanner(64, &counter);
    for (size_t off = 1; off < size; off += step) {
        const size_t n = std::min(step, size - off);
        std::vector<uint8_t> chunk(data + off, data + off + n);  // exact size, so overreads show
        size_t pos = 0;
        while (pos < chunk.size()) {
            const size_t len = scanner.Scan(chunk.data(), chunk.size(), pos);
            if (pos > chunk.size()) std::abort();
            if (!len) continue;
            if (len > 64) std::abort();
            std::vector<uint8_t> frame(scanner.Frame(), scanner.Frame() + len);
            std::vector<uint8_t> line(StuffedSize(len));
            line.resize(FrameEncode(frame.data(), len, line.data()));
            FrameScanner again(64);
            size_t p = 0;
            if (again.Scan(line.data(), line.size(), p) != len || std::memcmp(again.Frame(), frame.data(), len) != 0)
                std::abort();
        }
    }
    return 0;
}
