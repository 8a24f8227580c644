#include "access_guard.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "token.h"

namespace vorpel::panel {

namespace {

// What a browser on the machine may call it, whichever it was given.
constexpr std::array<std::string_view, 3> kLoopbackNames = {"127.0.0.1", "localhost", "[::1]"};

// A host without a port in its URL is on HTTP's own.
constexpr std::string_view kDefaultPort = "80";

// The longest name DNS can carry.
constexpr size_t kMaxNameLength = 253;

bool IsIpv6Literal(std::string_view text) {
    const std::string address(text);
    in6_addr v6{};
    return inet_pton(AF_INET6, address.c_str(), &v6) == 1;
}

bool IsIpv4Literal(std::string_view text) {
    const std::string address(text);
    in_addr v4{};
    return inet_pton(AF_INET, address.c_str(), &v4) == 1;
}

// `name` as HostName gives it.
bool IsIpLiteral(std::string_view name) {
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        return IsIpv6Literal(name.substr(1, name.size() - 2));
    }
    return IsIpv4Literal(name);
}

bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return lower;
}

// "localhost:8080" -> "localhost", "8080"; "[::1]" -> "[::1]", "80".
// False for a port that is there but empty, or an IPv6 address without
// its brackets.
bool SplitHostPort(std::string_view text, std::string_view& host, std::string_view& port) {
    size_t hostEnd = 0;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        hostEnd = close + 1;
    } else {
        hostEnd = std::min(text.find(':'), text.size());
    }
    host = text.substr(0, hostEnd);
    const std::string_view rest = text.substr(hostEnd);
    if (rest.empty()) {
        port = kDefaultPort;
        return !host.empty();
    }
    port = rest.substr(1);
    return rest.front() == ':' && !host.empty() && !port.empty() && port.find(':') == std::string_view::npos;
}

bool Contains(const auto& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::string UrlHost(std::string_view host) {
    const bool v6 = host.find(':') != std::string_view::npos;
    return v6 ? "[" + std::string(host) + "]" : std::string(host);
}

std::string ListenHost(std::string_view given) {
    const bool bracketed = given.size() > 2 && given.front() == '[' && given.back() == ']';
    return bracketed ? std::string(given.substr(1, given.size() - 2)) : std::string(given);
}

bool IsLoopback(std::string_view host) { return host == "::1" || host == "localhost" || host.substr(0, 4) == "127."; }

bool IsWildcard(std::string_view host) { return host == "0.0.0.0" || host == "::"; }

std::string HostName(std::string_view given) {
    if (given.size() > 2 && given.front() == '[' && given.back() == ']') {
        given = given.substr(1, given.size() - 2);
        return IsIpv6Literal(given) ? "[" + Lower(given) + "]" : std::string();
    }
    if (given.find(':') != std::string_view::npos) {
        return IsIpv6Literal(given) ? "[" + Lower(given) + "]" : std::string();
    }
    const bool wellFormed = !given.empty() && given.size() <= kMaxNameLength && given.front() != '.' &&
                            given.front() != '-' && std::all_of(given.begin(), given.end(), IsNameCharacter);
    return wellFormed ? Lower(given) : std::string();
}

bool HostAccepted(std::string_view hostHeader, const ServedAddress& served) {
    std::string_view host;
    std::string_view port;
    if (!SplitHostPort(hostHeader, host, port) || port != std::to_string(served.port)) {
        return false;
    }
    const std::string name = HostName(host);
    if (name.empty()) {
        return false;
    }
    if (name == HostName(served.host) || Contains(served.names, name)) {
        return true;
    }
    if (IsLoopback(served.host) || IsWildcard(served.host)) {
        if (Contains(kLoopbackNames, name)) {
            return true;
        }
    }
    return !IsLoopback(served.host) && IsIpLiteral(name);
}

Verdict Judge(const RequestFacts& request, const ServedAddress& served, std::string_view token) {
    if (!HostAccepted(request.host, served)) {
        return {403, "host"};
    }
    if (request.pageFile && (request.method == "GET" || request.method == "HEAD")) {
        return {};
    }
    if (!SameSecret(request.queryToken, token) && !SameSecret(request.headerToken, token)) {
        return {401, "unauthorized"};
    }
    if (request.pathKnown && request.changesState != (request.method == "POST")) {
        return {405, "method"};
    }
    // The browser names the origin of the page that sent the request; the
    // panel's own page was served under the very Host it sends to.
    if (request.changesState && !request.origin.empty() && request.origin != "http://" + request.host) {
        return {403, "origin"};
    }
    return {};
}

}  // namespace vorpel::panel
