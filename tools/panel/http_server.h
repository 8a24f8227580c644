#pragma once
// The panel's HTTP server (libmicrohttpd): the routes of the API and the
// page behind the access guard. What one client can cost is bounded: the
// head of a request fits a fixed memory per connection (header lines and
// their sizes alike), a body is counted as it arrives whatever its transfer
// encoding and refused past its route's bound, slow senders are dropped,
// connections are capped, and one event loop serves them all while a few
// threads of the panel run the handlers. Every request passes the guard
// before a byte of its body is read.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "access_guard.h"
#include "connection_deadlines.h"
#include "http_types.h"
#include "listener.h"
#include "routes.h"
#include "worker_pool.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace vorpel::panel {

class HttpServer {
public:
    // Serves `routes` and the page on the socket `listener` holds, which
    // was bound to `host`.
    HttpServer(Routes routes, std::string token, std::string host, Listener listener);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    ~HttpServer();

    // Starts serving on the library's thread. False with the reason.
    bool Start(std::string& error);
    int Port() const { return served_.port; }
    const ServedAddress& Served() const { return served_; }
    // The names Host may carry beyond the address served (ServedAddress::names).
    void AllowNames(std::vector<std::string> names) { served_.names = std::move(names); }

    // From now on a request that would change something, when it arrives
    // or when its body ends, is answered 503; reading goes on (a page can
    // follow the job the panel waits for).
    void BeginStop();
    // BeginStop, takes no new connection, gives the requests in hand a
    // moment to be answered, then closes every connection whatever its
    // client does.
    void Stop();

private:
    struct Exchange;
    friend struct ServerCallbacks;

    int OnRequest(MHD_Connection* connection, const char* url, const char* method, const char* data, size_t* size,
                  void** context);
    int OnFirstCall(MHD_Connection* connection, const char* url, const char* method, void** context);
    int OnBody(MHD_Connection* connection, Exchange& exchange, const char* data, size_t size);
    int OnBodyEnd(MHD_Connection* connection, Exchange& exchange);
    void OnCompleted(Exchange* exchange, ConnectionDeadlines::Entry* entry);

    // The guard's refusal, the declared body's, or the stop's; none to go on.
    std::optional<Response> Admit(const Request& request, const Route* route) const;
    Response Dispatch(Exchange& exchange) const;
    void ServePage(const Request& request, Response& response) const;

    Routes routes_;
    Routes page_;
    std::string token_;
    ServedAddress served_;
    int listenFd_ = -1;
    ConnectionDeadlines deadlines_;
    WorkerPool workers_;
    MHD_Daemon* daemon_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::mutex inFlightMutex_;
    std::condition_variable inFlightDone_;
    size_t inFlight_ = 0;  // requests read in part or in whole and not yet answered
};

}  // namespace vorpel::panel
