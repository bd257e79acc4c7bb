// Test support: the trace capture of the common tests with a mark, so that a
// test can look at what was traced since its last step. One per test process.
#pragma once

#include <algorithm>
#include <string>

#include "../common/tests/support/TraceCapture.h"

namespace tvx::testing {

class TraceMarks : public TraceCapture {
public:
    // Forget what was traced so far.
    void clear() { mark_ = Text().size(); }
    // What was traced since the last clear().
    std::string text() const {
        std::string all = Text();
        return all.substr(std::min(mark_, all.size()));
    }
    bool has(const std::string& line) const { return text().find(line) != std::string::npos; }

private:
    std::size_t mark_ = 0;
};

}  // namespace tvx::testing
