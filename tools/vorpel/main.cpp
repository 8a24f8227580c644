// vorpel: command-line access to the card (or the simulated card) through the
// driver's public interface.
#include <cstdio>
#include <cstring>
#include <string>

#include "vorpel.h"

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

int Demo(const char* resource) {
    ViChar version[16] = {};
    Vorpel_GetLibVersion(version);
    std::printf("Vorpel driver %s\n", version);

    ViSession vi = 0;
    std::printf("Opening %s with both channels, no reset...\n", resource);
    const ViStatus opened = Vorpel_InitializeWithChannels(const_cast<ViRsrc>(resource), "", VI_FALSE, 0, &vi);
    if (opened != VI_SUCCESS) {
        std::printf("Open failed: %d. Is VORPEL_VISA_LIBRARY set to a VISA library (or the simulated card)?\n",
                    static_cast<int>(opened));
        return 1;
    }
    std::printf("Opened: session handle %u\n", static_cast<unsigned>(vi));

    ViStatus code = 0;
    ViChar description[256] = {};
    const ViStatus size = Vorpel_GetError(vi, &code, static_cast<ViInt32>(sizeof description), description);
    std::printf("Last error: %d \"%s\" (GetError returned %d)\n", static_cast<int>(code), description,
                static_cast<int>(size));

    const ViStatus closed = Vorpel_close(vi);
    std::printf("Closed: %s\n", Describe(vi, closed).c_str());
    const ViStatus after = Vorpel_ClearError(vi);
    std::printf("The closed handle is refused afterwards: %d\n", static_cast<int>(after));
    return closed == VI_SUCCESS && after == VORPEL_ERROR_DEVICE_NOT_FOUND ? 0 : 1;
}

void Usage() {
    std::printf(
        "usage: vorpel demo [resource]\n"
        "  demo   open the card (default %s), report, and close it again\n"
        "The VISA library is the one named by VORPEL_VISA_LIBRARY, else the system's.\n",
        kDefaultResource);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "demo") == 0) {
        return Demo(argc >= 3 ? argv[2] : kDefaultResource);
    }
    Usage();
    return argc >= 2 ? 2 : 0;
}
