#include "frame/refusal.h"

#include <utility>

#include "frame/session.h"
#include "frame/session_table.h"

namespace vorpel {

namespace {

struct ThreadNotes {
    int depth = 0;
    bool readOnly = false;
    RefusalDetail noted;
};

ThreadNotes& Notes() {
    thread_local ThreadNotes notes;
    return notes;
}

void HandOver(ViStatus status) {
    DriverSession* session = SessionOfThisCall();
    if (session == nullptr || status >= VI_SUCCESS || Notes().readOnly) {
        return;
    }
    RefusalDetail& noted = Notes().noted;
    session->refusal = noted.status == status ? std::move(noted) : RefusalDetail{};
}

}  // namespace

ViStatus Refuse(ViStatus status, ViAttr attribute, std::string text) {
    RefusalDetail& noted = Notes().noted;
    noted.status = status;
    noted.attribute = attribute;
    noted.text = std::move(text);
    return status;
}

ViStatus RefusedAt(ViStatus status, const std::string& where) {
    RefusalDetail& noted = Notes().noted;
    if (noted.status == status && status != VI_SUCCESS) {
        noted.text.insert(0, where);
    }
    return status;
}

void LeaveRefusalAsItIs() { Notes().readOnly = true; }

RefusalScope::RefusalScope() : outermost_(Notes().depth == 0) {
    ++Notes().depth;
    if (outermost_) {
        Notes().noted = RefusalDetail{};
        Notes().readOnly = false;
    }
}

RefusalScope::~RefusalScope() {
    if (outermost_ && !settled_) {
        // The call ended by an exception: a failure with no detail.
        HandOver(VORPEL_ERROR_UNKNOWN);
    }
    --Notes().depth;
}

void RefusalScope::Settle(ViStatus status) {
    if (outermost_) {
        HandOver(status);
        settled_ = true;
    }
}

}  // namespace vorpel
