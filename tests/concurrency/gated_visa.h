#pragma once
// Routes the driver's VISA calls to a simulated system, like InProcessVisa,
// with a gate: once a handle is gated, every VISA call made on it waits at
// the gate until the test opens it. A test can so hold a call in flight for
// as long as it likes, on the virtual clock, without a sleep.
#include <condition_variable>
#include <mutex>

#include "visa_system.h"

namespace vorpel::testing {

class GatedVisa {
public:
    explicit GatedVisa(sim::VisaSystem& system);
    ~GatedVisa();
    GatedVisa(const GatedVisa&) = delete;
    GatedVisa& operator=(const GatedVisa&) = delete;

    // Calls on vi wait at the gate from now on.
    void Hold(ViSession vi);
    // Blocks until a call waits at the gate.
    void WaitUntilACallIsHeld();
    // Lets the waiting call and every later one through.
    void Release();

    // Called by the VISA entry points before they reach the system.
    void Pass(ViSession vi);

    sim::VisaSystem& system;

private:
    std::mutex lock_;
    std::condition_variable changed_;
    ViSession gated_ = 0;
    bool closed_ = false;
    int waiting_ = 0;
};

}  // namespace vorpel::testing
