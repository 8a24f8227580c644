#pragma once
// A refused request as the page shows it: the library's status, its text,
// why (the library's detail of the refusal) and the field it concerns (the
// one that sets the attribute the library blames). The panel knows none of
// the card's limits: it asks the library.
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

// The refusal `status` of the latest call on the session vi, with the
// library's detail when it has one for that status: the field of the
// attribute it blames (else `fallbackField`) and why, after `where` ("ramp:
// " for a sequence entry). The general hint stands when there is no detail.
Refusal RefusalOf(ViSession vi, ViStatus status, const std::string& fallbackField = {}, const std::string& where = {});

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
