#include "access_guard.h"

#include <arpa/inet.h>

#include "token.h"

namespace vorpel::panel {

namespace {

bool IsIpLiteral(std::string_view host) {
    std::string text(host);
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
        in6_addr v6{};
        return inet_pton(AF_INET6, text.c_str(), &v6) == 1;
    }
    in_addr v4{};
    return inet_pton(AF_INET, text.c_str(), &v4) == 1;
}

std::string UrlHost(std::string_view host) {
    const bool v6 = host.find(':') != std::string_view::npos;
    return v6 ? "[" + std::string(host) + "]" : std::string(host);
}

// "localhost:8080" -> "localhost", "8080"; false without a port.
bool SplitHostPort(std::string_view text, std::string_view& host, std::string_view& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || (text.find(']') != std::string_view::npos && colon < text.find(']'))) {
        return false;
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    return !host.empty() && !port.empty();
}

}  // namespace

std::string HostPort(const ServedAddress& served) { return UrlHost(served.host) + ":" + std::to_string(served.port); }

std::string Origin(const ServedAddress& served) { return "http://" + HostPort(served); }

bool IsLoopback(std::string_view host) {
    return host == "::1" || host == "localhost" || host.substr(0, 4) == "127.";
}

bool HostAccepted(std::string_view hostHeader, const ServedAddress& served) {
    std::string_view host;
    std::string_view port;
    if (!SplitHostPort(hostHeader, host, port) || port != std::to_string(served.port)) {
        return false;
    }
    if (host == UrlHost(served.host)) {
        return true;
    }
    if (IsLoopback(served.host)) {
        return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
    }
    return IsIpLiteral(host);
}

std::string CookieToken(std::string_view cookieHeader) {
    const std::string name = std::string(kTokenCookie) + "=";
    size_t at = 0;
    while (at < cookieHeader.size()) {
        while (at < cookieHeader.size() && (cookieHeader[at] == ' ' || cookieHeader[at] == ';')) {
            ++at;
        }
        const size_t end = std::min(cookieHeader.find(';', at), cookieHeader.size());
        const std::string_view pair = cookieHeader.substr(at, end - at);
        if (pair.substr(0, name.size()) == name) {
            return std::string(pair.substr(name.size()));
        }
        at = end;
    }
    return {};
}

Verdict Judge(const RequestFacts& request, const ServedAddress& served, std::string_view token) {
    if (!HostAccepted(request.host, served)) {
        return {403, "host"};
    }
    const bool byQuery = SameSecret(request.queryToken, token);
    const bool byHeader = SameSecret(request.headerToken, token);
    const bool byCookie = SameSecret(request.cookieToken, token);
    if (!byQuery && !byHeader && !byCookie) {
        return {401, "unauthorized"};
    }
    if (request.pathKnown && request.changesState != (request.method == "POST")) {
        return {405, "method"};
    }
    if (request.changesState) {
        if (!request.origin.empty() && request.origin != Origin(served)) {
            return {403, "origin"};
        }
        if (request.origin.empty() && !byHeader && !byQuery) {
            return {403, "origin"};
        }
    }
    return {};
}

}  // namespace vorpel::panel
