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
#include "resource_locks.h"
#include "session_attributes.h"
#include "visa_client_abi.h"

namespace sim {

// What a call returns when handed a null pointer for its name or result
// (VISA's "user buffer not valid"). The driver never does this, so the
// status is kept out of the driver's own list.
inline constexpr ViStatus kNullPointerStatus = static_cast<ViStatus>(0xBFFF0071u);

enum class Call {
    OpenDefaultRM,
    Open,
    GetAttribute,
    Close,
    In32,
    Out32,
    In8,
    In16,
    In64,
    Out8,
    Out16,
    Out64,
    SetAttribute,
    ParseResource,
    Lock,
    Unlock,
    MoveIn,
    MoveOut,
    Pause
};
inline constexpr size_t kCallKinds = static_cast<size_t>(Call::Pause) + 1;

// The trace keeps the last kTraceCapacity calls and pauses, so a long run (a
// firmware update alone is some 74,000 register writes) costs at most 2.5 MiB
// of 40-byte entries instead of growing without bound; CallCount goes on
// counting past it.
inline constexpr size_t kTraceCapacity = 65536;

struct TraceEntry {
    Call call;
    ViSession session = 0;  // the handle the call was made on (the new handle for Open)
    uint32_t offset = 0;    // In / Out: the access's offset; Get/SetAttribute: attribute
    // In: value read; Out: value written; Get/SetAttribute: value; Pause:
    // milliseconds; Open: access mode; Lock: lock type; Move: elements
    uint64_t value = 0;
    ViStatus status = 0;  // what the call returned (0 for Pause)
    uint64_t timeMs = 0;  // virtual time when the call was made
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
    // Every card, in the order they were added.
    std::vector<Card*> Cards();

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
    // Sets the clock to `nowNs` from here on, and tells the cards: a card
    // that stayed powered while no program used it (state_image.h) has a
    // clock that kept going meanwhile. Pauses and real time count on from
    // there as before.
    void ContinueClockAt(uint64_t nowNs);

    // The VISA entry points.
    ViStatus OpenDefaultRM(ViSession* resourceManager);
    // `mode` VI_EXCLUSIVE_LOCK or VI_SHARED_LOCK opens the session with that
    // lock (a shared one with a key of its own), VI_NO_LOCK without;
    // VI_LOAD_CONFIG may be added and changes nothing. Any other mode is
    // VI_ERROR_INV_ACC_MODE; a lock that another session's stands in the way
    // of is VI_ERROR_RSRC_LOCKED, with no session opened. Never waits:
    // `timeout` is the caller's to wait with.
    ViStatus Open(ViSession resourceManager, const char* name, ViAccessMode mode, ViUInt32 timeout, ViSession* vi);
    ViStatus Close(ViObject object);

    // The attributes of session_attributes.h: an instrument session's of its
    // card and itself, the resource manager's of the library. A number is
    // written in exactly its width, a text into a 256-byte buffer. Any other
    // attribute is VI_ERROR_NSUP_ATTR; one that is only read, when set,
    // VI_ERROR_ATTR_READONLY.
    ViStatus GetAttribute(ViObject object, ViAttr attribute, void* value);
    ViStatus SetAttribute(ViObject object, ViAttr attribute, ViAttrState value);

    // Locks of resource_locks.h on an instrument session's card, which
    // refuse every register access (In, Out, Move) of a session the lock
    // keeps away with VI_ERROR_RSRC_LOCKED. A shared lock's key is written
    // into `accessKey` (256 bytes; may be null). Never waits.
    ViStatus Lock(ViSession vi, ViAccessMode type, const char* requestedKey, ViChar* accessKey);
    ViStatus Unlock(ViSession vi);

    // What viParseRsrc tells of a resource name this system offers: a PXI
    // interface, the board number written after "PXI" (0 when none), the
    // resource class (the name's last part after "::", "INSTR" when it has
    // none) and the name as the card was offered under. A name that is not
    // "PXI[board]::..." is VI_ERROR_INV_RSRC_NAME; one no card answers to,
    // VI_ERROR_RSRC_NFOUND.
    struct ResourceParts {
        ViUInt16 interfaceType = 0;
        ViUInt16 board = 0;
        std::string resourceClass;
        std::string offeredName;
    };
    ViStatus ParseResource(ViSession resourceManager, const char* name, ResourceParts* parts);

