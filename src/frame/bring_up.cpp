#include "frame/open_close.h"

namespace vorpel {

ViStatus BringUpAtOpen(DriverSession& /*session*/, ViSession /*vi*/, ViConstString /*channelName*/) {
    return VI_SUCCESS;
}

}  // namespace vorpel
