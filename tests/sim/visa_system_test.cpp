#include "visa_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using sim::Call;

constexpr const char* kResource = "PXI0::10::INSTR";
constexpr uint32_t kReg = 0x10;
constexpr ViSession kNeverGiven = 0x7FFF0000u;
constexpr ViUInt32 kUntouched = 0xCCCCCCCCu;

// An instrument handle on one card, as the driver holds it after opening.
class VisaSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        card = &visa.AddCard(kResource);
        ASSERT_EQ(visa.OpenDefaultRM(&rm), VI_SUCCESS);
        ASSERT_EQ(visa.Open(rm, kResource, 0, 0, &vi), VI_SUCCESS);
    }

    ViStatus LastStatus() const { return visa.Trace().back().status; }

    sim::VisaSystem visa;
    sim::Card* card = nullptr;
    ViSession rm = 0;
    ViSession vi = 0;
};

TEST_F(VisaSystemTest, EveryOpenGivesItsOwnHandleOnTheSameCard) {
    ViSession second = 0;
    ASSERT_EQ(visa.Open(rm, kResource, 0, 0, &second), VI_SUCCESS);
    ViSession otherRm = 0;
    ASSERT_EQ(visa.OpenDefaultRM(&otherRm), VI_SUCCESS);

    EXPECT_NE(vi, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, vi);
    EXPECT_NE(rm, vi);
    EXPECT_NE(rm, second);
    EXPECT_NE(otherRm, rm);
    EXPECT_NE(otherRm, vi);
    EXPECT_NE(otherRm, second);
    EXPECT_EQ(visa.CardOf(vi), card);
    EXPECT_EQ(visa.CardOf(second), card);
    EXPECT_EQ(visa.CardOf(rm), nullptr);

    ASSERT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, kReg, 0x5A5A), VI_SUCCESS);
    ViUInt32 word = 0;
    ASSERT_EQ(visa.In32(second, VI_PXI_BAR0_SPACE, kReg, &word), VI_SUCCESS);
    EXPECT_EQ(word, 0x5A5Au);

    // Closing one handle leaves the other working, and the closed one is
    // dead for every call.
    ASSERT_EQ(visa.Close(vi), VI_SUCCESS);
    EXPECT_EQ(visa.CardOf(vi), nullptr);
    EXPECT_EQ(visa.In32(vi, VI_PXI_BAR0_SPACE, kReg, &word), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, kReg, 1), VI_ERROR_INV_OBJECT);
    ViUInt16 id = 0;
    EXPECT_EQ(visa.GetAttribute(vi, VI_ATTR_MANF_ID, &id), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(visa.Close(vi), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(visa.In32(second, VI_PXI_BAR0_SPACE, kReg, &word), VI_SUCCESS);

    // A later open never hands the closed value out again.
    ViSession third = 0;
    ASSERT_EQ(visa.Open(rm, kResource, 0, 0, &third), VI_SUCCESS);
    EXPECT_NE(third, vi);
    EXPECT_EQ(visa.In32(vi, VI_PXI_BAR0_SPACE, kReg, &word), VI_ERROR_INV_OBJECT);
}

TEST_F(VisaSystemTest, HandlesReachTheCardTheyOpened) {
    sim::Card& other = visa.AddCard("PXI0::11::INSTR");
    // Adding a name already present gives the existing card, whatever the case.
    EXPECT_EQ(&visa.AddCard("pxi0::10::instr"), card);

    ViSession otherVi = 0;
    ASSERT_EQ(visa.Open(rm, "pxi0::11::Instr", 0, 0, &otherVi), VI_SUCCESS);
    EXPECT_EQ(visa.CardOf(otherVi), &other);
    EXPECT_EQ(visa.FindCard("PXI0::11::INSTR"), &other);

    ASSERT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, kReg, 1), VI_SUCCESS);
    ASSERT_EQ(visa.Out32(otherVi, VI_PXI_BAR0_SPACE, kReg, 2), VI_SUCCESS);
    EXPECT_EQ(card->LastWritten(kReg), std::optional<uint32_t>(1));
    EXPECT_EQ(other.LastWritten(kReg), std::optional<uint32_t>(2));
    EXPECT_EQ(card->Read(kReg), 1u);
    EXPECT_EQ(other.Read(kReg), 2u);
}

TEST_F(VisaSystemTest, RegisterAccessGoesThroughTheCardModel) {
    card->SetReadOnly(kReg, 0x0000BEEF);
    card->SetRegister(kReg + 4, 0x12345678);

    ASSERT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, kReg, 0xFFFFFFFF), VI_SUCCESS);
    EXPECT_EQ(card->LastWritten(kReg), std::optional<uint32_t>(0xFFFFFFFF));

    ViUInt32 word = 0;
    ASSERT_EQ(visa.In32(vi, VI_PXI_BAR0_SPACE, kReg, &word), VI_SUCCESS);
    EXPECT_EQ(word, 0x0000BEEFu);
    ASSERT_EQ(visa.In32(vi, VI_PXI_BAR0_SPACE, kReg + 4, &word), VI_SUCCESS);
    EXPECT_EQ(word, 0x12345678u);
    ASSERT_EQ(visa.In32(vi, VI_PXI_BAR0_SPACE, kReg + 8, &word), VI_SUCCESS);
    EXPECT_EQ(word, 0u);
}

TEST_F(VisaSystemTest, IdentityIsASixteenBitWord) {
    struct Expect {
        ViAttr attribute;
        ViUInt16 value;
    };
    const auto check = [&](const std::vector<Expect>& expected) {
        for (const Expect& e : expected) {
            // The word after the target must survive: the value is 16 bits.
            ViUInt16 buffer[2] = {0xCCCC, 0xCCCC};
            ASSERT_EQ(visa.GetAttribute(vi, e.attribute, buffer), VI_SUCCESS);
            EXPECT_EQ(buffer[0], e.value) << std::hex << e.attribute;
            EXPECT_EQ(buffer[1], 0xCCCC) << std::hex << e.attribute;
        }
    };
    check({{VI_ATTR_MANF_ID, 45}, {VI_ATTR_MODEL_CODE, 0x301A}});
    card->SetIdentity(0x0FFF, 0x1234);
    check({{VI_ATTR_MANF_ID, 0x0FFF}, {VI_ATTR_MODEL_CODE, 0x1234}});
}

// What a table row's call works on: the fixture's system and handles, and
// result variables preset to values no successful call would leave.
struct Ctx {
    sim::VisaSystem& visa;
    sim::Card& card;
    ViSession rm;
    ViSession vi;
    ViSession handle = 0x1234;
    ViUInt32 word = kUntouched;
    ViUInt16 id = 0xCCCC;
    sim::VisaSystem::ResourceParts parts = {};
};

