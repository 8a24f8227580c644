// Each export's parameter bytes under the 32-bit rule (8 for ViReal64, 4 for
// everything else) must match the byte count its decorated name carries, so
// a signature that drifts from the published interface cannot build.
#include <type_traits>

#include "vorpel.h"

namespace {

template <typename T>
struct ParameterBytes;

template <typename R, typename... Args>
struct ParameterBytes<R(Args...)> {
    static constexpr int value = (0 + ... + (std::is_same_v<std::remove_cv_t<Args>, double> ? 8 : 4));
};

#define VORPEL_EXPORT(name, bytes)                                              \
    static_assert(ParameterBytes<std::remove_cvref_t<decltype(name)>>::value == (bytes), \
                  #name " does not take the " #bytes " parameter bytes of its decorated name");
#include "frame/export_list.h"
#undef VORPEL_EXPORT

}  // namespace
