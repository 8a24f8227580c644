#include "panel.h"

#include "api.h"
#include "http_server.h"
#include "listener.h"
#include "machine_names.h"
#include "token.h"
#include "trace_feed.h"

namespace vorpel::panel {

std::unique_ptr<Panel> Panel::Start(const PanelConfig& config, std::string& error, Refusal& refusal) {
    // Before the library's first line: it chooses where its lines go once.
    StartTraceFeed(config.echoTrace);
    std::unique_ptr<Panel> panel(new Panel);
    panel->token_ = NewToken();
    if (panel->token_.empty()) {
        error = "cannot read the system's random source for the panel's token";
        return nullptr;
    }
    Listener listener;
    if (!listener.Open(config.listen, config.port, error)) {
        return nullptr;
    }
    panel->core_ = PanelCore::Open(config.card, refusal);
    if (!panel->core_) {
        error = "cannot open " + config.card.resource;
        return nullptr;
    }
    Routes routes;
    AddCardRoutes(routes, *panel->core_);
    AddChannelRoutes(routes, *panel->core_);
    AddPlaybackRoutes(routes, *panel->core_);
    AddUploadRoutes(routes, *panel->core_);
    AddJobRoutes(routes, *panel->core_);
    panel->server_ = std::make_unique<HttpServer>(std::move(routes), panel->token_, config.listen, std::move(listener));
    const MachineAddresses machine = ReadMachineAddresses();
    panel->server_->AllowNames(AcceptedNames(config.listen, machine, config.allowHosts));
    panel->urlHost_ = PrintedHost(config.listen, machine);
    if (!panel->server_->Start(error)) {
        return nullptr;
    }
    return panel;
}

Panel::~Panel() { Stop(); }

std::string Panel::Url() const { return "http://" + urlHost_ + ":" + std::to_string(Port()) + "/?token=" + token_; }

int Panel::Port() const { return server_->Port(); }

void Panel::BeginStop() {
    if (server_) {
        server_->BeginStop();
    }
    if (core_) {
        core_->RefuseNewJobs();
    }
}

ViStatus Panel::Stop() {
    if (server_) {
        server_->Stop();
    }
    const ViStatus closed = core_ ? core_->Close() : VI_SUCCESS;
    core_.reset();
    return closed;
}

}  // namespace vorpel::panel
