#pragma once
// Who may talk to the panel. A local web server is reachable from every page
// the user's browser opens, so each request must prove it comes from the
// panel's own page or from a script given the token: the right Host (a
// page of another site whose name was made to point here has its own name
// in Host), the token, and for a change of state a POST from the panel's
// own origin. Pure: the facts of a request in, a verdict out.
#include <string>
#include <string_view>
#include <vector>

namespace vorpel::panel {

inline constexpr const char* kTokenCookie = "vorpel_panel";
inline constexpr const char* kTokenHeader = "X-Panel-Token";

struct ServedAddress {
    std::string host;  // the address listened on, as given ("127.0.0.1", "::1", "0.0.0.0")
    int port = 0;
};

// "127.0.0.1:8080", "[::1]:8080": the address as it stands in a URL.
std::string HostPort(const ServedAddress& served);
// "http://127.0.0.1:8080"
std::string Origin(const ServedAddress& served);
bool IsLoopback(std::string_view host);

// Whether a Host header names the panel: the address served, and on a
// loopback address also 127.0.0.1, localhost and [::1], each with the port.
// Served on another address, any IP address with the port will do (a
// rebound name is a name, never an address).
bool HostAccepted(std::string_view hostHeader, const ServedAddress& served);

// The value of the panel's cookie in a Cookie header, empty when absent.
std::string CookieToken(std::string_view cookieHeader);

struct RequestFacts {
    std::string method;        // "GET", "POST", ...
    std::string host;          // the Host header
    std::string origin;        // the Origin header, empty when absent
    std::string queryToken;    // ?token=
    std::string headerToken;   // X-Panel-Token
    std::string cookieToken;   // the vorpel_panel cookie
    bool pathKnown = false;    // some route serves the path
    bool changesState = false; // the route is a POST route
};

struct Verdict {
    int http = 0;          // 0: let it through; else the status to answer with
    const char* code = "";  // "host", "unauthorized", "method", "origin"
};

// Host first (403), then the token (401), then the method (405), then for a
// change of state the origin (403): a cross-site page can send a POST with
// the cookie but never with the header, and its browser names its origin.
Verdict Judge(const RequestFacts& request, const ServedAddress& served, std::string_view token);

}  // namespace vorpel::panel
