// Firmware downloads with real processes: the state machine in this program,
// the link server and client library, the simulated telephone. A full 31-bank
// image over the pseudo-terminal at 57600 baud against the wire time of every
// byte exchanged; the same over the USB stand-in as frames per second; twelve
// small downloads at once on twelve ports against one alone. Runs in a private
// session of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <signal.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConnectionMessages.h"
#include "FirmwareHex.h"
#include "PanelHost.h"
#include "Settings.h"
#include "TestPrograms.h"
#include "Window.h"

namespace fs = std::filesystem;
using dwl_test::PanelHost;

namespace {

constexpr unsigned kBaud = 57600;

// Line bytes of one message in a layer-2 data frame: start, four header bytes,
// the message with its stuffed bytes, two checksum bytes, end.
size_t LineBytes(const uint8_t* data, size_t len) {
    // The fixed 8 bytes are 1 start, 4 header, 2 checksum and 1 end. A 3-byte message 04 A5 10
    // gives 3 + 8 = 11, and the loop adds one for A5, so 12.
    size_t n = len + 8;
    for (size_t i = 0; i < len; ++i)
        if (data[i] == 0xA5 || data[i] == 0xD4 || data[i] == 0xF1) ++n;
    return n;
}

// Counts what goes over a panel's connection; a USB panel's link port can be
// moved to another device (the machine always asks for the first one).
class CountingConnection : public DownloadConnection {
public:
    // The inner connection is held by reference and must outlive this object. A usbPort of 0 means
    // no redirection.
    CountingConnection(DownloadConnection& inner, int usbPort) : inner_(inner), usbPort_(usbPort) {}
    int Type() const override { return inner_.Type(); }
    int OpenConnection(int port, int service) override {
        // Only a request for the first USB port is redirected, so serial ports pass unchanged.
        // With usbPort_ at kUsbLinkPort + 2, the machine's request for kUsbLinkPort opens the
        // third device.
        return inner_.OpenConnection(port == kUsbLinkPort && usbPort_ ? usbPort_ : port, service);
    }
    void CloseConnection() override { inner_.CloseConnection(); }
    int ReadData(int n) override {
        const int got = inner_.ReadData(n);
        // Reads that bring nothing or fail add nothing to the count; otherwise the inner buffer
        // holds the bytes just read.
        if (got > 0) lineBytes += LineBytes(inner_.Buffer(), static_cast<size_t>(got));
        return got;
    }
    const uint8_t* Buffer() const override { return inner_.Buffer(); }
    int Send(const uint8_t* data, unsigned len) override {
        lineBytes += LineBytes(data, len);
        // The length test comes first because an empty message has no data[0].
        if (len > 0 && data[0] == 0x04) ++frames;
        return inner_.Send(data, len);
    }
    void HangUp() override { inner_.HangUp(); }
    std::string GetCallInfo() override { return inner_.GetCallInfo(); }
    size_t lineBytes = 0, frames = 0;

private:
    DownloadConnection& inner_;
    int usbPort_;
};

// Sleeps in the event loop as the program does: a message or a timer of a
// panel is handled as soon as it comes.
bool PumpUntil(const std::function<bool()>& cond, int ms) {
    return plat::testing::pumpUntilWoken(cond, ms);
}

struct Session {
    fs::path root;
    // The server stays (setting Stay): it is asked to end, and ended if it
    // does not; then the folder goes. Called from main, while the platform
    // layer is still whole.
    void End() {
        if (root.empty()) return;
        if (const plat::Hwnd server = plat::findWindow("Tavrixs")) {
            const uint32_t pid = plat::hwndProcessId(server);
            plat::postMessage(server, plat::WM_CLOSE, 0, 0);
            PumpUntil([pid] { return !plat::processRunning(pid); }, 3000);
            if (plat::processRunning(pid)) {
                std::fprintf(stderr, "bench_download: link server %u did not end, ended\n", pid);
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            }
        }
        std::error_code ec;
        fs::remove_all(root, ec);
        root.clear();
    }
    bool Up() {
        char tmpl[] = "/tmp/tavrix-bench-dl-XXXXXX";
        if (!::mkdtemp(tmpl)) return false;
        root = tmpl;
        fs::create_directories(root / "run");
        fs::create_directories(root / "config");
        fs::permissions(root / "run", fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        plat::Settings s("Tavrix", "Tavrixs");
        s.setInt("Link", "DsrCheck", 0);
        s.setInt("Link", "CtsCheck", 0);
        // The server stays between the polls and the downloads.
        s.setInt("Mode", "Stay", 1);
        return RegisterConnectionMessages();
    }
};

// QCoreApplication keeps references to argc and argv, hence the statics. The object is never
// deleted, so it still exists when the global session is destroyed.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "bench_download";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Runs one simulated telephone as a child process for as long as the object lives. The constructor
// returns once the telephone has announced its device or the wait has run out, so callers must
// check up().
class Phone {
public:
    explicit Phone(const QStringList& args) {
        QStringList all(args);
        all << "--download"
            << "--quiet";
        proc_.start(QString::fromStdString(plat::programDirectory() + "/telephone_sim"), all);
        up_ = proc_.waitForStarted(5000);
        // Other output lines are skipped. Each of the 100 rounds waits up to 100 ms when no full
        // line is buffered, about 10 s in all.
        for (int i = 0; up_ && i < 100; ++i) {
            if (!proc_.canReadLine() && !proc_.waitForReadyRead(100)) continue;
            const QByteArray line = proc_.readLine();
            if (line.startsWith("PTY ") || line.startsWith("USB ")) return;
        }
        up_ = false;
    }
    ~Phone() {
        proc_.write("quit\n");
        // After a kill, the second wait lets the process end before QProcess is destroyed.
        if (!proc_.waitForFinished(3000)) proc_.kill();
        proc_.waitForFinished(3000);
    }
    bool up() const { return up_; }

private:
    QProcess proc_;
    bool up_ = false;
};

// One panel with its telephone and firmware.
struct Rig {
    // The index passed to panel is the parameter, which hides the member of the same name; the
    // member is not yet set at this point.
    Rig(int portCode, int usbPort, const dwl::CData& fw, const fs::path& root, uint8_t index)
        : panel(sw, index, portCode, root.string(), usbPort ? usbPort : kUsbLinkPort), index(index) {
        panel.SelectPort();
        if (!panel.Connection()) return;
        counting = std::make_unique<CountingConnection>(*panel.Connection(), usbPort);
        // From here the machine's traffic passes through the counter, while the panel keeps its
        // own connection.
        panel.Machine().SetConnection(counting.get());
        panel.Machine().SetFirmware(&fw);
        panel.Machine().OnApplicationNotify(DL_DATA_READY, 0);
    }
    // counting is declared last and so destroyed first. Without this reset the machine would hold
    // a dangling pointer while the panel is torn down.
    ~Rig() { panel.Machine().SetConnection(panel.Connection()); }
    // The telephone must have answered and the poll must have closed the port again before a
    // download can open it.
    bool Polled() { return !panel.telephone.empty() && !panel.Connection()->IsOpen(); }
    // Clears everything before OnStart(), which may already show a box. Done() then refers to this
    // run alone, and poll traffic stays out of the counts.
    void Start() {
        panel.boxes.clear();
        counting->lineBytes = 0;
        counting->frames = 0;
        panel.Machine().OnStart();
    }
    // Any box counts as the end, including an error; Succeeded() tells the two apart.
    bool Done() const { return !panel.boxes.empty(); }
    bool Succeeded() const { return panel.Shown(61213); }