struct Refusal {
    const char* name;
    std::function<ViStatus(Ctx&)> call;
    ViStatus expected;
};

class VisaRefusals : public VisaSystemTest, public ::testing::WithParamInterface<Refusal> {};

// A refused call returns its status, records it, and leaves the card and
// the caller's result alone.
TEST_P(VisaRefusals, RefusesWithoutEffect) {
    const Refusal& r = GetParam();
    Ctx ctx{visa, *card, rm, vi};
    EXPECT_EQ(r.call(ctx), r.expected);
    EXPECT_EQ(LastStatus(), r.expected);
    EXPECT_EQ(card->LastWritten(kReg), std::nullopt);
    EXPECT_EQ(ctx.handle, 0x1234u);
    EXPECT_EQ(ctx.word, kUntouched);
    EXPECT_EQ(ctx.id, 0xCCCC);
    EXPECT_EQ(ctx.parts.offeredName, "");
    ViUInt32 timeout = 0;
    if (visa.CardOf(vi) != nullptr) {
        ASSERT_EQ(visa.GetAttribute(vi, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
        EXPECT_EQ(timeout, kDefaultTimeoutMs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, VisaRefusals,
    ::testing::Values(
        Refusal{"OpenDefaultRMNull", [](Ctx& c) { return c.visa.OpenDefaultRM(nullptr); }, sim::kNullPointerStatus},
        Refusal{"OpenUnknownName", [](Ctx& c) { return c.visa.Open(c.rm, "PXI0::99::INSTR", 0, 0, &c.handle); },
                VI_ERROR_RSRC_NFOUND},
        Refusal{"OpenOnRmNeverGiven", [](Ctx& c) { return c.visa.Open(kNeverGiven, kResource, 0, 0, &c.handle); },
                VI_ERROR_INV_OBJECT},
        Refusal{"OpenOnInstrumentHandle", [](Ctx& c) { return c.visa.Open(c.vi, kResource, 0, 0, &c.handle); },
                VI_ERROR_INV_OBJECT},
        Refusal{"OpenOnClosedRm",
                [](Ctx& c) {
                    EXPECT_EQ(c.visa.Close(c.rm), VI_SUCCESS);
                    return c.visa.Open(c.rm, kResource, 0, 0, &c.handle);
                },
                VI_ERROR_INV_OBJECT},
        Refusal{"OpenNullName", [](Ctx& c) { return c.visa.Open(c.rm, nullptr, 0, 0, &c.handle); },
                sim::kNullPointerStatus},
        Refusal{"OpenNullResult", [](Ctx& c) { return c.visa.Open(c.rm, kResource, 0, 0, nullptr); },
                sim::kNullPointerStatus},
        Refusal{"GetOtherAttribute", [](Ctx& c) { return c.visa.GetAttribute(c.vi, VI_ATTR_MANF_ID + 1, &c.word); },
                VI_ERROR_NSUP_ATTR},
        Refusal{"GetIdentityOfRm", [](Ctx& c) { return c.visa.GetAttribute(c.rm, VI_ATTR_MANF_ID, &c.id); },
                VI_ERROR_NSUP_ATTR},
        Refusal{"GetAttributeUnknownHandle",
                [](Ctx& c) { return c.visa.GetAttribute(kNeverGiven, VI_ATTR_MANF_ID, &c.id); }, VI_ERROR_INV_OBJECT},
        Refusal{"GetAttributeNullResult", [](Ctx& c) { return c.visa.GetAttribute(c.vi, VI_ATTR_MODEL_CODE, nullptr); },
                sim::kNullPointerStatus},
        Refusal{"CloseUnknownHandle", [](Ctx& c) { return c.visa.Close(kNeverGiven); }, VI_ERROR_INV_OBJECT},
        Refusal{"Out32SpaceBelowBar0", [](Ctx& c) { return c.visa.Out32(c.vi, VI_PXI_BAR0_SPACE - 1, kReg, 7); },
                VI_ERROR_INV_SPACE},
        Refusal{"Out32SpaceAboveBar0", [](Ctx& c) { return c.visa.Out32(c.vi, VI_PXI_BAR0_SPACE + 1, kReg, 7); },
                VI_ERROR_INV_SPACE},
        Refusal{"In32SpaceZero", [](Ctx& c) { return c.visa.In32(c.vi, 0, kReg, &c.word); }, VI_ERROR_INV_SPACE},
        Refusal{"Out32OnRm", [](Ctx& c) { return c.visa.Out32(c.rm, VI_PXI_BAR0_SPACE, kReg, 7); },
                VI_ERROR_INV_OBJECT},
        Refusal{"In32UnknownHandle", [](Ctx& c) { return c.visa.In32(kNeverGiven, VI_PXI_BAR0_SPACE, kReg, &c.word); },
                VI_ERROR_INV_OBJECT},
        Refusal{"In32NullResult", [](Ctx& c) { return c.visa.In32(c.vi, VI_PXI_BAR0_SPACE, kReg, nullptr); },
                sim::kNullPointerStatus},
        Refusal{"SetIdentity", [](Ctx& c) { return c.visa.SetAttribute(c.vi, VI_ATTR_MANF_ID, 7); },
                VI_ERROR_ATTR_READONLY},
        Refusal{"SetOtherAttribute", [](Ctx& c) { return c.visa.SetAttribute(c.vi, VI_ATTR_TMO_VALUE + 1, 7); },
                VI_ERROR_NSUP_ATTR},
        Refusal{"SetTimeoutOfRm", [](Ctx& c) { return c.visa.SetAttribute(c.rm, VI_ATTR_TMO_VALUE, 7); },
                VI_ERROR_NSUP_ATTR},
        Refusal{"SetAttributeUnknownHandle",
                [](Ctx& c) { return c.visa.SetAttribute(kNeverGiven, VI_ATTR_TMO_VALUE, 7); }, VI_ERROR_INV_OBJECT},
        Refusal{"SetTimeoutBeyondItsWidth",
                [](Ctx& c) {
                    // Where the state is 32 bits wide the widest value is the infinite timeout.
                    return sizeof(ViAttrState) > sizeof(ViUInt32)
                               ? c.visa.SetAttribute(c.vi, VI_ATTR_TMO_VALUE, ViAttrState{0xFFFFFFFFu} + 1)
                               : VI_ERROR_NSUP_ATTR_STATE;
                },
                VI_ERROR_NSUP_ATTR_STATE},
        Refusal{"ParseNameNoCardHas", [](Ctx& c) { return c.visa.ParseResource(c.rm, "PXI0::11::INSTR", &c.parts); },
                VI_ERROR_RSRC_NFOUND},
        Refusal{"ParseNameOfOtherInterface",
                [](Ctx& c) { return c.visa.ParseResource(c.rm, "GPIB0::10::INSTR", &c.parts); },
                VI_ERROR_INV_RSRC_NAME},
        Refusal{"ParseNullName", [](Ctx& c) { return c.visa.ParseResource(c.rm, nullptr, &c.parts); },
                VI_ERROR_INV_RSRC_NAME},
        Refusal{"ParseOnInstrumentHandle", [](Ctx& c) { return c.visa.ParseResource(c.vi, kResource, &c.parts); },
                VI_ERROR_INV_OBJECT},
        Refusal{"ParseNullResult", [](Ctx& c) { return c.visa.ParseResource(c.rm, kResource, nullptr); },
                sim::kNullPointerStatus}),
    [](const ::testing::TestParamInfo<Refusal>& row) { return std::string(row.param.name); });

TEST_F(VisaSystemTest, OffsetsBeyondThirtyTwoBitsAreRefusedNotTruncated) {
    if constexpr (sizeof(ViBusAddress) <= sizeof(uint32_t)) {
        GTEST_SKIP() << "bus addresses are 32-bit here";
    } else {
        const ViBusAddress aliased = (ViBusAddress{1} << 32) + kReg;
        EXPECT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, aliased, 7), VI_ERROR_INV_OFFSET);
        ViUInt32 word = kUntouched;
        EXPECT_EQ(visa.In32(vi, VI_PXI_BAR0_SPACE, aliased, &word), VI_ERROR_INV_OFFSET);
        EXPECT_EQ(word, kUntouched);
        EXPECT_EQ(card->LastWritten(kReg), std::nullopt);
    }
}

// A read or write of 1, 2, 4 or 8 bytes through the call of that width. A
// refused read leaves *value as it was; a null value is a null result.
template <typename Word, typename In>
ViStatus ReadWord(In in, uint64_t* value) {
    Word word = value == nullptr ? Word{} : static_cast<Word>(*value);
    const ViStatus status = in(value == nullptr ? nullptr : &word);
    if (value != nullptr && status == VI_SUCCESS) {
        *value = word;
    }
    return status;
}

ViStatus ReadWidth(sim::VisaSystem& v, uint32_t bytes, ViSession vi, ViUInt16 space, ViBusAddress at, uint64_t* value) {
    switch (bytes) {
        case 1:
            return ReadWord<ViUInt8>([&](ViUInt8* w) { return v.In8(vi, space, at, w); }, value);
        case 2:
            return ReadWord<ViUInt16>([&](ViUInt16* w) { return v.In16(vi, space, at, w); }, value);
        case 4:
            return ReadWord<ViUInt32>([&](ViUInt32* w) { return v.In32(vi, space, at, w); }, value);
        default:
            return ReadWord<ViUInt64>([&](ViUInt64* w) { return v.In64(vi, space, at, w); }, value);
    }
}

ViStatus WriteWidth(sim::VisaSystem& v, uint32_t bytes, ViSession vi, ViUInt16 space, ViBusAddress at, uint64_t value) {
    switch (bytes) {
        case 1:
            return v.Out8(vi, space, at, static_cast<ViUInt8>(value));
        case 2:
            return v.Out16(vi, space, at, static_cast<ViUInt16>(value));
        case 4:
            return v.Out32(vi, space, at, static_cast<ViUInt32>(value));
        default:
            return v.Out64(vi, space, at, value);
    }
}

constexpr uint64_t kUntouched64 = 0xCCCCCCCCCCCCCCCCu;
constexpr uint32_t kWidths[] = {1, 2, 4, 8};

enum class Handle { Instrument, ResourceManager, Closed, NeverGiven };

struct AccessRefusal {
    const char* name;
    Handle handle;
    ViUInt16 space;
    ViBusAddress offset;
    bool nullResult;  // the read only: a write has no result
    ViStatus expected;
};

constexpr ViBusAddress kBeyond32Bits = sizeof(ViBusAddress) > sizeof(uint32_t) ? (ViBusAddress{0xFFFFFFFFu} + 1) + kReg
                                                                               : kReg;

class AccessRefusals : public VisaSystemTest,
                       public ::testing::WithParamInterface<std::tuple<AccessRefusal, uint32_t>> {};

// Every width refuses the same bad handles, spaces, offsets and results,
// and neither the card nor the caller's variable changes.
TEST_P(AccessRefusals, RefusesWithoutEffect) {
    const auto& [r, bytes] = GetParam();
    if (r.offset == kBeyond32Bits && sizeof(ViBusAddress) <= sizeof(uint32_t)) {
        GTEST_SKIP() << "bus addresses are 32-bit here";
    }
    ViSession closed = 0;
    ASSERT_EQ(visa.Open(rm, kResource, 0, 0, &closed), VI_SUCCESS);
    ASSERT_EQ(visa.Close(closed), VI_SUCCESS);
    const ViSession handles[] = {vi, rm, closed, kNeverGiven};
    const ViSession target = handles[static_cast<int>(r.handle)];

    uint64_t value = kUntouched64;
    EXPECT_EQ(ReadWidth(visa, bytes, target, r.space, r.offset, r.nullResult ? nullptr : &value), r.expected);
    EXPECT_EQ(LastStatus(), r.expected);
    EXPECT_EQ(value, kUntouched64);
    if (!r.nullResult) {
        EXPECT_EQ(WriteWidth(visa, bytes, target, r.space, r.offset, 0x1122334455667788u), r.expected);
        EXPECT_EQ(LastStatus(), r.expected);
        EXPECT_EQ(visa.Trace().back().value, 0x1122334455667788u & (~0ull >> (64 - 8 * bytes)));
    }
    EXPECT_EQ(card->LastWritten(kReg), std::nullopt);
    EXPECT_EQ(card->LastWritten(kReg + 4), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, AccessRefusals,
    ::testing::Combine(
        ::testing::Values(
            AccessRefusal{"UnknownHandle", Handle::NeverGiven, VI_PXI_BAR0_SPACE, kReg, false, VI_ERROR_INV_OBJECT},
            AccessRefusal{"ClosedHandle", Handle::Closed, VI_PXI_BAR0_SPACE, kReg, false, VI_ERROR_INV_OBJECT},
            AccessRefusal{"ResourceManager", Handle::ResourceManager, VI_PXI_BAR0_SPACE, kReg, false,
                          VI_ERROR_INV_OBJECT},
            AccessRefusal{"SpaceZero", Handle::Instrument, 0, kReg, false, VI_ERROR_INV_SPACE},
            AccessRefusal{"SpaceAfterBar0", Handle::Instrument, VI_PXI_BAR0_SPACE + 1, kReg, false, VI_ERROR_INV_SPACE},
            AccessRefusal{"OffsetBeyond32Bits", Handle::Instrument, VI_PXI_BAR0_SPACE, kBeyond32Bits, false,
                          VI_ERROR_INV_OFFSET},
            AccessRefusal{"NullResult", Handle::Instrument, VI_PXI_BAR0_SPACE, kReg, true, sim::kNullPointerStatus},
            // The handle is checked first, then the space, then the offset.
            AccessRefusal{"UnknownHandleAndSpace", Handle::NeverGiven, 0, kReg + 1, true, VI_ERROR_INV_OBJECT},
            AccessRefusal{"BadSpaceAndOffset", Handle::Instrument, 0, kReg + 1, true, VI_ERROR_INV_SPACE}),
        ::testing::ValuesIn(kWidths)),
    [](const ::testing::TestParamInfo<std::tuple<AccessRefusal, uint32_t>>& row) {
        return std::string(std::get<0>(row.param).name) + "_" + std::to_string(8 * std::get<1>(row.param)) + "bit";
    });

// Every width must start at a multiple of its size: the 8-bit access
// anywhere, the 64-bit one only on every other register.
TEST_F(VisaSystemTest, AccessesMustBeNaturallyAligned) {
    for (const uint32_t bytes : kWidths) {
        for (uint32_t shift = 0; shift < 8; ++shift) {
            const ViStatus expected = shift % bytes == 0 ? VI_SUCCESS : VI_ERROR_NSUP_ALIGN_OFFSET;
            uint64_t value = 0;
            EXPECT_EQ(ReadWidth(visa, bytes, vi, VI_PXI_BAR0_SPACE, kReg + shift, &value), expected)
                << bytes << " bytes at +" << shift;
            EXPECT_EQ(WriteWidth(visa, bytes, vi, VI_PXI_BAR0_SPACE, kReg + shift, 0), expected)
                << bytes << " bytes at +" << shift;
        }
    }
    // A refused write never reached the register at the access's offset.
    EXPECT_EQ(card->LastWritten(kReg + 1), std::nullopt);
    EXPECT_EQ(card->LastWritten(kReg + 2), std::nullopt);
}

TEST_F(VisaSystemTest, NarrowAndWideAccessesUseTheLanesOfThirtyTwoBitRegisters) {
    ASSERT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, kReg, 0x11223344), VI_SUCCESS);
    struct Read {
        uint32_t bytes;
        uint32_t at;
        uint64_t expected;
    };
    const Read reads[] = {{1, kReg, 0x44},   {1, kReg + 1, 0x33},   {1, kReg + 2, 0x22},  {1, kReg + 3, 0x11},
                          {2, kReg, 0x3344}, {2, kReg + 2, 0x1122}, {8, kReg, 0x11223344}};
    for (const Read& r : reads) {
        uint64_t value = kUntouched64;
        ASSERT_EQ(ReadWidth(visa, r.bytes, vi, VI_PXI_BAR0_SPACE, r.at, &value), VI_SUCCESS);
        EXPECT_EQ(value, r.expected) << r.bytes << " bytes at " << std::hex << r.at;
    }

    // A narrow write replaces its lane only, as one write of the whole word.
    ASSERT_EQ(visa.Out8(vi, VI_PXI_BAR0_SPACE, kReg + 1, 0xAB), VI_SUCCESS);
    EXPECT_EQ(card->LastWritten(kReg), std::optional<uint32_t>(0x1122AB44));
    ASSERT_EQ(visa.Out16(vi, VI_PXI_BAR0_SPACE, kReg + 2, 0xBEEF), VI_SUCCESS);
    EXPECT_EQ(card->LastWritten(kReg), std::optional<uint32_t>(0xBEEFAB44));

    // 64 bits: the register at the offset holds the low word.
    ASSERT_EQ(visa.Out64(vi, VI_PXI_BAR0_SPACE, kReg + 8, 0x0123456789ABCDEFu), VI_SUCCESS);
    EXPECT_EQ(card->LastWritten(kReg + 8), std::optional<uint32_t>(0x89ABCDEF));
    EXPECT_EQ(card->LastWritten(kReg + 12), std::optional<uint32_t>(0x01234567));
    ViUInt64 wide = 0;
    ASSERT_EQ(visa.In64(vi, VI_PXI_BAR0_SPACE, kReg + 8, &wide), VI_SUCCESS);
    EXPECT_EQ(wide, 0x0123456789ABCDEFu);
    EXPECT_EQ(visa.Trace().back().value, 0x0123456789ABCDEFu);
}

TEST_F(VisaSystemTest, NarrowWritesKeepWhatTheRegisterReadsInTheOtherLanes) {
    // A register the card fixes: the other lanes are what it reads, not
    // what was last written to it.
    card->SetReadOnly(kReg, 0x0000BEEF);
    ASSERT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, kReg, 0xFFFFFFFF), VI_SUCCESS);
    ASSERT_EQ(visa.Out8(vi, VI_PXI_BAR0_SPACE, kReg + 3, 0x12), VI_SUCCESS);
    EXPECT_EQ(card->LastWritten(kReg), std::optional<uint32_t>(0x1200BEEF));
    ViUInt16 half = 0;
    ASSERT_EQ(visa.In16(vi, VI_PXI_BAR0_SPACE, kReg, &half), VI_SUCCESS);
    EXPECT_EQ(half, 0xBEEF);
}

