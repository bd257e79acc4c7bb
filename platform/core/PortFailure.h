// Why the link server could not open a port, kept in the session folder so
// that the client program that asked can tell its user (the server itself
// has no terminal when a client started it). One short line per port name.
#pragma once

#include <string>

namespace plat {

// Writes "<device>: <reason>" for port `name` ("COM2"); replaces an older one.
void recordPortFailure(const std::string& name, const std::string& device, const std::string& reason);

// Forgets the failure of port `name` (after it opened).
void clearPortFailure(const std::string& name);

// The last recorded failure of port `name`, empty when there is none.
std::string portFailure(const std::string& name);

// A failure line as the user reads it, in German (UTF-8): what happened
// ("COM4 (/dev/ttyUSB0): Das Gerät ist belegt.") and what helps (empty for a
// reason without a known remedy); both empty without a failure.
struct PortFailureText {
    std::string what, remedy;
};
PortFailureText describePortFailure(const std::string& name, const std::string& failure);

}  // namespace plat