    DownloadSwitches sw;
    PanelHost panel;
    int index;
    std::unique_ptr<CountingConnection> counting;
};

// Builds a sample image with the given number of banks, turns it into hex text and loads that
// text. Callers keep the result alive longer than the rigs that are given its address.
std::unique_ptr<dwl::CData> Image(int banks) {
    fwhex::Image image = fwhex::Sample(banks, fwhex::SampleVersion(0, 0, "V9.00"), 13);
    image.name = "K600 Bench";
    const std::string hex = fwhex::ToHex(image);
    auto fw = std::make_unique<dwl::CData>();
    fw->LoadImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(hex.data()), hex.size()));
    return fw;
}

void RunDownloads(benchmark::State& state, const std::vector<std::unique_ptr<Rig>>& rigs, double* seconds) {
    for (auto& r : rigs)
        if (!PumpUntil([&] { return r->Polled(); }, 20000)) {
            std::fprintf(stderr, "bench_download: panel %d has no poll answer (state %d, telephone '%s', open %d)\n",
                         r->index, r->panel.Machine().m_nDwlState, r->panel.telephone.c_str(),
                         r->panel.Connection() ? r->panel.Connection()->IsOpen() : -1);
            return state.SkipWithError("no poll answer");
        }
    const auto start = std::chrono::steady_clock::now();
    for (auto& r : rigs) r->Start();
    for (auto& r : rigs)
        if (r->Done()) std::fprintf(stderr, "bench_download: panel %d: %s\n", r->index, r->panel.boxes.back().c_str());
    PumpUntil(
        [&] {
            for (auto& r : rigs)
                if (!r->Done()) return false;
            return true;
        },
        600000);
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto& r : rigs)
        if (!r->Succeeded()) {
            std::fprintf(stderr, "bench_download: panel %d: %s\n", r->index,
                         r->panel.boxes.empty() ? "no end" : r->panel.boxes.back().c_str());
            return state.SkipWithError("a download failed");
        }
}

