// The error-text exports with any handle, code and buffer size: every
// buffer is allocated at exactly the size the call is told, so a byte
// written past it is a finding. The sizing call's answer must fit the text
// with its NUL, and a buffer of that size must receive the whole of it.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_session.h"
#include "vorpel.h"

using namespace vorpel;

namespace {

constexpr int32_t kMessageBufferSize = 256;
constexpr int32_t kLargestBuffer = 1 << 16;

ViSession Handle(uint8_t choice, ViSession open, ViSession other) {
    switch (choice % 4) {
        case 0:
        case 1:
            return open;
        case 2:
            return 0;
        default:
            return other;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzSession& session = fuzz::Session();
    fuzz::Input input(data, size);
    while (input.Left() > 0) {
        const uint8_t operation = input.Byte();
        const uint8_t choice = input.Byte();
        const auto other = static_cast<ViSession>(input.Int32());
        const ViSession vi = Handle(choice, session.vi, other);
        const ViStatus code = input.Int32();
        switch (operation % 4) {
            case 0: {
                const auto message = std::make_unique<ViChar[]>(kMessageBufferSize);
                const ViStatus result = Vorpel_error_message(vi, code, message.get());
                // The session-free text of the same code is the same text.
                const auto description = std::make_unique<ViChar[]>(kMessageBufferSize);
                fuzz::Require(Vorpel_StatusDesc(code, description.get()) == VI_SUCCESS, "StatusDesc returns 0");
                if (result == VI_SUCCESS && code != VI_SUCCESS) {
                    fuzz::Require(std::strncmp(message.get(), description.get(), kMessageBufferSize) == 0,
                                  "StatusDesc gives the session's text");
                }
                break;
            }
            case 1: {
                const int32_t requested = input.Int32();
                const int32_t bufferSize = requested < 0 ? requested : requested % kLargestBuffer;
                const auto description = std::make_unique<ViChar[]>(bufferSize > 0 ? bufferSize : 1);
                ViStatus stored = 0;
                const ViStatus result = Vorpel_GetError(vi, &stored, bufferSize, description.get());
                fuzz::Require(result < 0 || result == bufferSize || bufferSize == 0, "GetError reports its size");
                break;
            }
            case 2: {
                const ViStatus needed = Vorpel_GetError(vi, nullptr, 0, nullptr);
                if (needed > 0) {
                    fuzz::Require(needed <= kMessageBufferSize + 1, "a sizing answer within the longest text");
                    const auto description = std::make_unique<ViChar[]>(static_cast<size_t>(needed));
                    ViStatus stored = 0;
                    fuzz::Require(Vorpel_GetError(vi, &stored, needed, description.get()) == needed,
                                  "a buffer of the size asked for is filled");
                    fuzz::Require(std::strlen(description.get()) == static_cast<size_t>(needed) - 1,
                                  "the text and its NUL fill the buffer");
                }
                break;
            }
            default:
                Vorpel_ClearError(vi);
                break;
        }
    }
    session.record.lastErrorCode = 0;
    session.record.lastErrorMessage = "";
    return 0;
}
