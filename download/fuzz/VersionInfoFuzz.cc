// libFuzzer target: the version block parser. A block that parses builds back
// to the same bytes it was read from; one that does not leaves the record at
// its initial values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CVersionInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> block(data, data + size);  // exact size, so overreads show
    CVersionInfo v;
    if (!v.Parse(block)) {
        if (!(v == CVersionInfo())) std::abort();
        return 0;
    }
    uint8_t out[CVersionInfo::MAX_BLOCK];
    const int n = v.Build(out);
    // The parse reads a prefix of the block; the identifier bytes, which the parse does not
    // test, are built as 10 01, the two skipped marker bytes as 01 and 04.
    if (n <= 0 || size_t(n) > size) std::abort();
    std::vector<uint8_t> expect(block.begin(), block.begin() + n);
    const size_t country = 8 + v.SerialNo.size() + v.VersionText.size() + v.Release.size();
    expect[0] = 0x10;
    expect[1] = 0x01;
    expect[country] = 0x01;
    expect[size_t(n) - 5] = 0x04;
    if (std::vector<uint8_t>(out, out + n) != expect) std::abort();
    CVersionInfo again;
    if (!again.Parse(std::vector<uint8_t>(out, out + n)) || !(again == v)) std::abort();
    return 0;
}
