// Each export's parameter bytes under the 32-bit rule (8 for ViReal64, 4 for
// everything else) must match the byte count its decorated name carries, so
// a signature that drifts from the published interface cannot build. On
// 32-bit Windows the linker checks the same counts once more through the
// module-definition file.
#include <type_traits>

#include "vorpel.h"

namespace {

template <typename Result, typename... Args>
constexpr int ParameterBytes(Result(VORPEL_CALL*)(Args...)) {
    return (0 + ... + (std::is_same_v<std::remove_cv_t<Args>, double> ? 8 : 4));
}

#define VORPEL_EXPORT(name, bytes)                  \
    static_assert(ParameterBytes(&name) == (bytes), \
                  #name " does not take the " #bytes " parameter bytes of its decorated name");
#include "frame/export_list.h"
#undef VORPEL_EXPORT

}  // namespace
