/*
 * Packs key codes into the nibbles of a macro and unpacks them, and reads the table that ties
 * areas of a telephone picture to key codes. Encode leaves unused nibbles at 0xF, which Decode
 * needs to find the end. LoadKeyMap builds its table through DecodeEntry and keeps only entries
 * whose rectangle passes its test.
 */
#include "KeyMacro.h"

#include <cstring>
#include <filesystem>

#include "ProfileFile.h"

namespace keymacro {

MacroBytes Encode(const std::vector<int>& codes, int* nibbles) {
    MacroBytes bytes;
    bytes.fill(0xFF);
    int pos = 0;  // nibble position
    auto put = [&bytes](int at, int value) {
        uint8_t& b = bytes[size_t(at / 2)];
        if (at % 2 == 0)
            b = uint8_t((b & 0x0F) | (value & 0x0F) << 4);
        else
            b = uint8_t((b & 0xF0) | (value & 0x0F));
    };
    // The codes 1, 0xA5, 2 use the nibbles 1, A, 5, 2 and give the bytes 0x1A, 0x52 and then 0xFF.
    for (int code : codes) {
        const int need = NibblesOf(code);
        // Stops instead of skipping, so that a shorter code further on does not move up.
        if (pos + need > MACRO_NIBBLES) break;
        if (need == 1) {
            put(pos++, code);
        } else {
            put(pos++, (code >> 4) & 0x0F);
            put(pos++, code & 0x0F);
        }
    }
    if (nibbles) *nibbles = pos;
    return bytes;
}

std::vector<int> Decode(const MacroBytes& bytes) {
    std::vector<int> codes;
    auto nibble = [&bytes](int at) {
        // The last nibble has no partner; 0xF in its place lets a free one end the macro and a
        // digit still be read.
        if (at >= MACRO_NIBBLES) return 0x0F;
        uint8_t b = bytes[size_t(at / 2)];
        return at % 2 == 0 ? b >> 4 : b & 0x0F;
    };
    int pos = 0;
    while (pos < MACRO_NIBBLES) {
        const int high = nibble(pos), low = nibble(pos + 1);
        if (high == 0x0F && low == 0x0F) break;
        // A first nibble from 10 up marks a long code, so 0 to 9 and 0xA0 to 0xFE come back as
        // Encode got them.
        if (high < 10) {
            codes.push_back(high);
            pos += 1;
        } else {
            if (pos + 2 > MACRO_NIBBLES) break;
            codes.push_back(high << 4 | low);
            pos += 2;
        }
    }
    return codes;
}

static int32_t getInt32(const uint8_t* at) {
    uint32_t v = 0;
    // Low byte first, whatever the machine's byte order: 2C 01 00 00 is 300.
    for (int i = 0; i < 4; ++i) v |= uint32_t(at[i]) << (8 * i);
    return int32_t(v);
}

PhoneKeyEntry DecodeEntry(const uint8_t (&bytes)[ENTRY_SIZE]) {
    PhoneKeyEntry e;
    const char* name = reinterpret_cast<const char*>(bytes);
    // strnlen keeps a name that fills all 50 bytes from running on into the code byte.
    e.name.assign(name, strnlen(name, NAME_SIZE));
    e.code = bytes[50];
    e.left = getInt32(bytes + 52);
    e.top = getInt32(bytes + 56);
    e.right = getInt32(bytes + 60);
    e.bottom = getInt32(bytes + 64);
    return e;
}

std::vector<PhoneKeyEntry> LoadKeyMap(const std::string& path, int width, int height, bool* found) {
    std::vector<PhoneKeyEntry> table(MAP_ENTRIES);
    plat::ProfileFile file;
    std::error_code ec;
    const bool loaded = std::filesystem::is_regular_file(path, ec) && file.load(path);
    if (found) *found = loaded;
    for (int k = 0; k < MAP_ENTRIES; ++k) {
        // Set before any read can fail; a valid entry later brings its own code from the file.
        table[size_t(k)].code = k;
        if (!loaded) continue;
        char key[16];
        std::snprintf(key, sizeof key, "Key %X", unsigned(k));
        uint8_t bytes[ENTRY_SIZE];
        if (!file.getStruct("PhoneKeys", key, bytes, sizeof bytes)) continue;
        PhoneKeyEntry e = DecodeEntry(bytes);
        // right and bottom lie just outside the area, so they may equal the width and height.
        const bool rectOk = e.left >= 0 && e.top >= 0 && e.left < e.right && e.top < e.bottom &&
                            (width <= 0 || e.right <= width) && (height <= 0 || e.bottom <= height);
        if (rectOk) table[size_t(k)] = e;
    }
    return table;
}

const char* KeyMapFileName(int selector) {
    switch (selector) {
        case 1:
            return "KV600R900.map";
        case 2:
            return "KV620.map";
        case 3:
            return "KV620R900.map";
        case 4:
            return "KV605.map";
        default:
            return "KV600.map";
    }
}

unsigned PictureId(int selector) {
    // The order follows the selectors of KeyMapFileName, and 4 is the last index of IDS.
    static constexpr unsigned IDS[] = {129, 105, 131, 130, 135};
    return selector >= 1 && selector <= 4 ? IDS[selector] : IDS[0];
}

}  // namespace keymacro
