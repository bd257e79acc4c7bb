// telephone_sim: a simulated telephone on a pseudo-terminal, a USB device or
// the ISDN stand-in.
//
//   telephone_sim [--baud N] [--com N] [--log FILE] [--max-frame N] [--call S] [--quiet]
//   telephone_sim --usb N [--log FILE] [--call S] [--quiet]
//   telephone_sim --isdn NUMBER [--isdn-call NUMBER] [--log FILE] [--call S] [--quiet]
//   any of them with [--download [--type T] [--edition E] [--version TEXT] [--db A.B.C.D]
//                    [--erase-steps N] [--save-flash FILE]]
//   and with [--profile NAME [--entries N]]
//
// Prints "PTY <device>" when the line is up; with --com N it also writes
// COMn=<device> into Ports.conf and puts the file back as it was when it ends.
// With --usb it serves the USB device N (0..9, the link server's port 10+N)
// instead and prints "USB <device name>"; with --isdn it answers calls to
// NUMBER instead and prints "ISDN <number>", after calling the --isdn-call
// number first when given. Every service answers with an echo. Commands on
// standard input, one a line (see Commands(), "help" lists them). Ends on
// "quit", SIGINT, SIGTERM or SIGHUP.
// --download: service 3 is the telephone's firmware side (DownloadModel) instead
// of an echo, with the identity given; on ISDN every block of the call is then a
// download message, without the layer-2 link. --save-flash writes the flash
// after every completed download.
// --profile: services 1 and 2 hold that telephone's configuration (with N
// phone-book entries, default 5) instead of an echo (ConfigPhone).
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigService.h"
#include "DownloadService.h"
#include "IsdnTransport.h"
#include "PtyLine.h"
#include "SerialPort.h"
#include "Telephone.h"
#include "UsbTransport.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

void Usage() {
    std::fprintf(stderr,
                 "usage: telephone_sim [--baud N] [--com N] [--log FILE] [--max-frame N] [--call S] [--quiet]\n"
                 "       telephone_sim --usb N [--log FILE] [--call S] [--quiet]\n"
                 "       telephone_sim --isdn NUMBER [--isdn-call NUMBER] [--log FILE] [--call S] [--quiet]\n"
                 "  each with [--download [--type T] [--edition E] [--version TEXT] [--db A.B.C.D]\n"
                 "             [--erase-steps N] [--save-flash FILE]]\n"
                 "  and with [--profile NAME [--entries N]]\n");
}

