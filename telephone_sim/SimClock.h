// Monotonic time of the simulated telephone, in microseconds.
#pragma once

#include <chrono>
#include <cstdint>

namespace tsim {

inline int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace tsim
