// The program's messages, frames and sums against the simulated telephone's
// download side: what one builds the other takes, and the flash ends up
// holding the image.
#include <gtest/gtest.h>

#include "CVersionInfo.h"
#include "DownloadModel.h"
#include "DwlData.h"
#include "DwlMessages.h"
#include "FirmwareHex.h"

using namespace dwl_vocab;

namespace {

class AgainstSim : public ::testing::Test {
protected:
    // The simulated phone answers through the first callback, which replaces last, so only the
    // latest answer is kept. last is declared before phone and therefore exists before the
    // callback can run.
    AgainstSim()
        : phone([this](const uint8_t* d, size_t n) { last.assign(reinterpret_cast<const char*>(d), n); }, [] {}) {}
    // Clears last first, so an empty result means the phone did not answer. This works because the
    // answer arrives inside OnMessage, before it returns.
    std::string Send(std::span<const uint8_t> msg) {
        last.clear();
        phone.OnMessage(msg.data(), msg.size());
        return last;
    }
    std::string Send(std::string_view msg) {
        return Send(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(msg.data()), msg.size()));
    }
    std::string last;
    tsim::DownloadModel phone;
};

}  // namespace

TEST_F(AgainstSim, WholeDownloadLeavesTheImageInTheFlash) {
    fwhex::Image image = fwhex::Sample(3, fwhex::SampleVersion(0, 0, "V3.00"), 11, 999);
    image.name = "K600";
    const std::string hex = fwhex::ToHex(image);
    dwl::CData fw;
    ASSERT_EQ(fw.LoadImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(hex.data()), hex.size())), 1);

    CVersionInfo phoneVersion;
    const std::string block = Send(DWL_VERSION_REQ);
    ASSERT_FALSE(DwlIsReport(block, DWL_CODE_ERROR));  // its serial length is 9
    ASSERT_EQ(
        phoneVersion.Parse(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(block.data()), block.size())), 1);

    uint8_t buf[1024];
    const int n = DwlBuildDownloadRequest(std::span<const int>(fw.m_nBankList.data(), size_t(fw.m_nBankCount)),
                                          fw.m_VersionInfo.DbVersion, buf);
    ASSERT_TRUE(DwlIs(Send(std::span<const uint8_t>(buf, size_t(n))), DWL_CONF));
    ASSERT_TRUE(DwlIsReport(Send(DWL_ACK), DWL_CODE_PROGRESS));
    // The first progress report carries the number of steps. It is read here because the next Send
    // overwrites last; then each step costs one ACK, and one more ACK brings GO.
    const int steps = DwlParam(last, 1);
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(DwlIsReport(Send(DWL_ACK), DWL_CODE_PROGRESS));
    ASSERT_TRUE(DwlIs(Send(DWL_ACK), DWL_GO));

    // Runs on across the banks and wraps from 255 to 0; only k starts again with each bank.
    uint8_t seq = 0;
    for (int i = 0; i < fw.m_nBankCount; ++i) {
        const int bank = fw.m_nBankList[size_t(i)];
        SCOPED_TRACE(bank);
        uint8_t data[116];
        int len = 0;
        for (unsigned k = 0; fw.HasData(bank) && fw.ReadFrame(bank, k, data, &len) == dwl::FRAME_OK; ++k) {
            const int f = DwlBuildFrame(uint8_t(bank), seq++, std::span<const uint8_t>(data, size_t(len)), buf);
            ASSERT_TRUE(DwlIs(Send(std::span<const uint8_t>(buf, size_t(f))), DWL_ACK));
        }
        DwlBuildChecksumRequest(uint8_t(bank), buf);
        const std::string resp = Send(std::span<const uint8_t>(buf, 2));
        ASSERT_TRUE(DwlIsReport(resp, DWL_CODE_CHKS_RESP));
        const uint16_t c = DwlChecksum(resp);
        // The phone reports half the bank sum in 16 bits, so taking it away once must leave it
        // again: for a sum of 0x12468 it reports 0x9234, and 0x12468 - 0x9234 = 0x9234.
        EXPECT_EQ(uint16_t(fw.m_dwBankSum[size_t(bank)] - c), c);
    }

    // The phone keeps its own record; only the name comes from the firmware.
    CVersionInfo write = phoneVersion;
    write.OemString = fw.m_strName;
    const int w = DwlBuildVersionWrite(write, buf);
    ASSERT_TRUE(DwlIs(Send(std::span<const uint8_t>(buf, size_t(w))), DWL_ACK));
    ASSERT_TRUE(DwlIs(Send(DWL_END), DWL_OK));

    CVersionInfo now;
    const std::string after = Send(DWL_VERSION_REQ);
    ASSERT_EQ(now.Parse(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(after.data()), after.size())), 1);
    EXPECT_EQ(now.OemString, "K600");
    for (int b = 0; b < 32; ++b) {
        SCOPED_TRACE(b);
        std::vector<uint8_t> expect = image.banks[size_t(b)];
        // Unused bytes must read 0xFF. Bank 2, for example, is compared from offset 65536, and a
        // bank the image leaves empty must be 0xFF throughout.
        expect.resize(32768, 0xFF);
        EXPECT_TRUE(std::equal(expect.begin(), expect.end(), phone.Flash().begin() + b * 32768));
    }
}
