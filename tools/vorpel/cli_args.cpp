#include "cli_args.h"

#include <algorithm>

#include "units.h"

namespace vorpel::tool {

namespace {

const OptionSpec* Find(const std::vector<OptionSpec>& specs, const std::string& name) {
    for (const OptionSpec& spec : specs) {
        if (name == spec.name) {
            return &spec;
        }
    }
    return nullptr;
}

}  // namespace

ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs) {
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            parsed.positionals.push_back(arg);
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionSpec* spec = Find(specs, name);
        if (spec == nullptr) {
            parsed.error = "unknown option " + Echoed("--" + name);
            return parsed;
        }
        if (!spec->takesValue) {
            if (equals != std::string::npos) {
                parsed.error = "--" + name + " takes no value";
                return parsed;
            }
            parsed.flags.insert(name);
            continue;
        }
        if (equals != std::string::npos) {
            parsed.values[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            parsed.values[name] = args[++i];
        } else {
            parsed.error = "--" + name + " needs a value";
            return parsed;
        }
        parsed.allValues[name].push_back(parsed.values[name]);
    }
    parsed.ok = true;
    return parsed;
}

namespace {

bool Listed(const std::vector<OptionSpec>& specs, const std::string& name) { return Find(specs, name) != nullptr; }

// Every option given, in name order.
std::vector<std::string> Given(const ParsedArgs& args) {
    std::set<std::string> names(args.flags.begin(), args.flags.end());
    for (const auto& entry : args.values) {
        names.insert(entry.first);
    }
    return {names.begin(), names.end()};
}

}  // namespace

std::string InapplicableOption(const ParsedArgs& args, const std::vector<OptionRule>& rules,
                               const std::vector<OptionSpec>& everywhere) {
    for (const OptionRule& rule : rules) {
        if (!args.Has(rule.option)) {
            continue;
        }
        if (rule.with != nullptr) {
            if (!args.Has(rule.with)) {
                return std::string("--") + rule.option + " applies only with --" + rule.with;
            }
            continue;
        }
        for (const std::string& name : Given(args)) {
            const bool allowed = name == rule.option || Listed(everywhere, name) ||
                                 std::find(rule.besides.begin(), rule.besides.end(), name) != rule.besides.end();
            if (!allowed) {
                return "--" + name + " does not apply with --" + rule.option;
            }
        }
    }
    return {};
}

std::string ExtraOperands(const std::vector<std::string>& operands, size_t most, const std::string& command,
                          const char* usage) {
    if (operands.size() <= most) {
        return {};
    }
    const std::string& extra = operands[most];
    if (most == 0) {
        return "vorpel " + command + " takes options only, not " + Quoted(extra);
    }
    return "vorpel " + command + " takes at most " + std::to_string(most) + " " + usage + ", not also " + Quoted(extra);
}

}  // namespace vorpel::tool
