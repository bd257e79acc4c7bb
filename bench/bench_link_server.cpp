// The link server on the simulated telephone at 57600 baud, the telephone
// pacing its bytes like a real line: the round trip of one block (client ->
// server -> telephone -> client), the throughput of a stream of full blocks
// against the time the bytes need on the wire, and the server's CPU use while
// idle with one link open. The round trip and the stream also run on USB
// (port 10, whole frames, no line to wait for). Beside them the bare line: the
// same telephone and pseudo-terminal without the server, the floor any
// sharer of the port can reach; and 16 links on four ports at once. Runs in
// a private session of its own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FrameScanner.h"
#include "Library.h"
#include "LinkL2Frame.h"
#include "SerialPort.h"
#include "Settings.h"
#include "Tavrix.h"
#include "Window.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kBaud = 57600;
constexpr unsigned kMaxDataLen = 120;
constexpr int kQueueBlocks = 32;  // MaxDataCntLink

// Line bytes of one stuffed data frame of n payload bytes without bytes that need ESC.
double WireSeconds(size_t lineBytes) {
    return static_cast<double>(lineBytes) * 10.0 / kBaud;
}
size_t LineBytes(size_t payload) {
    return payload + 6 + 2;
}

struct Rig {
    Rig(unsigned p, std::vector<std::string> args, bool isPaced)
        : port(p), phoneArgs(std::move(args)), paced(isPaced) {}
    unsigned port;
    std::vector<std::string> phoneArgs;  // how telephone_sim serves the port
    bool paced;                          // the line's own limit applies
    bool up = false;
    pid_t phone = -1;
    int phoneIn = -1;
    plat::Library lib;
    PFN_Tavrix_Open open = nullptr;
    PFN_Tavrix_Close close = nullptr;
    PFN_Tavrix_Read read = nullptr;
    PFN_Tavrix_Write write = nullptr;
    uint32_t link = 0;
    uint32_t serverPid = 0;
    std::string device;  // what the telephone serves ("PTY <path>", "USB <name>")
    std::string error;

