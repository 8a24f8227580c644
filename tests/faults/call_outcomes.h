#pragma once
// What the failure of each VISA call of an operation must do to the
// operation's result, read from a clean run of the operation. Most failures
// end the operation with their mapped status; the list below names the
// accesses whose failure the driver deliberately lets pass, and why.
#include <cstdio>
#include <string>
#include <vector>

#include "visa_system.h"

namespace vorpel::testing {

enum class FailureEffect {
    Reported,         // the operation returns the mapped status
    DeviceNotFound,   // the open's identity check answers -4005 for any failure
    HealedByReadBack  // a verified write absorbs it; the operation succeeds
};

// The accesses whose failure is let pass. All sit inside a verified write,
// whose read-back loop keeps only the status of its last VISA call and
// writes again while the register does not read back what was written.
inline constexpr const char* kFirstWriteIsNotKept =
    "first write of a verified write: its status is never kept, and the read-back that follows sees the old "
    "word and writes again";
inline constexpr const char* kNonZeroReadBackRetries =
    "read-back of a non-zero word: the failed read leaves 0, which differs, so the word is written and read "
    "back again";
inline constexpr const char* kRewriteIsReplaced =
    "rewrite inside the read-back loop: the status of the read-back after it replaces its own";

struct CallOutcome {
    sim::Call call;
    uint32_t offset;
    FailureEffect effect;
    const char* reason;  // why a let-pass failure may pass; nullptr otherwise
};

// One entry per VISA call of the trace (pauses are not calls), in order.
// A register read is a plain read when the 1 ms pause precedes it; a
// verified write is its first write up to the 2 ms pause that ends it.
inline std::vector<CallOutcome> ClassifyCalls(const std::vector<sim::TraceEntry>& trace) {
    std::vector<CallOutcome> outcomes;
    size_t i = 0;
    while (i < trace.size()) {
        const sim::TraceEntry& entry = trace[i];
        if (entry.call == sim::Call::Pause) {
            ++i;
            continue;
        }
        if (entry.call != sim::Call::Out32) {
            const FailureEffect effect =
                entry.call == sim::Call::GetAttribute ? FailureEffect::DeviceNotFound : FailureEffect::Reported;
            outcomes.push_back({entry.call, entry.offset, effect, nullptr});
            ++i;
            continue;
        }
        // A verified write: every call until its closing pause.
        const uint32_t written = entry.value;
        size_t end = i;
        while (end < trace.size() && trace[end].call != sim::Call::Pause) {
            ++end;
        }
        for (size_t k = i; k < end; ++k) {
            const sim::TraceEntry& access = trace[k];
            CallOutcome outcome{access.call, access.offset, FailureEffect::HealedByReadBack, nullptr};
            if (k == i) {
                outcome.reason = kFirstWriteIsNotKept;
            } else if (access.call == sim::Call::In32) {
                outcome.reason = written != 0 ? kNonZeroReadBackRetries : nullptr;
            } else {
                outcome.reason = k + 1 < end ? kRewriteIsReplaced : nullptr;
            }
            if (outcome.reason == nullptr) {
                outcome.effect = FailureEffect::Reported;
            }
            outcomes.push_back(outcome);
        }
        i = end;
    }
    return outcomes;
}

inline std::string Describe(const CallOutcome& outcome) {
    static const char* const kNames[] = {"viOpenDefaultRM", "viOpen",  "viGetAttribute", "viClose",
                                         "viIn32",          "viOut32", "pause"};
    std::string text = kNames[static_cast<int>(outcome.call)];
    if (outcome.call == sim::Call::In32 || outcome.call == sim::Call::Out32) {
        char offset[16];
        std::snprintf(offset, sizeof offset, " 0x%X", outcome.offset);
        text += offset;
    }
    return text;
}

}  // namespace vorpel::testing
