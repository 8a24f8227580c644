#include "frame/session_table.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "platform/lock.h"

namespace vorpel {

namespace {

// The lock that serializes the calls of every session on one card.
struct CardEntry {
    platform::Lock lock;
    std::atomic<int> waiters{0};
};

using Card = std::shared_ptr<CardEntry>;

// A record with the lock that serializes the calls on it, and its card.
// Shared: a thread waiting for the lock keeps the record (and the card
// entry) alive even when an open reuses its slot meanwhile.
struct SessionEntry {
    platform::Lock lock;
    std::atomic<int> waiters{0};
    Card card;  // set before any other thread can see the record
    DriverSession record;
};

using Slot = std::shared_ptr<SessionEntry>;

// Process-wide by design: a handle from one open is usable from anywhere in
// the caller's program. Closed records stay until an open reuses their slot.
std::array<Slot, kSessionSlots>& Slots() {
    static std::array<Slot, kSessionSlots> slots;
    return slots;
}

// The card entries by resource name in lower case. Only the records and the
// calls holding or waiting for an entry keep it: one nobody holds any more is
// dropped at the next open, so the index stays as small as the table.
using CardIndex = std::map<std::string, std::weak_ptr<CardEntry>>;

CardIndex& CardsByName() {
    static CardIndex cards;
    return cards;
}

// Guards the slots, every record's handle and the card index: a handle
// changes only with this lock and the record's own lock both held, so a
// lookup under this lock alone sees a settled handle. Never held while
// waiting for a record or a card.
platform::Lock& TableLock() {
    static platform::Lock lock;
    return lock;
}

// The records and cards this thread holds in its current call, innermost
// last.
struct Holdings {
    int depth = 0;
    std::vector<Slot> held;
    std::vector<Card> cards;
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

// Resource names are compared without regard to case, as VISA compares them.
std::string CardKey(const char* resourceName) {
    std::string key = resourceName != nullptr ? resourceName : "";
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return key;
}

// The entry of the named card, made when no record or call holds one.
Card CardNamed(const char* resourceName) {
    std::string key = CardKey(resourceName);
    std::lock_guard<platform::Lock> guard(TableLock());
    CardIndex& cards = CardsByName();
    std::erase_if(cards, [](const CardIndex::value_type& card) { return card.second.expired(); });
    std::weak_ptr<CardEntry>& known = cards[std::move(key)];
    Card card = known.lock();
    if (!card) {
        card = std::make_shared<CardEntry>();
        known = card;
    }
    return card;
}

// Counts the thread as a waiter while it waits, so tests can see a call
// stand still without timing it.
template <typename Entry>
void Acquire(Entry& entry) {
    if (entry.lock.try_lock()) {
        return;
    }
    entry.waiters.fetch_add(1);
    entry.lock.lock();
    entry.waiters.fetch_sub(1);
}

// Takes the card unless this thread holds it already. The caller has made
// room for one more card in holdings.cards, so nothing here can fail between
// listing the lock and taking it.
void HoldCard(Holdings& holdings, const Card& card) {
    if (std::find(holdings.cards.begin(), holdings.cards.end(), card) != holdings.cards.end()) {
        return;
    }
    holdings.cards.push_back(card);
    Acquire(*card);
}

}  // namespace

CallScope::CallScope() {
    Holdings& holdings = ThreadHoldings();
    ++holdings.depth;
    recordMark_ = holdings.held.size();
    cardMark_ = holdings.cards.size();
}

CallScope::~CallScope() {
    Holdings& holdings = ThreadHoldings();
    while (holdings.cards.size() > cardMark_) {
        holdings.cards.back()->lock.unlock();
        holdings.cards.pop_back();
    }
    while (holdings.held.size() > recordMark_) {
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
    // A record this thread holds comes with its card, taken in the same call.
    for (const Slot& entry : holdings.held) {
        if (entry->record.vi == vi) {
            return &entry->record;
        }
    }
    Slot entry = Lookup(vi);
    if (!entry || holdings.depth == 0) {
        return entry ? &entry->record : nullptr;
    }
    // Listed before they are locked: a failed allocation must not leave a
    // lock that no scope knows to release.
    holdings.held.push_back(entry);
    holdings.cards.reserve(holdings.cards.size() + 1);
    Acquire(*entry);
    // Closed while this thread waited: the handle names nothing any more.
    if (entry->record.vi != vi) {
        entry->lock.unlock();
        holdings.held.pop_back();
        return nullptr;
    }
    HoldCard(holdings, entry->card);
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

DriverSession* RegisterSession(ViSession vi, const char* resourceName) {
    auto entry = std::make_shared<SessionEntry>();
    entry->record.vi = vi;
    entry->card = CardNamed(resourceName);
    Holdings& holdings = ThreadHoldings();
    const bool inCall = holdings.depth > 0;
    if (inCall) {
        holdings.held.push_back(entry);
        holdings.cards.reserve(holdings.cards.size() + 1);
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
    // Only now that the open will go ahead does it wait for the card: other
    // threads that find the record meanwhile wait for it, not for the card.
    if (inCall) {
        HoldCard(holdings, entry->card);
    }
    return &entry->record;
}

DriverSession* SessionOfThisCall() {
    const Holdings& holdings = ThreadHoldings();
    return holdings.depth > 0 && !holdings.held.empty() ? &holdings.held.front()->record : nullptr;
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

int CallsWaitingForCardOf(ViSession vi) {
    const Slot entry = vi == 0 ? nullptr : Lookup(vi);
    return entry ? entry->card->waiters.load() : 0;
}

void ResetSessionTableForTesting() {
    std::lock_guard<platform::Lock> guard(TableLock());
    for (Slot& slot : Slots()) {
        slot.reset();
    }
    CardsByName().clear();
}

}  // namespace vorpel
