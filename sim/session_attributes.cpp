#include "session_attributes.h"

#include <algorithm>
#include <iterator>

namespace sim {

namespace {

// Who made this VISA library and the card it simulates. The library has no
// vendor number of its own, so it reports 0.
constexpr const char* kLibraryMaker = "Vorpel simulated card";
constexpr ViUInt16 kLibraryMakerId = 0;
constexpr const char* kCardMaker = "Vorpel";
constexpr const char* kCardModel = "Vorpel two-channel pulse and arbitrary-waveform card (simulated)";
// The card's registers answer in BAR0 alone.
constexpr int kRegisterBar = 0;

using Value = std::optional<AttributeValue>;

Value Text(std::string text) { return AttributeValue{0, 0, std::move(text)}; }
Value Bits16(uint16_t value) { return AttributeValue{sizeof value, value, ""}; }
Value Signed16(int16_t value) { return Bits16(static_cast<uint16_t>(value)); }
Value Bits32(uint32_t value) { return AttributeValue{sizeof value, value, ""}; }
Value Signed32(int32_t value) { return Bits32(static_cast<uint32_t>(value)); }

struct Reader {
    ViAttr attribute;
    Value (*read)(const SessionView&);
};

template <int Bar>
Value BarTypeOf(const SessionView&) {
    return Bits16(Bar == kRegisterBar ? VI_PXI_ADDR_MEM : VI_PXI_ADDR_NONE);
}

constexpr Reader kInstrumentReaders[] = {
    {VI_ATTR_RSRC_CLASS, [](const SessionView& s) { return Text(s.name.resourceClass); }},
    {VI_ATTR_RSRC_NAME, [](const SessionView& s) { return Text(s.card.ResourceName()); }},
    {VI_ATTR_RSRC_IMPL_VERSION, [](const SessionView&) { return Bits32(kImplementationVersion); }},
    {VI_ATTR_RSRC_SPEC_VERSION, [](const SessionView&) { return Bits32(kVisaVersion); }},
    {VI_ATTR_RSRC_LOCK_STATE, [](const SessionView& s) { return Bits32(s.lockState); }},
    {VI_ATTR_RSRC_MANF_NAME, [](const SessionView&) { return Text(kLibraryMaker); }},
    {VI_ATTR_RSRC_MANF_ID, [](const SessionView&) { return Bits16(kLibraryMakerId); }},
    {VI_ATTR_INTF_TYPE, [](const SessionView&) { return Bits16(VI_INTF_PXI); }},
    {VI_ATTR_INTF_NUM, [](const SessionView& s) { return Bits16(s.name.board); }},
    {VI_ATTR_INTF_INST_NAME,
     [](const SessionView& s) { return Text("PXI" + std::to_string(s.name.board) + " (simulated)"); }},
    {VI_ATTR_MANF_NAME, [](const SessionView&) { return Text(kCardMaker); }},
    {VI_ATTR_MODEL_NAME, [](const SessionView&) { return Text(kCardModel); }},
    {VI_ATTR_MANF_ID, [](const SessionView& s) { return Bits16(s.card.Manufacturer()); }},
    {VI_ATTR_MODEL_CODE, [](const SessionView& s) { return Bits16(s.card.Model()); }},
    {VI_ATTR_TMO_VALUE, [](const SessionView& s) { return Bits32(s.settings.timeoutMs); }},
    {VI_ATTR_SRC_INCREMENT, [](const SessionView& s) { return Signed32(s.settings.sourceIncrement); }},
    {VI_ATTR_DEST_INCREMENT, [](const SessionView& s) { return Signed32(s.settings.destinationIncrement); }},
    {VI_ATTR_DMA_ALLOW_EN, [](const SessionView& s) { return Bits16(s.settings.allowDma); }},
    // A simulated card sits in no chassis or slot anyone could name.
    {VI_ATTR_SLOT, [](const SessionView&) { return Signed16(VI_UNKNOWN_SLOT); }},
    {VI_ATTR_PXI_CHASSIS, [](const SessionView&) { return Signed16(VI_UNKNOWN_CHASSIS); }},
    {VI_ATTR_PXI_IS_EXPRESS, [](const SessionView&) { return Bits16(VI_FALSE); }},
    {VI_ATTR_PXI_BUS_NUM, [](const SessionView& s) { return s.address ? Bits16(s.address->bus) : std::nullopt; }},
    {VI_ATTR_PXI_DEV_NUM, [](const SessionView& s) { return s.address ? Bits16(s.address->device) : std::nullopt; }},
    {VI_ATTR_PXI_FUNC_NUM, [](const SessionView& s) { return s.address ? Bits16(s.address->function) : std::nullopt; }},
    {VI_ATTR_PXI_MEM_TYPE_BAR0 + 0, BarTypeOf<0>},
    {VI_ATTR_PXI_MEM_TYPE_BAR0 + 1, BarTypeOf<1>},
    {VI_ATTR_PXI_MEM_TYPE_BAR0 + 2, BarTypeOf<2>},
    {VI_ATTR_PXI_MEM_TYPE_BAR0 + 3, BarTypeOf<3>},
    {VI_ATTR_PXI_MEM_TYPE_BAR0 + 4, BarTypeOf<4>},
    {VI_ATTR_PXI_MEM_TYPE_BAR0 + 5, BarTypeOf<5>},
};

struct LibraryReader {
    ViAttr attribute;
    Value (*read)();
};

constexpr LibraryReader kResourceManagerReaders[] = {
    {VI_ATTR_RSRC_MANF_NAME, [] { return Text(kLibraryMaker); }},
    {VI_ATTR_RSRC_MANF_ID, [] { return Bits16(kLibraryMakerId); }},
    {VI_ATTR_RSRC_IMPL_VERSION, [] { return Bits32(kImplementationVersion); }},
    {VI_ATTR_RSRC_SPEC_VERSION, [] { return Bits32(kVisaVersion); }},
};

// The attributes a caller may set, with the values each takes.
struct Writer {
    ViAttr attribute;
    bool (*accepts)(ViAttrState value);
    void (*store)(ViAttrState value, SessionSettings& settings);
};

bool ZeroOrOne(ViAttrState value) { return value == 0 || value == 1; }

// Takes the widest attribute state, so that where the state is itself 32
// bits the comparison is not one the compiler sees as always true.
constexpr bool FitsInThirtyTwoBits(uint64_t value) { return value <= 0xFFFFFFFFu; }

constexpr Writer kWriters[] = {
    {VI_ATTR_TMO_VALUE, [](ViAttrState value) { return FitsInThirtyTwoBits(value); },
     [](ViAttrState value, SessionSettings& s) { s.timeoutMs = static_cast<ViUInt32>(value); }},
    {VI_ATTR_SRC_INCREMENT, ZeroOrOne,
     [](ViAttrState value, SessionSettings& s) { s.sourceIncrement = static_cast<ViInt32>(value); }},
    {VI_ATTR_DEST_INCREMENT, ZeroOrOne,
     [](ViAttrState value, SessionSettings& s) { s.destinationIncrement = static_cast<ViInt32>(value); }},
    {VI_ATTR_DMA_ALLOW_EN, ZeroOrOne,
     [](ViAttrState value, SessionSettings& s) { s.allowDma = static_cast<ViBoolean>(value); }},
};

}  // namespace

std::optional<AttributeValue> InstrumentAttribute(ViAttr attribute, const SessionView& session) {
    const auto reader = std::find_if(std::begin(kInstrumentReaders), std::end(kInstrumentReaders),
                                     [&](const Reader& r) { return r.attribute == attribute; });
    return reader == std::end(kInstrumentReaders) ? std::nullopt : reader->read(session);
}

std::optional<AttributeValue> ResourceManagerAttribute(ViAttr attribute) {
    const auto reader = std::find_if(std::begin(kResourceManagerReaders), std::end(kResourceManagerReaders),
                                     [&](const LibraryReader& r) { return r.attribute == attribute; });
    return reader == std::end(kResourceManagerReaders) ? std::nullopt : reader->read();
}

ViStatus SetInstrumentAttribute(ViAttr attribute, ViAttrState value, SessionSettings& settings) {
    const auto writer = std::find_if(std::begin(kWriters), std::end(kWriters),
                                     [&](const Writer& w) { return w.attribute == attribute; });
    if (writer == std::end(kWriters)) {
        const bool readable = std::any_of(std::begin(kInstrumentReaders), std::end(kInstrumentReaders),
                                          [&](const Reader& r) { return r.attribute == attribute; });
        return readable ? VI_ERROR_ATTR_READONLY : VI_ERROR_NSUP_ATTR;
    }
    if (!writer->accepts(value)) {
        return VI_ERROR_NSUP_ATTR_STATE;
    }
    writer->store(value, settings);
    return VI_SUCCESS;
}

}  // namespace sim
