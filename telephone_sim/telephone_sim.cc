// telephone_sim: a simulated telephone on a pseudo-terminal, a USB device or
// the ISDN stand-in.
//
//   telephone_sim [--baud N] [--com N] [--log FILE] [--max-frame N] [--call S] [--quiet]
//   telephone_sim --usb N [--log FILE] [--call S] [--quiet]
//   telephone_sim --isdn NUMBER [--isdn-call NUMBER] [--log FILE] [--call S] [--quiet]
//   any of them with [--download [--type T] [--edition E] [--version TEXT] [--db A.B.C.D]
//                    [--erase-steps N] [--save-flash FILE]]
//
// Prints "PTY <device>" when the line is up (and writes COMn=<device> into
// Ports.conf with --com); with --usb it serves the USB device N (0..9, the link
// server's port 10+N) instead and prints "USB <device name>"; with --isdn it
// answers calls to NUMBER instead and prints "ISDN <number>", after calling the
// --isdn-call number first when given. Every service answers with an echo.
// Commands on standard input, one a line: "connect S", "disconnect S",
// "send S <hex bytes>", "fault <fault>" (see ParseFault), "unplug" and "plug"
// (USB), "dial NUMBER" and "hangup" (ISDN), "quit". Ends on "quit", SIGINT or
// SIGTERM.
// --download: service 3 is the telephone's firmware side (DownloadModel) instead
// of an echo, with the identity given; on ISDN every block of the call is then a
// download message, without the layer-2 link. --save-flash writes the flash
// after every completed download. Its commands: "dwl-fault <fault>" (see
// ParseDownloadFault), "save-flash FILE", "identity TYPE EDITION".
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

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
                 "             [--erase-steps N] [--save-flash FILE]]\n");
}

bool ToInt(const char* s, long lo, long hi, long* out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!s[0] || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// The download side's commands; false when the line is none of them.
bool DownloadCommand(tsim::DownloadModel& model, tsim::PhoneIdentity& id, const std::string& cmd,
                     std::istringstream& in) {
    std::string arg;
    if (cmd == "dwl-fault") {
        std::getline(in, arg);
        tsim::DownloadFault f;
        if (tsim::ParseDownloadFault(arg, &f))
            model.Inject(f);
        else
            std::fprintf(stderr, "telephone_sim: unknown download fault '%s'; known: %s\n", arg.c_str(),
                         tsim::DownloadFaultNames());
        return true;
    }
    if (cmd == "save-flash" && (in >> arg)) {
        if (!model.SaveFlash(arg)) std::fprintf(stderr, "telephone_sim: cannot write %s\n", arg.c_str());
        return true;
    }
    long type = 0, edition = 0;
    std::string t, e;
    if (cmd == "identity" && (in >> t >> e) && ToInt(t.c_str(), 0, 255, &type) && ToInt(e.c_str(), 0, 255, &edition)) {
        id.phoneType = static_cast<uint8_t>(type);
        id.oemType = static_cast<uint8_t>(edition);
        model.SetIdentity(id);
        return true;
    }
    return false;
}

// One command line from standard input; false on "quit".
bool Command(tsim::Telephone& phone, tsim::UsbTransport* usb, tsim::IsdnTransport* isdn, tsim::DownloadModel* dwl,
             tsim::PhoneIdentity& id, const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    long s = 0;
    std::string arg;
    if (cmd.empty()) return true;
    if (cmd == "quit") return false;
    if (dwl && DownloadCommand(*dwl, id, cmd, in)) return true;
    if (usb && cmd == "unplug") {
        usb->Unplug();
        return true;
    }
    if (usb && cmd == "plug") {
        if (!usb->PlugIn()) std::fprintf(stderr, "telephone_sim: %s\n", usb->Error().c_str());
        return true;
    }
    if (isdn && cmd == "dial" && (in >> arg)) {
        if (!isdn->Call(arg, 3000)) std::fprintf(stderr, "telephone_sim: %s\n", isdn->Error().c_str());
        return true;
    }
    if (isdn && cmd == "hangup") {
        isdn->HangUp();
        return true;
    }
    if (cmd == "fault") {
        std::getline(in, arg);
        tsim::Fault f;
        if (tsim::ParseFault(arg, &f))
            phone.Inject(f);
        else
            std::fprintf(stderr, "telephone_sim: unknown fault '%s'\n", arg.c_str());
        return true;
    }
    if ((cmd == "connect" || cmd == "disconnect" || cmd == "send") && (in >> arg) && ToInt(arg.c_str(), 1, 15, &s)) {
        const uint8_t service = static_cast<uint8_t>(s);
        if (cmd == "connect") {
            phone.Connect(service);
        } else if (cmd == "disconnect") {
            phone.Disconnect(service);
        } else {
            std::vector<uint8_t> data;
            unsigned v;
            while (in >> std::hex >> v) data.push_back(static_cast<uint8_t>(v));
            if (!phone.SendData(service, data.data(), data.size()))
                std::fprintf(stderr, "telephone_sim: service %ld not connected or no data\n", s);
        }
        return true;
    }
    std::fprintf(stderr, "telephone_sim: unknown command '%s'\n", line.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long baud = 57600, com = 0, maxFrame = 4096 + 6, call = 0, usbDevice = -1;
    std::string logPath, isdnNumber, isdnCall, saveFlash;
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
    log.SetQuiet(quiet);
    std::unique_ptr<tsim::PtyLine> pty;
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
        if (com && !plat::setSerialDevicePath(static_cast<int>(com), pty->DevicePath())) {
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

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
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
                if (!Command(phone, usb.get(), isdn.get(), dwl, id, cmd)) g_stop = 1;
            }
        }
    }
    // Let what is queued go out before the line goes away.
    for (int i = 0; i < 200 && !bare && phone.Busy(); ++i) phone.RunOnce(10);
    log.Line("line down");
    return 0;
}
