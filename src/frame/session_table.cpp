#include "frame/session_table.h"

#include <array>
#include <atomic>
#include <mutex>

#include "platform/lock.h"

namespace vorpel {

namespace {

// A record with the lock that serializes the calls on it. Shared: a thread
// waiting for the lock keeps the record alive even when an open reuses its
// slot meanwhile.
struct SessionEntry {
    platform::Lock lock;
    std::atomic<int> waiters{0};
    DriverSession record;
};

using Slot = std::shared_ptr<SessionEntry>;

// Process-wide by design: a handle from one open is usable from anywhere in
// the caller's program. Closed records stay until an open reuses their slot.
std::array<Slot, kSessionSlots>& Slots() {
    static std::array<Slot, kSessionSlots> slots;
    return slots;
}

// Guards the slots and every record's handle: a handle changes only with
// this lock and the record's own lock both held, so a lookup under this lock
// alone sees a settled handle. Never held while waiting for a record.
platform::Lock& TableLock() {
    static platform::Lock lock;
    return lock;
}

// The records this thread holds in its current call, innermost last.
struct Holdings {
    int depth = 0;
    std::vector<Slot> held;
};

Holdings& ThreadHoldings() {
    thread_local Holdings holdings;
    return holdings;
}

Slot Lookup(ViSession vi) {
    std::lock_guard<platform::Lock> guard(TableLock());
    for (const Slot& slot : Slots()) {
        if (slot && slot->record.vi == vi) {
            return slot;
        }
    }
    return nullptr;
}

void Acquire(SessionEntry& entry) {
    if (entry.lock.try_lock()) {
        return;
    }
    entry.waiters.fetch_add(1);
    entry.lock.lock();
    entry.waiters.fetch_sub(1);
}

}  // namespace

CallScope::CallScope() {
    Holdings& holdings = ThreadHoldings();
    ++holdings.depth;
    mark_ = holdings.held.size();
}

CallScope::~CallScope() {
    Holdings& holdings = ThreadHoldings();
    while (holdings.held.size() > mark_) {
        holdings.held.back()->lock.unlock();
        holdings.held.pop_back();
    }
    --holdings.depth;
}

DriverSession* FindSession(ViSession vi) {
    if (vi == 0) {
        return nullptr;
    }
    Holdings& holdings = ThreadHoldings();
    for (const Slot& entry : holdings.held) {
        if (entry->record.vi == vi) {
            return &entry->record;
        }
    }
    Slot entry = Lookup(vi);
    if (!entry || holdings.depth == 0) {
        return entry ? &entry->record : nullptr;
    }
    // Listed before it is locked: a failed allocation must not leave a lock
    // that no scope knows to release.
    holdings.held.push_back(entry);
    Acquire(*entry);
    // Closed while this thread waited: the handle names nothing any more.
    if (entry->record.vi != vi) {
        entry->lock.unlock();
        holdings.held.pop_back();
        return nullptr;
    }
    return &entry->record;
}

bool ClosedRecordInTable() {
    std::lock_guard<platform::Lock> guard(TableLock());
    for (const Slot& slot : Slots()) {
        if (slot && slot->record.vi == 0) {
            return true;
        }
    }
    return false;
}

DriverSession* RegisterSession(ViSession vi) {
    auto entry = std::make_shared<SessionEntry>();
    entry->record.vi = vi;
    Holdings& holdings = ThreadHoldings();
    const bool inCall = holdings.depth > 0;
    if (inCall) {
        holdings.held.push_back(entry);
        entry->lock.lock();  // before any other thread can see the record
    }
    Slot replaced;  // a closed record, let go of after the table lock
    bool placed = false;
    {
        std::lock_guard<platform::Lock> guard(TableLock());
        for (Slot& slot : Slots()) {
            if (!slot || slot->record.vi == 0) {
                replaced = std::move(slot);
                slot = entry;
                placed = true;
                break;
            }
        }
    }
    if (!placed) {
        if (inCall) {
            entry->lock.unlock();
            holdings.held.pop_back();
        }
        return nullptr;
    }
    return &entry->record;
}

void MarkSessionClosed(DriverSession& session) {
    std::lock_guard<platform::Lock> guard(TableLock());
    session.vi = 0;
}

std::vector<ViSession> OpenSessionHandles() {
    std::vector<ViSession> handles;
    std::lock_guard<platform::Lock> guard(TableLock());
    for (const Slot& slot : Slots()) {
        if (slot && slot->record.vi != 0) {
            handles.push_back(slot->record.vi);
        }
    }
    return handles;
}

int CallsWaitingFor(ViSession vi) {
    const Slot entry = vi == 0 ? nullptr : Lookup(vi);
    return entry ? entry->waiters.load() : 0;
}

void ResetSessionTableForTesting() {
    std::lock_guard<platform::Lock> guard(TableLock());
    for (Slot& slot : Slots()) {
        slot.reset();
    }
}

}  // namespace vorpel
