// The lock rules between the sessions of one card, step by step.
#include "resource_locks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "card.h"

namespace {

// Sessions A, B and C of one card, D of another.
constexpr ViSession A = 1;
constexpr ViSession B = 2;
constexpr ViSession C = 3;
constexpr ViSession D = 4;
constexpr ViAccessMode X = VI_EXCLUSIVE_LOCK;
constexpr ViAccessMode S = VI_SHARED_LOCK;

enum class Op { Lock, Unlock, Close };

struct Step {
    ViSession who;
    Op op;
    ViAccessMode type;
    const char* key;
    ViStatus expected;
};

struct LockCase {
    const char* name;
    std::vector<Step> steps;
    std::set<ViSession> mayAccess;  // of A, B, C and D after the steps
    ViAccessMode state;             // of the first card
};

// gtest names a failing case by this, not by its bytes.
void PrintTo(const LockCase& c, std::ostream* out) { *out << c.name; }

Step Lock(ViSession who, ViAccessMode type, const char* key, ViStatus expected) {
    return {who, Op::Lock, type, key, expected};
}
Step Unlock(ViSession who, ViStatus expected) { return {who, Op::Unlock, 0, nullptr, expected}; }
Step Close(ViSession who) { return {who, Op::Close, 0, nullptr, VI_SUCCESS}; }

class LockRules : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockRules, SessionsGetAndKeepOffAsTheLocksSay) {
    const LockCase& c = GetParam();
    sim::Card card("PXI0::10::INSTR");
    sim::Card other("PXI0::11::INSTR");
    const auto cardOf = [&](ViSession s) { return s == D ? &other : &card; };
    sim::ResourceLocks locks;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        ViStatus status = VI_SUCCESS;
        switch (step.op) {
            case Op::Lock:
                status = locks.Lock(step.who, cardOf(step.who), step.type, step.key).status;
                break;
            case Op::Unlock:
                status = locks.Unlock(step.who);
                break;
            case Op::Close:
                locks.Forget(step.who);
                break;
        }
        EXPECT_EQ(status, step.expected) << "step " << i;
    }
    for (ViSession s : {A, B, C, D}) {
        EXPECT_EQ(locks.MayAccess(s, cardOf(s)), c.mayAccess.count(s) == 1) << "session " << s;
    }
    EXPECT_EQ(locks.StateOf(&card), c.state);
    EXPECT_EQ(locks.StateOf(&other), VI_NO_LOCK);
}

const std::string kLongKey(sim::kMaxLockKey + 1, 'k');

INSTANTIATE_TEST_SUITE_P(
    Steps, LockRules,
    ::testing::Values(
        LockCase{"NoLockNoRefusal", {}, {A, B, C, D}, VI_NO_LOCK},
        LockCase{"ExclusiveKeepsTheCardsOtherSessionsOff",
                 {Lock(A, X, nullptr, VI_SUCCESS), Lock(B, X, nullptr, VI_ERROR_RSRC_LOCKED),
                  Lock(B, S, nullptr, VI_ERROR_RSRC_LOCKED)},
                 {A, D},
                 X},
        LockCase{"ExclusiveNestsAndComesUndoneOneUnlockAtATime",
                 {Lock(A, X, nullptr, VI_SUCCESS), Lock(A, X, nullptr, VI_SUCCESS_NESTED_EXCLUSIVE),
                  Unlock(A, VI_SUCCESS_NESTED_EXCLUSIVE), Unlock(A, VI_SUCCESS), Unlock(A, VI_ERROR_SESN_NLOCKED)},
                 {A, B, C, D},
                 VI_NO_LOCK},
        LockCase{"SharedAdmitsTheSessionsWithItsKey",
                 {Lock(A, S, "k1", VI_SUCCESS), Lock(B, S, "k1", VI_SUCCESS), Lock(C, S, nullptr, VI_ERROR_RSRC_LOCKED),
                  Lock(C, S, "k2", VI_ERROR_INV_ACCESS_KEY), Lock(C, X, nullptr, VI_ERROR_RSRC_LOCKED)},
                 {A, B, D},
                 S},
        LockCase{"SharedNestsWithoutItsKeyButNotWithAnother",
                 {Lock(A, S, "k", VI_SUCCESS), Lock(A, S, nullptr, VI_SUCCESS_NESTED_SHARED),
                  Lock(A, S, "other", VI_ERROR_INV_ACCESS_KEY), Unlock(A, VI_SUCCESS_NESTED_SHARED)},
                 {A, D},
                 S},
        LockCase{"AHolderOfTheOnlySharedLockMayAlsoTakeItExclusively",
                 {Lock(A, S, "k", VI_SUCCESS), Lock(A, X, nullptr, VI_SUCCESS), Lock(B, S, "k", VI_ERROR_RSRC_LOCKED),
                  Unlock(A, VI_SUCCESS_NESTED_SHARED), Lock(B, S, "k", VI_SUCCESS)},
                 {A, B, D},
                 S},
        LockCase{"NoExclusiveLockWhileOthersShare",
                 {Lock(A, S, "k", VI_SUCCESS), Lock(B, S, "k", VI_SUCCESS), Lock(A, X, nullptr, VI_ERROR_RSRC_LOCKED),
                  Unlock(B, VI_SUCCESS), Lock(A, X, nullptr, VI_SUCCESS)},
                 {A, D},
                 X},
        LockCase{"TheLastSharerLettingGoFreesTheKey",
                 {Lock(A, S, "k", VI_SUCCESS), Unlock(A, VI_SUCCESS), Lock(B, S, "new", VI_SUCCESS)},
                 {B, D},
                 S},
        LockCase{"ClosingLetsEveryLockOfTheSessionGo",
                 {Lock(A, X, nullptr, VI_SUCCESS), Lock(A, X, nullptr, VI_SUCCESS_NESTED_EXCLUSIVE), Close(A),
                  Lock(B, X, nullptr, VI_SUCCESS), Unlock(A, VI_ERROR_SESN_NLOCKED)},
                 {B, D},
                 X},
        LockCase{"OnlyTheTwoLockTypes",
                 {Lock(A, VI_NO_LOCK, nullptr, VI_ERROR_INV_LOCK_TYPE), Lock(A, 3, nullptr, VI_ERROR_INV_LOCK_TYPE),
                  Lock(A, S, kLongKey.c_str(), VI_ERROR_INV_ACCESS_KEY)},
                 {A, B, C, D},
                 VI_NO_LOCK}),
    [](const ::testing::TestParamInfo<LockCase>& row) { return std::string(row.param.name); });

TEST(LockKeys, ASharedLockWithoutAKeyMakesOneOthersJoinWith) {
    sim::Card card("PXI0::10::INSTR");
    sim::ResourceLocks locks;
    const sim::LockGrant first = locks.Lock(A, &card, S, nullptr);
    ASSERT_EQ(first.status, VI_SUCCESS);
    ASSERT_FALSE(first.key.empty());
    const sim::LockGrant joined = locks.Lock(B, &card, S, first.key.c_str());
    EXPECT_EQ(joined.status, VI_SUCCESS);
    EXPECT_EQ(joined.key, first.key);
    // A new lock later gets a key of its own.
    locks.Forget(A);
    locks.Forget(B);
    const sim::LockGrant later = locks.Lock(C, &card, S, "");
    EXPECT_EQ(later.status, VI_SUCCESS);
    EXPECT_NE(later.key, first.key);
}

}  // namespace
