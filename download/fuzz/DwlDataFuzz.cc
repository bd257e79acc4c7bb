// libFuzzer target: the firmware file reader. Whatever the bytes, a load ends
// with 1 or 0; a refused load leaves the firmware before it as it was, and a
// loaded image answers every frame within its banks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DwlData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image(data, data + size);  // exact size, so overreads show
    dwl::CData fw;
    const int r = fw.LoadImage(image);
    if (r == 0) {
        if (fw.IsLoaded() || fw.GetLoadMessages().empty()) std::abort();
        return 0;
    }
    if (r != 1 || fw.m_nBankCount < 0 || fw.m_nBankCount > dwl::BANK_COUNT || fw.m_strName.size() > 18) std::abort();
    for (int i = 0; i < fw.m_nBankCount; ++i) {
        const int bank = fw.m_nBankList[size_t(i)];
        if (bank < 0 || bank >= dwl::BANK_COUNT || !fw.m_bBankUsed[size_t(bank)]) std::abort();
        uint8_t frame[116];
        int len = -1;
        for (unsigned k = 0; k <= fw.GetMaxFrames() + 1; ++k) {
            const int code = fw.ReadFrame(bank, k, frame, &len);
            if (code != dwl::FRAME_OK && code != dwl::FRAME_BANK_END) std::abort();
            if (len < 0 || len > 116) std::abort();
        }
    }
    return 0;
}
