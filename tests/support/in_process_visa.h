#pragma once
// Runs the driver in-process against the simulated card: VISA calls go to a
// sim::VisaSystem and pauses to its virtual clock. Free of GoogleTest, so the
// fuzzing harnesses route through it too.
#include "visa_system.h"

namespace vorpel::testing {

// Routes the driver's VISA calls and pauses to `system` while it lives.
class InProcessVisa {
public:
    explicit InProcessVisa(sim::VisaSystem& system);
    ~InProcessVisa();
    InProcessVisa(const InProcessVisa&) = delete;
    InProcessVisa& operator=(const InProcessVisa&) = delete;
};

}  // namespace vorpel::testing