bool ToInt(const char* s, long lo, long hi, long* out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!s[0] || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The COM entry that --com writes into Ports.conf, for the program's lifetime:
// at the end the file is put back byte for byte (or removed, when there was
// none), unless another program changed it meanwhile; then only the entry is.
class ComEntry {
public:
    ~ComEntry() { Restore(); }

    bool Set(int com, const std::string& device) {
        m_file = plat::serialPortsFile();
        m_before = ReadWhole(m_file);
        m_dirExisted = std::filesystem::exists(std::filesystem::path(m_file).parent_path());
        m_oldPath = plat::serialDevicePath("COM" + std::to_string(com));
        if (!plat::setSerialDevicePath(com, device)) return false;
        m_com = com;
        m_written = ReadWhole(m_file);
        return true;
    }

    void Restore() {
        if (!m_com) return;
        const int com = m_com;
        m_com = 0;
        if (ReadWhole(m_file) != m_written) {
            plat::setSerialDevicePath(com, m_oldPath);
            return;
        }
        std::error_code ec;
        if (m_before) {
            std::ofstream(m_file, std::ios::binary | std::ios::trunc) << *m_before;
        } else {
            std::filesystem::remove(m_file, ec);
            if (!m_dirExisted) std::filesystem::remove(std::filesystem::path(m_file).parent_path(), ec);
        }
    }

private:
    int m_com = 0;
    std::string m_file, m_oldPath;
    std::optional<std::string> m_before, m_written;
    bool m_dirExisted = true;
};

// Hex bytes with or without blanks between them: "41 42", "4142" and "41 4 2"
// are alike; a lone digit is one byte. False with *why on anything else.
bool ParseHex(std::istream& in, std::vector<uint8_t>* out, std::string* why) {
    std::string word;
    while (in >> word) {
        if (word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            *why = "'" + word + "' is not hex";
            return false;
        }
        if (word.size() > 1 && word.size() % 2) {
            *why = "'" + word + "' has an odd number of hex digits";
            return false;
        }
        for (size_t i = 0; i < word.size(); i += 2)
            out->push_back(static_cast<uint8_t>(std::stoul(word.substr(i, word.size() == 1 ? 1 : 2), nullptr, 16)));
    }
    return true;
}

void Complain(const std::string& text) {
    std::fprintf(stderr, "telephone_sim: %s\n", text.c_str());
}

// What the commands work on.
struct Sim {
    tsim::Telephone& phone;
    tsim::UsbTransport* usb;
    tsim::IsdnTransport* isdn;
    tsim::DownloadModel* dwl;  // with --download
    tsim::PhoneIdentity& id;
    bool quit = false;
    tsim::ConfigPhone* config = nullptr;  // with --profile
    tsim::SimLog* log = nullptr;
};

// A command of standard input: its name, its arguments and what it does, for
// "help"; offered when `offered` says so (nullptr: always).
struct Command {
    const char* name;
    const char* args;
    const char* help;
    bool (*offered)(const Sim&);
    std::function<void(Sim&, std::istringstream&)> run;
};

bool OnUsb(const Sim& sim) {
    return sim.usb != nullptr;
}
bool OnIsdn(const Sim& sim) {
    return sim.isdn != nullptr;
}
bool WithDownload(const Sim& sim) {
    return sim.dwl != nullptr;
}
bool WithProfile(const Sim& sim) {
    return sim.config != nullptr;
}
// The configuration side's commands go to ConfigCommand whole.
std::function<void(Sim&, std::istringstream&)> ConfigRun(const char* name) {
    return [name](Sim& sim, std::istringstream& in) {
        std::string rest;
        std::getline(in, rest);
        tsim::ConfigCommand(*sim.config, *sim.log, name + rest);
    };
}

constexpr const char* kFaults =
    "drop-tx [n], drop-rx [n], corrupt-byte, corrupt-checksum, silent <ms>, late <ms>, split [parts] [ms], "
    "garbage [hex]; clear disarms them";

// The service number argument; false (said why) when it is missing or not 1..15.
bool ServiceArg(std::istringstream& in, const char* cmd, uint8_t* service) {
    std::string arg;
    long s = 0;
    if (!(in >> arg) || !ToInt(arg.c_str(), 1, 15, &s)) {
        Complain(std::string(cmd) + ": give a service number 1..15" + (arg.empty() ? "" : ", not '" + arg + "'"));
        return false;
    }
    *service = static_cast<uint8_t>(s);
    return true;
}

const std::vector<Command>& Commands();

void Help(const Sim& sim) {
    for (const Command& c : Commands()) {
        if (c.offered && !c.offered(sim)) continue;
        const std::string use = std::string(c.name) + (*c.args ? " " : "") + c.args;
        std::printf("  %-22s %s\n", use.c_str(), c.help);
    }
    std::printf("  faults: %s\n", kFaults);
    if (WithDownload(sim)) std::printf("  download faults: %s\n", tsim::DownloadFaultNames());
    std::fflush(stdout);
}

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"connect", "S", "connect service S from the telephone's side", nullptr,
         [](Sim& sim, std::istringstream& in) {
             uint8_t s;
             if (ServiceArg(in, "connect", &s)) sim.phone.Connect(s);
         }},
        {"disconnect", "S", "disconnect service S", nullptr,
         [](Sim& sim, std::istringstream& in) {
             uint8_t s;
             if (ServiceArg(in, "disconnect", &s)) sim.phone.Disconnect(s);
         }},
        {"send", "S HEX", "send a data block on service S (hex, blanks optional)", nullptr,
         [](Sim& sim, std::istringstream& in) {
             uint8_t s;
             if (!ServiceArg(in, "send", &s)) return;
             std::vector<uint8_t> data;
             std::string why;
             if (!ParseHex(in, &data, &why)) return Complain("send: " + why);
             if (data.empty()) return Complain("send: no data bytes given");
             const auto state = sim.phone.State(s);
             const std::string name = "service " + std::to_string(s);
             if (state == tsim::Telephone::LinkState::Calling)
                 return Complain("send: " + name + " is still connecting");
             if (state != tsim::Telephone::LinkState::Connected)
                 return Complain("send: " + name + " is not connected (a client connects it, or 'connect " +
                                 std::to_string(s) + "')");
             if (!sim.phone.SendData(s, data.data(), data.size())) Complain("send: " + name + " refused the block");
         }},
        {"fault", "NAME [ARGS]", "make the next frames go wrong (see faults below); fault clear disarms", nullptr,
         [](Sim& sim, std::istringstream& in) {
             std::string kind, rest;
             in >> kind;
             std::getline(in, rest);
             if (kind == "clear") {
                 if (rest.find_first_not_of(" \t") != std::string::npos)
                     return Complain("fault clear: takes no arguments");
                 return sim.phone.ClearFaults();
             }
             if (kind == "garbage") {
                 // The fault reads blank-separated bytes.
                 std::istringstream hex(rest);
                 std::vector<uint8_t> bytes;
                 std::string why;
                 if (!ParseHex(hex, &bytes, &why)) return Complain("fault garbage: " + why);
                 char buf[4];
                 rest.clear();
                 for (uint8_t b : bytes) {
                     std::snprintf(buf, sizeof buf, "%02X", b);
                     rest += std::string(" ") + buf;
                 }
             }
             tsim::Fault f;
             if (tsim::ParseFault(kind + rest, &f))
                 sim.phone.Inject(f);
             else
                 Complain("unknown fault '" + kind + rest + "'; faults: " + kFaults);
         }},
        {"unplug", "", "remove the USB device", OnUsb, [](Sim& sim, std::istringstream&) { sim.usb->Unplug(); }},
        {"plug", "", "plug the USB device in again", OnUsb,
         [](Sim& sim, std::istringstream&) {
             if (!sim.usb->PlugIn()) Complain(sim.usb->Error());
         }},
        {"dial", "NUMBER", "call an ISDN number", OnIsdn,
         [](Sim& sim, std::istringstream& in) {
             std::string number;
             if (!(in >> number)) return Complain("dial: give the number to call");
             if (!sim.isdn->Call(number, 3000)) Complain(sim.isdn->Error());
         }},
        {"hangup", "", "end the ISDN call", OnIsdn, [](Sim& sim, std::istringstream&) { sim.isdn->HangUp(); }},
        {"dwl-fault", "FAULT", "make the download side go wrong (see download faults below)", WithDownload,
         [](Sim& sim, std::istringstream& in) {
             std::string arg;
             std::getline(in, arg);
             tsim::DownloadFault f;
             if (tsim::ParseDownloadFault(arg, &f))
                 sim.dwl->Inject(f);
             else
                 Complain("unknown download fault '" + arg + "'; known: " + tsim::DownloadFaultNames());
         }},
        {"save-flash", "FILE", "write the flash to FILE", WithDownload,
         [](Sim& sim, std::istringstream& in) {
             std::string file;
             if (!(in >> file)) return Complain("save-flash: give the file to write");
             if (!sim.dwl->SaveFlash(file)) Complain("cannot write " + file);
         }},
        {"identity", "TYPE EDITION", "change the telephone type and edition (0..255)", WithDownload,
         [](Sim& sim, std::istringstream& in) {
             std::string t, e;
             long type = 0, edition = 0;
             if (!(in >> t >> e) || !ToInt(t.c_str(), 0, 255, &type) || !ToInt(e.c_str(), 0, 255, &edition))
                 return Complain("identity: give a type and an edition 0..255");
             sim.id.phoneType = static_cast<uint8_t>(type);
             sim.id.oemType = static_cast<uint8_t>(edition);
             sim.dwl->SetIdentity(sim.id);
         }},
        {"profile", "NAME [N]", "hold a fresh configuration of that telephone, N phone-book entries", WithProfile,
         ConfigRun("profile")},
        {"config", "FAULT",
         "configuration side: drop-reply K, nak K, wrong-length, reject-pin, hangup-at PHASE, "
         "type N, oem N, version TEXT, clear",
         WithProfile, ConfigRun("config")},
        {"save", "FILE", "file the configuration the telephone holds", WithProfile, ConfigRun("save")},
        {"load", "FILE", "hold the configuration of FILE", WithProfile, ConfigRun("load")},
        {"help", "", "list the commands", nullptr, [](Sim& sim, std::istringstream&) { Help(sim); }},
        {"quit", "", "end the program", nullptr, [](Sim& sim, std::istringstream&) { sim.quit = true; }},
    };
    return commands;
}

