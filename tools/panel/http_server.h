#pragma once
// The panel's HTTP server: the routes of the API and the page behind the
// access guard. Every request passes the guard before its route runs, and
// an upload's declared length is checked against its route's bound before
// its body is read.
#include <atomic>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "access_guard.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vorpel::panel {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

struct Route {
    bool post = false;          // a change of state: POST only, from the panel's origin
    std::string pattern;        // a regular expression of the path
    size_t bodyLimit = 0;       // bytes a request body may have (413 beyond)
    Handler handler;
};

class Routes {
public:
    void Get(std::string pattern, Handler handler);
    void Post(std::string pattern, Handler handler, size_t bodyLimit = kSmallBody);
    const std::vector<Route>& All() const { return routes_; }
    // The route serving `path`, nullptr for none.
    const Route* Find(const std::string& path) const;

    static constexpr size_t kSmallBody = 64 * 1024;

private:
    std::vector<Route> routes_;
    std::vector<std::regex> compiled_;
};

// The body of every API answer.
void SendJson(httplib::Response& response, int status, const nlohmann::json& body);

class HttpServer {
public:
    HttpServer(Routes routes, std::string token);
    ~HttpServer();

    // Binds to `host` and `port` (0: a free port). False with the reason.
    bool Bind(const std::string& host, int port, std::string& error);
    int Port() const { return served_.port; }
    const ServedAddress& Served() const { return served_; }
    // The names Host may carry beyond the address served (ServedAddress::names).
    void AllowNames(std::vector<std::string> names) { served_.names = std::move(names); }

    // Serves on threads of its own until Stop.
    void Start();
    // Stops serving: no new requests; those in hand finish.
    void Stop();

private:
    bool Guard(const httplib::Request& request, httplib::Response& response) const;

    Routes routes_;
    std::string token_;
    ServedAddress served_;
    std::unique_ptr<httplib::Server> server_;
    std::unique_ptr<std::thread> thread_;
    std::atomic<bool> listening_ended_{false};
};

}  // namespace vorpel::panel
