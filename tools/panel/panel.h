#pragma once
// The soft front panel: one session to the card, a local web server with
// the page and its JSON API, until Stop.
#include <memory>
#include <string>
#include <vector>

#include "panel_core.h"

namespace vorpel::panel {

class HttpServer;

struct PanelConfig {
    PanelOptions card;
    std::string listen = "127.0.0.1";
    int port = 0;  // 0: a free port
    // Names other machines reach the panel under, each as HostName gives
    // it (--allow-host).
    std::vector<std::string> allowHosts;
    bool echoTrace = false;  // the library's lines on standard error
};

class Panel {
public:
    // Binds the address, then opens the card and starts serving: an
    // address that cannot be had changes nothing on the card. Nothing, with
    // `error` saying why (and `refusal` the library's status when the card
    // could not be opened), when it cannot.
    static std::unique_ptr<Panel> Start(const PanelConfig& config, std::string& error, Refusal& refusal);
    ~Panel();

    // "http://127.0.0.1:PORT/?token=TOKEN"; listening on every address,
    // one of the machine's own addresses in place of the wildcard.
    std::string Url() const;
    int Port() const;
    const std::string& Token() const { return token_; }
    PanelCore& Core() { return *core_; }

    // Starts nothing new from now on: requests for a change are answered
    // 503 and no job starts. The job in hand, if any, runs on.
    void BeginStop();
    // Stops serving (every connection closed after a moment for the
    // requests in hand), waits for the job in hand and closes the session.
    // Nothing on the card is stopped. The close's status: the simulated
    // card saves itself then, and may fail to.
    ViStatus Stop();

private:
    Panel() = default;

    std::string token_;
    std::string urlHost_;  // the host of Url()
    std::unique_ptr<PanelCore> core_;
    std::unique_ptr<HttpServer> server_;
};

}  // namespace vorpel::panel
