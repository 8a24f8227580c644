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
    std::map<std::string, std::string> values;                  // options given with a value (last one wins)
    std::map<std::string, std::vector<std::string>> allValues;  // every value given, in order (repeatable options)
    std::set<std::string> flags;                                // options given without one
    std::vector<std::string> positionals;

    bool Has(const std::string& name) const { return flags.count(name) != 0 || values.count(name) != 0; }
    const std::string* Value(const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? nullptr : &it->second;
    }
    std::vector<std::string> Values(const std::string& name) const {
        const auto it = allValues.find(name);
        return it == allValues.end() ? std::vector<std::string>{} : it->second;
    }
};

// "--" ends the options; a lone "-" is a positional.
ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs);

// An option that applies only in company. With `with` set, `option`
// applies only when `with` is given too (--level2 without --double shapes
// nothing). Without it, `option` is a mode of its own: beside it only the
// options in `besides` apply (--abort stops a channel and does nothing
// else).
struct OptionRule {
    const char* option;
    const char* with;
    std::vector<std::string> besides;
};

// What the first broken rule says ("--level does not apply with --abort"),
// "" when every given option applies. `everywhere` are the options every
// command takes, which no rule limits.
std::string InapplicableOption(const ParsedArgs& args, const std::vector<OptionRule>& rules,
                               const std::vector<OptionSpec>& everywhere);

// "" when there are at most `most` operands; else names the first one too
// many for `command`, whose operands `usage` describes ("RESOURCE").
std::string ExtraOperands(const std::vector<std::string>& operands, size_t most, const std::string& command,
                          const char* usage);

}  // namespace vorpel::tool
