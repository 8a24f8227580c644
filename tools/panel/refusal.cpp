#include "refusal.h"

#include "card_session.h"
#include "refusal_hints.h"
#include "units.h"

namespace vorpel::panel {

Refusal RefusalOf(ViSession vi, ViStatus status, const std::string& fallbackField, const std::string& where) {
    if (status == VI_SUCCESS) {
        return {};
    }
    const tool::RefusalDetail detail = tool::ReadRefusalDetail(vi);
    if (detail.status != status || detail.text.empty()) {
        return {status, fallbackField};
    }
    // The page's fields carry the tool's option names.
    const std::string field = tool::OptionFor(detail.attribute);
    return {status, field.empty() ? fallbackField : field, where + detail.text};
}

nlohmann::json RefusalJson(const Refusal& refusal) {
    const char* hint = tool::HintFor(refusal.status);
    const std::string text = tool::StatusText(refusal.status);
    return {{"status", refusal.status},
            {"text", text.empty() ? "not a status of this driver" : text},
            {"hint", !refusal.why.empty() ? refusal.why
                     : hint != nullptr    ? hint
                                          : ""},
            {"field", refusal.field.empty() ? nlohmann::json(nullptr) : nlohmann::json(refusal.field)}};
}

nlohmann::json HttpError(const std::string& code, const std::string& text, const std::string& field) {
    nlohmann::json error = {{"http", code}, {"text", text}};
    error["field"] = field.empty() ? nlohmann::json(nullptr) : nlohmann::json(field.substr(0, tool::kEchoedChars));
    return {{"error", error}};
}

nlohmann::json StoppingError() { return HttpError("stopping", "the panel is stopping: nothing new is started"); }

}  // namespace vorpel::panel
