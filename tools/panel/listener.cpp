#include "listener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vorpel::panel {

namespace {

// The port a bound socket got (the free one chosen for port 0).
int BoundPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -1;
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

// A listening socket on `address`, or -1 with errno set.
int ListenOn(const addrinfo& address) {
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) {
        return -1;
    }
    // SO_REUSEADDR lets a panel restart while its last connections linger
    // in TIME_WAIT; on Linux it never shares a port another socket listens
    // on (that would take SO_REUSEPORT, which is never set).
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd, address.ai_addr, address.ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
        const int why = errno;
        close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

}  // namespace

Listener::Listener(Listener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(std::exchange(other.port_, 0)) {}

Listener& Listener::operator=(Listener&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        port_ = std::exchange(other.port_, 0);
    }
    return *this;
}

Listener::~Listener() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool Listener::Open(const std::string& host, int port, std::string& error) {
    const std::string named = "cannot listen on " + host + ":" + std::to_string(port) + ": ";
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int resolved = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (resolved != 0) {
        error = named + gai_strerror(resolved);
        return false;
    }
    int why = 0;
    for (const addrinfo* address = found; address != nullptr && fd_ < 0; address = address->ai_next) {
        fd_ = ListenOn(*address);
        why = fd_ < 0 ? errno : 0;
    }
    freeaddrinfo(found);
    if (fd_ < 0) {
        error = named + std::strerror(why);
        return false;
    }
    port_ = BoundPort(fd_);
    if (port_ <= 0) {
        error = named + "the system does not say which port it bound";
        close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

int Listener::Release() { return std::exchange(fd_, -1); }

}  // namespace vorpel::panel
