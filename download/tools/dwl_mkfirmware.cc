// dwl_mkfirmware: writes a firmware file of our own for tests and the demo.
//
//   dwl_mkfirmware --out FILE [--name NAME] [--oem N] [--type T] [--edition E]
//                  [--version TEXT] [--db A.B.C.D] [--banks N] [--last-used L]
//                  [--seed S] [--bank K=FILE]...
//
// Banks 0 .. N-1 get a pattern from the seed (--last-used: the last byte that
// is not 0xFF in banks 1 and up); --bank K=FILE takes bank K's contents from a
// binary file instead. Bank 0 always carries the version record of type T,
// edition E, the version text and the database version. --name and --oem give
// the header (none without --name).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "FirmwareHex.h"

namespace {

bool ToInt(const char* s, long lo, long hi, long* out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 0);
    if (!s[0] || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: dwl_mkfirmware --out FILE [--name NAME] [--oem N] [--type T] [--edition E]\n"
                 "                      [--version TEXT] [--db A.B.C.D] [--banks N] [--last-used L]\n"
                 "                      [--seed S] [--bank K=FILE]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, name, version = "V1.00";
    long oem = 0, type = 0, edition = 0, banks = 2, lastUsed = fwhex::kBankSize - 1, seed = 1;
    std::array<uint8_t, 4> db{0, 0, 0, 1};
    std::vector<std::pair<long, std::string>> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* v = argv[++i];
        if (a == "--out") {
            out = v;
        } else if (a == "--name") {
            name = v;
        } else if (a == "--version") {
            version = v;
        } else if (a == "--oem" && ToInt(v, 0, 255, &oem)) {
        } else if (a == "--type" && ToInt(v, 0, 255, &type)) {
        } else if (a == "--edition" && ToInt(v, 0, 255, &edition)) {
        } else if (a == "--banks" && ToInt(v, 0, fwhex::kBanks, &banks)) {
        } else if (a == "--last-used" && ToInt(v, 0, fwhex::kBankSize - 1, &lastUsed)) {
        } else if (a == "--seed" && ToInt(v, 0, 0x7FFFFFFF, &seed)) {
        } else if (a == "--db") {
            unsigned p[4];
            char tail;
            if (std::sscanf(v, "%u.%u.%u.%u%c", &p[0], &p[1], &p[2], &p[3], &tail) != 4) return Usage();
            for (int k = 0; k < 4; ++k) db[size_t(k)] = uint8_t(p[k]);
        } else if (a == "--bank") {
            const std::string spec = v;
            const size_t eq = spec.find('=');
            long k = 0;
            if (eq == std::string::npos || !ToInt(spec.substr(0, eq).c_str(), 0, fwhex::kBanks - 1, &k)) return Usage();
            files.emplace_back(k, spec.substr(eq + 1));
        } else {
            return Usage();
        }
    }
    if (out.empty()) return Usage();
    const CVersionInfo record = fwhex::SampleVersion(uint8_t(type), uint8_t(edition), version, db);
    fwhex::Image image = fwhex::Sample(int(banks), record, uint32_t(seed), int(lastUsed));
    image.name = name;
    image.oem = int(oem);
    for (const auto& [k, path] : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "dwl_mkfirmware: cannot read %s\n", path.c_str());
            return 1;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() > size_t(fwhex::kBankSize)) {
            std::fprintf(stderr, "dwl_mkfirmware: %s is larger than a bank\n", path.c_str());
            return 1;
        }
        image.banks[size_t(k)] = bytes;
    }
    if (!image.banks[0].empty()) fwhex::PutVersion(image, record, "01.02.03", "R1");
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << fwhex::ToHex(image);
    if (!file.flush()) {
        std::fprintf(stderr, "dwl_mkfirmware: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
