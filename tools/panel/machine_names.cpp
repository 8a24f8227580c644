#include "machine_names.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <limits.h>
#include <netinet/in.h>
#include <unistd.h>

#include "access_guard.h"

namespace vorpel::panel {

namespace {

// fe80::/10 needs a zone a browser's address bar cannot take.
bool IsLinkLocal(const in6_addr& address) { return address.s6_addr[0] == 0xfe && (address.s6_addr[1] & 0xc0) == 0x80; }

std::string Text(int family, const void* address) {
    char text[INET6_ADDRSTRLEN] = {};
    return inet_ntop(family, address, text, sizeof text) != nullptr ? std::string(text) : std::string();
}

}  // namespace

MachineAddresses ReadMachineAddresses() {
    MachineAddresses machine;
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) == 0) {
        machine.name = name;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return machine;
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr) {
            continue;
        }
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            const std::string text = Text(AF_INET, &v4->sin_addr);
            if (!text.empty() && !IsLoopback(text)) {
                machine.ipv4.push_back(text);
            }
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            if (!IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr) && !IsLinkLocal(v6->sin6_addr)) {
                const std::string text = Text(AF_INET6, &v6->sin6_addr);
                if (!text.empty()) {
                    machine.ipv6.push_back(text);
                }
            }
        }
    }
    freeifaddrs(list);
    return machine;
}

std::string PrintedHost(std::string_view listen, const MachineAddresses& machine) {
    if (!IsWildcard(listen)) {
        return UrlHost(listen);
    }
    const bool v6 = listen == "::";
    if (v6 && !machine.ipv6.empty()) {
        return UrlHost(machine.ipv6.front());
    }
    if (!machine.ipv4.empty()) {
        return machine.ipv4.front();
    }
    if (const std::string own = HostName(machine.name); !own.empty()) {
        return own;
    }
    return v6 ? "[::1]" : "127.0.0.1";
}

std::vector<std::string> AcceptedNames(std::string_view listen, const MachineAddresses& machine,
                                       const std::vector<std::string>& allowed) {
    std::vector<std::string> names = allowed;
    const std::string own = HostName(machine.name);
    if (!IsLoopback(listen) && !own.empty()) {
        names.push_back(own);
    }
    return names;
}

}  // namespace vorpel::panel