Session g_session;

bool SessionOnce(benchmark::State& state) {
    // The comma makes the application exist before the session is set up. The static runs this
    // once, so later benchmarks reuse the result, even a failure.
    static bool up = (App(), g_session.Up());
    if (!up) state.SkipWithError("no session");
    return up;
}

void BM_Full31OverSerial(benchmark::State& state) {
    if (!SessionOnce(state)) return;
    const auto fw = Image(31);
    Phone phone({"--com", "1", "--baud", QString::number(kBaud)});
    if (!phone.up()) return state.SkipWithError("no telephone");
    for (auto _ : state) {
        std::vector<std::unique_ptr<Rig>> rigs;
        rigs.push_back(std::make_unique<Rig>(1, 0, *fw, g_session.root, 1));
        double seconds = 0;
        RunDownloads(state, rigs, &seconds);
        // Each byte takes 10 bit times (start, 8 data, stop), so 57600 baud carries 5760 bytes/s
        // and 576000 line bytes need 100 s. Both directions are added together.
        const double wire = static_cast<double>(rigs[0]->counting->lineBytes) * 10.0 / kBaud;
        // Manual time leaves rig construction and polling out of the reported figure.
        state.SetIterationTime(seconds);
        state.counters["wire_s"] = wire;
        state.counters["ratio_to_wire"] = wire > 0 ? seconds / wire : 0;
        state.counters["frames"] = static_cast<double>(rigs[0]->counting->frames);
    }
}
BENCHMARK(BM_Full31OverSerial)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_Full31OverUsb(benchmark::State& state) {
    if (!SessionOnce(state)) return;
    const auto fw = Image(31);
    Phone phone({"--usb", "0"});
    if (!phone.up()) return state.SkipWithError("no telephone");
    for (auto _ : state) {
        std::vector<std::unique_ptr<Rig>> rigs;
        rigs.push_back(std::make_unique<Rig>(DWL_PORT_USB, 0, *fw, g_session.root, 1));
        double seconds = 0;
        RunDownloads(state, rigs, &seconds);
        state.SetIterationTime(seconds);
        // Only sent messages beginning with 0x04 count as frames here, not every message
        // exchanged.
        state.counters["frames_per_s"] = seconds > 0 ? static_cast<double>(rigs[0]->counting->frames) / seconds : 0;
    }
}
BENCHMARK(BM_Full31OverUsb)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Twelve ports: COM1 to COM9 and the USB devices 0 to 2, a one-bank image each.
void BM_TwelveAtOnceAgainstOne(benchmark::State& state) {
    if (!SessionOnce(state)) return;
    const auto fw = Image(1);
    std::vector<std::unique_ptr<Phone>> phones;
    // All twelve telephones run before either measurement, so the single download meets the same
    // idle processes as the twelve.
    for (int com = 1; com <= 9; ++com)
        phones.push_back(
            std::make_unique<Phone>(QStringList{"--com", QString::number(com), "--baud", QString::number(kBaud)}));
    for (int dev = 0; dev < 3; ++dev)
        phones.push_back(std::make_unique<Phone>(QStringList{"--usb", QString::number(dev)}));
    for (auto& p : phones)
        if (!p->up()) return state.SkipWithError("no telephone");
    for (auto _ : state) {
        double one = 0, twelve = 0;
        {
            // The inner scope destroys this rig before the twelve are built, because one of them
            // uses COM1 again.
            std::vector<std::unique_ptr<Rig>> rigs;
            rigs.push_back(std::make_unique<Rig>(1, 0, *fw, g_session.root, 1));
            RunDownloads(state, rigs, &one);
        }
        std::vector<std::unique_ptr<Rig>> rigs;
        for (int com = 1; com <= 9; ++com)
            rigs.push_back(std::make_unique<Rig>(com, 0, *fw, g_session.root, static_cast<uint8_t>(com)));
        // Panel numbers continue after the serial ones, 10 to 12, and each rig is redirected to
        // its own device.
        for (int dev = 0; dev < 3; ++dev)
            rigs.push_back(std::make_unique<Rig>(DWL_PORT_USB, kUsbLinkPort + dev, *fw, g_session.root,
                                                 static_cast<uint8_t>(10 + dev)));
        RunDownloads(state, rigs, &twelve);
        state.SetIterationTime(twelve);
        state.counters["one_s"] = one;
        state.counters["twelve_s"] = twelve;
        // A ratio of 1 means twelve downloads took no longer than one; 12 would match running them
        // one after another.
        state.counters["ratio"] = one > 0 ? twelve / one : 0;
    }
}
BENCHMARK(BM_TwelveAtOnceAgainstOne)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_session.End();
    return 0;
}