TEST_F(VisaSystemTest, AnOffsetFaultFailsEveryAccessThatTouchesItsRegister) {
    visa.FailAtOffset(kReg + 4, VI_ERROR_IO);
    ViUInt8 byte = 0xCC;
    EXPECT_EQ(visa.In8(vi, VI_PXI_BAR0_SPACE, kReg + 7, &byte), VI_ERROR_IO);
    EXPECT_EQ(byte, 0xCC);
    EXPECT_EQ(visa.Out16(vi, VI_PXI_BAR0_SPACE, kReg + 6, 1), VI_ERROR_IO);
    // The 64-bit access fails on its high register, and its low one is not written.
    EXPECT_EQ(visa.Out64(vi, VI_PXI_BAR0_SPACE, kReg, 1), VI_ERROR_IO);
    EXPECT_EQ(card->LastWritten(kReg), std::nullopt);
    EXPECT_EQ(card->LastWritten(kReg + 4), std::nullopt);
    // The register beside it is not affected.
    EXPECT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, kReg, 1), VI_SUCCESS);
}

TEST_F(VisaSystemTest, EachSessionKeepsItsOwnTimeout) {
    ViSession second = 0;
    ASSERT_EQ(visa.Open(rm, kResource, 0, 0, &second), VI_SUCCESS);
    for (const ViUInt32 timeout : {0u, 1500u, 0xFFFFFFFFu}) {
        ASSERT_EQ(visa.SetAttribute(vi, VI_ATTR_TMO_VALUE, timeout), VI_SUCCESS);
        // The value is 32 bits: the word after it survives.
        ViUInt32 buffer[2] = {kUntouched, kUntouched};
        ASSERT_EQ(visa.GetAttribute(vi, VI_ATTR_TMO_VALUE, buffer), VI_SUCCESS);
        EXPECT_EQ(buffer[0], timeout);
        EXPECT_EQ(buffer[1], kUntouched);
        ASSERT_EQ(visa.GetAttribute(second, VI_ATTR_TMO_VALUE, buffer), VI_SUCCESS);
        EXPECT_EQ(buffer[0], kDefaultTimeoutMs);
    }
}

