#pragma once
// A request as the panel's handlers see it and the answer they fill, free
// of the HTTP library that carries them: the server copies what it read
// into a Request and turns a Response into bytes.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorpel::panel {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method;  // "GET", "POST", ...
    std::string path;    // without the query, as decoded by the server
    Fields query;        // ?name=value, decoded, in the order sent
    Fields headers;      // as sent; names are matched without regard to case
    std::string body;
    std::vector<std::string> matches;  // the route's captures; [0] is the whole path

    bool HasParam(std::string_view name) const;
    // The first value of the query parameter, "" when absent.
    std::string Param(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
    // The first value of the header, "" when absent.
    std::string Header(std::string_view name) const;
};

struct Response {
    int status = 200;
    Fields headers;
    std::string body;
    std::string contentType = "text/plain";

    void SetHeader(std::string name, std::string value);
    void SetContent(std::string content, std::string type);
};

using Handler = std::function<void(const Request&, Response&)>;

// The body of every API answer.
void SendJson(Response& response, int status, const nlohmann::json& body);

}  // namespace vorpel::panel
