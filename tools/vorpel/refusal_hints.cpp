#include "refusal_hints.h"

#include "vorpel.h"

namespace vorpel::tool {

namespace {

struct OptionName {
    unsigned attribute;
    const char* option;
};

// The pulse command's options; the panel's fields carry the same names.
constexpr OptionName kOptions[] = {
    {VORPEL_ATTR_PRIMARY_PULSE_BASE_LEVEL, "base"},
    {VORPEL_ATTR_PRIMARY_PULSE_LEVEL, "level"},
    {VORPEL_ATTR_PRIMARY_PULSE_DELAY, "delay"},
    {VORPEL_ATTR_PRIMARY_PULSE_WIDTH, "width"},
    {VORPEL_ATTR_PRIMARY_PULSE_LEADING_EDGE, "lead"},
    {VORPEL_ATTR_PRIMARY_PULSE_TRAILING_EDGE, "trail"},
    {VORPEL_ATTR_ADDITIONAL_PULSE_BASE_LEVEL, "base2"},
    {VORPEL_ATTR_ADDITIONAL_PULSE_LEVEL, "level2"},
    {VORPEL_ATTR_ADDITIONAL_PULSE_DELAY, "delay2"},
    {VORPEL_ATTR_ADDITIONAL_PULSE_WIDTH, "width2"},
    {VORPEL_ATTR_ADDITIONAL_PULSE_LEADING_EDGE, "lead2"},
    {VORPEL_ATTR_ADDITIONAL_PULSE_TRAILING_EDGE, "trail2"},
    {VORPEL_ATTR_PULSE_PERIOD, "period"},
    {VORPEL_ATTR_PULSE_COUNT, "count"},
    {VORPEL_ATTR_OUTPUT_IMPEDANCE, "load"},
    {VORPEL_ATTR_PULSE_SWITCH_DELAY, "switch-delay"},
    {VORPEL_ATTR_PULSE_SWITCH_WIDTH, "switch-width"},
};

}  // namespace

std::string OptionFor(unsigned attribute) {
    for (const OptionName& name : kOptions) {
        if (name.attribute == attribute) {
            return name.option;
        }
    }
    return {};
}

std::string ExplainRefusal(const RefusalDetail& detail, long status) {
    if (detail.status != status || status == VI_SUCCESS || detail.text.empty()) {
        return {};
    }
    const std::string option = OptionFor(detail.attribute);
    return option.empty() ? detail.text : detail.text + " (--" + option + ")";
}

}  // namespace vorpel::tool
