#pragma once
// What the attributes of the simulated VISA's sessions read, and which of
// them a caller may set: an instrument session tells about its card, its
// resource name, its own settings and the card's lock; the resource manager
// tells about the library. Pure: the VISA system copies the values out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "card.h"
#include "resource_name.h"
#include "visa_client_abi.h"

namespace sim {

// What a session keeps of its own: its timeout (reported only: no access
// here waits), how viMoveIn / viMoveOut step (1: element by element, 0: one
// address, as a FIFO) and whether it would allow DMA.
struct SessionSettings {
    ViUInt32 timeoutMs = kDefaultTimeoutMs;
    ViInt32 sourceIncrement = 1;
    ViInt32 destinationIncrement = 1;
    ViBoolean allowDma = VI_FALSE;
};

// An attribute's value: a number `bytes` wide (1, 2, 4 or 8), or a text
// when `bytes` is 0.
struct AttributeValue {
    size_t bytes = 0;
    uint64_t number = 0;
    std::string text;
};

// Everything an instrument session's attributes are read from.
struct SessionView {
    const Card& card;
    const PxiResourceName& name;
    std::optional<PxiAddress> address;  // none for a name that gives no bus address
    const SessionSettings& settings;
    ViAccessMode lockState;
};

// The library's version in VISA's form, major and minor of the project
// (1.1); its third number does not fit the 8-bit sub-minor field.
inline constexpr ViVersion kImplementationVersion = (1u << 20) | (1u << 8);
// The VISA version whose calls and attributes it follows: 5.0.
inline constexpr ViVersion kVisaVersion = 5u << 20;

// nullopt for an attribute the session does not have.
std::optional<AttributeValue> InstrumentAttribute(ViAttr attribute, const SessionView& session);
std::optional<AttributeValue> ResourceManagerAttribute(ViAttr attribute);

// Sets an attribute of an instrument session: VI_SUCCESS,
// VI_ERROR_ATTR_READONLY for one it only reads, VI_ERROR_NSUP_ATTR for one
// it does not have, VI_ERROR_NSUP_ATTR_STATE for a value it cannot take
// (nothing changed).
ViStatus SetInstrumentAttribute(ViAttr attribute, ViAttrState value, SessionSettings& settings);

}  // namespace sim
