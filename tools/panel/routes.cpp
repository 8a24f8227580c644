#include "routes.h"

namespace vorpel::panel {

namespace {

// No route's path comes near this; std::regex recurses once a character,
// so a path of tens of kilobytes could run a thread out of stack.
constexpr size_t kMaxPathChars = 256;

}  // namespace

void Routes::Get(std::string pattern, Handler handler) {
    compiled_.emplace_back(pattern);
    routes_.push_back({false, std::move(pattern), 0, std::move(handler)});
}

void Routes::Post(std::string pattern, Handler handler, size_t bodyLimit) {
    compiled_.emplace_back(pattern);
    routes_.push_back({true, std::move(pattern), bodyLimit, std::move(handler)});
}

const Route* Routes::Find(const std::string& path, std::vector<std::string>* matches) const {
    if (path.size() > kMaxPathChars) {
        return nullptr;
    }
    std::smatch found;
    for (size_t i = 0; i < routes_.size(); ++i) {
        if (std::regex_match(path, found, compiled_[i])) {
            if (matches != nullptr) {
                matches->assign(found.begin(), found.end());
            }
            return &routes_[i];
        }
    }
    return nullptr;
}

}  // namespace vorpel::panel
