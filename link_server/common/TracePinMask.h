// Which bytes of a traced byte run are the digits of a configuration PIN block
// (0x18, 0x01, length, digits), so that hex dumps show them as "**": a run
// that is exactly such a block, and such a block inside a layer-2 frame of the
// configuration service anywhere in the run (frames and line bytes alike),
// there with the frame's checksum, from which the digits' sum would follow.
#pragma once

#include <cstdint>

// mask[0..len) is set true for every PIN digit and left alone elsewhere.
__attribute__((visibility("hidden"))) void TracePinMask(const uint8_t* data, int len, bool* mask);
