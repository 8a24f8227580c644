#include "http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace vorpel::panel::testing {

namespace {

constexpr size_t kChunkBytes = 64 * 1024;

bool HasHeader(const Headers& headers, const char* name) {
    return std::any_of(headers.begin(), headers.end(),
                       [name](const auto& header) { return strcasecmp(header.first.c_str(), name) == 0; });
}

std::string Trim(std::string text) {
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

int ConnectLoopback(int port, int watchdogSeconds) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    const timeval watchdog{watchdogSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &watchdog, sizeof watchdog);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &watchdog, sizeof watchdog);
    return fd;
}

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

bool ClosedWithin(int fd, int seconds) {
    char scratch[4096];
    pollfd ready{fd, POLLIN, 0};
    for (int waited = 0; waited < seconds * 10; ++waited) {
        if (poll(&ready, 1, 100) > 0) {
            const ssize_t got = recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN)) {
                return true;
            }
        }
    }
    return false;
}

std::string RequestBytes(int port, const std::string& method, const std::string& target, const Headers& headers,
                         const std::string& body, bool chunked) {
    std::string bytes = method + " " + target + " HTTP/1.1\r\n";
    if (!HasHeader(headers, "Host")) {
        bytes += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    }
    for (const auto& [name, value] : headers) {
        bytes += name + ": " + value + "\r\n";
    }
    if (chunked) {
        return bytes + "Transfer-Encoding: chunked\r\n\r\n" + ChunkedBody(body);
    }
    if (method != "GET" || !body.empty()) {
        bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return bytes + "\r\n" + body;
}

std::string Chunk(size_t count, char fill) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", count);
    return size + std::string(count, fill) + "\r\n";
}

std::string ChunkedBody(const std::string& body) {
    std::string bytes;
    for (size_t at = 0; at < body.size(); at += kChunkBytes) {
        const std::string part = body.substr(at, kChunkBytes);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        bytes += size + part + "\r\n";
    }
    return bytes + "0\r\n\r\n";
}

Reply ReadReply(int fd) {
    std::string received;
    char buffer[64 * 1024];
    size_t headEnd = std::string::npos;
    auto more = [&] {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            received.append(buffer, static_cast<size_t>(got));
        }
        return got > 0;
    };
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
        if (!more()) {
            return {};
        }
    }
    Reply reply;
    if (std::sscanf(received.c_str(), "HTTP/1.%*d %d", &reply.status) != 1) {
        return {};
    }
    size_t line = received.find("\r\n") + 2;
    while (line < headEnd) {
        const size_t end = received.find("\r\n", line);
        const std::string field = received.substr(line, end - line);
        const size_t colon = field.find(':');
        if (colon != std::string::npos) {
            reply.headers.emplace(field.substr(0, colon), Trim(field.substr(colon + 1)));
        }
        line = end + 2;
    }
    long long length = -1;
    for (const auto& [name, value] : reply.headers) {
        if (strcasecmp(name.c_str(), "Content-Length") == 0) {
            length = std::stoll(value);
        }
    }
    const size_t bodyStart = headEnd + 4;
    while ((length < 0 || static_cast<long long>(received.size() - bodyStart) < length) && more()) {
    }
    reply.body = received.substr(bodyStart, length < 0 ? std::string::npos : static_cast<size_t>(length));
    return reply;
}

Reply Fetch(int port, const std::string& method, const std::string& target, const Headers& headers,
            const std::string& body, bool chunked) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) {
        return {};
    }
    // What is sent past an early answer may be refused: the answer is read
    // all the same.
    SendAll(fd, RequestBytes(port, method, target, headers, body, chunked));
    Reply reply = ReadReply(fd);
    close(fd);
    return reply;
}

}  // namespace vorpel::panel::testing
