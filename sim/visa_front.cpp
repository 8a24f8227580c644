// The simulated card behind the VISA C entry points, so the driver (or any
// VISA program) can load this library in place of a real VISA library.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "board_power.h"
#include "digipots.h"
#include "fault_latch.h"
#include "frame/status_table.h"
#include "pattern_player.h"
#include "recursive_lock.h"
#include "resource_pattern.h"
#include "state_keeper.h"
#include "visa_system.h"

namespace {

constexpr std::string_view kDefaultResource = "PXI0::10::INSTR";

// One system per process: every handle the caller holds refers to it. The
// lock makes the front safe for a driver that calls from several threads.
// The caller sleeps for real between accesses, so the cards run on the real
// clock: an output started now is seen to finish after its run time.
struct FindList {
    std::vector<std::string> names;
    size_t next = 0;  // the name viFindNext gives next
};

struct Front {
    sim::RecursiveLock lock;
    sim::VisaSystem system{sim::VisaSystem::Clock::Steady};
    // With VORPEL_SIM_STATE naming a file, the cards stay powered between
    // programs: restored from it when the first session opens, saved to it
    // when the last one closes, and the file locked in between. Without it
    // (or empty) every program starts with fresh cards; with
    // VORPEL_SIM_FRESH=1 the first open starts with fresh ones all the same.
    sim::StateKeeper keeper{Setting("VORPEL_SIM_STATE"), Setting("VORPEL_SIM_FRESH") == "1"};
    std::vector<std::string> resources;  // as offered, in order
    std::set<ViSession> resourceManagers;
    std::map<ViObject, FindList> findLists;
    // Find lists get handles of their own, far from the system's, which
    // count up from 1 and are never reused.
    ViObject nextFindList = 0x7F000000u;

    Front() {
        const char* listed = std::getenv("VORPEL_SIM_RESOURCES");
        std::string_view names = listed != nullptr ? listed : "";
        bool added = false;
        while (!names.empty()) {
            const auto comma = names.find(',');
            std::string_view name = names.substr(0, comma);
            names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
            // "A, B" is read as two cards, not as a name starting with a space.
            const auto first = name.find_first_not_of(" \t");
            if (first == std::string_view::npos) {
                continue;
            }
            name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
            system.AddCard(std::string(name));
            resources.emplace_back(name);
            added = true;
        }
        if (!added) {
            system.AddCard(std::string(kDefaultResource));
            resources.emplace_back(kDefaultResource);
        }
    }

    static std::string Setting(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? value : "";
    }
};

// How long an open waits for another program to let go of the state file:
// long enough for that program's close, short enough that a program left
// running is reported rather than waited for.
constexpr std::chrono::milliseconds kStateLockWait{10'000};

uint64_t WallClockNs() {
    const auto since =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
    return since.count() < 0 ? 0u : static_cast<uint64_t>(since.count());
}

// The simulated card's own word to the user, on standard error: the
// program using it may not show the statuses it gets.
ViStatus Said(const sim::KeepResult& result) {
    if (!result.message.empty()) {
        std::fprintf(stderr, "vorpel-simcard: %s\n", result.message.c_str());
    }
    return result.status;
}

// Before the first session opens: takes the state file and restores the
// cards from it (state_keeper.h says what each file gives).
ViStatus PowerUpFromStateFile(Front& front) {
    if (!front.keeper.Keeping() || front.keeper.Holding() || front.system.OpenObjects() != 0) {
        return VI_SUCCESS;
    }
    return Said(front.keeper.PowerUp(front.system, WallClockNs(), kStateLockWait));
}

// Once the last session has closed: saves the cards and lets the file go.
// VI_ERROR_IO when the save failed.
ViStatus PowerDownToStateFile(Front& front) {
    if (front.system.OpenObjects() != 0) {
        return VI_SUCCESS;
    }
    return Said(front.keeper.PowerDown(front.system, WallClockNs()));
}

Front& TheFront() {
    // Built on first use so the environment is read when the caller starts
    // using VISA, not when the library is loaded.
    static Front front;
    return front;
}

template <typename Fn>
ViStatus Locked(Fn&& fn) {
    Front& front = TheFront();
    const std::lock_guard<sim::RecursiveLock> guard(front.lock);
    return fn(front.system);
}

// How often a call that waits for another session's lock looks again.
constexpr std::chrono::milliseconds kLockRetry{1};

// Runs `attempt` until no other session's lock stands in its way, for up to
// `timeoutMs` (VI_TMO_INFINITE: as long as it takes), with the front's lock
// let go in between so the holder can unlock. With no time to wait the
// lock's refusal stands; after waiting in vain, VI_ERROR_TMO.
template <typename Fn>
ViStatus WaitingForLocks(ViUInt32 timeoutMs, Fn&& attempt) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const ViStatus status = Locked(attempt);
        if (status != VI_ERROR_RSRC_LOCKED || timeoutMs == VI_TMO_IMMEDIATE) {
            return status;
        }
        if (timeoutMs != VI_TMO_INFINITE && std::chrono::steady_clock::now() >= deadline) {
            return VI_ERROR_TMO;
        }
        std::this_thread::sleep_for(kLockRetry);
    }
}

