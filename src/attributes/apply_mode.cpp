#include "attributes/apply_mode.h"

namespace vorpel {

ViStatus RunApplier(Applier applier, DriverSession& /*session*/, int32_t applyMode) {
    if (applier == Applier::kNone || applyMode == kApplyModeStoreOnly) {
        return VI_SUCCESS;
    }
    // The register writers of the appliers arrive with commit and are
    // dispatched from here. Until then a request to write is refused rather
    // than reported as applied.
    return VORPEL_ERROR_VISA_NIMPL_OPER;
}

}  // namespace vorpel
