// The messages of a firmware download and the state machine's event names: a
// message is a counted byte string (it may hold zero bytes), the payload of one
// block of the panel's connection. Builders write into a caller's buffer and
// return the length, 0 when it does not fit. Constant data and pure
// functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CVersionInfo;

namespace dwl_vocab {
using namespace std::string_view_literals;
// Events of the state machine.
inline constexpr std::string_view MSG_TIMEOUT = "Timeout";
inline constexpr std::string_view MSG_START = "Start";
inline constexpr std::string_view MSG_POLLING_CONNECT = "Polling Connect";
inline constexpr std::string_view MSG_POLLING_DATA = "Polling Data";
inline constexpr std::string_view MSG_CHECKSUM_START = "Checksum Start";
inline constexpr std::string_view MSG_CHKS_END = "Checksum End";
inline constexpr std::string_view MSG_GET_CHKS = "Get Checksum";
inline constexpr std::string_view MSG_ERASE_BANK = "Erase Bank";
inline constexpr std::string_view MSG_SEND_VERSIONINFO = "Send VersionInfo";
inline constexpr std::string_view MSG_LAST_CHKS = "Last Checksum";
// Messages, each one byte unless said otherwise.
inline constexpr std::string_view DWL_DOWNLOAD_REQ = "\x00"sv;
inline constexpr std::string_view DWL_REJECT = "\x01";
inline constexpr std::string_view DWL_CONF = "\x02";
inline constexpr std::string_view DWL_GO = "\x03";
inline constexpr std::string_view DWL_FRAME = "\x04";
inline constexpr std::string_view DWL_ACK = "\x05";
inline constexpr std::string_view DWL_NAK = "\x06";
inline constexpr std::string_view DWL_END = "\x07";
inline constexpr std::string_view DWL_OK = "\x08";
inline constexpr std::string_view DWL_ERROR = "\x09";
inline constexpr std::string_view DWL_VERSION_REQ = "\x10\x00"sv;  // two bytes
inline constexpr std::string_view DWL_PROGRESS = "\x11";
inline constexpr std::string_view DWL_CHKS_REQ = "\x12";
inline constexpr std::string_view DWL_CHKS_RESP = "\x13";
inline constexpr std::string_view DWL_DISPLAY = "\x14";
inline constexpr std::string_view DWL_ERASE = "\x15";
inline constexpr std::string_view DWL_KEEPALIVE = "\xFF";
inline constexpr std::string_view DWL_VERSION_WRITE = "\x10\x01";  // the prefix of the version write
// Line end of the connection log.
inline constexpr std::string_view CR = "\x0D";
inline constexpr std::string_view LF = "\x0A";
}  // namespace dwl_vocab

// Message codes as bytes.
enum : uint8_t {
    DWL_CODE_DOWNLOAD_REQ = 0x00,
    DWL_CODE_REJECT = 0x01,
    DWL_CODE_CONF = 0x02,
    DWL_CODE_GO = 0x03,
    DWL_CODE_FRAME = 0x04,
    DWL_CODE_ACK = 0x05,
    DWL_CODE_NAK = 0x06,
    DWL_CODE_END = 0x07,
    DWL_CODE_OK = 0x08,
    DWL_CODE_ERROR = 0x09,
    DWL_CODE_VERSION = 0x10,
    DWL_CODE_PROGRESS = 0x11,
    DWL_CODE_CHKS_REQ = 0x12,
    DWL_CODE_CHKS_RESP = 0x13,
    DWL_CODE_DISPLAY = 0x14,
    DWL_CODE_ERASE = 0x15,
    DWL_CODE_KEEPALIVE = 0xFF,
};

constexpr int DWL_FRAME_DATA_MAX = 116;  // data bytes of one frame

inline std::string_view DwlView(std::span<const uint8_t> block) {
    return {reinterpret_cast<const char*>(block.data()), block.size()};
}

// Recognising a received block or an event.
// A fixed message or event name: the bytes up to the first zero byte equal the
// constant; nothing behind a zero byte counts. An empty input is no message.
bool DwlIs(std::string_view input, std::string_view constant);
// PROGRESS, CHKS_RESP and ERROR: their code at the first byte, where the
// telephone puts it.
bool DwlIsReport(std::string_view input, uint8_t code);
// The byte at offset, 0 beyond the end of the input.
uint8_t DwlParam(std::string_view input, size_t offset);
// The checksum of a CHKS_RESP: 256 x byte 1 + byte 2.
uint16_t DwlChecksum(std::string_view input);
// The bytes as two upper-case hexadecimal digits each, blank-separated ("09 05").
std::string DwlHex(std::string_view input);
// String id of the text for an ERROR code 1 to 5, 0 for any other code.
int DwlErrorStringId(uint8_t code);

// Building the program's messages.
// 00, N, the N bank numbers, 04, the four database-version bytes.
int DwlBuildDownloadRequest(std::span<const int> banks, const std::array<uint8_t, 4>& dbVersion,
                            std::span<uint8_t> out);
// 04, bank, sequence, L, the L data bytes (L at most 116).
int DwlBuildFrame(uint8_t bank, uint8_t sequence, std::span<const uint8_t> data, std::span<uint8_t> out);
// The display text of progress position 0, 10, ..., 100; 0 for any other position.
int DwlBuildDisplay(int position, std::span<uint8_t> out);
int DwlBuildChecksumRequest(uint8_t bank, std::span<uint8_t> out);
// The erase of the sector holding the bank (two banks a sector).
int DwlBuildErase(uint8_t sector, std::span<uint8_t> out);
// 10 01 and the version block of the record.
int DwlBuildVersionWrite(const CVersionInfo& version, std::span<uint8_t> out);
