#include "http_server.h"

#include <httplib.h>

#include <chrono>
#include <thread>

#include "page_files.h"
#include "refusal.h"

namespace vorpel::panel {

namespace {

// The largest body any route takes (the firmware image), so httplib refuses
// a larger one with 413 before reading it whatever the route.
constexpr size_t kLargestBody = 10 * 1024 * 1024;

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

}  // namespace

void Routes::Get(std::string pattern, Handler handler) {
    compiled_.emplace_back(pattern);
    routes_.push_back({false, std::move(pattern), 0, std::move(handler)});
}

void Routes::Post(std::string pattern, Handler handler, size_t bodyLimit) {
    compiled_.emplace_back(pattern);
    routes_.push_back({true, std::move(pattern), bodyLimit, std::move(handler)});
}

const Route* Routes::Find(const std::string& path) const {
    for (size_t i = 0; i < routes_.size(); ++i) {
        if (std::regex_match(path, compiled_[i])) {
            return &routes_[i];
        }
    }
    return nullptr;
}

void SendJson(httplib::Response& response, int status, const nlohmann::json& body) {
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

HttpServer::HttpServer(Routes routes, std::string token)
    : routes_(std::move(routes)), token_(std::move(token)), server_(std::make_unique<httplib::Server>()) {
    server_->set_payload_max_length(kLargestBody);
    // A page polls over a kept connection; on SIGTERM the server waits for
    // such connections to go quiet, so not for long.
    server_->set_keep_alive_timeout(2);
    server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        return Guard(request, response) ? httplib::Server::HandlerResponse::Unhandled
                                        : httplib::Server::HandlerResponse::Handled;
    });
    for (const Route& route : routes_.All()) {
        if (route.post) {
            server_->Post(route.pattern, route.handler);
        } else {
            server_->Get(route.pattern, route.handler);
        }
    }
    // The page's files, served without the token (they hold no secret):
    // the page's script takes the token from its address.
    server_->Get(R"(/[A-Za-z0-9_.-]*)", [](const httplib::Request& request, httplib::Response& response) {
        const PageFile* file = FindPageFile(request.path);
        if (file == nullptr) {
            SendJson(response, 404, HttpError("not found", "no such page"));
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("Content-Security-Policy",
                            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self'; "
                            "connect-src 'self'; frame-ancestors 'none'");
        response.set_content(reinterpret_cast<const char*>(file->data), file->size, file->type);
    });
    server_->set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty()) {
            const std::string code = response.status == 413 ? "too large" : "error";
            SendJson(response, response.status, HttpError(code, "HTTP " + std::to_string(response.status)));
        }
    });
}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Guard(const httplib::Request& request, httplib::Response& response) const {
    const Route* route = routes_.Find(request.path);
    RequestFacts facts;
    facts.method = request.method;
    facts.host = request.get_header_value("Host");
    facts.origin = request.get_header_value("Origin");
    facts.queryToken = request.get_param_value("token");
    facts.headerToken = request.get_header_value(kTokenHeader);
    facts.pageFile = FindPageFile(request.path) != nullptr;
    facts.pathKnown = route != nullptr;
    facts.changesState = route != nullptr && route->post;
    const Verdict verdict = Judge(facts, served_, token_);
    if (verdict.http != 0) {
        if (verdict.http == 405) {
            response.set_header("Allow", facts.changesState ? "POST" : "GET");
        }
        SendJson(response, verdict.http, HttpError(verdict.code, TextOf(verdict.code)));
        return false;
    }
    if (route != nullptr && request.has_header("Content-Length")) {
        const std::string declared = request.get_header_value("Content-Length");
        char* end = nullptr;
        const unsigned long long length = std::strtoull(declared.c_str(), &end, 10);
        if (end == declared.c_str() || *end != '\0' || length > route->bodyLimit) {
            // The body stays unread: the connection ends with this answer.
            response.set_header("Connection", "close");
            SendJson(response, 413, HttpError("too large", "the body is larger than this request takes (" +
                                                               std::to_string(route->bodyLimit) + " bytes)"));
            return false;
        }
    }
    return true;
}

bool HttpServer::Bind(const std::string& host, int port, std::string& error) {
    served_.host = host;
    const int bound = port == 0 ? server_->bind_to_any_port(host.c_str()) : (server_->bind_to_port(host.c_str(), port) ? port : -1);
    if (bound <= 0) {
        error = "cannot listen on " + host + ":" + std::to_string(port);
        return false;
    }
    served_.port = bound;
    return true;
}

void HttpServer::Start() {
    thread_ = std::make_unique<std::thread>([this] {
        server_->listen_after_bind();
        listening_ended_ = true;
    });
}

void HttpServer::Stop() {
    if (thread_) {
        // The server's stop() does nothing until its thread has begun to
        // listen, so a stop right after the start (Ctrl-C at once) would
        // leave it listening for ever: wait until it listens (or has
        // already given up), then stop it.
        while (!server_->is_running() && !listening_ended_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        server_->stop();
        thread_->join();
        thread_.reset();
    }
}

}  // namespace vorpel::panel
