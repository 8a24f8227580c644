#include "resource_locks.h"

namespace sim {

bool ResourceLocks::OtherExclusive(ViSession session, const Card* card) const {
    for (const auto& [other, held] : held_) {
        if (other != session && held.card == card && held.exclusive > 0) {
            return true;
        }
    }
    return false;
}

std::string ResourceLocks::OthersKey(ViSession session, const Card* card) const {
    for (const auto& [other, held] : held_) {
        if (other != session && held.card == card && held.shared > 0) {
            return held.key;
        }
    }
    return "";
}

LockGrant ResourceLocks::Lock(ViSession session, const Card* card, ViAccessMode type, const char* requestedKey) {
    if (type != VI_EXCLUSIVE_LOCK && type != VI_SHARED_LOCK) {
        return {VI_ERROR_INV_LOCK_TYPE, ""};
    }
    const std::string asked = requestedKey != nullptr ? requestedKey : "";
    if (asked.size() > kMaxLockKey) {
        return {VI_ERROR_INV_ACCESS_KEY, ""};
    }
    const std::string othersKey = OthersKey(session, card);
    if (OtherExclusive(session, card) || (type == VI_EXCLUSIVE_LOCK && !othersKey.empty())) {
        return {VI_ERROR_RSRC_LOCKED, ""};
    }
    Held& mine = held_[session];
    mine.card = card;
    if (type == VI_EXCLUSIVE_LOCK) {
        return {++mine.exclusive > 1 ? VI_SUCCESS_NESTED_EXCLUSIVE : VI_SUCCESS, ""};
    }
    // The key the card's shared lock has now, if any session holds one.
    const std::string current = mine.shared > 0 ? mine.key : othersKey;
    if (current.empty()) {
        mine.key = asked.empty() ? "vorpel-simcard-shared-" + std::to_string(++keysMade_) : asked;
    } else if (asked.empty() ? mine.shared == 0 : asked != current) {
        // Without a key a session can only nest a lock it holds; a wrong
        // key never opens the lock, however long one waits.
        const ViStatus refused = asked.empty() ? VI_ERROR_RSRC_LOCKED : VI_ERROR_INV_ACCESS_KEY;
        if (mine.exclusive == 0 && mine.shared == 0) {
            held_.erase(session);
        }
        return {refused, ""};
    } else {
        mine.key = current;
    }
    return {++mine.shared > 1 ? VI_SUCCESS_NESTED_SHARED : VI_SUCCESS, mine.key};
}

ViStatus ResourceLocks::Unlock(ViSession session) {
    const auto it = held_.find(session);
    if (it == held_.end()) {
        return VI_ERROR_SESN_NLOCKED;
    }
    Held& mine = it->second;
    if (mine.exclusive > 0) {
        --mine.exclusive;
    } else {
        --mine.shared;
    }
    if (mine.exclusive > 0) {
        return VI_SUCCESS_NESTED_EXCLUSIVE;
    }
    if (mine.shared > 0) {
        return VI_SUCCESS_NESTED_SHARED;
    }
    held_.erase(it);
    return VI_SUCCESS;
}

void ResourceLocks::Forget(ViSession session) { held_.erase(session); }

bool ResourceLocks::MayAccess(ViSession session, const Card* card) const {
    const auto mine = held_.find(session);
    const bool holds = mine != held_.end();
    return !OtherExclusive(session, card) && (holds || OthersKey(session, card).empty());
}

ViAccessMode ResourceLocks::StateOf(const Card* card) const {
    ViAccessMode state = VI_NO_LOCK;
    for (const auto& [session, held] : held_) {
        if (held.card == card) {
            state = held.exclusive > 0 ? VI_EXCLUSIVE_LOCK : state == VI_NO_LOCK ? VI_SHARED_LOCK : state;
        }
    }
    return state;
}

}  // namespace sim
