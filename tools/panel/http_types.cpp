#include "http_types.h"

#include <strings.h>

namespace vorpel::panel {

namespace {

// Header names are case-insensitive; query names are not.
bool SameName(std::string_view a, std::string_view b, bool anyCase) {
    if (a.size() != b.size()) {
        return false;
    }
    return anyCase ? strncasecmp(a.data(), b.data(), a.size()) == 0 : a == b;
}

const std::string* Find(const Fields& fields, std::string_view name, bool anyCase) {
    for (const auto& [key, value] : fields) {
        if (SameName(key, name, anyCase)) {
            return &value;
        }
    }
    return nullptr;
}

}  // namespace

bool Request::HasParam(std::string_view name) const { return Find(query, name, false) != nullptr; }

std::string Request::Param(std::string_view name) const {
    const std::string* value = Find(query, name, false);
    return value != nullptr ? *value : std::string();
}

bool Request::HasHeader(std::string_view name) const { return Find(headers, name, true) != nullptr; }

std::string Request::Header(std::string_view name) const {
    const std::string* value = Find(headers, name, true);
    return value != nullptr ? *value : std::string();
}

void Response::SetHeader(std::string name, std::string value) {
    for (auto& [key, existing] : headers) {
        if (SameName(key, name, true)) {
            existing = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

void Response::SetContent(std::string content, std::string type) {
    body = std::move(content);
    contentType = std::move(type);
}

void SendJson(Response& response, int status, const nlohmann::json& body) {
    response.status = status;
    response.SetHeader("Cache-Control", "no-store");
    response.SetContent(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

}  // namespace vorpel::panel