TEST_F(VisaSystemTest, ParsesTheNamesOfItsCardsInAnyCase) {
    visa.AddCard("PXI3::CHASSIS1::SLOT4");
    struct Parse {
        const char* name;
        ViUInt16 board;
        const char* resourceClass;
        const char* offeredName;
    };
    const Parse parses[] = {{"PXI0::10::INSTR", 0, "INSTR", kResource},
                            {"pxi0::10::instr", 0, "INSTR", kResource},
                            {"Pxi3::chassis1::slot4", 3, "INSTR", "PXI3::CHASSIS1::SLOT4"}};
    for (const Parse& p : parses) {
        sim::VisaSystem::ResourceParts parts;
        ASSERT_EQ(visa.ParseResource(rm, p.name, &parts), VI_SUCCESS) << p.name;
        EXPECT_EQ(parts.interfaceType, VI_INTF_PXI) << p.name;
        EXPECT_EQ(parts.board, p.board) << p.name;
        EXPECT_EQ(parts.resourceClass, p.resourceClass) << p.name;
        EXPECT_EQ(parts.offeredName, p.offeredName) << p.name;
    }
}

// Each kind of call, failed by injection as the very next call.
struct Injected {
    const char* name;
    std::function<ViStatus(Ctx&)> call;
    // Shows the failed call took no effect.
    std::function<void(Ctx&)> noEffect;
};

