#include "visa_setup.h"

#include <cstdlib>
#include <fstream>
#include <memory>

#include "console.h"
#include "host.h"
#include "hw/register_map.h"
#include "platform/visa_abi.h"
#include "vorpel.h"

namespace vorpel::tool {

namespace {

// Bit 0 of the busy-status word: set while the output plays.
constexpr ViUInt32 kOutputBusyBit = 0x1;
constexpr const char* kEntryPoints[] = {"viOpenDefaultRM", "viOpen", "viGetAttribute", "viClose", "viIn32", "viOut32"};

// The simulated card beside the tool, where the system has one there.
std::string BundledSimulatedCard() {
    const std::string dir = host::ProgramFolder();
    if (dir.empty()) {
        return {};
    }
    for (const std::string& candidate : host::BundledSimulatedCards(dir)) {
        if (std::ifstream(candidate).good()) {
            return candidate;
        }
    }
    return {};
}

struct LibraryCloser {
    void operator()(void* library) const { host::CloseLibrary(library); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

Library Open(const std::string& path, std::string* reason) { return Library(host::OpenLibrary(path, reason)); }

template <typename Fn>
Fn Symbol(const Library& library, const char* name) {
    return reinterpret_cast<Fn>(host::LibrarySymbol(library.get(), name));
}

}  // namespace

VisaChoice ChooseVisaLibrary(const std::string* option) {
    if (option != nullptr) {
        return {*option, "--visa", false};
    }
    const char* configured = std::getenv("VORPEL_VISA_LIBRARY");
    if (configured != nullptr && configured[0] != '\0') {
        return {configured, "VORPEL_VISA_LIBRARY", false};
    }
    const std::string bundled = BundledSimulatedCard();
    if (!bundled.empty()) {
        return {bundled, "the simulated card beside the tool", true};
    }
    return {host::SystemVisaLibrary(), "the system's VISA library", false};
}

void UseVisaLibrary(const VisaChoice& choice) { host::SetEnvironment("VORPEL_VISA_LIBRARY", choice.path.c_str()); }

VisaCheck CheckVisaLibrary(const std::string& path) {
    VisaCheck check;
    const Library library = Open(path, &check.reason);
    if (!library) {
        return check;
    }
    for (const char* name : kEntryPoints) {
        if (host::LibrarySymbol(library.get(), name) == nullptr) {
            check.reason = std::string("it has no ") + name + ", so it is not a VISA library";
            return check;
        }
    }
    check.ok = true;
    return check;
}

void ExplainVisaFailure(const VisaChoice& choice, const VisaCheck& check) {
    std::fprintf(Out(),
                 "error: cannot load the VISA library %s (from %s)\n"
                 "  reason: %s\n"
                 "  try: --visa PATH or VORPEL_VISA_LIBRARY=PATH naming a VISA library: your VISA vendor's,\n"
                 "       or the simulated card's %s to work without a card\n",
                 choice.path.c_str(), choice.reason.c_str(), check.reason.c_str(), host::SimulatedCardHint());
}

std::optional<std::string> SimulatedPlaybackCsv(const std::string& path, const std::string& resource, int channel,
                                                double loadOhms) {
    // The driver has loaded this library already; this finds the same copy.
    const Library library = Open(path, nullptr);
    if (!library) {
        return std::nullopt;
    }
    using SetLoadFn = int (*)(const char*, int, double);
    using PlaybackFn = int (*)(const char*, int, char*, size_t);
    const auto setLoad = Symbol<SetLoadFn>(library, "vorpelsim_SetLoad");
    const auto playback = Symbol<PlaybackFn>(library, "vorpelsim_PlaybackCsv");
    if (setLoad == nullptr || playback == nullptr || setLoad(resource.c_str(), channel, loadOhms) != 0) {
        return std::nullopt;
    }
    const int length = playback(resource.c_str(), channel, nullptr, 0);
    if (length < 0) {
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    playback(resource.c_str(), channel, text.data(), text.size());
    text.resize(static_cast<size_t>(length));
    return text;
}

bool IsSimulatedCard(const std::string& path) {
    const Library library = Open(path, nullptr);
    return library && host::LibrarySymbol(library.get(), "vorpelsim_PlaybackCsv") != nullptr;
}

std::optional<bool> OutputBusy(const std::string& path, const std::string& resource) {
    const Library library = Open(path, nullptr);
    if (!library) {
        return std::nullopt;
    }
    const auto openRm = Symbol<ViOpenDefaultRMFn>(library, "viOpenDefaultRM");
    const auto openInstrument = Symbol<ViOpenFn>(library, "viOpen");
    const auto in32 = Symbol<ViIn32Fn>(library, "viIn32");
    const auto closeObject = Symbol<ViCloseFn>(library, "viClose");
    if (openRm == nullptr || openInstrument == nullptr || in32 == nullptr || closeObject == nullptr) {
        return std::nullopt;
    }
    ViSession rm = 0;
    if (openRm(&rm) < VI_SUCCESS) {
        return std::nullopt;
    }
    std::optional<bool> busy;
    ViSession vi = 0;
    // VISA's viOpen takes a non-const name it never writes.
    std::string name = resource;
    if (openInstrument(rm, name.data(), 0, 0, &vi) >= VI_SUCCESS) {
        ViUInt32 word = 0;
        if (in32(vi, VI_PXI_BAR0_SPACE, reg::kBusyStatus, &word) >= VI_SUCCESS) {
            busy = (word & kOutputBusyBit) != 0;
        }
        closeObject(vi);
    }
    closeObject(rm);
    return busy;
}

FoundResources FindInstruments(const std::string& path) {
    FoundResources found;
    const Library library = Open(path, &found.error);
    if (!library) {
        return found;
    }
    using OpenRmFn = ViStatus (*)(ViSession*);
    using FindRsrcFn = ViStatus (*)(ViSession, ViConstString, ViUInt32*, ViUInt32*, ViChar*);
    using FindNextFn = ViStatus (*)(ViUInt32, ViChar*);
    using CloseFn = ViStatus (*)(ViUInt32);
    const auto openRm = Symbol<OpenRmFn>(library, "viOpenDefaultRM");
    const auto findRsrc = Symbol<FindRsrcFn>(library, "viFindRsrc");
    const auto findNext = Symbol<FindNextFn>(library, "viFindNext");
    const auto closeObject = Symbol<CloseFn>(library, "viClose");
    if (openRm == nullptr || findRsrc == nullptr || findNext == nullptr || closeObject == nullptr) {
        found.error = "this VISA library offers no viFindRsrc / viFindNext";
        return found;
    }
    ViSession rm = 0;
    if (openRm(&rm) < 0) {
        found.error = "viOpenDefaultRM failed";
        return found;
    }
    // VISA writes up to 256 characters for a resource name.
    ViChar name[256] = {};
    ViUInt32 list = 0;
    ViUInt32 count = 0;
    const ViStatus status = findRsrc(rm, "?*INSTR", &list, &count, name);
    if (status >= 0) {
        found.names.emplace_back(name);
        for (ViUInt32 i = 1; i < count && findNext(list, name) >= 0; ++i) {
            found.names.emplace_back(name);
        }
        closeObject(list);
    }
    closeObject(rm);
    found.ok = true;  // no match is an empty list, not a failure
    return found;
}

}  // namespace vorpel::tool
