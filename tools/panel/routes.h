#pragma once
// The API's routes: a path pattern, the method it takes and the largest
// body it reads. The server judges a request against its route before it
// reads a byte of the body.
#include <regex>
#include <string>
#include <vector>

#include "http_types.h"

namespace vorpel::panel {

struct Route {
    bool post = false;     // a change of state: POST only, from the panel's origin
    std::string pattern;   // a regular expression of the path
    size_t bodyLimit = 0;  // bytes a request body may have (413 beyond)
    Handler handler;
};

class Routes {
public:
    void Get(std::string pattern, Handler handler);
    void Post(std::string pattern, Handler handler, size_t bodyLimit = kSmallBody);
    // The route serving `path` and the pattern's captures in `matches`;
    // nullptr for none.
    const Route* Find(const std::string& path, std::vector<std::string>* matches = nullptr) const;

    static constexpr size_t kSmallBody = 64 * 1024;

private:
    std::vector<Route> routes_;
    std::vector<std::regex> compiled_;
};

}  // namespace vorpel::panel
