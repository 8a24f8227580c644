#pragma once
// The locks sessions hold on the cards they opened (viLock / viUnlock, and
// viOpen asking for one). An exclusive lock keeps every other session of
// the card away from it; a shared lock keeps away the sessions that do not
// hold it, and a session joins it with its key. Locks nest: each lock is
// undone by one unlock. Only bookkeeping: waiting for a lock to come free
// is the caller's.
#include <cstdint>
#include <map>
#include <string>

#include "visa_client_abi.h"

namespace sim {

class Card;

// What a lock request gets: its status, and the shared lock's key.
struct LockGrant {
    ViStatus status = VI_SUCCESS;
    std::string key;
};

// A shared lock's key is written into VISA's 256-byte buffer, NUL included.
inline constexpr size_t kMaxLockKey = 255;

class ResourceLocks {
public:
    // `session` (of `card`) asks for a lock of `type`. A shared lock takes
    // `requestedKey` to join the sessions that share it, or to name a new
    // one; null or empty names a new lock with a key of its own making.
    // VI_ERROR_RSRC_LOCKED while another session's lock stands in the way
    // (it may come free), VI_ERROR_INV_ACCESS_KEY for a key the card's
    // shared lock does not have, VI_ERROR_INV_LOCK_TYPE for a type that is
    // neither lock. A nested lock answers VI_SUCCESS_NESTED_EXCLUSIVE or
    // VI_SUCCESS_NESTED_SHARED.
    LockGrant Lock(ViSession session, const Card* card, ViAccessMode type, const char* requestedKey);
    // Undoes the session's latest lock, an exclusive one first: VI_SUCCESS
    // when it holds no lock any more, the nested status of the lock it
    // still holds, VI_ERROR_SESN_NLOCKED when it held none.
    ViStatus Unlock(ViSession session);
    // A closed session lets go of every lock it held.
    void Forget(ViSession session);
    // Whether `session` may read or write its card now.
    bool MayAccess(ViSession session, const Card* card) const;
    // How the card is locked: VI_EXCLUSIVE_LOCK, VI_SHARED_LOCK or VI_NO_LOCK.
    ViAccessMode StateOf(const Card* card) const;

private:
    struct Held {
        const Card* card = nullptr;
        uint32_t exclusive = 0;  // how many times, nested
        uint32_t shared = 0;
        std::string key;  // of the shared lock
    };

    // The lock `session`'s card holds for sessions other than `session`:
    // whether one of them holds it exclusively, and the key of the shared
    // lock they hold (empty: none).
    bool OtherExclusive(ViSession session, const Card* card) const;
    std::string OthersKey(ViSession session, const Card* card) const;

    std::map<ViSession, Held> held_;
    uint64_t keysMade_ = 0;
};

}  // namespace sim