// VISA's fixed size for a resource name or a status text, NUL included.
constexpr size_t kVisaTextBytes = 256;
constexpr ViStatus kInvalidExpression = static_cast<ViStatus>(0xBFFF0010u);
constexpr ViStatus kUnknownStatusWarning = static_cast<ViStatus>(0x3FFF0085u);

void CopyVisaText(const std::string& text, ViChar* out) {
    const size_t length = text.size() < kVisaTextBytes ? text.size() : kVisaTextBytes - 1;
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

// The text of a VISA status, from the same table the driver maps them with.
const char* VisaStatusText(ViStatus status) {
    if (status == VI_SUCCESS) {
        return "Operation completed successfully.";
    }
    for (const vorpel::StatusEntry& entry : vorpel::StatusTable()) {
        if (entry.visaStatus == status && entry.visaStatus != 0) {
            return entry.message;
        }
    }
    return nullptr;
}

constexpr int kUnknownResource = -1;
constexpr int kUnknownChannel = -2;
constexpr int kTextTooLong = -3;
constexpr int kNoSuchPart = -4;
constexpr int kRefusedValue = -5;

// snprintf's contract: the length the whole text needs (without its NUL),
// and at most size bytes written, always NUL-terminated when size > 0.
int CopyText(const std::string& text, char* buffer, size_t size) {
    if (text.size() > static_cast<size_t>(INT_MAX)) {
        return kTextTooLong;
    }
    if (buffer != nullptr && size > 0) {
        const size_t copied = text.size() < size ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<int>(text.size());
}

// What refuses a request about events: a handle that is no session, an
// event type a PXI instrument does not have, a mechanism that is none.
ViStatus CheckEventRequest(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
    constexpr ViEventType kEventTypes[] = {VI_ALL_ENABLED_EVENTS, VI_EVENT_IO_COMPLETION, VI_EVENT_TRIG,
                                           VI_EVENT_PXI_INTR};
    constexpr ViUInt16 kMechanisms = VI_QUEUE | VI_HNDLR | VI_SUSPEND_HNDLR;
    Front& front = TheFront();
    const std::lock_guard<sim::RecursiveLock> guard(front.lock);
    if (front.system.CardOf(vi) == nullptr && front.resourceManagers.count(vi) == 0) {
        return VI_ERROR_INV_OBJECT;
    }
    if (std::find(std::begin(kEventTypes), std::end(kEventTypes), eventType) == std::end(kEventTypes)) {
        return VI_ERROR_INV_EVENT;
    }
    if (mechanism != VI_ALL_MECH && (mechanism == 0 || (mechanism & ~kMechanisms) != 0)) {
        return VI_ERROR_INV_MECH;
    }
    return VI_SUCCESS;
}

template <typename Fn>
int WithCard(const char* resourceName, Fn&& fn) {
    if (resourceName == nullptr) {
        return kUnknownResource;
    }
    Front& front = TheFront();
    const std::lock_guard<sim::RecursiveLock> guard(front.lock);
    sim::Card* card = front.system.FindCard(resourceName);
    if (card == nullptr) {
        return kUnknownResource;
    }
    return fn(*card);
}

template <typename Format>
int PlaybackText(const char* resourceName, int channel, char* text, size_t size, Format&& format) {
    return WithCard(resourceName, [&](sim::Card& card) {
        if (channel != 0 && channel != 1) {
            return kUnknownChannel;
        }
        return CopyText(format(sim::PlayChannel(card, channel)), text, size);
    });
}

}  // namespace

// On Windows the DLL is linked with --kill-at, so the __stdcall entry points
// are exported under their plain names (viOpen), as a VISA library's are.
#if defined(_WIN32)
#define VORPEL_SIM_EXPORT extern "C" __declspec(dllexport)
#else
#define VORPEL_SIM_EXPORT extern "C" __attribute__((visibility("default")))
#endif

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viOpenDefaultRM(ViSession* resourceManager) {
    Front& front = TheFront();
    const std::lock_guard<sim::RecursiveLock> guard(front.lock);
    if (const ViStatus refused = PowerUpFromStateFile(front); refused != VI_SUCCESS) {
        return refused;
    }
    const ViStatus status = front.system.OpenDefaultRM(resourceManager);
    if (status >= VI_SUCCESS) {
        front.resourceManagers.insert(*resourceManager);
    }
    // A refused open leaves nothing open, so the cards go back to the file.
    PowerDownToStateFile(front);
    return status;
}

// An open that asks for a lock waits up to `timeout` for it.
VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viOpen(ViSession resourceManager, ViRsrc name, ViAccessMode mode,
                                                   ViUInt32 timeout, ViSession* vi) {
    return WaitingForLocks(timeout,
                           [&](sim::VisaSystem& s) { return s.Open(resourceManager, name, mode, timeout, vi); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viGetAttribute(ViObject object, ViAttr attribute, void* value) {
    return Locked([&](sim::VisaSystem& s) { return s.GetAttribute(object, attribute, value); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viClose(ViObject object) {
    Front& front = TheFront();
    const std::lock_guard<sim::RecursiveLock> guard(front.lock);
    if (front.findLists.erase(object) != 0) {
        return VI_SUCCESS;
    }
    const ViStatus status = front.system.Close(object);
    if (status < VI_SUCCESS) {
        return status;
    }
    front.resourceManagers.erase(object);
    // The object is closed whatever the save does; a failed save is the
    // caller's to know all the same, at the close that would have made it.
    const ViStatus saved = PowerDownToStateFile(front);
    return saved < VI_SUCCESS ? saved : status;
}

// Discovery as VISA programs do it: viFindRsrc gives the first resource
// whose name matches the pattern (see resource_pattern.h), how many match
// and a list to walk with viFindNext; close the list with viClose. Names
// are written into VISA's 256-byte buffers; a null count, buffer or list
// pointer is allowed and skipped.
VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viFindRsrc(ViSession resourceManager, ViConstString expression,
                                                       ViObject* findList, ViUInt32* count, ViChar description[]) {
    Front& front = TheFront();
    const std::lock_guard<sim::RecursiveLock> guard(front.lock);
    if (front.resourceManagers.count(resourceManager) == 0) {
        return VI_ERROR_INV_OBJECT;
    }
    if (expression == nullptr) {
        return kInvalidExpression;
    }
    FindList found;
    for (const std::string& name : front.resources) {
        if (sim::MatchesResourcePattern(expression, name)) {
            found.names.push_back(name);
        }
    }
    if (found.names.empty()) {
        return VI_ERROR_RSRC_NFOUND;
    }
    if (count != nullptr) {
        *count = static_cast<ViUInt32>(found.names.size());
    }
    if (description != nullptr) {
        CopyVisaText(found.names.front(), description);
    }
    found.next = 1;
    if (findList != nullptr) {
        *findList = front.nextFindList++;
        front.findLists.emplace(*findList, std::move(found));
    }
    return VI_SUCCESS;
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viFindNext(ViObject findList, ViChar description[]) {
    Front& front = TheFront();
    const std::lock_guard<sim::RecursiveLock> guard(front.lock);
    const auto it = front.findLists.find(findList);
    if (it == front.findLists.end()) {
        return VI_ERROR_INV_OBJECT;
    }
    if (description == nullptr) {
        return sim::kNullPointerStatus;
    }
    FindList& list = it->second;
    if (list.next >= list.names.size()) {
        return VI_ERROR_RSRC_NFOUND;
    }
    CopyVisaText(list.names[list.next++], description);
    return VI_SUCCESS;
}

// The text of a status this VISA returns, into a 256-byte buffer. For any
// other number: a text saying so and the unknown-status warning.
VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viStatusDesc(ViObject object, ViStatus status, ViChar description[]) {
    (void)object;  // any object explains any status here
    if (description == nullptr) {
        return sim::kNullPointerStatus;
    }
    const char* text = VisaStatusText(status);
    if (text == nullptr) {
        CopyVisaText("Unknown status value " + std::to_string(status) + ".", description);
        return kUnknownStatusWarning;
    }
    CopyVisaText(text, description);
    return VI_SUCCESS;
}

// For a general VISA client: parsing a resource name, the session's
// timeout, register access of every width (see visa_system.h for what each
// returns), and switching events off. The last two have nothing to do: no
// event is ever enabled on this VISA, so none is queued.
VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value) {
    return Locked([&](sim::VisaSystem& s) { return s.SetAttribute(object, attribute, value); });
}

// Each output may be null and is then left out; the texts are written into
// VISA's 256-byte buffers. No name here is an alias, so the alias is empty.
VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viParseRsrcEx(ViSession resourceManager, ViConstRsrc name,
                                                          ViUInt16* interfaceType, ViUInt16* board,
                                                          ViChar resourceClass[], ViChar expandedName[],
                                                          ViChar alias[]) {
    sim::VisaSystem::ResourceParts parts;
    const ViStatus status = Locked([&](sim::VisaSystem& s) { return s.ParseResource(resourceManager, name, &parts); });
    if (status < VI_SUCCESS) {
        return status;
    }
    const std::string noAlias;
    const std::pair<ViChar*, const std::string*> texts[] = {
        {resourceClass, &parts.resourceClass}, {expandedName, &parts.offeredName}, {alias, &noAlias}};
    for (const auto& [buffer, text] : texts) {
        if (buffer != nullptr) {
            CopyVisaText(*text, buffer);
        }
    }
    if (interfaceType != nullptr) {
        *interfaceType = parts.interfaceType;
    }
    if (board != nullptr) {
        *board = parts.board;
    }
    return status;
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viParseRsrc(ViSession resourceManager, ViConstRsrc name,
                                                        ViUInt16* interfaceType, ViUInt16* board) {
    return viParseRsrcEx(resourceManager, name, interfaceType, board, nullptr, nullptr, nullptr);
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viIn8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt8* value) {
    return Locked([&](sim::VisaSystem& s) { return s.In8(vi, space, offset, value); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viIn16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt16* value) {
    return Locked([&](sim::VisaSystem& s) { return s.In16(vi, space, offset, value); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viIn32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32* value) {
    return Locked([&](sim::VisaSystem& s) { return s.In32(vi, space, offset, value); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viIn64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt64* value) {
    return Locked([&](sim::VisaSystem& s) { return s.In64(vi, space, offset, value); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viOut8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt8 value) {
    return Locked([&](sim::VisaSystem& s) { return s.Out8(vi, space, offset, value); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viOut16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt16 value) {
    return Locked([&](sim::VisaSystem& s) { return s.Out16(vi, space, offset, value); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viOut32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 value) {
    return Locked([&](sim::VisaSystem& s) { return s.Out32(vi, space, offset, value); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viOut64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt64 value) {
    return Locked([&](sim::VisaSystem& s) { return s.Out64(vi, space, offset, value); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
    const ViStatus status = CheckEventRequest(vi, eventType, mechanism);
    return status < VI_SUCCESS ? status : VI_SUCCESS_EVENT_DIS;
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
    const ViStatus status = CheckEventRequest(vi, eventType, mechanism);
    return status < VI_SUCCESS ? status : VI_SUCCESS_QUEUE_EMPTY;
}

// Locks between the sessions of this library (visa_system.h): viLock waits
// up to `timeout` for another session's lock to go, then VI_ERROR_TMO (at
// once VI_ERROR_RSRC_LOCKED with VI_TMO_IMMEDIATE).
VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout,
                                                   ViConstKeyId requestedKey, ViKeyId accessKey) {
    return WaitingForLocks(timeout, [&](sim::VisaSystem& s) { return s.Lock(vi, lockType, requestedKey, accessKey); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viUnlock(ViSession vi) {
    return Locked([&](sim::VisaSystem& s) { return s.Unlock(vi); });
}

// Block moves on BAR0 at every width, stepping as the session's
// VI_ATTR_SRC_INCREMENT / VI_ATTR_DEST_INCREMENT say.
VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viMoveIn8(ViSession vi, ViUInt16 space, ViBusAddress offset,
                                                      ViBusSize length, ViAUInt8 buffer) {
    return Locked([&](sim::VisaSystem& s) { return s.MoveIn(vi, space, offset, length, 1, buffer); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viMoveIn16(ViSession vi, ViUInt16 space, ViBusAddress offset,
                                                       ViBusSize length, ViAUInt16 buffer) {
    return Locked([&](sim::VisaSystem& s) { return s.MoveIn(vi, space, offset, length, 2, buffer); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viMoveIn32(ViSession vi, ViUInt16 space, ViBusAddress offset,
                                                       ViBusSize length, ViAUInt32 buffer) {
    return Locked([&](sim::VisaSystem& s) { return s.MoveIn(vi, space, offset, length, 4, buffer); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viMoveIn64(ViSession vi, ViUInt16 space, ViBusAddress offset,
                                                       ViBusSize length, ViAUInt64 buffer) {
    return Locked([&](sim::VisaSystem& s) { return s.MoveIn(vi, space, offset, length, 8, buffer); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viMoveOut8(ViSession vi, ViUInt16 space, ViBusAddress offset,
                                                       ViBusSize length, ViAUInt8 buffer) {
    return Locked([&](sim::VisaSystem& s) { return s.MoveOut(vi, space, offset, length, 1, buffer); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viMoveOut16(ViSession vi, ViUInt16 space, ViBusAddress offset,
                                                        ViBusSize length, ViAUInt16 buffer) {
    return Locked([&](sim::VisaSystem& s) { return s.MoveOut(vi, space, offset, length, 2, buffer); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viMoveOut32(ViSession vi, ViUInt16 space, ViBusAddress offset,
                                                        ViBusSize length, ViAUInt32 buffer) {
    return Locked([&](sim::VisaSystem& s) { return s.MoveOut(vi, space, offset, length, 4, buffer); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viMoveOut64(ViSession vi, ViUInt16 space, ViBusAddress offset,
                                                        ViBusSize length, ViAUInt64 buffer) {
    return Locked([&](sim::VisaSystem& s) { return s.MoveOut(vi, space, offset, length, 8, buffer); });
}

// What the card plays, for a program that only loads the shared libraries.
// Each takes the card's resource name as viOpen accepts it and returns a
// negative value for an unknown card (-1) or channel (-2).
//
// vorpelsim_DescribePlayback / vorpelsim_PlaybackCsv write what channel 0
// or 1 plays now, as a table for people or as CSV with a header line and
// one line per entry pair:
//   pattern,play_order,entry,start_tick,ticks,start_volts,end_volts,slope_volts_per_tick,marker,repeat
// (ticks of 2.5 ns, start_tick within one play of the pattern, start_volts
// on the pattern's first play, volts at the channel's load). A pair climbs
// from start_volts by the slope each tick and its last tick plays
// end_volts; a tick's level is reached at its end. So it reaches end_volts
// at start_tick + ticks, or a tick earlier when start_volts + slope x
// (ticks - 1) lies nearer end_volts than start_volts + slope x ticks (the
// last tick then holds it): the break points the table's end_tick names and
// the tool, the panel and the Python package draw. Like snprintf
// they return the length of the whole text without its NUL and write at
// most `size` bytes, NUL included; call with size 0 to learn the length
// (-3 for a text too long to count in an int).
//
// vorpelsim_SetLoad connects a load of `ohms` to channel 0 or 1, behind
// the card's 50 ohm source; the levels above are then volts across it
// (open-circuit level x ohms / (ohms + 50)). INFINITY is an open circuit,
// what a channel drives until told otherwise. Returns 0, or -5 for NaN,
// zero or a negative load, which leaves the load as it was.
//
// vorpelsim_HoldBusy holds (non-zero) or releases (0) the output-busy bit of
// the card's busy-status register; while held it reads 1 whatever the
// output does. Returns 0.
VORPEL_SIM_EXPORT int vorpelsim_DescribePlayback(const char* resourceName, int channel, char* text, size_t size) {
    return PlaybackText(resourceName, channel, text, size, sim::DescribePlayback);
}

VORPEL_SIM_EXPORT int vorpelsim_PlaybackCsv(const char* resourceName, int channel, char* text, size_t size) {
    return PlaybackText(resourceName, channel, text, size, sim::PlaybackCsv);
}

VORPEL_SIM_EXPORT int vorpelsim_SetLoad(const char* resourceName, int channel, double ohms) {
    return WithCard(resourceName, [&](sim::Card& card) {
        if (channel != 0 && channel != 1) {
            return kUnknownChannel;
        }
        return card.SetLoad(channel, ohms) ? 0 : kRefusedValue;
    });
}

VORPEL_SIM_EXPORT int vorpelsim_HoldBusy(const char* resourceName, int hold) {
    return WithCard(resourceName, [&](sim::Card& card) {
        card.HoldBusy(hold != 0);
        return 0;
    });
}

// vorpelsim_RaiseFaults latches fault bits (bits 4..2 of the card's fault
// and monitor status word; other bits are ignored) as the card's power
// supervisor would. With `persistent` non-zero every fault clear latches
// them again, until vorpelsim_EndFaults says their cause has gone; what is
// latched then stays until the next clear. Both return 0.
//
// vorpelsim_DigipotWiper gives the wiper (0..255) that potentiometer
// `select` (0 or 1) of chip `chip` (0: the chip at 0x70000, 1: at 0x70008)
// took last, -4 for any other chip or select. vorpelsim_StaticCurrent gives
// the static-current setting the card took last (first setting in bits
// 15..8, second in bits 7..0), -4 before it took any;
// vorpelsim_StaticCurrentEnabled gives 1 when the current source is
// enabled, else 0.
VORPEL_SIM_EXPORT int vorpelsim_RaiseFaults(const char* resourceName, unsigned faultBits, int persistent) {
    return WithCard(resourceName, [&](sim::Card& card) {
        card.FindPart<sim::FaultLatch>()->RaiseFaults(faultBits, persistent != 0);
        return 0;
    });
}

VORPEL_SIM_EXPORT int vorpelsim_EndFaults(const char* resourceName, unsigned faultBits) {
    return WithCard(resourceName, [&](sim::Card& card) {
        card.FindPart<sim::FaultLatch>()->EndFaults(faultBits);
        return 0;
    });
}

VORPEL_SIM_EXPORT int vorpelsim_DigipotWiper(const char* resourceName, int chip, int select) {
    return WithCard(resourceName, [&](sim::Card& card) {
        if ((chip != 0 && chip != 1) || (select != 0 && select != 1)) {
            return kNoSuchPart;
        }
        return static_cast<int>(card.FindPart<sim::Digipots>()->Wiper(chip, select));
    });
}

VORPEL_SIM_EXPORT int vorpelsim_StaticCurrent(const char* resourceName) {
    return WithCard(resourceName, [&](sim::Card& card) {
        const std::optional<sim::StaticCurrentSetting> setting = card.FindPart<sim::BoardPower>()->StaticCurrent();
        return setting ? (setting->first << 8) | setting->second : kNoSuchPart;
    });
}

VORPEL_SIM_EXPORT int vorpelsim_StaticCurrentEnabled(const char* resourceName) {
    return WithCard(resourceName,
                    [&](sim::Card& card) { return card.FindPart<sim::BoardPower>()->StaticCurrentEnabled() ? 1 : 0; });
}

// The driver loads these through the typedefs; a signature drifting from
// them would only show as a crash at run time.
static_assert(std::is_same_v<decltype(&viOpenDefaultRM), ViOpenDefaultRMFn>);
static_assert(std::is_same_v<decltype(&viOpen), ViOpenFn>);
static_assert(std::is_same_v<decltype(&viGetAttribute), ViGetAttributeFn>);
static_assert(std::is_same_v<decltype(&viClose), ViCloseFn>);
static_assert(std::is_same_v<decltype(&viIn32), ViIn32Fn>);
static_assert(std::is_same_v<decltype(&viOut32), ViOut32Fn>);
