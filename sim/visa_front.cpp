// The simulated card behind the VISA C entry points, so the driver (or any
// VISA program) can load this library in place of a real VISA library.
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "visa_system.h"

namespace {

constexpr std::string_view kDefaultResource = "PXI0::10::INSTR";

// One system per process: every handle the caller holds refers to it. The
// lock makes the front safe for a driver that calls from several threads.
struct Front {
    std::mutex lock;
    sim::VisaSystem system;

    Front() {
        const char* listed = std::getenv("VORPEL_SIM_RESOURCES");
        std::string_view names = listed != nullptr ? listed : "";
        bool added = false;
        while (!names.empty()) {
            const auto comma = names.find(',');
            std::string_view name = names.substr(0, comma);
            names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
            // "A, B" is read as two cards, not as a name starting with a space.
            const auto first = name.find_first_not_of(" \t");
            if (first == std::string_view::npos) {
                continue;
            }
            name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
            system.AddCard(std::string(name));
            added = true;
        }
        if (!added) {
            system.AddCard(std::string(kDefaultResource));
        }
    }
};

Front& TheFront() {
    // Built on first use so the environment is read when the caller starts
    // using VISA, not when the library is loaded.
    static Front front;
    return front;
}

template <typename Fn>
ViStatus Locked(Fn&& fn) {
    Front& front = TheFront();
    std::lock_guard<std::mutex> guard(front.lock);
    return fn(front.system);
}

}  // namespace

#define VORPEL_SIM_EXPORT extern "C" __attribute__((visibility("default")))

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viOpenDefaultRM(ViSession* resourceManager) {
    return Locked([&](sim::VisaSystem& s) { return s.OpenDefaultRM(resourceManager); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viOpen(ViSession resourceManager, ViRsrc name, ViAccessMode mode,
                                                   ViUInt32 timeout, ViSession* vi) {
    return Locked([&](sim::VisaSystem& s) { return s.Open(resourceManager, name, mode, timeout, vi); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viGetAttribute(ViObject object, ViAttr attribute, void* value) {
    return Locked([&](sim::VisaSystem& s) { return s.GetAttribute(object, attribute, value); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viClose(ViObject object) {
    return Locked([&](sim::VisaSystem& s) { return s.Close(object); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viIn32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32* value) {
    return Locked([&](sim::VisaSystem& s) { return s.In32(vi, space, offset, value); });
}

VORPEL_SIM_EXPORT ViStatus VORPEL_VISA_CALL viOut32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 value) {
    return Locked([&](sim::VisaSystem& s) { return s.Out32(vi, space, offset, value); });
}

// The driver loads these through the typedefs; a signature drifting from
// them would only show as a crash at run time.
static_assert(std::is_same_v<decltype(&viOpenDefaultRM), ViOpenDefaultRMFn>);
static_assert(std::is_same_v<decltype(&viOpen), ViOpenFn>);
static_assert(std::is_same_v<decltype(&viGetAttribute), ViGetAttributeFn>);
static_assert(std::is_same_v<decltype(&viClose), ViCloseFn>);
static_assert(std::is_same_v<decltype(&viIn32), ViIn32Fn>);
static_assert(std::is_same_v<decltype(&viOut32), ViOut32Fn>);