class InjectedFailure : public VisaSystemTest, public ::testing::WithParamInterface<Injected> {};

TEST_P(InjectedFailure, NextCallFailsWithoutEffectThenCallsWorkAgain) {
    const Injected& i = GetParam();
    Ctx ctx{visa, *card, rm, vi};
    card->SetRegister(kReg, 0x600D);
    visa.FailNthCall(1, VI_ERROR_IO);
    EXPECT_EQ(i.call(ctx), VI_ERROR_IO);
    EXPECT_EQ(LastStatus(), VI_ERROR_IO);
    i.noEffect(ctx);
    // The fault was used up: the same call now goes through.
    EXPECT_EQ(i.call(ctx), VI_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, InjectedFailure,
    ::testing::Values(Injected{"OpenDefaultRM", [](Ctx& c) { return c.visa.OpenDefaultRM(&c.handle); },
                               [](Ctx& c) { EXPECT_EQ(c.handle, 0x1234u); }},
                      Injected{"Open", [](Ctx& c) { return c.visa.Open(c.rm, kResource, 0, 0, &c.handle); },
                               [](Ctx& c) { EXPECT_EQ(c.handle, 0x1234u); }},
                      Injected{"GetAttribute", [](Ctx& c) { return c.visa.GetAttribute(c.vi, VI_ATTR_MANF_ID, &c.id); },
                               [](Ctx& c) { EXPECT_EQ(c.id, 0xCCCC); }},
                      Injected{"Close", [](Ctx& c) { return c.visa.Close(c.vi); },
                               [](Ctx& c) { EXPECT_EQ(c.visa.CardOf(c.vi), &c.card); }},
                      Injected{"In32", [](Ctx& c) { return c.visa.In32(c.vi, VI_PXI_BAR0_SPACE, kReg, &c.word); },
                               [](Ctx& c) { EXPECT_EQ(c.word, kUntouched); }},
                      Injected{"Out32", [](Ctx& c) { return c.visa.Out32(c.vi, VI_PXI_BAR0_SPACE, kReg, 0xBAD); },
                               [](Ctx& c) {
                                   EXPECT_EQ(c.card.LastWritten(kReg), std::nullopt);
                                   EXPECT_EQ(c.card.Read(kReg), 0x600Du);
                               }},
                      Injected{"Out8", [](Ctx& c) { return c.visa.Out8(c.vi, VI_PXI_BAR0_SPACE, kReg, 0xBA); },
                               [](Ctx& c) { EXPECT_EQ(c.card.LastWritten(kReg), std::nullopt); }},
                      Injected{"SetAttribute", [](Ctx& c) { return c.visa.SetAttribute(c.vi, VI_ATTR_TMO_VALUE, 5); },
                               [](Ctx& c) {
                                   EXPECT_EQ(c.visa.GetAttribute(c.vi, VI_ATTR_TMO_VALUE, &c.word), VI_SUCCESS);
                                   EXPECT_EQ(c.word, kDefaultTimeoutMs);
                               }},
                      Injected{"ParseResource", [](Ctx& c) { return c.visa.ParseResource(c.rm, kResource, &c.parts); },
                               [](Ctx& c) { EXPECT_EQ(c.parts.offeredName, ""); }}),
    [](const ::testing::TestParamInfo<Injected>& row) { return std::string(row.param.name); });

TEST_F(VisaSystemTest, NthCallCountsEveryVisaCallButNotPauses) {
    ViUInt32 word = 0;
    ViUInt16 id = 0;
    visa.FailNthCall(3, VI_ERROR_TMO);
    visa.FailNthCall(5, VI_ERROR_IO);

    EXPECT_EQ(visa.In32(vi, VI_PXI_BAR0_SPACE, kReg, &word), VI_SUCCESS);  // 1
    visa.Pause(5);
    visa.Pause(5);
    EXPECT_EQ(visa.In32(vi, 0, kReg, &word), VI_ERROR_INV_SPACE);          // 2: refused, still counted
    EXPECT_EQ(visa.GetAttribute(vi, VI_ATTR_MANF_ID, &id), VI_ERROR_TMO);  // 3
    EXPECT_EQ(visa.GetAttribute(vi, VI_ATTR_MANF_ID, &id), VI_SUCCESS);    // 4
    // The injected status wins over what the call would have said.
    EXPECT_EQ(visa.Close(kNeverGiven), VI_ERROR_IO);          // 5
    EXPECT_EQ(visa.Close(kNeverGiven), VI_ERROR_INV_OBJECT);  // 6

    // "From now" counts from the moment the fault is set, and ClearFaults
    // drops one still pending.
    visa.FailNthCall(1, VI_ERROR_IO);
    visa.FailNthCall(2, VI_ERROR_IO);
    EXPECT_EQ(visa.In32(vi, VI_PXI_BAR0_SPACE, kReg, &word), VI_ERROR_IO);
    visa.ClearFaults();
    EXPECT_EQ(visa.In32(vi, VI_PXI_BAR0_SPACE, kReg, &word), VI_SUCCESS);
}

class OffsetFaultCount : public VisaSystemTest, public ::testing::WithParamInterface<int> {};

TEST_P(OffsetFaultCount, FailsThatManyAccessesAtThatOffsetOnly) {
    const int count = GetParam();
    visa.FailAtOffset(kReg, VI_ERROR_IO, count);
    ViUInt32 word = kUntouched;

    // A call refused before it reaches the register does not use up the fault.
    EXPECT_EQ(visa.In32(vi, 0, kReg, &word), VI_ERROR_INV_SPACE);

    for (int i = 0; i < count; ++i) {
        // Reads and writes alike fail, and neither takes effect.
        if (i % 2 == 0) {
            EXPECT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, kReg, 0xAB), VI_ERROR_IO) << "access " << i;
        } else {
            EXPECT_EQ(visa.In32(vi, VI_PXI_BAR0_SPACE, kReg, &word), VI_ERROR_IO) << "access " << i;
        }
        EXPECT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, kReg + 4, 1), VI_SUCCESS);
    }
    EXPECT_EQ(word, kUntouched);
    EXPECT_EQ(card->LastWritten(kReg), std::nullopt);

    EXPECT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, kReg, 0xAB), VI_SUCCESS);
    EXPECT_EQ(visa.In32(vi, VI_PXI_BAR0_SPACE, kReg, &word), VI_SUCCESS);
    EXPECT_EQ(word, 0xABu);
}

