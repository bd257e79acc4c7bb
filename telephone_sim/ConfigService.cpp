/*
 * Links the simulated telephone to one ConfigPhone. Each block received goes to
 * ConfigPhone::OnBlock, and the kind of the returned Reply decides whether the channel sends,
 * hangs up or stays silent. The handlers of both services hold references to the same ConfigPhone
 * and log, so both objects must outlive them.
 */
#include "ConfigService.h"

#include <sstream>

namespace tsim {

void ConfigService::OnData(ServiceChannel& ch, const uint8_t* data, size_t len) {
    const ConfigPhone::Reply r = m_phone.OnBlock(data, len);
    switch (r.kind) {
        case ConfigPhone::Reply::Send:
            ch.Send(r.block.data(), r.block.size());
            break;
        case ConfigPhone::Reply::Disconnect:
            m_log.Line("config: hang-up as asked");
            ch.Disconnect();
            break;
        case ConfigPhone::Reply::None:
            m_log.Line("config: reply dropped as asked");
            break;
    }
}

void AttachConfigServices(Telephone& phone, ConfigPhone& config, SimLog& log) {
    phone.SetHandler(1, std::make_unique<ConfigService>(config, log));
    phone.SetHandler(2, std::make_unique<ConfigService>(config, log));
}

// True means the command was recognised, even if the profile is unknown or the file fails. A
// "profile", "save" or "load" without its argument falls through to false.
bool ConfigCommand(ConfigPhone& config, SimLog& log, const std::string& line) {
    std::istringstream in(line);
    std::string cmd, arg;
    in >> cmd;
    if (cmd == "profile" && (in >> arg)) {
        int entries = 5;
        in >> entries;
        if (config.SelectProfile(arg, entries, true))
            log.Line("config: profile " + arg);
        else
            log.Line("config: unknown profile '" + arg + "'");
        return true;
    }
    if (cmd == "config") {
        std::getline(in, arg);
        // An all-blank rest becomes an empty string here, because substr with npos as its start
        // would throw.
        const size_t first = arg.find_first_not_of(' ');
        arg = first == std::string::npos ? std::string() : arg.substr(first);
        log.Line(config.SetFault(arg) ? "config: fault " + arg : "config: unknown fault '" + arg + "'");
        return true;
    }
    if ((cmd == "save" || cmd == "load") && (in >> arg)) {
        const bool ok = cmd == "save" ? config.Save(arg) : config.Load(arg);
        log.Line("config: " + cmd + (ok ? " done " : " failed ") + arg);
        return true;
    }
    return false;
}

}  // namespace tsim
