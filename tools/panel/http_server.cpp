#include "http_server.h"

#include <microhttpd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "page_files.h"
#include "refusal.h"

namespace vorpel::panel {

namespace {

using namespace std::chrono_literals;

// The head of a request (request line, every header line) and the read
// buffer share this much per connection: a head that does not fit is
// answered 431 (414 for the line alone) and the connection closed. A
// browser's head is a kilobyte or two.
constexpr size_t kConnectionMemory = 32 * 1024;
// The library drops a connection silent this long (an idle kept-alive one
// too, and one that does not take its answer).
constexpr unsigned kSilenceSeconds = 5;
constexpr ConnectionDeadlines::Limits kDeadlines{5s, 60s, 250ms};
// Within these, kConnectionMemory each stays far below the panel's budget;
// one address may hold half, so one remote host cannot take them all
// (every local client is one address: 127.0.0.1).
constexpr unsigned kConnections = 512;
constexpr unsigned kConnectionsPerAddress = 256;
constexpr size_t kHandlerThreads = 4;
// A body past its bound is answered 413 at once; what its client sends
// after that is read and dropped up to this much, so a client that sends
// its whole body before it reads still finds the answer, then the
// connection is closed.
constexpr size_t kDrainAllowance = 1024 * 1024;
// How long a stop waits for the requests in hand to be answered.
constexpr auto kStopGrace = 1s;

const char* const kCodeTexts[][2] = {
    {"host", "the Host header does not name this panel"},
    {"unauthorized", "the request carries no valid token: open the address the panel printed"},
    {"method", "wrong method for this path: state changes are POST, reading is GET"},
    {"origin", "a state change must come from the panel's own page: Origin is not http:// and the Host it was sent to"},
};

std::string TextOf(const char* code) {
    for (const auto& entry : kCodeTexts) {
        if (std::string(code) == entry[0]) {
            return entry[1];
        }
    }
    return code;
}

Response JsonAnswer(int status, const nlohmann::json& body) {
    Response response;
    SendJson(response, status, body);
    return response;
}

Response TooLarge(size_t bound) {
    Response response = JsonAnswer(413, HttpError("too large", "the body is larger than this request takes (" +
                                                                   std::to_string(bound) + " bytes)"));
    // The rest of the body stays unread: the connection ends with this answer.
    response.SetHeader("Connection", "close");
    return response;
}

Response Stopping() { return JsonAnswer(503, StoppingError()); }

// What a stopping panel still answers: reading what it knows.
bool Reads(const Request& request) { return request.method == "GET" || request.method == "HEAD"; }

MHD_Result Fetch(void* fields, MHD_ValueKind, const char* key, const char* value) {
    static_cast<Fields*>(fields)->emplace_back(key != nullptr ? key : "", value != nullptr ? value : "");
    return MHD_YES;
}

Request ReadHead(MHD_Connection* connection, const char* url, const char* method) {
    Request request;
    request.method = method;
    request.path = url;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, Fetch, &request.headers);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, Fetch, &request.query);
    return request;
}

bool Declared(const Request& request, unsigned long long& length) {
    if (!request.HasHeader("Content-Length")) {
        return false;
    }
    const std::string declared = request.Header("Content-Length");
    char* end = nullptr;
    length = std::strtoull(declared.c_str(), &end, 10);
    // Unreadable: as long as can be.
    if (end == declared.c_str() || *end != '\0') {
        length = ~0ull;
    }
    return true;
}

MHD_Result Queue(MHD_Connection* connection, const Response& answer) {
    MHD_Response* response = MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()),
                                                             MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) {
        return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
    for (const auto& [name, value] : answer.headers) {
        MHD_add_response_header(response, name.c_str(), value.c_str());
    }
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    MHD_destroy_response(response);
    return queued;
}

// The library takes an answer only before a body is read or after all of
// it, but a body past its bound is to be refused while it comes: the
// answer goes straight to the socket, which the library is then only
// reading from, and the connection is closed once the client has sent its
// rest (or too much of it).
void AnswerNow(MHD_Connection* connection, const Response& answer) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info == nullptr) {
        return;
    }
    const char* reason = MHD_get_reason_phrase_for(static_cast<unsigned>(answer.status));
    std::string bytes = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason + "\r\n";
    bytes += "Content-Type: " + answer.contentType + "\r\n";
    bytes += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    for (const auto& [name, value] : answer.headers) {
        bytes += name + ": " + value + "\r\n";
    }
    bytes += "\r\n" + answer.body;
    // A short answer into an empty send buffer: it goes whole. A client
    // that reads nothing may miss it; the connection ends either way.
    (void)send(info->connect_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

ConnectionDeadlines::Entry* EntryOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info != nullptr ? static_cast<ConnectionDeadlines::Entry*>(info->socket_context) : nullptr;
}

}  // namespace

