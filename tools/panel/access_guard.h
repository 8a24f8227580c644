#pragma once
// Who may talk to the panel. A local web server is reachable from every page
// the user's browser opens, so each request must prove it comes from the
// panel's own page or from a script given the token: the right Host (a
// page of another site whose name was made to point here has its own name
// in Host), the token, and for a change of state a POST whose Origin, when
// the browser names one, is the address the page was served from. The
// token travels only in the request itself (header or query), never in a
// cookie: a browser sends a host's cookies to every port of that host, so
// any other server on the machine would receive it. Pure: the facts of a
// request in, a verdict out.
#include <string>
#include <string_view>
#include <vector>

namespace vorpel::panel {

inline constexpr const char* kTokenHeader = "X-Panel-Token";

struct ServedAddress {
    std::string host;  // the address listened on, as given ("127.0.0.1", "::1", "0.0.0.0")
    int port = 0;
    // Further names the panel answers to, as HostName gives them: the
    // machine's own name and those the user allowed.
    std::vector<std::string> names;
};

// "[::1]" for "::1", others as they are: a host as it stands in a URL.
std::string UrlHost(std::string_view host);
// The reverse, for an address to listen on: users copy "[::1]" out of a
// URL, and neither the resolver nor the loopback test takes the brackets.
std::string ListenHost(std::string_view given);
bool IsLoopback(std::string_view host);
// "0.0.0.0" or "::": every address of the machine, loopback included.
bool IsWildcard(std::string_view host);

// A name as Host headers are compared with it (lower case, an IPv6
// address in brackets); empty when `given` is no host name or address (a
// port, a scheme, a path or a wildcard in it).
std::string HostName(std::string_view given);

// Whether a Host header names the panel, each with the port (an absent
// port is HTTP's 80): the address served; on a loopback or wildcard
// address also 127.0.0.1, localhost and [::1]; the further names; and
// served on any address but loopback, any IP address (a rebound name is a
// name, never an address).
bool HostAccepted(std::string_view hostHeader, const ServedAddress& served);

struct RequestFacts {
    std::string method;         // "GET", "POST", ...
    std::string host;           // the Host header
    std::string origin;         // the Origin header, empty when absent
    std::string queryToken;     // ?token=
    std::string headerToken;    // X-Panel-Token
    bool pageFile = false;      // the path is one of the page's own files
    bool pathKnown = false;     // some route serves the path
    bool changesState = false;  // the route is a POST route
};

struct Verdict {
    int http = 0;           // 0: let it through; else the status to answer with
    const char* code = "";  // "host", "unauthorized", "method", "origin"
};

// Host first (403); a GET of a page file passes then, since a browser
// loads the page's scripts with plain GETs and the files hold no secret.
// Then the token (401), the method (405), and for a change of state an
// Origin other than the request's own http://HOST (403): a script from
// elsewhere that somehow learnt the token still cannot act through a
// visitor's browser.
Verdict Judge(const RequestFacts& request, const ServedAddress& served, std::string_view token);

}  // namespace vorpel::panel
