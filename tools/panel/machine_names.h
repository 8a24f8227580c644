#pragma once
// The names under which a browser reaches the panel beyond the address it
// listens on, and the one its printed address uses. Listening on every
// address ("0.0.0.0", "::"), the address as given is no place a browser
// can open, so the panel prints one of the machine's own addresses.
#include <string>
#include <string_view>
#include <vector>

namespace vorpel::panel {

struct MachineAddresses {
    std::string name;               // the host's name, "" when it has none
    std::vector<std::string> ipv4;  // not loopback
    std::vector<std::string> ipv6;  // reachable beyond the link (not loopback, not link-local)
};

// The machine's name and addresses as the system reports them now.
MachineAddresses ReadMachineAddresses();

// The host of the address the panel prints ("[fd00::2]" for an IPv6
// address): `listen` itself, or for a wildcard a machine address of its
// family (on "::" an IPv4 one next), else the machine's name, else the
// loopback address.
std::string PrintedHost(std::string_view listen, const MachineAddresses& machine);

// The names Host may carry besides the listened address and the loopback
// names, as HostName gives them: `allowed` (each already a HostName), and
// served beyond loopback the machine's own name, which the machine's users
// type.
std::vector<std::string> AcceptedNames(std::string_view listen, const MachineAddresses& machine,
                                       const std::vector<std::string>& allowed);

}  // namespace vorpel::panel
