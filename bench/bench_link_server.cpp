// The link server on the simulated telephone at 57600 baud, the telephone
// pacing its bytes like a real line: the round trip of one block (client ->
// server -> telephone -> client), the throughput of a stream of full blocks
// against the time the bytes need on the wire, and the server's CPU use while
// idle with one link open. Runs in a private session of its own.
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
#include <vector>

#include "Library.h"
#include "Settings.h"
#include "Tavrix.h"
#include "Window.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kBaud = 57600;
constexpr unsigned kMaxDataLen = 120;

// Line bytes of one stuffed data frame of n payload bytes without bytes that need ESC.
double WireSeconds(size_t lineBytes) {
    return static_cast<double>(lineBytes) * 10.0 / kBaud;
}
size_t LineBytes(size_t payload) {
    return payload + 6 + 2;
}

struct Rig {
    fs::path root;
    pid_t phone = -1;
    int phoneIn = -1;
    plat::Library lib;
    PFN_Tavrix_Open open = nullptr;
    PFN_Tavrix_Close close = nullptr;
    PFN_Tavrix_Read read = nullptr;
    PFN_Tavrix_Write write = nullptr;
    uint32_t link = 0;
    uint32_t serverPid = 0;
    std::string error;

    bool Up() {
        char tmpl[] = "/tmp/tavrix-bench-XXXXXX";
        if (!::mkdtemp(tmpl)) return Fail("mkdtemp");
        root = tmpl;
        fs::create_directories(root / "run");
        fs::create_directories(root / "config");
        fs::permissions(root / "run", fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        {
            plat::Settings s("Tavrix", "Tavrixs");
            s.setInt("Link", "DsrCheck", 0);
            s.setInt("Link", "CtsCheck", 0);
            s.setInt("Link", "BaudRate", static_cast<int>(kBaud));
        }
        if (!StartPhone()) return false;
        if (!lib.load("Tavrix.Dll")) return Fail(lib.errorText());
        open = lib.resolveAs<PFN_Tavrix_Open>("Tavrix_Open");
        close = lib.resolveAs<PFN_Tavrix_Close>("Tavrix_Close");
        read = lib.resolveAs<PFN_Tavrix_Read>("Tavrix_Read");
        write = lib.resolveAs<PFN_Tavrix_Write>("Tavrix_Write");
        if (!open || !close || !read || !write) return Fail("exports missing");
        unsigned msg = 0;
        if (open(&link, &msg, 2, 1, 0, 0) != 0) return Fail("open refused");
        serverPid = plat::hwndProcessId(plat::findWindow("Tavrixs"));
        // Polled link: once a block comes back, the line is up.
        const uint8_t probe = 0x55;
        if (write(link, &probe, 1) != 1) return Fail("write refused");
        uint8_t buf[4096];
        for (int i = 0; i < 5000; ++i) {
            if (read(link, buf, sizeof buf) > 0) return true;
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
            ::execl(program.c_str(), program.c_str(), "--com", "2", "--baud", "57600", "--quiet",
                    static_cast<char*>(nullptr));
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
            if (line.rfind("PTY ", 0) == 0) {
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
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Rig* g_rig = nullptr;

void BM_RoundTrip(benchmark::State& state) {
    const uint32_t len = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> block(len, 0x31);
    for (auto _ : state) {
        if (!g_rig->Echo(block.data(), len)) {
            state.SkipWithError("no answer");
            break;
        }
    }
    const double wire = 2 * WireSeconds(LineBytes(len));
    state.counters["wire_ms"] = wire * 1000;
    state.counters["ratio_to_wire"] =
        benchmark::Counter(wire, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoundTrip)->Arg(1)->Arg(kMaxDataLen)->Unit(benchmark::kMillisecond)->UseRealTime();

// Full blocks as fast as the queues take them; every block comes back, so the
// line carries the stream once in each direction at the same time.
void BM_StreamOfFullBlocks(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    std::vector<uint8_t> block(kMaxDataLen, 0x42);
    uint8_t buf[4096];
    for (auto _ : state) {
        int sent = 0, back = 0;
        const auto start = std::chrono::steady_clock::now();
        while (back < blocks) {
            while (sent < blocks && g_rig->write(g_rig->link, block.data(), kMaxDataLen) > 0) ++sent;
            while (g_rig->read(g_rig->link, buf, sizeof buf) > 0) ++back;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) {
                state.SkipWithError("stream stalled");
                return;
            }
        }
    }
    const double wire = WireSeconds(LineBytes(kMaxDataLen)) * blocks;
    state.counters["blocks"] = blocks;
    state.counters["wire_ms"] = wire * 1000;
    state.counters["payload_Bps"] =
        benchmark::Counter(static_cast<double>(blocks) * kMaxDataLen, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio_to_wire"] =
        benchmark::Counter(wire, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StreamOfFullBlocks)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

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

void BM_ServerIdleCpu(benchmark::State& state) {
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = ProcessCpuSeconds(g_rig->serverPid);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += ProcessCpuSeconds(g_rig->serverPid) - c0;
    }
    state.counters["server_cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
}
BENCHMARK(BM_ServerIdleCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Rig rig;
    if (!rig.Up()) {
        std::fprintf(stderr, "bench_link_server: %s\n", rig.error.c_str());
        rig.Down();
        return 1;
    }
    g_rig = &rig;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rig.Down();
    return 0;
}
