#pragma once
// A panel served in the test process on the simulated card (a free port on
// 127.0.0.1), and a client that talks to it as a script would.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "panel.h"
#include "visa_setup.h"

namespace vorpel::panel::testing {

using nlohmann::json;

inline constexpr const char* kResource = "PXI0::10::INSTR";

struct Answer {
    int status = 0;  // 0: no answer
    json body;
    httplib::Headers headers;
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

    httplib::Headers Authorized() const { return {{"X-Panel-Token", panel_->Token()}}; }

    // `chunked`: the body goes without a Content-Length, so only its size
    // as read can bound it.
    Answer Send(const std::string& method, const std::string& path, const httplib::Headers& headers,
                const std::string& body = {}, const std::string& type = "application/json", bool chunked = false) const {
        httplib::Client client("127.0.0.1", panel_->Port());
        client.set_read_timeout(20, 0);  // a watchdog against a hang, not a measure
        client.set_write_timeout(20, 0);
        auto provider = [&body](size_t offset, httplib::DataSink& sink) {
            const size_t chunk = std::min<size_t>(64 * 1024, body.size() - offset);
            sink.write(body.data() + offset, chunk);
            if (offset + chunk == body.size()) {
                sink.done();
            }
            return true;
        };
        const httplib::Result result =
            method == "GET" ? client.Get(path.c_str(), headers)
            : chunked       ? client.Post(path.c_str(), headers, httplib::ContentProviderWithoutLength(
                                                               [&](size_t offset, httplib::DataSink& sink) {
                                                                   return provider(offset, sink);
                                                               }),
                                          type.c_str())
                            : client.Post(path.c_str(), headers, body, type.c_str());
        Answer answer;
        if (!result) {
            return answer;
        }
        answer.status = result->status;
        answer.headers = result->headers;
        answer.body = json::parse(result->body, nullptr, false);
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