INSTANTIATE_TEST_SUITE_P(Counts, OffsetFaultCount, ::testing::Values(1, 2, 3), ::testing::PrintToStringParamName());

TEST_F(VisaSystemTest, OffsetFaultWithNegativeCountLastsUntilCleared) {
    visa.FailAtOffset(kReg, VI_ERROR_TMO, -1);
    ViUInt32 word = 0;
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(visa.In32(vi, VI_PXI_BAR0_SPACE, kReg, &word), VI_ERROR_TMO) << "access " << i;
        ASSERT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, kReg, 1), VI_ERROR_TMO) << "access " << i;
    }
    visa.ClearFaults();
    EXPECT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, kReg, 1), VI_SUCCESS);
}

using Row = std::tuple<Call, ViSession, uint32_t, uint32_t, ViStatus, uint64_t>;

std::vector<Row> Rows(const std::vector<sim::TraceEntry>& trace) {
    std::vector<Row> rows;
    for (const sim::TraceEntry& e : trace) {
        rows.emplace_back(e.call, e.session, e.offset, e.value, e.status, e.timeMs);
    }
    return rows;
}

TEST(VisaTrace, RecordsEveryCallAndPauseInOrderWithStatusAndVirtualTime) {
    sim::VisaSystem visa;
    visa.AddCard(kResource).SetRegister(0x24, 0x77);
    ViSession rm = 0;
    ViSession vi = 0;
    ViSession unused = 0;
    ViUInt32 word = 0;
    ViUInt16 id = 0;

    ASSERT_EQ(visa.OpenDefaultRM(&rm), VI_SUCCESS);
    visa.Pause(10);
    ASSERT_EQ(visa.Open(rm, kResource, 0, 0, &vi), VI_SUCCESS);
    ASSERT_EQ(visa.Open(rm, "PXI0::99::INSTR", 0, 0, &unused), VI_ERROR_RSRC_NFOUND);
    ASSERT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, 0x20, 0x1234), VI_SUCCESS);
    // Pauses longer than 32 bits of milliseconds in total: the clock must
    // not wrap, and nothing may actually sleep.
    visa.Pause(4'000'000'000u);
    visa.Pause(4'000'000'000u);
    ASSERT_EQ(visa.In32(vi, VI_PXI_BAR0_SPACE, 0x24, &word), VI_SUCCESS);
    visa.FailNthCall(1, VI_ERROR_IO);
    ASSERT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, 0x28, 0x99), VI_ERROR_IO);
    ASSERT_EQ(visa.GetAttribute(vi, VI_ATTR_MODEL_CODE, &id), VI_SUCCESS);
    visa.Pause(0);
    ASSERT_EQ(visa.Close(vi), VI_SUCCESS);
    ASSERT_EQ(visa.Close(vi), VI_ERROR_INV_OBJECT);
    ASSERT_EQ(visa.Close(rm), VI_SUCCESS);

    const uint64_t late = 8'000'000'010u;
    const std::vector<Row> expected = {
        {Call::OpenDefaultRM, rm, 0, 0, VI_SUCCESS, 0},
        {Call::Pause, 0, 0, 10, VI_SUCCESS, 0},
        {Call::Open, vi, 0, 0, VI_SUCCESS, 10},
        {Call::Open, 0, 0, 0, VI_ERROR_RSRC_NFOUND, 10},
        {Call::Out32, vi, 0x20, 0x1234, VI_SUCCESS, 10},
        {Call::Pause, 0, 0, 4'000'000'000u, VI_SUCCESS, 10},
        {Call::Pause, 0, 0, 4'000'000'000u, VI_SUCCESS, 4'000'000'010u},
        {Call::In32, vi, 0x24, 0x77, VI_SUCCESS, late},
        {Call::Out32, vi, 0x28, 0x99, VI_ERROR_IO, late},
        {Call::GetAttribute, vi, VI_ATTR_MODEL_CODE, 0x301A, VI_SUCCESS, late},
        {Call::Pause, 0, 0, 0, VI_SUCCESS, late},
        {Call::Close, vi, 0, 0, VI_SUCCESS, late},
        {Call::Close, vi, 0, 0, VI_ERROR_INV_OBJECT, late},
        {Call::Close, rm, 0, 0, VI_SUCCESS, late},
    };
    EXPECT_EQ(Rows(visa.Trace()), expected);
    EXPECT_EQ(visa.NowMs(), late);

    visa.ClearTrace();
    EXPECT_TRUE(visa.Trace().empty());
    EXPECT_EQ(visa.NowMs(), late);
}

