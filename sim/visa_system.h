#pragma once
// The simulated VISA: a default resource manager, the cards it can open by
// resource name, an instrument handle per successful open, fault injection,
// an ordered trace of the latest VISA calls and pauses with a running count
// of every kind, and a clock (virtual, or the real one) that the cards are
// told before every access.
//
// Safe from several threads, as a VISA library must be: every entry point,
// pause and fault setting runs under one lock. Trace() and the cards
// themselves are for a caller with no VISA call in flight.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "card.h"
#include "recursive_lock.h"
#include "platform/visa_abi.h"

namespace sim {

// What a call returns when handed a null pointer for its name or result
// (VISA's "user buffer not valid"). The driver never does this, so the
// status is kept out of the driver's own list.
inline constexpr ViStatus kNullPointerStatus = static_cast<ViStatus>(0xBFFF0071u);

enum class Call { OpenDefaultRM, Open, GetAttribute, Close, In32, Out32, Pause };
inline constexpr size_t kCallKinds = static_cast<size_t>(Call::Pause) + 1;

// The trace keeps the last kTraceCapacity calls and pauses, so a long run (a
// firmware update alone is some 74,000 register writes) costs at most 2 MiB
// of 32-byte entries instead of growing without bound; CallCount goes on
// counting past it.
inline constexpr size_t kTraceCapacity = 65536;

struct TraceEntry {
    Call call;
    ViSession session = 0;  // the handle the call was made on (the new handle for Open)
    uint32_t offset = 0;    // In32 / Out32: register offset; GetAttribute: attribute
    uint32_t value = 0;     // In32: word returned; Out32: word written; Pause: milliseconds
    ViStatus status = 0;    // what the call returned (0 for Pause)
    uint64_t timeMs = 0;    // virtual time when the call was made
};

class VisaSystem {
public:
    // Where the time comes from. Virtual: only Pause moves it, so a test
    // sees a 4-minute wait pass in no time. Steady: the real monotonic clock
    // since construction (plus any Pause), for a caller that sleeps for real
    // between accesses and must see the card's output finish.
    enum class Clock { Virtual, Steady };

    explicit VisaSystem(Clock clock = Clock::Virtual);

    // Adds a card that viOpen finds under resourceName.
    Card& AddCard(const std::string& resourceName);
    Card* FindCard(const std::string& resourceName);
    // The card an open instrument handle refers to, nullptr when none.
    Card* CardOf(ViSession vi);

    // Fault injection. The n-th VISA call from now on (1 = the next call,
    // pauses not counted) fails with `status` without taking effect.
    void FailNthCall(uint64_t n, ViStatus status);
    // Every In32/Out32 at `offset` fails with `status`; `count` limits how
    // many times (negative: always).
    void FailAtOffset(uint32_t offset, ViStatus status, int count = -1);
    void ClearFaults();

    // The last kTraceCapacity calls and pauses, oldest first.
    const std::vector<TraceEntry>& Trace() const;
    // How many calls (or pauses) of a kind were made, however many the
    // trace still holds.
    uint64_t CallCount(Call call) const;
    // Empties the trace and sets every count back to 0.
    void ClearTrace();
    // Resource-manager and instrument sessions open now.
    size_t OpenObjects() const;
    // The time now, in milliseconds (what the trace records) and in
    // nanoseconds (what the cards are told before every access).
    uint64_t NowMs() const;
    uint64_t NowNs() const;

    // The VISA entry points.
    ViStatus OpenDefaultRM(ViSession* resourceManager);
    ViStatus Open(ViSession resourceManager, const char* name, ViAccessMode mode, ViUInt32 timeout, ViSession* vi);
    ViStatus GetAttribute(ViObject object, ViAttr attribute, void* value);
    ViStatus Close(ViObject object);
    ViStatus In32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32* value);
    ViStatus Out32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 value);

    // Advances the clock and records the pause; never sleeps.
    void Pause(unsigned ms);

private:
    struct OffsetFault {
        ViStatus status = 0;
        int remaining = -1;  // negative: never runs out
    };

    // Counts the call and tells whether an injected failure claims it.
    bool TakeNthCallFault(ViStatus* status);
    // Whether an offset fault claims this In32/Out32, consuming one use.
    bool TakeOffsetFault(uint32_t offset, ViStatus* status);
    ViStatus Record(Call call, ViSession session, uint32_t offset, uint32_t value, ViStatus status);
    bool IsResourceManager(ViObject object) const;
    // Everything that can refuse an In32/Out32 before the card is touched,
    // in the order a refusal wins; on success *card is the card to use.
    ViStatus CheckRegisterAccess(ViSession vi, ViUInt16 space, ViBusAddress offset, bool resultMissing, Card** card);

    mutable RecursiveLock lock_;
    std::vector<std::unique_ptr<Card>> cards_;
    std::vector<ViSession> resourceManagers_;  // open resource-manager handles
    std::map<ViSession, Card*> instruments_;   // open instrument handles
    // Handles are never reused, so a stale handle can never reach a card.
    ViSession nextHandle_ = 1;

    uint64_t callsMade_ = 0;                      // VISA calls so far, pauses excluded
    std::map<uint64_t, ViStatus> nthCallFaults_;  // keyed by the call's ordinal
    std::map<uint32_t, OffsetFault> offsetFaults_;

    // Tells every card the time, so a card read directly after a pause sees
    // the same state a register read through VISA would.
    void TellCardsTheTime();

    // A ring once full: the next entry overwrites the oldest, at
    // traceStart_. Trace() turns it back into call order where it lies.
    mutable std::vector<TraceEntry> trace_;
    mutable size_t traceStart_ = 0;
    std::array<uint64_t, kCallKinds> callCounts_{};
    Clock clock_;
    std::chrono::steady_clock::time_point origin_;
    uint64_t pausedMs_ = 0;  // the sum of every Pause so far
};

}  // namespace sim