// One request from its head to its answer.
struct HttpServer::Exchange {
    Request request;
    const Route* route = nullptr;
    size_t bodyLimit = 0;
    bool refused = false;  // answered while its body came; the rest is dropped
    size_t dropped = 0;
    bool dispatched = false;
    std::atomic<bool> ready{false};  // `answer` is filled (by a worker)
    Response answer;
};

struct ServerCallbacks {
    static MHD_Result Access(void* server, MHD_Connection* connection, const char* url, const char* method, const char*,
                             const char* data, size_t* size, void** context) {
        try {
            return static_cast<MHD_Result>(
                static_cast<HttpServer*>(server)->OnRequest(connection, url, method, data, size, context));
        } catch (...) {
            return MHD_NO;  // out of memory: the connection ends
        }
    }

    static void Completed(void* server, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
        static_cast<HttpServer*>(server)->OnCompleted(static_cast<HttpServer::Exchange*>(*context),
                                                      EntryOf(connection));
        *context = nullptr;
    }

    static void ConnectionEvent(void* server, MHD_Connection* connection, void** socketContext,
                                MHD_ConnectionNotificationCode event) {
        ConnectionDeadlines& deadlines = static_cast<HttpServer*>(server)->deadlines_;
        if (event == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            *socketContext = info != nullptr ? deadlines.Opened(info->connect_fd) : nullptr;
        } else {
            deadlines.Closed(static_cast<ConnectionDeadlines::Entry*>(*socketContext));
            *socketContext = nullptr;
        }
    }
};

HttpServer::HttpServer(Routes routes, std::string token, std::string host, Listener listener)
    : routes_(std::move(routes)),
      token_(std::move(token)),
      served_{std::move(host), listener.Port(), {}},
      listenFd_(listener.Release()),
      deadlines_(kDeadlines),
      workers_(kHandlerThreads) {
    page_.Get(R"(/[A-Za-z0-9_.-]*)",
              [this](const Request& request, Response& response) { ServePage(request, response); });
}

HttpServer::~HttpServer() {
    Stop();
    if (listenFd_ >= 0) {
        close(listenFd_);
    }
}

bool HttpServer::Start(std::string& error) {
    daemon_ =
        MHD_start_daemon(MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
                         &ServerCallbacks::Access, this, MHD_OPTION_LISTEN_SOCKET, listenFd_,
                         MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_CONNECTION_TIMEOUT,
                         kSilenceSeconds, MHD_OPTION_CONNECTION_LIMIT, kConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
                         kConnectionsPerAddress, MHD_OPTION_NOTIFY_COMPLETED, &ServerCallbacks::Completed, this,
                         MHD_OPTION_NOTIFY_CONNECTION, &ServerCallbacks::ConnectionEvent, this, MHD_OPTION_END);
    if (daemon_ == nullptr) {
        // The library may have closed the socket on its way out: it is not
        // closed again (the process ends on this error).
        listenFd_ = -1;
        error = "cannot serve on " + UrlHost(served_.host) + ":" + std::to_string(served_.port) +
                ": the HTTP server did not start";
        return false;
    }
    return true;
}

void HttpServer::BeginStop() { stopping_ = true; }

