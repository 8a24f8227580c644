#include "state_keeper.h"

#include "state_image.h"

namespace sim {

namespace {

// What the path holds, as far as keeping the cards goes.
enum class Holds { Nothing, Empty, Current, Older, Newer, Foreign, Link, Special, Unreadable };

enum class Action { Restore, Fresh, Refuse };

struct Rule {
    Holds holds;
    Action plain;      // at an ordinary first open
    Action fresh;      // at a first open asked to start fresh; also whether a save may replace it
    ViStatus refusal;  // what a refused open returns
    const char* says;  // about the file, after its name; nullptr: nothing to say
    const char* then;  // what happens, and what the user can do
};

// A file of our own that cannot be read back is what a crash or an upgrade
// leaves: the cards start fresh, loudly. Anything that is not ours is
// never read as a card and never replaced; neither is an image that only a
// later version understands, unless the user asks to start fresh.
constexpr Rule kRules[] = {
    {Holds::Nothing, Action::Fresh, Action::Fresh, VI_SUCCESS, nullptr, nullptr},
    {Holds::Empty, Action::Fresh, Action::Fresh, VI_SUCCESS, nullptr, nullptr},
    {Holds::Current, Action::Restore, Action::Fresh, VI_SUCCESS, nullptr, nullptr},
    {Holds::Older, Action::Fresh, Action::Fresh, VI_SUCCESS, "was saved by an older version of the simulated card",
     "starting with fresh cards; the next save replaces it"},
    {Holds::Newer, Action::Refuse, Action::Fresh, VI_ERROR_FILE_ACCESS,
     "was saved by a newer version of the simulated card",
     "left as it is; use that version, or start fresh to replace it (vorpel --fresh-sim, or VORPEL_SIM_FRESH=1)"},
    {Holds::Foreign, Action::Refuse, Action::Refuse, VI_ERROR_FILE_ACCESS, "is not a state file of the simulated card",
     "left as it is; remove it, or set VORPEL_SIM_STATE to another file"},
    {Holds::Link, Action::Refuse, Action::Refuse, VI_ERROR_FILE_ACCESS, "is a symbolic link",
     "left as it is; set VORPEL_SIM_STATE to the file itself, or remove the link"},
    {Holds::Special, Action::Refuse, Action::Refuse, VI_ERROR_FILE_ACCESS, "is not a regular file",
     "left as it is; remove it, or set VORPEL_SIM_STATE to another file"},
    {Holds::Unreadable, Action::Refuse, Action::Refuse, VI_ERROR_IO, "cannot be read",
     "check its permissions, or set VORPEL_SIM_STATE to another file"},
};

struct Look {
    Holds holds = Holds::Nothing;
    std::string detail;  // the system's reason, or the versions
};

Look LookAt(const StateFile::Found& found) {
    switch (found.kind) {
        case StateFile::Found::Kind::Missing:
            return {Holds::Nothing, {}};
        case StateFile::Found::Kind::Link:
            return {Holds::Link, {}};
        case StateFile::Found::Kind::Special:
            return {Holds::Special, {}};
        case StateFile::Found::Kind::Unreadable:
            return {Holds::Unreadable, found.problem};
        case StateFile::Found::Kind::File:
            break;
    }
    const StateImageHead head = ReadStateImageHead(found.bytes);
    const std::string versions =
        "format " + std::to_string(head.version) + "; this one reads format " + std::to_string(kStateImageVersion);
    switch (head.kind) {
        case StateImageKind::Empty:
            return {Holds::Empty, {}};
        case StateImageKind::Foreign:
            return {Holds::Foreign, {}};
        case StateImageKind::Older:
            return {Holds::Older, versions};
        case StateImageKind::Newer:
            return {Holds::Newer, versions};
        case StateImageKind::Current:
            break;
    }
    return {Holds::Current, {}};
}

const Rule& RuleFor(Holds holds) {
    for (const Rule& rule : kRules) {
        if (rule.holds == holds) {
            return rule;
        }
    }
    return kRules[0];
}

// "is a symbolic link", with the detail behind it in brackets.
std::string Says(const Rule& rule, const Look& look) {
    std::string says = rule.says != nullptr ? rule.says : "";
    if (!look.detail.empty()) {
        says += " (" + look.detail + ")";
    }
    return says;
}

// The image of cards fresh from power-on: every card as its constructor
// builds it, the clock where it stands.
void PowerUpFresh(VisaSystem& system, uint64_t wallClockNs) { RestoreStateImage(system, {}, wallClockNs); }

}  // namespace

KeepResult StateKeeper::PowerUp(VisaSystem& system, uint64_t wallClockNs, std::chrono::milliseconds wait) {
    const std::string named = "state file " + path_ + " ";
    switch (file_.Acquire(path_, wait)) {
        case StateFile::Outcome::Locked:
            return {VI_ERROR_RSRC_LOCKED,
                    named + "is in use by another program (waited " + std::to_string(wait.count() / 1000) + " s)"};
        case StateFile::Outcome::Unusable:
            return {VI_ERROR_IO, named + "cannot be used: " + file_.Problem()};
        case StateFile::Outcome::Held:
            break;
    }
    // Read at every first open, never kept from the last: another program
    // may have used the card since this one last closed it.
    const StateFile::Found head = file_.Read(kStateImageHeadBytes);
    const Look look = LookAt(head);
    const Rule& rule = RuleFor(look.holds);
    const Action action = fresh_ ? rule.fresh : rule.plain;
    if (action == Action::Refuse) {
        file_.Release();
        return {rule.refusal, named + Says(rule, look) + ": " + rule.then};
    }
    const bool wasFresh = fresh_;
    fresh_ = false;
    if (action == Action::Restore) {
        // One larger than any card's image is damaged, and not worth reading.
        if (head.size <= StateFile::kMaxBytes &&
            RestoreStateImage(system, file_.Read(StateFile::kMaxBytes).bytes, wallClockNs)) {
            return {};
        }
        PowerUpFresh(system, wallClockNs);
        return {VI_SUCCESS, named + "is damaged or cut short: starting with fresh cards; the next save replaces it"};
    }
    PowerUpFresh(system, wallClockNs);
    if (wasFresh || rule.says == nullptr) {
        return {};
    }
    return {VI_SUCCESS, named + Says(rule, look) + ": " + rule.then};
}

KeepResult StateKeeper::PowerDown(VisaSystem& system, uint64_t wallClockNs) {
    if (!file_.Held()) {
        return {};
    }
    const std::string named = "state file " + path_ + " ";
    KeepResult result;
    // What a fresh start may replace, a save may; something else put there
    // meanwhile stays.
    const Look look = LookAt(file_.Read(kStateImageHeadBytes));
    const Rule& rule = RuleFor(look.holds);
    if (rule.fresh == Action::Refuse) {
        result = {VI_ERROR_IO, named + "not saved: what is there now " + Says(rule, look) + "; left as it is"};
    } else if (const std::string problem = file_.Write(SaveStateImage(system, wallClockNs)); !problem.empty()) {
        result = {VI_ERROR_IO, named + problem};
    }
    file_.Release();
    return result;
}

}  // namespace sim
