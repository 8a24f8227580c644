#pragma once
// The body of an export whose work the card cannot do yet: it runs the call
// frame, so handle and channel refusals are already the final ones, and then
// reports -5066 as the session's last error.
#include "frame/call_frame.h"

namespace vorpel {

ViStatus NotImplemented(ViSession vi, const char* channelName);
ViStatus NotImplemented(ViSession vi);

}  // namespace vorpel
