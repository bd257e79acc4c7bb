// Services 1 (configuration) and 2 (phone book) of the simulated telephone:
// every block goes to the one ConfigPhone, whose answer goes back on the
// service the block came on. Also the telephone program's configuration
// commands. One thread.
#pragma once

#include <memory>
#include <string>

#include "ConfigPhone.h"
#include "Telephone.h"

namespace tsim {

class ConfigService : public ServiceHandler {
public:
    ConfigService(ConfigPhone& phone, SimLog& log) : m_phone(phone), m_log(log) {}
    void OnData(ServiceChannel& ch, const uint8_t* data, size_t len) override;

private:
    ConfigPhone& m_phone;
    SimLog& m_log;
};

// Puts the configuration services on the telephone.
void AttachConfigServices(Telephone& phone, ConfigPhone& config, SimLog& log);

// One command of standard input for the configuration side: "profile NAME [ENTRIES]",
// "config FAULT" (ConfigPhone::SetFault), "save FILE", "load FILE". False when
// the line is none of these; problems are logged.
bool ConfigCommand(ConfigPhone& config, SimLog& log, const std::string& line);

}  // namespace tsim
