// libFuzzer target: the layer-2 frame checks and the service routing. A frame
// that passes must have a correct checksum; building it again from its parts
// must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "LinkL2Frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> frame(data, data + size);  // exact size, so overreads show
    L2ServiceCheck why;
    const uint8_t service = L2FrameService(frame.data(), frame.size(), &why);
    const bool complemented = size > 2 && frame[2] == static_cast<uint8_t>(~frame[1]);
    if ((why == L2ServiceCheck::Ok) != complemented || service != (complemented ? frame[1] : 0)) std::abort();
    uint8_t ctrl = 0xEE;
    const L2Check check = L2FrameCheck(frame.data(), frame.size(), &ctrl);
    if (check != L2Check::Ok) {
        if (ctrl != 0) std::abort();
        return 0;
    }
    if (ctrl < CTRL_CONNECT || ctrl > CTRL_DATA || size < L2_OVERHEAD) std::abort();
    if (L2Checksum(frame.data(), size - 2) != (frame[size - 2] | frame[size - 1] << 8)) std::abort();
    if (ctrl == CTRL_DATA && size > L2_OVERHEAD && frame[2] == static_cast<uint8_t>(~frame[1])) {
        std::vector<uint8_t> rebuilt(size);
        if (L2FrameBuild(rebuilt.data(), size, frame[1], ctrl, frame.data() + L2_HEADER, size - L2_OVERHEAD) != size ||
            rebuilt != frame)
            std::abort();
    }
    return 0;
}
