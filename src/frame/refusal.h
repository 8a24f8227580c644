#pragma once
// Why the library refused a call, in words a person can act on.
//
// A status alone names a class of failure (-4020 covers a dozen time
// relations); the check that decides it knows which value broke which limit.
// It says so with Refuse(), which only notes the detail for the call in
// progress on this thread; the call frame (Guarded, call_frame.h) settles it
// into the session the call worked on when the call returns that very
// status, so a detail never belongs to another status than the one returned.
// Checks stay free of sessions and of the frame: outside a call (a unit test
// of a check) the note is simply the thread's last one.
#include <string>

#include "vorpel.h"

namespace vorpel {

struct DriverSession;

struct RefusalDetail {
    ViStatus status = VI_SUCCESS;
    ViAttr attribute = 0;  // the VORPEL_ATTR_ id the detail blames, or 0
    std::string text;
};

// Notes why the call in progress refuses, and returns status so a check can
// write `return Refuse(...)`.
ViStatus Refuse(ViStatus status, ViAttr attribute, std::string text);

// Puts `where` ("channel 1: ") before the noted detail when the detail is
// the one of status, so a refusal found in a loop names its place; returns
// status.
ViStatus RefusedAt(ViStatus status, const std::string& where);

// For the calls that only read the session's error record: their own
// failures (a null buffer) say nothing about the card, and must not take
// away the detail the caller is asking for.
void LeaveRefusalAsItIs();

// Opened by the call frame around each exported call. The outermost scope
// forgets what an earlier call noted, and when the call ends hands the
// session the call worked on (the first it found) the detail of the status
// it returns: a failure with a matching note replaces the session's detail,
// a failure without one (a VISA failure, an exception) clears it, and a
// success leaves it as it was.
class RefusalScope {
public:
    RefusalScope();
    ~RefusalScope();
    RefusalScope(const RefusalScope&) = delete;
    RefusalScope& operator=(const RefusalScope&) = delete;

    void Settle(ViStatus status);

private:
    bool outermost_;
    bool settled_ = false;
};

}  // namespace vorpel
