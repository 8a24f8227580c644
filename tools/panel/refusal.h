#pragma once
// A refused request as the page shows it: the library's status, its text,
// what to try, and the field it concerns. The library names no field, so
// the panel finds it: the call that refused when that call takes one value,
// else the first value of the settings that breaks the rule the status
// stands for. Pure, but for the library's text of a status.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "channel_settings.h"
#include "vorpel.h"

namespace vorpel::panel {

struct Refusal {
    Refusal() = default;
    Refusal(ViStatus status_, std::string field_ = {}, std::string why_ = {})
        : status(status_), field(std::move(field_)), why(std::move(why_)) {}

    ViStatus status = VI_SUCCESS;
    std::string field;  // empty: no one field
    std::string why;    // the check that failed, with its numbers; empty when none explains it
};

// Which check refused a build of `settings` with `status`, in the page's
// field names and with the numbers involved; empty when none explains it
// (the status's general hint then stands).
std::string ExplainBuildRefusal(ViStatus status, const ChannelSettings& settings);

// The field a build of `settings` was refused for with `status`.
std::string FieldAtFault(ViStatus status, const ChannelSettings& settings);

// {"status":S,"text":"...","hint":"...","field":"width"|null}; the hint is
// the failed check when it is known, the status's general advice otherwise.
nlohmann::json RefusalJson(const Refusal& refusal);

// {"error":{"http":"...","text":"..."}}: the panel's own refusals (of a
// request, not by the library). A field named by the request is cut as the
// tool cuts what it echoes, so an answer never grows with what was sent.
nlohmann::json HttpError(const std::string& code, const std::string& text, const std::string& field = {});
// The 503 of a panel that is stopping.
nlohmann::json StoppingError();

}  // namespace vorpel::panel
