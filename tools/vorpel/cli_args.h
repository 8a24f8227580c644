#pragma once
// Command-line options: "--name value", "--name=value" and flags, checked
// against the options a command knows. Pure.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorpel::tool {

struct OptionSpec {
    const char* name;  // without the leading "--"
    bool takesValue;
};

struct ParsedArgs {
    bool ok = false;
    std::string error;
    std::map<std::string, std::string> values;  // options given with a value (last one wins)
    std::set<std::string> flags;                // options given without one
    std::vector<std::string> positionals;

    bool Has(const std::string& name) const { return flags.count(name) != 0 || values.count(name) != 0; }
    const std::string* Value(const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? nullptr : &it->second;
    }
};

// "--" ends the options; a lone "-" is a positional.
ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs);

}  // namespace vorpel::tool