// One command line from standard input.
void RunCommand(Sim& sim, const std::string& line) {
    std::istringstream in(line);
    std::string name;
    if (!(in >> name)) return;
    for (const Command& c : Commands()) {
        if (name != c.name) continue;
        if (c.offered && !c.offered(sim)) break;
        c.run(sim, in);
        return;
    }
    Complain("unknown command '" + line + "' (help lists the commands)");
}

}  // namespace

int main(int argc, char** argv) {
    long baud = 57600, com = 0, maxFrame = 4096 + 6, call = 0, usbDevice = -1;
    long entries = 5;
    std::string logPath, isdnNumber, isdnCall, saveFlash, profile;
    bool quiet = false, download = false;
    long type = 0, edition = 0, eraseSteps = 4;
    tsim::PhoneIdentity id;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--baud" && hasValue && ToInt(argv[i + 1], 0, 4000000, &baud)) {
            ++i;
        } else if (a == "--com" && hasValue && ToInt(argv[i + 1], 1, 9, &com)) {
            ++i;
        } else if (a == "--max-frame" && hasValue && ToInt(argv[i + 1], 6, 1 << 20, &maxFrame)) {
            ++i;
        } else if (a == "--call" && hasValue && ToInt(argv[i + 1], 1, 15, &call)) {
            ++i;
        } else if (a == "--usb" && hasValue &&
                   ToInt(argv[i + 1], tvx_usb::UsbDeviceServer::kFirstDevice, tvx_usb::UsbDeviceServer::kLastDevice,
                         &usbDevice)) {
            ++i;
        } else if (a == "--isdn" && hasValue) {
            isdnNumber = argv[++i];
        } else if (a == "--isdn-call" && hasValue) {
            isdnCall = argv[++i];
        } else if (a == "--log" && hasValue) {
            logPath = argv[++i];
        } else if (a == "--profile" && hasValue) {
            profile = argv[++i];
        } else if (a == "--entries" && hasValue && ToInt(argv[i + 1], 0, 250, &entries)) {
            ++i;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--download") {
            download = true;
        } else if (a == "--type" && hasValue && ToInt(argv[i + 1], 0, 255, &type)) {
            id.phoneType = static_cast<uint8_t>(type);
            ++i;
        } else if (a == "--edition" && hasValue && ToInt(argv[i + 1], 0, 255, &edition)) {
            id.oemType = static_cast<uint8_t>(edition);
            ++i;
        } else if (a == "--version" && hasValue) {
            id.version = argv[++i];
        } else if (a == "--db" && hasValue) {
            unsigned p[4];
            char tail;
            if (std::sscanf(argv[++i], "%u.%u.%u.%u%c", &p[0], &p[1], &p[2], &p[3], &tail) != 4) {
                Usage();
                return 2;
            }
            for (int k = 0; k < 4; ++k) id.dbVersion[static_cast<size_t>(k)] = static_cast<uint8_t>(p[k]);
        } else if (a == "--erase-steps" && hasValue && ToInt(argv[i + 1], 0, 255, &eraseSteps)) {
            ++i;
        } else if (a == "--save-flash" && hasValue) {
            saveFlash = argv[++i];
        } else {
            Usage();
            return 2;
        }
    }

    // On ISDN the download side has no layer-2 link, so no service to connect.
    if ((!isdnCall.empty() && isdnNumber.empty()) || (usbDevice >= 0 && (com || !isdnNumber.empty())) ||
        (download && !isdnNumber.empty() && call)) {
        Usage();
        return 2;
    }
    tsim::SimLog log(logPath);
    if (!log.Ok()) {
        Complain("cannot write the log " + logPath + ": " + std::strerror(errno));
        return 1;
    }
    log.SetQuiet(quiet);
    std::unique_ptr<tsim::PtyLine> pty;
    ComEntry comEntry;
    std::unique_ptr<tsim::UsbTransport> usb;
    std::unique_ptr<tsim::IsdnTransport> isdn;
    tsim::SimTransport* line = nullptr;
    if (usbDevice >= 0) {
        usb = std::make_unique<tsim::UsbTransport>(static_cast<int>(usbDevice), &log);
        if (!usb->PlugIn()) {
            std::fprintf(stderr, "telephone_sim: %s\n", usb->Error().c_str());
            return 1;
        }
        line = usb.get();
    } else if (!isdnNumber.empty()) {
        isdn = std::make_unique<tsim::IsdnTransport>(isdnNumber, &log);
        if (!isdn->Listen() || (!isdnCall.empty() && !isdn->Call(isdnCall, 3000))) {
            std::fprintf(stderr, "telephone_sim: %s\n", isdn->Error().c_str());
            return 1;
        }
        line = isdn.get();
    } else {
        pty = std::make_unique<tsim::PtyLine>(static_cast<uint32_t>(baud), static_cast<size_t>(maxFrame));
        if (!pty->IsOpen()) {
            std::fprintf(stderr, "telephone_sim: %s\n", pty->Error().c_str());
            return 1;
        }
        if (com && !comEntry.Set(static_cast<int>(com), pty->DevicePath())) {
            std::fprintf(stderr, "telephone_sim: cannot write %s\n", plat::serialPortsFile().c_str());
            return 1;
        }
        line = pty.get();
    }
    tsim::Telephone phone(*line, log);
    phone.EchoAll();
    // The download side: service 3 of the link, or on ISDN the bare blocks of the call.
    std::unique_ptr<tsim::BareBlockLink> bare;
    tsim::DownloadModel* dwl = nullptr;
    if (download && isdn) {
        tsim::IsdnTransport* call = isdn.get();
        bare = std::make_unique<tsim::BareBlockLink>(
            *call, [call] { call->HangUp(); }, [call] { return call->InCall(); }, &log);
        dwl = &bare->Model();
    } else if (download) {
        auto service = std::make_unique<tsim::DownloadService>(&log);
        dwl = &service->Model();
        phone.SetHandler(tsim::kFirmwareService, std::move(service));
    }
    if (dwl) {
        dwl->SetIdentity(id);
        dwl->SetEraseSteps(static_cast<int>(eraseSteps));
        if (!saveFlash.empty()) {
            dwl->onCompleted = [dwl, saveFlash] {
                if (!dwl->SaveFlash(saveFlash))
                    std::fprintf(stderr, "telephone_sim: cannot write %s\n", saveFlash.c_str());
            };
        }
    }
    tsim::ConfigPhone config;
    if (!profile.empty()) {
        if (!config.SelectProfile(profile, static_cast<int>(entries), true)) {
            Complain("unknown profile '" + profile + "'");
            return 2;
        }
        tsim::AttachConfigServices(phone, config, log);
    }
    Sim sim{phone, usb.get(), isdn.get(), dwl, id};
    sim.config = profile.empty() ? nullptr : &config;
    sim.log = &log;

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    if (usb) {
        std::printf("USB %s\n", line->DevicePath().c_str());
    } else if (isdn) {
        std::printf("ISDN %s\n", line->DevicePath().c_str());
        log.Line("answering number " + line->DevicePath());
    } else {
        std::printf("PTY %s\n", line->DevicePath().c_str());
        if (com) std::printf("COM%ld %s\n", com, line->DevicePath().c_str());
        log.Line("line up on " + line->DevicePath() + " at " + std::to_string(baud) + " baud");
    }
    std::fflush(stdout);
    if (call) phone.Connect(static_cast<uint8_t>(call));

    int in = STDIN_FILENO;
    std::string pending;
    while (!g_stop) {
        int wait = 100;
        if (dwl && dwl->DueInMs() >= 0 && dwl->DueInMs() < wait) wait = dwl->DueInMs();
        const short rev = bare ? bare->RunOnce(wait, in) : phone.RunOnce(wait, in);
        if (dwl) dwl->Poll();
        if (in >= 0 && (rev & (POLLIN | POLLHUP | POLLERR))) {
            char buf[512];
            const ssize_t n = ::read(in, buf, sizeof buf);
            if (n <= 0) {
                in = -1;  // no more commands; keep serving the line
                continue;
            }
            pending.append(buf, static_cast<size_t>(n));
            size_t nl;
            while ((nl = pending.find('\n')) != std::string::npos) {
                const std::string cmd = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                RunCommand(sim, cmd);
                if (sim.quit) g_stop = 1;
            }
        }
    }
    // Let what is queued go out before the line goes away.
    for (int i = 0; i < 200 && !bare && phone.Busy(); ++i) phone.RunOnce(10);
    log.Line("line down");
    return 0;
}