TEST_F(VisaSystemTest, MovesStepThroughTheRegistersOrStayAtOneAddress) {
    const ViUInt16 halves[] = {0x3344, 0x1122, 0xBEEF, 0xCAFE};
    ASSERT_EQ(visa.MoveOut(vi, VI_PXI_BAR0_SPACE, kReg, 4, 2, halves), VI_SUCCESS);
    EXPECT_EQ(card->LastWritten(kReg), std::optional<uint32_t>(0x11223344));
    EXPECT_EQ(card->LastWritten(kReg + 4), std::optional<uint32_t>(0xCAFEBEEF));
    EXPECT_EQ(visa.Trace().back().call, Call::MoveOut);
    EXPECT_EQ(visa.Trace().back().value, 4u);

    ViUInt8 bytes[5] = {0, 0, 0, 0, 0xCC};
    ASSERT_EQ(visa.MoveIn(vi, VI_PXI_BAR0_SPACE, kReg + 2, 4, 1, bytes), VI_SUCCESS);
    EXPECT_EQ(std::vector<ViUInt8>(bytes, bytes + 5), (std::vector<ViUInt8>{0x22, 0x11, 0xEF, 0xBE, 0xCC}));
    ViUInt64 wide[2] = {};
    ASSERT_EQ(visa.MoveIn(vi, VI_PXI_BAR0_SPACE, kReg, 1, 8, wide), VI_SUCCESS);
    EXPECT_EQ(wide[0], 0xCAFEBEEF11223344u);
    EXPECT_EQ(wide[1], 0u);

    // Without incrementing, every element is the one address.
    ASSERT_EQ(visa.SetAttribute(vi, VI_ATTR_SRC_INCREMENT, 0), VI_SUCCESS);
    ViUInt32 words[3] = {};
    ASSERT_EQ(visa.MoveIn(vi, VI_PXI_BAR0_SPACE, kReg + 4, 3, 4, words), VI_SUCCESS);
    EXPECT_EQ(std::vector<ViUInt32>(words, words + 3), std::vector<ViUInt32>(3, 0xCAFEBEEF));
    ASSERT_EQ(visa.SetAttribute(vi, VI_ATTR_DEST_INCREMENT, 0), VI_SUCCESS);
    const ViUInt32 sequence[] = {1, 2, 3};
    ASSERT_EQ(visa.MoveOut(vi, VI_PXI_BAR0_SPACE, kReg + 8, 3, 4, sequence), VI_SUCCESS);
    EXPECT_EQ(card->LastWritten(kReg + 8), std::optional<uint32_t>(3));
    EXPECT_EQ(card->LastWritten(kReg + 12), std::nullopt);
}

