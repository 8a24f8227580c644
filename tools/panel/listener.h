#pragma once
// The panel's listening socket, bound and listening before the card is
// opened: an address that cannot be had is refused before anything on the
// card changes. It takes the port alone (no SO_REUSEPORT), so a second
// panel on a port in use is refused instead of splitting the requests.
#include <string>

namespace vorpel::panel {

class Listener {
public:
    Listener() = default;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    Listener(Listener&& other) noexcept;
    Listener& operator=(Listener&& other) noexcept;
    ~Listener();

    // Binds `host` (an address, or a name the system resolves) and `port`
    // (0: a free one) and listens. False with "cannot listen on HOST:PORT:
    // why" in `error`.
    bool Open(const std::string& host, int port, std::string& error);

    int Fd() const { return fd_; }
    int Port() const { return port_; }
    // Hands the socket over: the caller closes it from now on (Port()
    // still says which port it has).
    int Release();

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace vorpel::panel
