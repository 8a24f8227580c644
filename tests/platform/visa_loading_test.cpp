// Opening when no usable VISA library can be loaded.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frame/session_table.h"
#include "hw/register_access.h"
#include "platform/visa_abi.h"
#include "vorpel.h"

namespace vorpel {
namespace {

ViStatus OpenWithLibrary(const char* libraryPath, ViSession* vi) {
    setenv("VORPEL_VISA_LIBRARY", libraryPath, 1);
    char resource[] = "PXI0::10::INSTR";
    const ViStatus status = Vorpel_InitializeWithChannels(resource, "", VI_FALSE, 0, vi);
    unsetenv("VORPEL_VISA_LIBRARY");
    return status;
}

TEST(VisaLoading, MissingLibraryOrEntryPointsGiveLibraryNotFound) {
    ResetSessionTableForTesting();
    // A path that does not exist, and a real library without the VISA calls.
    for (const char* path : {"/nonexistent/libvisa-missing.so", "libm.so.6"}) {
        ViSession vi = 0xBEEF;  // a stale handle must not survive the failed open
        EXPECT_EQ(OpenWithLibrary(path, &vi), VORPEL_ERROR_VISA_LIBRARY_NFOUND) << path;
        EXPECT_EQ(vi, static_cast<ViSession>(VI_NULL)) << path;
        EXPECT_EQ(FindSession(0xBEEF), nullptr);
    }
}

TEST(VisaLoading, RegisterAccessWithoutALibraryFailsWithAStatusInsteadOfCrashing) {
    uint32_t value = 5;
    EXPECT_EQ(ReadRegister(1, 0x600034, &value), VI_ERROR_LIBRARY_NFOUND);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(WriteRegisterVerified(1, 0x600034, 3), VI_ERROR_LIBRARY_NFOUND);
}

}  // namespace
}  // namespace vorpel