    // BAR0 accesses of every VISA width, with the lanes of register_lanes.h.
    // An offset that is not a multiple of the access's size is
    // VI_ERROR_NSUP_ALIGN_OFFSET. A write of 8 or 16 bits changes only its
    // lane: the register takes the word a 32-bit read gives now with that
    // lane replaced, as one 32-bit write. A 64-bit write is two 32-bit
    // writes, the low word first.
    ViStatus In8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt8* value);
    ViStatus In16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt16* value);
    ViStatus In32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32* value);
    ViStatus In64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt64* value);
    ViStatus Out8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt8 value);
    ViStatus Out16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt16 value);
    ViStatus Out32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 value);
    ViStatus Out64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt64 value);

    // `length` accesses of `bytes` (1, 2, 4 or 8) each, as In / Out of that
    // width make them, from `offset` on, stepping by `bytes` or staying at
    // `offset` as the session's VI_ATTR_SRC_INCREMENT (in) or
    // VI_ATTR_DEST_INCREMENT (out) says. `buffer` holds `length` elements of
    // that width in the machine's order. VI_ERROR_INV_LENGTH when the
    // accesses would run past the 4 GiB of BAR0 the card answers in, the
    // statuses of In / Out otherwise; nothing is read or written then. A
    // length of 0 does nothing.
    ViStatus MoveIn(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, uint32_t bytes, void* buffer);
    ViStatus MoveOut(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, uint32_t bytes,
                     const void* buffer);

    // Advances the clock and records the pause; never sleeps.
    void Pause(unsigned ms);

private:
    struct Instrument {
        Card* card = nullptr;
        SessionSettings settings;
    };

    struct OffsetFault {
        ViStatus status = 0;
        int remaining = -1;  // negative: never runs out
    };

    // Counts the call and tells whether an injected failure claims it.
    bool TakeNthCallFault(ViStatus* status);
    // Whether an offset fault claims a register access, consuming one use.
    bool TakeOffsetFault(uint32_t offset, ViStatus* status);
    ViStatus Record(Call call, ViSession session, uint32_t offset, uint64_t value, ViStatus status);
    bool IsResourceManager(ViObject object) const;
    // Everything that can refuse a register access of `bytes` before the
    // card is touched, in the order a refusal wins; on success *card is the
    // card to use. `spanBytes` is how far from `offset` the accesses reach
    // (`bytes` for one access; 0 for a move of nothing, which touches no
    // register).
    ViStatus CheckRegisterAccess(ViSession vi, ViUInt16 space, ViBusAddress offset, uint32_t bytes, uint64_t spanBytes,
                                 bool resultMissing, Card** card);
    // The register reads and writes of one access that passed the checks.
    uint64_t ReadRegisters(Card& card, uint32_t at, uint32_t bytes);
    void WriteRegisters(Card& card, uint32_t at, uint32_t bytes, uint64_t value);
    // Whether a session's moves in (source) or out step through the
    // addresses.
    bool Increments(ViSession vi, bool source) const;
    // A block move, checked and recorded: `element(card, address, i)` moves
    // element i at the address its turn reaches.
    template <typename Element>
    ViStatus Move(Call call, ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, uint32_t bytes,
                  bool bufferMissing, Element&& element);
    // One read or write of 1, 2, 4 or 8 bytes, checked and recorded.
    ViStatus ReadAccess(Call call, uint32_t bytes, ViSession vi, ViUInt16 space, ViBusAddress offset, uint64_t* value);
    ViStatus WriteAccess(Call call, uint32_t bytes, ViSession vi, ViUInt16 space, ViBusAddress offset, uint64_t value);
    template <typename Word>
    ViStatus ReadAs(Call call, ViSession vi, ViUInt16 space, ViBusAddress offset, Word* value);

    mutable RecursiveLock lock_;
    std::vector<std::unique_ptr<Card>> cards_;
    std::vector<ViSession> resourceManagers_;      // open resource-manager handles
    std::map<ViSession, Instrument> instruments_;  // open instrument handles
    ResourceLocks locks_;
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
    uint64_t startNs_ = 0;   // where the clock stood at origin_, before any pause
};

}  // namespace sim