TEST_F(VisaSystemTest, MovesAreRefusedWholeBeforeTheyTouchTheCard) {
    ViUInt32 words[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    // A fault on the third register fails the block, and none is written.
    visa.FailAtOffset(kReg + 8, VI_ERROR_IO, 1);
    EXPECT_EQ(visa.MoveOut(vi, VI_PXI_BAR0_SPACE, kReg, 4, 4, words), VI_ERROR_IO);
    EXPECT_EQ(card->LastWritten(kReg), std::nullopt);
    // Past the 4 GiB the card answers in, counted from the offset.
    EXPECT_EQ(visa.MoveIn(vi, VI_PXI_BAR0_SPACE, 0xFFFFFFF8u, 3, 4, words), VI_ERROR_INV_LENGTH);
    ViUInt32 top[2] = {};
    EXPECT_EQ(visa.MoveIn(vi, VI_PXI_BAR0_SPACE, 0xFFFFFFF8u, 2, 4, top), VI_SUCCESS);
    // A length that overflows when counted in bytes, even at one address.
    ASSERT_EQ(visa.SetAttribute(vi, VI_ATTR_SRC_INCREMENT, 0), VI_SUCCESS);
    EXPECT_EQ(visa.MoveIn(vi, VI_PXI_BAR0_SPACE, kReg, ViBusSize{1} << 31, 4, words), VI_ERROR_INV_LENGTH);
    EXPECT_EQ(visa.MoveIn(vi, VI_PXI_BAR0_SPACE, kReg + 2, 2, 4, words), VI_ERROR_NSUP_ALIGN_OFFSET);
    EXPECT_EQ(visa.MoveIn(vi, VI_PXI_BAR0_SPACE, kReg, 2, 4, nullptr), sim::kNullPointerStatus);
    EXPECT_EQ(words[0], kUntouched);
    // Nothing to move needs no buffer.
    EXPECT_EQ(visa.MoveIn(vi, VI_PXI_BAR0_SPACE, kReg, 0, 4, nullptr), VI_SUCCESS);
}

TEST_F(VisaSystemTest, ALockKeepsOtherSessionsOffTheRegistersAndOutOfLockedOpens) {
    ViSession other = 0;
    ASSERT_EQ(visa.Open(rm, kResource, 0, 0, &other), VI_SUCCESS);
    ASSERT_EQ(visa.Lock(vi, VI_EXCLUSIVE_LOCK, nullptr, nullptr), VI_SUCCESS);
    ViUInt32 word = kUntouched;
    EXPECT_EQ(visa.In32(other, VI_PXI_BAR0_SPACE, kReg, &word), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(visa.Out32(other, VI_PXI_BAR0_SPACE, kReg, 1), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(visa.MoveOut(other, VI_PXI_BAR0_SPACE, kReg, 1, 4, &word), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(card->LastWritten(kReg), std::nullopt);
    EXPECT_EQ(word, kUntouched);
    // The lock comes before the arguments, and only the card's sessions feel it.
    EXPECT_EQ(visa.In32(other, VI_PXI_BAR0_SPACE + 1, kReg + 1, &word), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, kReg, 2), VI_SUCCESS);
    // Attributes stay readable: the lock state among them.
    ViAccessMode state = 0;
    ASSERT_EQ(visa.GetAttribute(other, VI_ATTR_RSRC_LOCK_STATE, &state), VI_SUCCESS);
    EXPECT_EQ(state, VI_EXCLUSIVE_LOCK);

    // An open that asks for the lock is refused without a session.
    const size_t open = visa.OpenObjects();
    ViSession refused = 0;
    EXPECT_EQ(visa.Open(rm, kResource, VI_EXCLUSIVE_LOCK, 0, &refused), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(visa.Open(rm, kResource, VI_SHARED_LOCK | VI_LOAD_CONFIG, 0, &refused), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(visa.Open(rm, kResource, 8, 0, &refused), VI_ERROR_INV_ACC_MODE);
    EXPECT_EQ(visa.OpenObjects(), open);
    EXPECT_EQ(refused, 0u);

    // Closing the holder frees the card; an open may then take a shared
    // lock, with a key of its own.
    ASSERT_EQ(visa.Close(vi), VI_SUCCESS);
    ViSession sharer = 0;
    ASSERT_EQ(visa.Open(rm, kResource, VI_SHARED_LOCK, 0, &sharer), VI_SUCCESS);
    EXPECT_EQ(visa.In32(other, VI_PXI_BAR0_SPACE, kReg, &word), VI_ERROR_RSRC_LOCKED);
    char key[256] = "";
    EXPECT_EQ(visa.Lock(sharer, VI_SHARED_LOCK, nullptr, key), VI_SUCCESS_NESTED_SHARED);
    ASSERT_NE(key[0], '\0');
    EXPECT_EQ(visa.Lock(other, VI_SHARED_LOCK, key, nullptr), VI_SUCCESS);
    EXPECT_EQ(visa.In32(other, VI_PXI_BAR0_SPACE, kReg, &word), VI_SUCCESS);
    EXPECT_EQ(visa.Lock(rm, VI_SHARED_LOCK, key, nullptr), VI_ERROR_INV_OBJECT);
}

TEST_F(VisaSystemTest, SessionsDescribeTheirCardAndTheLibraryItself) {
    char text[256];
    const std::pair<ViAttr, std::string> texts[] = {{VI_ATTR_RSRC_NAME, kResource},
                                                    {VI_ATTR_RSRC_CLASS, "INSTR"},
                                                    {VI_ATTR_MANF_NAME, "Vorpel"},
                                                    {VI_ATTR_RSRC_MANF_NAME, "Vorpel simulated card"}};
    for (const auto& [attribute, expected] : texts) {
        ASSERT_EQ(visa.GetAttribute(vi, attribute, text), VI_SUCCESS) << std::hex << attribute;
        EXPECT_EQ(std::string(text), expected);
    }
    // Numbers in their own width: the word after a 16-bit value survives.
    ViUInt16 halves[2] = {0xCCCC, 0xCCCC};
    ASSERT_EQ(visa.GetAttribute(vi, VI_ATTR_PXI_DEV_NUM, halves), VI_SUCCESS);
    EXPECT_EQ(halves[0], 10);
    EXPECT_EQ(halves[1], 0xCCCC);
    ASSERT_EQ(visa.GetAttribute(vi, VI_ATTR_SLOT, halves), VI_SUCCESS);
    EXPECT_EQ(static_cast<ViInt16>(halves[0]), VI_UNKNOWN_SLOT);

    // The resource manager tells of the library only.
    ViVersion version = 0;
    ASSERT_EQ(visa.GetAttribute(rm, VI_ATTR_RSRC_IMPL_VERSION, &version), VI_SUCCESS);
    EXPECT_EQ(version, sim::kImplementationVersion);
    EXPECT_EQ(visa.GetAttribute(rm, VI_ATTR_RSRC_NAME, text), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(visa.SetAttribute(rm, VI_ATTR_RSRC_MANF_NAME, 0), VI_ERROR_ATTR_READONLY);

    // What a session may set, and to what.
    EXPECT_EQ(visa.SetAttribute(vi, VI_ATTR_RSRC_NAME, 0), VI_ERROR_ATTR_READONLY);
    EXPECT_EQ(visa.SetAttribute(vi, VI_ATTR_SRC_INCREMENT, 2), VI_ERROR_NSUP_ATTR_STATE);
    EXPECT_EQ(visa.SetAttribute(vi, VI_ATTR_DMA_ALLOW_EN, VI_TRUE), VI_SUCCESS);
    ASSERT_EQ(visa.GetAttribute(vi, VI_ATTR_DMA_ALLOW_EN, halves), VI_SUCCESS);
    EXPECT_EQ(halves[0], VI_TRUE);
}

TEST(VisaSystemNames, ACardNamedWithoutABusAddressHasNone) {
    sim::VisaSystem visa;
    visa.AddCard("PXI2::CHASSIS1::SLOT4::INSTR");
    ViSession rm = 0;
    ViSession vi = 0;
    ASSERT_EQ(visa.OpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(visa.Open(rm, "PXI2::CHASSIS1::SLOT4::INSTR", 0, 0, &vi), VI_SUCCESS);
    ViUInt16 number = 0;
    EXPECT_EQ(visa.GetAttribute(vi, VI_ATTR_PXI_DEV_NUM, &number), VI_ERROR_NSUP_ATTR);
    ASSERT_EQ(visa.GetAttribute(vi, VI_ATTR_INTF_NUM, &number), VI_SUCCESS);
    EXPECT_EQ(number, 2);
}

}  // namespace

TEST(VisaTrace, KeepsTheLatestCallsInOrderAndCountsEveryOne) {
    sim::VisaSystem visa;
    visa.AddCard(kResource);
    ViSession rm = 0;
    ViSession vi = 0;
    ASSERT_EQ(visa.OpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(visa.Open(rm, kResource, 0, 0, &vi), VI_SUCCESS);
    // Twice round the ring and a bit: each write's word is its ordinal, so
    // the kept entries tell which calls they are.
    const uint32_t writes = 2 * sim::kTraceCapacity + 5;
    for (uint32_t k = 0; k < writes; ++k) {
        ASSERT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, kReg, k), VI_SUCCESS);
    }
    visa.Pause(3);

    const std::vector<sim::TraceEntry>& trace = visa.Trace();
    ASSERT_EQ(trace.size(), sim::kTraceCapacity);
    for (size_t i = 0; i + 1 < trace.size(); ++i) {
        ASSERT_EQ(trace[i].call, Call::Out32) << i;
        ASSERT_EQ(trace[i].value, writes - sim::kTraceCapacity + 1 + i) << i;
    }
    EXPECT_EQ(trace.back().call, Call::Pause);
    EXPECT_EQ(trace.back().value, 3u);

    // Reading the trace does not disturb the ring: one more call drops the
    // oldest and lands last.
    ViUInt32 word = 0;
    ASSERT_EQ(visa.In32(vi, VI_PXI_BAR0_SPACE, kReg, &word), VI_SUCCESS);
    const std::vector<sim::TraceEntry>& again = visa.Trace();
    ASSERT_EQ(again.size(), sim::kTraceCapacity);
    EXPECT_EQ(again.front().value, writes - sim::kTraceCapacity + 2);
    EXPECT_EQ(again.back().call, Call::In32);
    EXPECT_EQ(again.back().value, writes - 1);

    EXPECT_EQ(visa.CallCount(Call::OpenDefaultRM), 1u);
    EXPECT_EQ(visa.CallCount(Call::Open), 1u);
    EXPECT_EQ(visa.CallCount(Call::Out32), writes);
    EXPECT_EQ(visa.CallCount(Call::In32), 1u);
    EXPECT_EQ(visa.CallCount(Call::Pause), 1u);
    EXPECT_EQ(visa.CallCount(Call::Close), 0u);

    visa.ClearTrace();
    EXPECT_TRUE(visa.Trace().empty());
    EXPECT_EQ(visa.CallCount(Call::Out32), 0u);
    ASSERT_EQ(visa.Close(vi), VI_SUCCESS);
    ASSERT_EQ(visa.Trace().size(), 1u);
    EXPECT_EQ(visa.CallCount(Call::Close), 1u);
}
