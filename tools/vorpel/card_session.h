#pragma once
// Opening the card for a command, and reporting each step: a failure shows
// its status, the library's text for it and what to try.
#include <string>

#include "refusal_hints.h"
#include "vorpel.h"

namespace vorpel::tool {

struct Context;

// The library's text for a status (Vorpel_StatusDesc), "Success." for 0;
// empty for a number that is no status of this driver.
std::string StatusText(ViStatus status);

// The library's detail of the session's most recent refusal
// (Vorpel_GetErrorDetail); status 0 and no text when it has none.
RefusalDetail ReadRefusalDetail(ViSession vi);

// A suggestion for a failed status, nullptr when there is nothing better
// than the text.
const char* HintFor(ViStatus status);

// "  what: ok" on success; otherwise "error: what: STATUS TEXT", then
// "  why: " and `why` when the command could tell which of its values the
// card refused, else the library's detail of the refusal when the open
// session has one for this status, else "  try: " and the status's general
// hint.
// True on success.
bool Report(const std::string& what, ViStatus status, const std::string& why = {});

// Quiet on success; the error report otherwise.
bool Check(const std::string& what, ViStatus status, const std::string& why = {});
// Reports a session's close that failed (the simulated card could not save
// the card) and marks the command failed, whatever else it did.
void CheckClose(Context& context, ViStatus status);

// An open session, closed at the end of the command; a close that fails
// is printed and marks the context, so the command's exit status says so.
class CardSession {
public:
    CardSession() = default;
    CardSession(const CardSession&) = delete;
    CardSession& operator=(const CardSession&) = delete;
    ~CardSession();

    // Checks the VISA library, then opens the context's resource (both
    // channels). On failure prints why and returns the exit code to use.
    int Open(Context& context, bool reset);
    ViSession Handle() const { return vi_; }

private:
    ViSession vi_ = VI_NULL;
    Context* context_ = nullptr;
};

}  // namespace vorpel::tool
