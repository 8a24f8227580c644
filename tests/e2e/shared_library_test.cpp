// Drives the built shared library as a user's program would: loaded with
// dlopen, talking to the simulated card through the VISA library that
// VORPEL_VISA_LIBRARY names (set by the test runner).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "vorpel.h"

namespace {

class SharedLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        const char* visa = std::getenv("VORPEL_VISA_LIBRARY");
        if (visa == nullptr || visa[0] == '\0') {
            setenv("VORPEL_VISA_LIBRARY", VORPEL_SIMCARD_PATH, 1);
        }
        library_ = dlopen(VORPEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
    }
    void TearDown() override {
        if (library_ != nullptr) {
            dlclose(library_);
        }
    }

    template <typename Fn>
    Fn* Get(const char* name) {
        void* symbol = dlsym(library_, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Fn*>(symbol);
    }

    void* library_ = nullptr;
};

TEST_F(SharedLibrary, OpensQueriesAnErrorTextAndCloses) {
    auto* initialize = Get<decltype(Vorpel_InitializeWithChannels)>("Vorpel_InitializeWithChannels");
    auto* errorMessage = Get<decltype(Vorpel_error_message)>("Vorpel_error_message");
    auto* getError = Get<decltype(Vorpel_GetError)>("Vorpel_GetError");
    auto* close = Get<decltype(Vorpel_close)>("Vorpel_close");
    auto* lockSession = Get<decltype(Vorpel_LockSession)>("Vorpel_LockSession");
    ASSERT_TRUE(initialize && errorMessage && getError && close && lockSession);

    ViSession vi = 0;
    char resource[] = "PXI0::10::INSTR";
    ASSERT_EQ(initialize(resource, "", VI_FALSE, 0, &vi), VI_SUCCESS);
    EXPECT_NE(vi, 0u);

    ViChar text[256];
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(errorMessage(vi, VORPEL_ERROR_DEVICE_NOT_FOUND, text), VI_SUCCESS);
    EXPECT_STREQ(text, "Device not found.");

    // The lookup recorded the code: the sizing call reports text plus NUL.
    ASSERT_EQ(getError(vi, nullptr, 0, nullptr), 18);
    ViStatus code = 0;
    ViChar description[18];
    EXPECT_EQ(getError(vi, &code, 18, description), 18);
    EXPECT_EQ(code, VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_STREQ(description, "Device not found.");

    EXPECT_EQ(close(vi), VI_SUCCESS);
    EXPECT_EQ(lockSession(vi, nullptr), VORPEL_ERROR_DEVICE_NOT_FOUND);
}

// A failed open leaves no session; the text of its status comes all the
// same, before any session exists and after a failed open.
TEST_F(SharedLibrary, StatusDescExplainsAFailedOpenWithoutASession) {
    auto* statusDesc = Get<decltype(Vorpel_StatusDesc)>("Vorpel_StatusDesc");
    auto* initialize = Get<decltype(Vorpel_InitializeWithChannels)>("Vorpel_InitializeWithChannels");
    ASSERT_TRUE(statusDesc && initialize);

    struct Case {
        ViStatus status;
        const char* text;
    };
    const Case cases[] = {
        {VORPEL_ERROR_DEVICE_NOT_FOUND, "Device not found."},
        {VORPEL_ERROR_VISA_LIBRARY_NFOUND, "A code library required by VISA could not be located or loaded."},
        {VORPEL_ERROR_VISA_RSRC_NFOUND,
         "Insufficient location information or the device or resource is not present in the system."},
        {VI_SUCCESS, "Success."},
        {-1, "Unknown system error"},
        {12345, "Unknown system error"},
    };
    for (const Case& c : cases) {
        ViChar text[256];
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(statusDesc(c.status, text), VI_SUCCESS) << c.status;
        EXPECT_STREQ(text, c.text) << c.status;
    }
    EXPECT_EQ(statusDesc(VORPEL_ERROR_DEVICE_NOT_FOUND, nullptr), VORPEL_ERROR_INVALID_VALUE);

    ViSession vi = 0;
    char resource[] = "PXI9::99::INSTR";
    const ViStatus failed = initialize(resource, "", VI_FALSE, 0, &vi);
    ASSERT_EQ(vi, 0u);
    ViChar text[256];
    ASSERT_EQ(statusDesc(failed, text), VI_SUCCESS);
    EXPECT_STRNE(text, "Unknown system error") << failed;
}

TEST_F(SharedLibrary, UnknownResourceIsReportedByVisa) {
    auto* initialize = Get<decltype(Vorpel_InitializeWithChannels)>("Vorpel_InitializeWithChannels");
    ASSERT_NE(initialize, nullptr);
    ViSession vi = 0;
    char resource[] = "PXI9::99::INSTR";
    EXPECT_EQ(initialize(resource, "", VI_FALSE, 0, &vi), VORPEL_ERROR_VISA_RSRC_NFOUND);
}

}  // namespace
