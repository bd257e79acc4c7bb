// The end-to-end tests' fixture: the client library, the link server and the
// simulated telephone as real processes. The test program is the client; the
// library starts Tavrixs from the program directory; telephone_sim serves COM
// ports on pseudo-terminals or USB devices.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Library.h"
#include "MessageChannel.h"
#include "Settings.h"
#include "Tavrix.h"
#include "TempSession.h"
#include "TestPrograms.h"
#include "Window.h"

namespace tvx_e2e {

namespace fs = std::filesystem;
using plat::testing::pumpFor;
using plat::testing::pumpUntil;

constexpr unsigned kMaxDataLen = 120;

inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "client_library_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

inline std::string Slurp(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// One simulated telephone: on a pseudo-terminal, entered in Ports.conf as COMn,
// or serving the USB device n (the server's port 10 + n).
class Phone {
public:
    Phone(int com, const fs::path& logFile) : Phone({"--com", QString::number(com), "--baud", "57600"}, logFile) {}
    static QStringList Usb(int device) { return {"--usb", QString::number(device)}; }
    static QStringList Isdn(const char* number) { return {"--isdn", number}; }
    Phone(const QStringList& args, const fs::path& logFile) : log_(logFile) {
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start(QString::fromStdString(plat::testing::binDir() + "/telephone_sim"),
                    QStringList(args) << "--log" << QString::fromStdString(log_.string()));
        up_ = proc_.waitForStarted(10000) && WaitForPty();
    }
    ~Phone() {
        if (proc_.state() != QProcess::NotRunning) {
            Cmd("quit");
            if (!proc_.waitForFinished(5000)) {
                proc_.kill();
                proc_.waitForFinished(5000);
            }
        }
    }
    bool up() const { return up_; }
    // Ends the telephone without a word on the line, as a crash or a pulled cable would.
    void Kill() {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
    void Cmd(const std::string& line) {
        proc_.write((line + "\n").c_str());
        proc_.waitForBytesWritten(1000);
    }
    std::string Log() const { return Slurp(log_); }
    bool LogHas(const std::string& s) const { return Log().find(s) != std::string::npos; }

private:
    bool WaitForPty() {
        std::string out;
        for (int i = 0; i < 100; ++i) {
            if (!proc_.canReadLine() && !proc_.waitForReadyRead(100)) continue;
            while (proc_.canReadLine()) {
                const std::string line = proc_.readLine().toStdString();
                if (line.rfind("PTY ", 0) == 0 || line.rfind("USB ", 0) == 0 || line.rfind("ISDN ", 0) == 0)
                    return true;
            }
        }
        return false;
    }
    fs::path log_;
    QProcess proc_;
    bool up_ = false;
};

struct Note {
    unsigned port, service, code;
    intptr_t lParam;
};

// The client's window and the library's exports.
class Client : public plat::MessageHandler {
public:
    Client() : wnd_(this) { wnd_.create({}, false); }
    plat::LResult OnMessage(unsigned m, plat::WParam w, plat::LParam l) override {
        if (msg != 0 && m == msg)
            notes.push_back({unsigned(w >> 24) & 0xFF, unsigned(w >> 16) & 0xFF, unsigned(w & 0xFF), l});
        return 0;
    }
    bool Load() {
        if (!lib.load("Tavrix.Dll")) return false;
        Open = lib.resolveAs<PFN_Tavrix_Open>("Tavrix_Open");
        OpenEx = lib.resolveAs<PFN_Tavrix_OpenEx>("Tavrix_OpenEx");
        OpenEx2 = lib.resolveAs<PFN_Tavrix_OpenEx2>("Tavrix_OpenEx2");
        Close = lib.resolveAs<PFN_Tavrix_Close>("Tavrix_Close");
        Read = lib.resolveAs<PFN_Tavrix_Read>("Tavrix_Read");
        Write = lib.resolveAs<PFN_Tavrix_Write>("Tavrix_Write");
        return Open && OpenEx && OpenEx2 && Close && Read && Write;
    }
    plat::Hwnd hwnd() const { return wnd_.hwnd(); }
    bool WaitFor(unsigned port, unsigned service, unsigned code, int ms = 10000) {
        return pumpUntil([&] { return Has(port, service, code); }, ms);
    }
    bool Has(unsigned port, unsigned service, unsigned code) const {
        for (const Note& n : notes)
            if (n.port == port && n.service == service && n.code == code) return true;
        return false;
    }
    // Reads the next block, waiting for it.
    std::vector<uint8_t> ReadBlock(uint32_t link, int ms = 5000) {
        std::vector<uint8_t> buf(4096);
        int n = 0;
        pumpUntil([&] { return (n = Read(link, buf.data(), static_cast<uint32_t>(buf.size()))) > 0; }, ms);
        buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return buf;
    }

    unsigned msg = 0;
    std::vector<Note> notes;
    plat::Library lib;
    PFN_Tavrix_Open Open = nullptr;
    PFN_Tavrix_OpenEx OpenEx = nullptr;
    PFN_Tavrix_OpenEx2 OpenEx2 = nullptr;
    PFN_Tavrix_Close Close = nullptr;
    PFN_Tavrix_Read Read = nullptr;
    PFN_Tavrix_Write Write = nullptr;

private:
    plat::Window wnd_;
};

class EndToEnd : public ::testing::Test {
protected:
    plat::testing::TempSession session;
    std::unique_ptr<Client> client;

    void SetUp() override {
        App();
        Settings({});
        client = std::make_unique<Client>();
        ASSERT_TRUE(client->Load()) << client->lib.errorText();
    }
    void TearDown() override {
        client.reset();
        if (const plat::Hwnd w = plat::findWindow("Tavrixs")) serverPid = plat::hwndProcessId(w);
        // The server ends by itself once its links are gone; one that stays is ended here.
        if (!ServerGone(5000)) {
            const plat::Hwnd server = plat::findWindow("Tavrixs");
            plat::postMessage(server, plat::WM_CLOSE, 0, 0);
            if (!ServerGone(5000)) plat::testing::endProcess(static_cast<int>(serverPid));
        }
    }
    // The server's settings for a pseudo-terminal line (no modem lines), and more.
    void Settings(const std::vector<std::pair<std::string, int>>& more) {
        plat::Settings s("Tavrix", "Tavrixs");
        s.setInt("Link", "DsrCheck", 0);
        s.setInt("Link", "CtsCheck", 0);
        for (const auto& [key, value] : more)
            s.setInt(key.substr(0, key.find('/')), key.substr(key.find('/') + 1), value);
    }
    // The server's window is gone and so is its process (it writes its settings last).
    bool ServerGone(int ms) {
        if (const plat::Hwnd w = plat::findWindow("Tavrixs")) serverPid = plat::hwndProcessId(w);
        return pumpUntil(
            [this] {
                if (const plat::Hwnd w = plat::findWindow("Tavrixs")) serverPid = plat::hwndProcessId(w);
                return plat::findWindow("Tavrixs") == 0 && (serverPid == 0 || !plat::detail::processAlive(serverPid));
            },
            ms);
    }
    std::uint32_t serverPid = 0;
    fs::path LogFile(int com) const { return session.root() / ("phone" + std::to_string(com) + ".log"); }

    uint32_t OpenLink(unsigned com, unsigned service, int connect = 1, uint32_t lParam = 0) {
        uint32_t link = 0;
        EXPECT_EQ(client->OpenEx(&link, &client->msg, com, service, client->hwnd(), lParam, connect), 0);
        return link;
    }
    void Echo(uint32_t link, size_t len, uint8_t seed) {
        std::vector<uint8_t> block(len);
        for (size_t i = 0; i < len; ++i) block[i] = static_cast<uint8_t>(seed + i * 7);  // also 0xA5, 0xD4, 0xF1
        ASSERT_EQ(client->Write(link, block.data(), static_cast<uint32_t>(len)), static_cast<int32_t>(len));
        EXPECT_EQ(client->ReadBlock(link), block);
    }
};

}  // namespace tvx_e2e