void HttpServer::Stop() {
    BeginStop();
    if (daemon_ == nullptr) {
        return;
    }
    // No new connection: the listening socket comes back to us to close
    // (or, should the library keep it, it closes it when it stops).
    if (MHD_quiesce_daemon(daemon_) == listenFd_) {
        close(listenFd_);
    }
    listenFd_ = -1;
    {
        std::unique_lock<std::mutex> hold(inFlightMutex_);
        inFlightDone_.wait_for(hold, kStopGrace, [this] { return inFlight_ == 0; });
    }
    // Handlers in hand end (each resumes its connection) before the library
    // closes every connection: it must find none waiting for a handler.
    workers_.Stop();
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

std::optional<Response> HttpServer::Admit(const Request& request, const Route* route) const {
    RequestFacts facts;
    facts.method = request.method;
    facts.host = request.Header("Host");
    facts.origin = request.Header("Origin");
    facts.queryToken = request.Param("token");
    facts.headerToken = request.Header(kTokenHeader);
    facts.pathKnown = route != nullptr;
    facts.changesState = route != nullptr && route->post;
    facts.pageFile = FindPageFile(request.path) != nullptr;
    const Verdict verdict = Judge(facts, served_, token_);
    if (verdict.http != 0) {
        Response refusal = JsonAnswer(verdict.http, HttpError(verdict.code, TextOf(verdict.code)));
        if (verdict.http == 405) {
            refusal.SetHeader("Allow", facts.changesState ? "POST" : "GET");
        }
        return refusal;
    }
    const size_t bound = route != nullptr ? route->bodyLimit : 0;
    unsigned long long declared = 0;
    if (Declared(request, declared) && declared > bound) {
        return TooLarge(bound);
    }
    if (stopping_ && !Reads(request)) {
        return Stopping();
    }
    return std::nullopt;
}

int HttpServer::OnRequest(MHD_Connection* connection, const char* url, const char* method, const char* data,
                          size_t* size, void** context) {
    auto* exchange = static_cast<Exchange*>(*context);
    if (exchange == nullptr) {
        return OnFirstCall(connection, url, method, context);
    }
    if (*size != 0) {
        const size_t taken = *size;
        *size = 0;
        return OnBody(connection, *exchange, data, taken);
    }
    return OnBodyEnd(connection, *exchange);
}

int HttpServer::OnFirstCall(MHD_Connection* connection, const char* url, const char* method, void** context) {
    deadlines_.HeadRead(EntryOf(connection));
    auto exchange = std::make_unique<Exchange>();
    exchange->request = ReadHead(connection, url, method);
    exchange->route = routes_.Find(exchange->request.path, &exchange->request.matches);
    if (std::optional<Response> refusal = Admit(exchange->request, exchange->route)) {
        // Answered before the body: the library reads none of it.
        return Queue(connection, *refusal);
    }
    exchange->bodyLimit = exchange->route != nullptr ? exchange->route->bodyLimit : 0;
    {
        std::lock_guard<std::mutex> hold(inFlightMutex_);
        ++inFlight_;
    }
    *context = exchange.release();
    return MHD_YES;
}

int HttpServer::OnBody(MHD_Connection* connection, Exchange& exchange, const char* data, size_t size) {
    if (exchange.refused) {
        exchange.dropped += size;
        return exchange.dropped <= kDrainAllowance ? MHD_YES : MHD_NO;
    }
    if (size > exchange.bodyLimit - exchange.request.body.size()) {
        exchange.refused = true;
        exchange.request.body.clear();
        exchange.request.body.shrink_to_fit();
        AnswerNow(connection, TooLarge(exchange.bodyLimit));
        return MHD_YES;
    }
    exchange.request.body.append(data, size);
    return MHD_YES;
}

int HttpServer::OnBodyEnd(MHD_Connection* connection, Exchange& exchange) {
    if (exchange.refused) {
        return MHD_NO;  // answered already: the connection ends
    }
    if (exchange.ready.load(std::memory_order_acquire)) {
        return Queue(connection, exchange.answer);
    }
    if (exchange.dispatched) {
        return MHD_YES;  // a worker has it
    }
    if (stopping_ && !Reads(exchange.request)) {
        return Queue(connection, Stopping());
    }
    exchange.dispatched = true;
    deadlines_.Answering(EntryOf(connection));
    // Away from the event loop until a worker has the answer; the library
    // then asks again and finds it ready.
    MHD_suspend_connection(connection);
    const bool posted = workers_.Post([this, connection, &exchange] {
        Response answer = Dispatch(exchange);
        exchange.answer = std::move(answer);
        exchange.ready.store(true, std::memory_order_release);
        MHD_resume_connection(connection);
    });
    if (!posted) {
        exchange.answer = Stopping();
        exchange.ready.store(true, std::memory_order_release);
        MHD_resume_connection(connection);
    }
    return MHD_YES;
}

void HttpServer::OnCompleted(Exchange* exchange, ConnectionDeadlines::Entry* entry) {
    deadlines_.Answered(entry);
    if (exchange == nullptr) {
        return;
    }
    delete exchange;
    {
        std::lock_guard<std::mutex> hold(inFlightMutex_);
        --inFlight_;
    }
    inFlightDone_.notify_all();
}

Response HttpServer::Dispatch(Exchange& exchange) const {
    Response response;
    const Request& request = exchange.request;
    const bool reading = Reads(request);
    try {
        const Route* route = exchange.route;
        if (route == nullptr && reading) {
            route = page_.Find(request.path);
        }
        if (route == nullptr) {
            SendJson(response, 404, HttpError("not found", "no such page"));
        } else if (route->post ? request.method != "POST" : !reading) {
            SendJson(response, 405, HttpError("method", TextOf("method")));
            response.SetHeader("Allow", route->post ? "POST" : "GET");
        } else {
            route->handler(request, response);
        }
    } catch (const std::exception& error) {
        response = JsonAnswer(500, HttpError("internal", error.what()));
    } catch (...) {
        response = JsonAnswer(500, HttpError("internal", "the request failed"));
    }
    return response;
}

void HttpServer::ServePage(const Request& request, Response& response) const {
    const PageFile* file = FindPageFile(request.path);
    if (file == nullptr) {
        SendJson(response, 404, HttpError("not found", "no such page"));
        return;
    }
    response.SetHeader("Cache-Control", "no-store");
    response.SetHeader("X-Content-Type-Options", "nosniff");
    response.SetHeader("Content-Security-Policy",
                       "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self'; "
                       "connect-src 'self'; frame-ancestors 'none'");
    response.SetContent(std::string(reinterpret_cast<const char*>(file->data), file->size), file->type);
}

}  // namespace vorpel::panel
