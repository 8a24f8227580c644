#pragma once
// A panel served in the test process on the simulated card (a free port on
// 127.0.0.1), and a client that talks to it as a script would.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "http_client.h"
#include "panel.h"
#include "visa_setup.h"

namespace vorpel::panel::testing {

using nlohmann::json;

inline constexpr const char* kResource = "PXI0::10::INSTR";

struct Answer {
    int status = 0;  // 0: no answer
    json body;
    Headers headers;
};

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VORPEL_VISA_LIBRARY", VORPEL_SIMCARD_PATH, 0);
        PanelConfig config;
        config.card.resource = kResource;
        config.card.visaPath = std::getenv("VORPEL_VISA_LIBRARY");
        std::string error;
        Refusal refusal;
        panel_ = Panel::Start(config, error, refusal);
        ASSERT_NE(panel_, nullptr) << error << " (status " << refusal.status << ")";
        host_ = "127.0.0.1:" + std::to_string(panel_->Port());
        origin_ = "http://" + host_;
    }

    void TearDown() override { panel_.reset(); }

    Headers Authorized() const { return {{"X-Panel-Token", panel_->Token()}}; }

    // `chunked`: the body goes without a Content-Length, so only its size
    // as read can bound it.
    Answer Send(const std::string& method, const std::string& path, Headers headers, const std::string& body = {},
                const std::string& type = "application/json", bool chunked = false) const {
        if (method == "POST") {
            headers.emplace("Content-Type", type);
        }
        const Reply reply = Fetch(panel_->Port(), method, path, headers, body, chunked);
        Answer answer;
        answer.status = reply.status;
        answer.headers = reply.headers;
        answer.body = json::parse(reply.body, nullptr, false);
        return answer;
    }

    Answer Get(const std::string& path) const { return Send("GET", path, Authorized()); }
    Answer Post(const std::string& path, const json& body = json::object()) const {
        return Send("POST", path, Authorized(), body.dump());
    }

    json State() const { return Get("/api/state").body; }

    // The job's final state, once the card's thread finished it.
    json WaitForJob() const {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < limit) {
            const json job = State()["job"];
            if (job.is_object() && job["done"].get<bool>()) {
                return job;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the job did not end";
        return nullptr;
    }

    // What the simulated card plays on the channel now, from its player:
    // the card itself, not what the panel says of it.
    static std::string CardPlays(int channel, double load) {
        return tool::SimulatedPlaybackCsv(std::getenv("VORPEL_VISA_LIBRARY"), kResource, channel, load).value_or("");
    }

    std::unique_ptr<Panel> panel_;
    std::string host_;
    std::string origin_;
};

}  // namespace vorpel::panel::testing