    bool Up() {
        up = true;
        if (!StartPhone()) return false;
        return OpenLink();
    }
    bool OpenLink() {
        if (!lib.load("Tavrix.Dll")) return Fail(lib.errorText());
        open = lib.resolveAs<PFN_Tavrix_Open>("Tavrix_Open");
        close = lib.resolveAs<PFN_Tavrix_Close>("Tavrix_Close");
        read = lib.resolveAs<PFN_Tavrix_Read>("Tavrix_Read");
        write = lib.resolveAs<PFN_Tavrix_Write>("Tavrix_Write");
        if (!open || !close || !read || !write) return Fail("exports missing");
        unsigned msg = 0;
        if (open(&link, &msg, port, 1, 0, 0) != 0) return Fail("open refused");
        serverPid = plat::hwndProcessId(plat::findWindow("Tavrixs"));
        return Probe(link);
    }
    // Polled link: once a block comes back, the line is up.
    bool Probe(uint32_t l) {
        const uint8_t probe = 0x55;
        if (write(l, &probe, 1) != 1) return Fail("write refused");
        uint8_t buf[4096];
        for (int i = 0; i < 5000; ++i) {
            if (read(l, buf, sizeof buf) > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Fail("no connect");
    }
    bool StartPhone() {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return Fail("pipe");
        const std::string program = plat::programDirectory() + "/telephone_sim";
        phone = ::fork();
        if (phone == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (std::string& a : phoneArgs) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        phoneIn = toChild[1];
        std::string line;
        char c;
        pollfd p{fromChild[0], POLLIN, 0};
        while (::poll(&p, 1, 5000) > 0 && ::read(fromChild[0], &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line.rfind("PTY ", 0) == 0 || line.rfind("USB ", 0) == 0) {
                device = line.substr(4);
                ::close(fromChild[0]);
                return true;
            }
            line.clear();
        }
        ::close(fromChild[0]);
        return Fail("telephone did not start");
    }
    // One block there and back; false when it did not come back in time.
    bool Echo(const uint8_t* data, uint32_t len) {
        if (write(link, data, len) != static_cast<int32_t>(len)) return false;
        uint8_t buf[4096];
        for (int i = 0; i < 200000; ++i) {
            if (read(link, buf, sizeof buf) > 0) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return false;
    }
    bool Fail(const std::string& why) {
        error = why;
        return false;
    }
    void Down() {
        if (!up) return;
        if (link) close(link);
        lib.free();
        if (phone > 0) {
            (void)!::write(phoneIn, "quit\n", 5);
            int status = 0;
            for (int i = 0; i < 300 && ::waitpid(phone, &status, WNOHANG) != phone; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::kill(phone, SIGKILL);
            ::waitpid(phone, &status, WNOHANG);
        }
        if (serverPid) {
            for (int i = 0; i < 300 && ::kill(static_cast<pid_t>(serverPid), 0) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::kill(static_cast<pid_t>(serverPid), SIGKILL);
        }
    }
};

// The telephone on COM2 at the line's baud rate, and on USB device 0.
Rig g_serial{2, {"--com", "2", "--baud", std::to_string(kBaud), "--quiet"}, true};
Rig g_usb{10, {"--usb", "0", "--quiet"}, false};
// A telephone of its own for the bare line (its pseudo-terminal opened here)
// and four for the 16 links on COM3..COM6.
Rig g_bare{7, {"--com", "7", "--baud", std::to_string(kBaud), "--quiet"}, true};
Rig g_four[4] = {
    {3, {"--com", "3", "--baud", std::to_string(kBaud), "--quiet"}, true},
    {4, {"--com", "4", "--baud", std::to_string(kBaud), "--quiet"}, true},
    {5, {"--com", "5", "--baud", std::to_string(kBaud), "--quiet"}, true},
    {6, {"--com", "6", "--baud", std::to_string(kBaud), "--quiet"}, true},
};
fs::path g_root;

// One session for every rig: the server's settings for a pseudo-terminal line.
bool SessionUp(std::string* error) {
    char tmpl[] = "/tmp/tavrix-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        *error = "mkdtemp";
        return false;
    }
    g_root = tmpl;
    fs::create_directories(g_root / "run");
    fs::create_directories(g_root / "config");
    fs::permissions(g_root / "run", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (g_root / "run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (g_root / "config").c_str(), 1);
    plat::Settings s("Tavrix", "Tavrixs");
    s.setInt("Link", "DsrCheck", 0);
    s.setInt("Link", "CtsCheck", 0);
    s.setInt("Link", "BaudRate", static_cast<int>(kBaud));
    return true;
}

// The rig of a benchmark, brought up at its first use; null (and the benchmark
// skipped) when it cannot be.
Rig* Use(Rig* rig, benchmark::State& state) {
    if (!rig->up && !rig->Up()) std::fprintf(stderr, "bench_link_server: %s\n", rig->error.c_str());
    if (!rig->error.empty()) {
        state.SkipWithError(rig->error.c_str());
        return nullptr;
    }
    return rig;
}

void BM_RoundTrip(benchmark::State& state, Rig* r) {
    Rig* rig = Use(r, state);
    if (!rig) return;
    const uint32_t len = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> block(len, 0x31);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!rig->Echo(block.data(), len)) {
            state.SkipWithError("no answer");
            break;
        }
    }
    if (!rig->paced) return;
    const double each =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / state.iterations();
    const double wire = 2 * WireSeconds(LineBytes(len));
    state.counters["wire_ms"] = wire * 1000;
    state.counters["ratio_to_wire"] = each / wire;
}
BENCHMARK_CAPTURE(BM_RoundTrip, serial, &g_serial)
    ->Arg(1)
    ->Arg(kMaxDataLen)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The bare line: this program speaks the layer-2 link with the telephone on
// its pseudo-terminal itself, waiting in poll, as a port's only user would.
struct BareLine {
    plat::SerialPort port;
    FrameScanner scanner{4096 + 6};
    uint8_t buf[4096];
    size_t count = 0, pos = 0;

    bool Send(uint8_t ctrl, const uint8_t* data, size_t len) {
        std::vector<uint8_t> frame(len + 6), line(StuffedSize(len + 6));
        frame.resize(L2FrameBuild(frame.data(), frame.size(), 1, ctrl, data, len));
        line.resize(FrameEncode(frame.data(), frame.size(), line.data()));
        size_t off = 0;
        while (off < line.size()) {
            const long n = port.write(line.data() + off, line.size() - off);
            if (n < 0) return false;
            off += static_cast<size_t>(n);
            if (n == 0) {
                pollfd p{port.fd(), POLLOUT, 0};
                ::poll(&p, 1, 100);
            }
        }
        return true;
    }
    // The control code of the next frame, 0 when none came within 5 s.
    uint8_t Receive() {
        for (int i = 0; i < 5000; ++i) {
            while (pos < count) {
                const size_t len = scanner.Scan(buf, count, pos);
                if (len >= 6) return scanner.Frame()[3];
            }
            pollfd p{port.fd(), POLLIN, 0};
            ::poll(&p, 1, 1);
            const long n = port.read(buf, sizeof buf);
            if (n < 0) return 0;
            count = static_cast<size_t>(n);
            pos = 0;
        }
        return 0;
    }
};
BareLine g_bareLine;

void BM_BareLineRoundTrip(benchmark::State& state) {
    if (!g_bare.up) {
        g_bare.up = true;
        std::string why;
        if (!g_bare.StartPhone() || !g_bareLine.port.open(g_bare.device, &why) ||
            !g_bareLine.port.setLine({kBaud, false}, &why) || !g_bareLine.Send(CTRL_CONNECT, nullptr, 0) ||
            g_bareLine.Receive() != CTRL_CONNECT_ACK)
            g_bare.Fail("bare line: no connect " + why);
    }
    if (!g_bare.error.empty()) {
        state.SkipWithError(g_bare.error.c_str());
        return;
    }
    const size_t len = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> block(len, 0x31);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!g_bareLine.Send(CTRL_DATA, block.data(), len) || g_bareLine.Receive() != CTRL_DATA) {
            state.SkipWithError("no answer");
            break;
        }
    }
    const double each =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / state.iterations();
    const double wire = 2 * WireSeconds(LineBytes(len));
    state.counters["wire_ms"] = wire * 1000;
    state.counters["ratio_to_wire"] = each / wire;
}
BENCHMARK(BM_BareLineRoundTrip)->Arg(1)->Arg(kMaxDataLen)->Unit(benchmark::kMillisecond)->UseRealTime();

// Full blocks as fast as the queues take them; every block comes back, so the
// line carries the stream once in each direction at the same time.
void BM_StreamOfFullBlocks(benchmark::State& state, Rig* r) {
    Rig* rig = Use(r, state);
    if (!rig) return;
    const int blocks = static_cast<int>(state.range(0));
    std::vector<uint8_t> block(kMaxDataLen, 0x42);
    uint8_t buf[4096];
    double elapsed = 0;
    for (auto _ : state) {
        int sent = 0, back = 0;
        const auto start = std::chrono::steady_clock::now();
        while (back < blocks) {
            // No more in flight than the receive queue holds: a block for a full queue is lost.
            while (sent < blocks && sent - back < kQueueBlocks && rig->write(rig->link, block.data(), kMaxDataLen) > 0)
                ++sent;
            while (rig->read(rig->link, buf, sizeof buf) > 0) ++back;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) {
                state.SkipWithError("stream stalled");
                return;
            }
        }
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["blocks"] = blocks;
    state.counters["payload_Bps"] =
        benchmark::Counter(static_cast<double>(blocks) * kMaxDataLen, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["blocks_per_s"] =
        benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsIterationInvariantRate);
    if (!rig->paced) return;
    const double wire = WireSeconds(LineBytes(kMaxDataLen)) * blocks;
    state.counters["wire_ms"] = wire * 1000;
    state.counters["ratio_to_wire"] = elapsed / state.iterations() / wire;
}
BENCHMARK_CAPTURE(BM_StreamOfFullBlocks, serial, &g_serial)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// CPU time of the server process while one connected link has nothing to do.
double ProcessCpuSeconds(uint32_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(text.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stoul(field);
        if (i == 15) stime = std::stoul(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Registered before the USB rig comes up, so that the serial link is the only one.
void BM_ServerIdleCpu(benchmark::State& state) {
    Rig* rig = Use(&g_serial, state);
    if (!rig) return;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = ProcessCpuSeconds(rig->serverPid);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += ProcessCpuSeconds(rig->serverPid) - c0;
    }
    state.counters["server_cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
}
BENCHMARK(BM_ServerIdleCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// 16 links, services 1..4 on each of COM3..COM6, every link streaming full
// blocks at once; each line carries its four links' blocks both ways.
void BM_SixteenLinksOnFourPorts(benchmark::State& state) {
    constexpr int kServices = 4;
    const int perLink = static_cast<int>(state.range(0));
    for (Rig& rig : g_four)
        if (!Use(&rig, state)) return;
    static std::vector<std::pair<Rig*, uint32_t>> s_links;
    if (s_links.empty()) {
        for (Rig& rig : g_four) {
            s_links.emplace_back(&rig, rig.link);
            for (uint8_t s = 2; s <= kServices; ++s) {
                uint32_t l = 0;
                unsigned msg = 0;
                if (rig.open(&l, &msg, rig.port, s, 0, 0) != 0 || !rig.Probe(l)) {
                    state.SkipWithError("a link of the sixteen did not come up");
                    return;
                }
                s_links.emplace_back(&rig, l);
            }
        }
    }
    std::vector<uint8_t> block(kMaxDataLen, 0x42);
    uint8_t buf[4096];
    double elapsed = 0;
    for (auto _ : state) {
        std::vector<int> sent(s_links.size()), back(s_links.size());
        int done = 0;
        const auto start = std::chrono::steady_clock::now();
        while (done < static_cast<int>(s_links.size())) {
            done = 0;
            for (size_t i = 0; i < s_links.size(); ++i) {
                auto [rig, l] = s_links[i];
                while (sent[i] < perLink && rig->write(l, block.data(), kMaxDataLen) > 0) ++sent[i];
                while (rig->read(l, buf, sizeof buf) > 0) ++back[i];
                if (back[i] >= perLink) ++done;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) {
                state.SkipWithError("stream stalled");
                return;
            }
        }
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double wire = WireSeconds(LineBytes(kMaxDataLen)) * perLink * kServices;
    state.counters["links"] = static_cast<double>(s_links.size());
    state.counters["wire_ms"] = wire * 1000;
    state.counters["ratio_to_wire"] = elapsed / state.iterations() / wire;
}
BENCHMARK(BM_SixteenLinksOnFourPorts)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_CAPTURE(BM_RoundTrip, usb, &g_usb)->Arg(1)->Arg(kMaxDataLen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StreamOfFullBlocks, usb, &g_usb)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string error;
    if (!SessionUp(&error)) {
        std::fprintf(stderr, "bench_link_server: %s\n", error.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_usb.Down();
    g_serial.Down();
    for (Rig& rig : g_four) rig.Down();
    g_bareLine.port.close();
    g_bare.Down();
    std::error_code ec;
    fs::remove_all(g_root, ec);
    bool ok = g_serial.error.empty() && g_usb.error.empty() && g_bare.error.empty();
    for (const Rig& rig : g_four) ok = ok && rig.error.empty();
    return ok ? 0 : 1;
}
