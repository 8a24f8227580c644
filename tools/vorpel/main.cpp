// vorpel: command-line access to the card (or the simulated card) through the
// driver's public interface.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "vorpel.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace {

constexpr const char* kDefaultResource = "PXI0::10::INSTR";

std::string Describe(ViSession vi, ViStatus status) {
    if (status == VI_SUCCESS) {
        return "ok";
    }
    ViChar text[256] = {};
    if (vi != 0 && Vorpel_error_message(vi, status, text) == VI_SUCCESS) {
        return std::to_string(status) + " (" + text + ")";
    }
    return std::to_string(status);
}

// Prints a step's outcome; true when it succeeded.
bool Step(ViSession vi, const char* what, ViStatus status) {
    std::printf("== %-58s %s\n", what, Describe(vi, status).c_str());
    std::fflush(stdout);
    return status == VI_SUCCESS;
}

// What the simulated card plays on a channel, when the VISA library in use
// is the simulated card (a real VISA library has no such export).
std::string CardPlayback(const char* resource, int channel) {
#if defined(_WIN32)
    (void)resource;
    (void)channel;
    return {};
#else
    const char* path = std::getenv("VORPEL_VISA_LIBRARY");
    if (path == nullptr || *path == '\0') {
        return {};
    }
    // The driver has loaded this library already; this only finds it again.
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return {};
    }
    using DescribeFn = int (*)(const char*, int, char*, size_t);
    std::string text;
    if (auto describe = reinterpret_cast<DescribeFn>(dlsym(library, "vorpelsim_DescribePlayback"))) {
        const int length = describe(resource, channel, nullptr, 0);
        if (length > 0) {
            std::vector<char> buffer(static_cast<size_t>(length) + 1);
            describe(resource, channel, buffer.data(), buffer.size());
            text = buffer.data();
        }
    }
    dlclose(library);
    return text;
#endif
}

// Opens the card, plays a pulse train on channel 0 and stops it again.
int Demo(const char* resource) {
    ViChar version[16] = {};
    Vorpel_GetLibVersion(version);
    std::printf("Vorpel driver %s\n", version);

    ViSession vi = 0;
    const ViStatus opened = Vorpel_InitializeWithChannels(resource, "", VI_TRUE, 0, &vi);
    if (!Step(vi, "open both channels with reset", opened)) {
        // A failed open leaves no session to ask for the text.
        char code[16];
        std::snprintf(code, sizeof code, "%ld", static_cast<long>(opened));
        char* codes[] = {code};
        vorpel::tool::Explain(1, codes);
        std::printf("Is VORPEL_VISA_LIBRARY set to a VISA library (or the simulated card's)?\n");
        return 1;
    }

    bool ok = Step(vi, "pulse: 0 V base, 2.5 V top, 100 ns delay, 500 ns wide",
                   Vorpel_ConfigurePrimaryPulse(vi, "0", 0.0, 2.5, 100e-9, 500e-9, 20e-9, 40e-9));
    ok = ok && Step(vi, "period 2 us, 3 pulses", [&] {
             const ViStatus status = Vorpel_ConfigurePulsePeriod(vi, "0", 2e-6);
             return status != VI_SUCCESS ? status : Vorpel_ConfigurePulseCount(vi, "0", 3);
         }());
    ok = ok && Step(vi, "build the pulse on channel 0", Vorpel_CreatePulseWaveform(vi, "0"));
    ok = ok && Step(vi, "commit channel 0 (download)", Vorpel_CommitWithChannels(vi, "0"));
    ok = ok && Step(vi, "initiate channel 0", Vorpel_InitiateWithChannels(vi, "0"));
    if (ok) {
        ViBoolean done = VI_FALSE;
        ViStatus status = VI_SUCCESS;
        int polls = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (status == VI_SUCCESS && done == VI_FALSE && std::chrono::steady_clock::now() < until) {
            status = Vorpel_IsDone(vi, "0", &done);
            ++polls;
            if (status == VI_SUCCESS && done == VI_FALSE) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        const std::string what = std::string("poll IsDone: ") + (done != VI_FALSE ? "done" : "still running") +
                                 " after " + std::to_string(polls) + " poll(s)";
        ok = Step(vi, what.c_str(), status);
    }
    const ViStatus aborted = Vorpel_AbortWithChannels(vi, "0");
    ok = Step(vi, "abort channel 0", aborted) && ok;

    const std::string playback = CardPlayback(resource, 0);
    if (!playback.empty()) {
        std::printf("\nWhat the simulated card plays on channel 0:\n%s\n", playback.c_str());
    }
    ok = Step(vi, "close", Vorpel_close(vi)) && ok;
    return ok ? 0 : 1;
}

void Usage() {
    std::printf(
        "usage: vorpel demo [resource]\n"
        "       vorpel explain STATUS...\n"
        "  demo      open the card (default %s), play a pulse train on channel 0,\n"
        "            stop it and close; with the simulated card, show what it played\n"
        "  explain   print the text of driver statuses (an open that fails leaves\n"
        "            no session to ask for it)\n"
        "The VISA library is the one named by VORPEL_VISA_LIBRARY, else the system's.\n",
        kDefaultResource);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "demo") == 0) {
        return Demo(argc >= 3 ? argv[2] : kDefaultResource);
    }
    if (argc >= 2 && std::strcmp(argv[1], "explain") == 0) {
        return vorpel::tool::Explain(argc - 2, argv + 2);
    }
    Usage();
    return argc >= 2 ? 2 : 0;
}
