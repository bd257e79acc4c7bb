// The macro of a MACRO key: up to 26 four-bit nibbles in 13 bytes, each byte's
// high nibble first. Codes 0 to 9 take one nibble, every other code two (high
// nibble, then low nibble); a free nibble is 0xF, and the first pair 0xF 0xF
// ends the macro. And the key maps of the macro editor: one 68-byte entry a key
// code, read from a profile file. No user interface here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace keymacro {

constexpr int MACRO_BYTES = 13;
constexpr int MACRO_NIBBLES = 2 * MACRO_BYTES;
using MacroBytes = std::array<uint8_t, MACRO_BYTES>;

// Nibbles that a code takes.
inline int NibblesOf(int code) {
    return code < 10 ? 1 : 2;
}

// Writes the codes from the first nibble on; a code that does not fit into the
// 26 nibbles any more, and every code behind it, is left out. nibbles (when
// given) receives the number of nibbles used.
MacroBytes Encode(const std::vector<int>& codes, int* nibbles = nullptr);

// The codes of the bytes, whatever they hold: reading stops at the end mark,
// and before a code that would need a nibble beyond the 26.
std::vector<int> Decode(const MacroBytes& bytes);

struct PhoneKeyEntry {
    std::string name;  // empty: the key does not exist
    int code = 0;
    int left = 0, top = 0, right = 0, bottom = 0;

    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

constexpr int ENTRY_SIZE = 68;
constexpr int NAME_SIZE = 50;
constexpr int MAP_ENTRIES = 256;

// Entry k from its 68 bytes: the name up to its first zero byte or 50 bytes.
PhoneKeyEntry DecodeEntry(const uint8_t (&bytes)[ENTRY_SIZE]);

// The 256 entries of the key-map file ("PhoneKeys", "Key %X"). An entry that
// is missing, fails its checksum, or whose rectangle is not a rectangle inside
// [0, 0, width, height) (width/height <= 0: not checked) is empty: no name, code
// = its index. A missing file gives 256 empty entries; found (when given) tells
// whether the file could be read at all.
std::vector<PhoneKeyEntry> LoadKeyMap(const std::string& path, int width = 0, int height = 0, bool* found = nullptr);

// The key map file of an editor selector (unknown selectors are KV600's), and
// the bitmap of its telephone picture.
const char* KeyMapFileName(int selector);
unsigned PictureId(int selector);

}  // namespace keymacro
