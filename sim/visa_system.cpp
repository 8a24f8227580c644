#include "visa_system.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "register_lanes.h"
#include "resource_name.h"
#include "saturating.h"

namespace sim {

namespace {

// VISA resource names do not depend on case: "pxi0::10::instr" opens the
// same card as "PXI0::10::INSTR".
bool SameResourceName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The card answers in the first 4 GiB of BAR0.
constexpr uint64_t kWindowBytes = uint64_t{1} << 32;

// VISA's fixed size for a text value, NUL included.
constexpr size_t kVisaTextBytes = 256;

// Bytes a move's accesses reach from its offset: all of them, or one
// element's when it stays at the offset. Every move is held to the 4 GiB
// window by its count as well, so a FIFO read costs no more than reading
// the window through once.
uint64_t MoveSpan(ViBusSize length, uint32_t bytes, bool increments) {
    if (length == 0) {
        return 0;
    }
    const uint64_t all = SaturatingMultiply(length, bytes);
    return increments || all > kWindowBytes ? all : bytes;
}

// Element `index` of a move's buffer of `bytes`-wide elements.
uint64_t Element(const void* buffer, uint64_t index, uint32_t bytes) {
    const auto* at = static_cast<const unsigned char*>(buffer) + index * bytes;
    switch (bytes) {
        case 1:
            return *at;
        case 2: {
            uint16_t word = 0;
            std::memcpy(&word, at, sizeof word);
            return word;
        }
        case 4: {
            uint32_t word = 0;
            std::memcpy(&word, at, sizeof word);
            return word;
        }
        default: {
            uint64_t word = 0;
            std::memcpy(&word, at, sizeof word);
            return word;
        }
    }
}

void PutElement(void* buffer, uint64_t index, uint32_t bytes, uint64_t value) {
    auto* at = static_cast<unsigned char*>(buffer) + index * bytes;
    const auto narrow16 = static_cast<uint16_t>(value);
    const auto narrow32 = static_cast<uint32_t>(value);
    switch (bytes) {
        case 1:
            *at = static_cast<unsigned char>(value);
            return;
        case 2:
            std::memcpy(at, &narrow16, sizeof narrow16);
            return;
        case 4:
            std::memcpy(at, &narrow32, sizeof narrow32);
            return;
        default:
            std::memcpy(at, &value, sizeof value);
    }
}

// Writes an attribute's value in exactly its width, a text into VISA's
// 256-byte buffer: a caller that passed a wider variable keeps its upper
// bytes, as with a real VISA.
void CopyOut(const AttributeValue& value, void* out) {
    if (value.bytes == 0) {
        const size_t length = std::min(value.text.size(), kVisaTextBytes - 1);
        std::memcpy(out, value.text.data(), length);
        static_cast<char*>(out)[length] = '\0';
        return;
    }
    PutElement(out, 0, static_cast<uint32_t>(value.bytes), value.number);
}

}  // namespace

VisaSystem::VisaSystem(Clock clock) : clock_(clock), origin_(std::chrono::steady_clock::now()) {}

uint64_t VisaSystem::NowMs() const {
    const std::lock_guard<RecursiveLock> guard(lock_);
    const uint64_t startMs = startNs_ / 1'000'000;
    if (clock_ == Clock::Virtual) {
        return startMs + pausedMs_;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origin_);
    return startMs + pausedMs_ + static_cast<uint64_t>(elapsed.count());
}

uint64_t VisaSystem::NowNs() const {
    const std::lock_guard<RecursiveLock> guard(lock_);
    constexpr uint64_t kNsPerMs = 1'000'000;
    // Half a million years of pauses: the clock stops rather than wraps.
    uint64_t ns = SaturatingAdd(startNs_, SaturatingMultiply(pausedMs_, kNsPerMs));
    if (clock_ == Clock::Steady) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - origin_);
        const auto real = static_cast<uint64_t>(elapsed.count());
        ns = SaturatingAdd(ns, real);
    }
    return ns;
}

void VisaSystem::ContinueClockAt(uint64_t nowNs) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    startNs_ = nowNs;
    pausedMs_ = 0;
    origin_ = std::chrono::steady_clock::now();
    TellCardsTheTime();
}

void VisaSystem::TellCardsTheTime() {
    const uint64_t now = NowNs();
    for (const auto& card : cards_) {
        card->SetTimeNs(now);
    }
}

Card& VisaSystem::AddCard(const std::string& resourceName) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    // A second card under the same name could never be opened; hand back
    // the one viOpen already finds.
    if (Card* existing = FindCard(resourceName)) {
        return *existing;
    }
    cards_.push_back(std::make_unique<Card>(resourceName));
    cards_.back()->SetTimeNs(NowNs());
    return *cards_.back();
}

Card* VisaSystem::FindCard(const std::string& resourceName) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    for (const auto& card : cards_) {
        if (SameResourceName(card->ResourceName(), resourceName)) {
            return card.get();
        }
    }
    return nullptr;
}

std::vector<Card*> VisaSystem::Cards() {
    const std::lock_guard<RecursiveLock> guard(lock_);
    std::vector<Card*> cards;
    for (const auto& card : cards_) {
        cards.push_back(card.get());
    }
    return cards;
}

Card* VisaSystem::CardOf(ViSession vi) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    auto instrument = instruments_.find(vi);
    return instrument == instruments_.end() ? nullptr : instrument->second.card;
}

void VisaSystem::FailNthCall(uint64_t n, ViStatus status) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    // No call is the 0th from now.
    if (n == 0) {
        return;
    }
    nthCallFaults_[callsMade_ + n] = status;
}

void VisaSystem::FailAtOffset(uint32_t offset, ViStatus status, int count) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    if (count == 0) {
        offsetFaults_.erase(offset);
        return;
    }
    offsetFaults_[offset] = OffsetFault{status, count};
}

const std::vector<TraceEntry>& VisaSystem::Trace() const {
    const std::lock_guard<RecursiveLock> guard(lock_);
    std::rotate(trace_.begin(), trace_.begin() + static_cast<std::ptrdiff_t>(traceStart_), trace_.end());
    traceStart_ = 0;
    return trace_;
}

uint64_t VisaSystem::CallCount(Call call) const {
    const std::lock_guard<RecursiveLock> guard(lock_);
    return callCounts_[static_cast<size_t>(call)];
}

void VisaSystem::ClearTrace() {
    const std::lock_guard<RecursiveLock> guard(lock_);
    trace_.clear();
    traceStart_ = 0;
    callCounts_.fill(0);
}

size_t VisaSystem::OpenObjects() const {
    const std::lock_guard<RecursiveLock> guard(lock_);
    return resourceManagers_.size() + instruments_.size();
}

void VisaSystem::ClearFaults() {
    const std::lock_guard<RecursiveLock> guard(lock_);
    nthCallFaults_.clear();
    offsetFaults_.clear();
}

bool VisaSystem::TakeNthCallFault(ViStatus* status) {
    ++callsMade_;
    auto fault = nthCallFaults_.find(callsMade_);
    if (fault == nthCallFaults_.end()) {
        return false;
    }
    *status = fault->second;
    nthCallFaults_.erase(fault);
    return true;
}

bool VisaSystem::TakeOffsetFault(uint32_t offset, ViStatus* status) {
    auto fault = offsetFaults_.find(offset);
    if (fault == offsetFaults_.end()) {
        return false;
    }
    *status = fault->second.status;
    if (fault->second.remaining > 0 && --fault->second.remaining == 0) {
        offsetFaults_.erase(fault);
    }
    return true;
}

ViStatus VisaSystem::Record(Call call, ViSession session, uint32_t offset, uint64_t value, ViStatus status) {
    const TraceEntry entry{call, session, offset, value, status, NowMs()};
    if (trace_.size() < kTraceCapacity) {
        trace_.push_back(entry);
    } else {
        trace_[traceStart_] = entry;
        traceStart_ = (traceStart_ + 1) % kTraceCapacity;
    }
    ++callCounts_[static_cast<size_t>(call)];
    return status;
}

bool VisaSystem::IsResourceManager(ViObject object) const {
    return std::find(resourceManagers_.begin(), resourceManagers_.end(), object) != resourceManagers_.end();
}

ViStatus VisaSystem::OpenDefaultRM(ViSession* resourceManager) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    ViStatus injected = VI_SUCCESS;
    if (TakeNthCallFault(&injected)) {
        return Record(Call::OpenDefaultRM, 0, 0, 0, injected);
    }
    if (resourceManager == nullptr) {
        return Record(Call::OpenDefaultRM, 0, 0, 0, kNullPointerStatus);
    }
    const ViSession handle = nextHandle_++;
    resourceManagers_.push_back(handle);
    *resourceManager = handle;
    return Record(Call::OpenDefaultRM, handle, 0, 0, VI_SUCCESS);
}

ViStatus VisaSystem::Open(ViSession resourceManager, const char* name, ViAccessMode mode, ViUInt32 /*timeout*/,
                          ViSession* vi) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    ViStatus injected = VI_SUCCESS;
    if (TakeNthCallFault(&injected)) {
        return Record(Call::Open, 0, 0, 0, injected);
    }
    if (!IsResourceManager(resourceManager)) {
        return Record(Call::Open, 0, 0, 0, VI_ERROR_INV_OBJECT);
    }
    if (name == nullptr || vi == nullptr) {
        return Record(Call::Open, 0, 0, 0, kNullPointerStatus);
    }
    const ViAccessMode lock = mode & ~VI_LOAD_CONFIG;
    if (lock != VI_NO_LOCK && lock != VI_EXCLUSIVE_LOCK && lock != VI_SHARED_LOCK) {
        return Record(Call::Open, 0, 0, mode, VI_ERROR_INV_ACC_MODE);
    }
    Card* card = FindCard(name);
    if (card == nullptr) {
        return Record(Call::Open, 0, 0, mode, VI_ERROR_RSRC_NFOUND);
    }
    const ViSession handle = nextHandle_;
    if (lock != VI_NO_LOCK) {
        const ViStatus locked = locks_.Lock(handle, card, lock, nullptr).status;
        if (locked != VI_SUCCESS) {
            return Record(Call::Open, 0, 0, mode, locked);
        }
    }
    ++nextHandle_;
    instruments_.emplace(handle, Instrument{card, SessionSettings{}});
    *vi = handle;
    return Record(Call::Open, handle, 0, mode, VI_SUCCESS);
}

ViStatus VisaSystem::GetAttribute(ViObject object, ViAttr attribute, void* value) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    ViStatus injected = VI_SUCCESS;
    if (TakeNthCallFault(&injected)) {
        return Record(Call::GetAttribute, object, attribute, 0, injected);
    }
    const auto instrument = instruments_.find(object);
    if (instrument == instruments_.end() && !IsResourceManager(object)) {
        return Record(Call::GetAttribute, object, attribute, 0, VI_ERROR_INV_OBJECT);
    }
    std::optional<AttributeValue> read;
    if (instrument == instruments_.end()) {
        read = ResourceManagerAttribute(attribute);
    } else {
        const Card& card = *instrument->second.card;
        const std::string& name = card.ResourceName();
        const std::optional<PxiResourceName> parsed = ParsePxiResourceName(name);
        // A card offered under a name that is no PXI name still answers as
        // an instrument of board 0.
        const PxiResourceName pxi = parsed.value_or(PxiResourceName{0, "INSTR"});
        read = InstrumentAttribute(attribute, SessionView{card, pxi, ParsePxiAddress(name), instrument->second.settings,
                                                          locks_.StateOf(&card)});
    }
    if (!read) {
        return Record(Call::GetAttribute, object, attribute, 0, VI_ERROR_NSUP_ATTR);
    }
    if (value == nullptr) {
        return Record(Call::GetAttribute, object, attribute, 0, kNullPointerStatus);
    }
    CopyOut(*read, value);
    return Record(Call::GetAttribute, object, attribute, read->number, VI_SUCCESS);
}

ViStatus VisaSystem::SetAttribute(ViObject object, ViAttr attribute, ViAttrState value) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    const auto refuse = [&](ViStatus status) { return Record(Call::SetAttribute, object, attribute, value, status); };
    ViStatus injected = VI_SUCCESS;
    if (TakeNthCallFault(&injected)) {
        return refuse(injected);
    }
    const auto instrument = instruments_.find(object);
    if (instrument == instruments_.end() && !IsResourceManager(object)) {
        return refuse(VI_ERROR_INV_OBJECT);
    }
    if (instrument == instruments_.end()) {
        return refuse(ResourceManagerAttribute(attribute) ? VI_ERROR_ATTR_READONLY : VI_ERROR_NSUP_ATTR);
    }
    return refuse(SetInstrumentAttribute(attribute, value, instrument->second.settings));
}

ViStatus VisaSystem::Lock(ViSession vi, ViAccessMode type, const char* requestedKey, ViChar* accessKey) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    ViStatus injected = VI_SUCCESS;
    if (TakeNthCallFault(&injected)) {
        return Record(Call::Lock, vi, 0, type, injected);
    }
    const Card* card = CardOf(vi);
    if (card == nullptr) {
        return Record(Call::Lock, vi, 0, type, VI_ERROR_INV_OBJECT);
    }
    const LockGrant grant = locks_.Lock(vi, card, type, requestedKey);
    if (grant.status >= VI_SUCCESS && type == VI_SHARED_LOCK && accessKey != nullptr) {
        CopyOut(AttributeValue{0, 0, grant.key}, accessKey);
    }
    return Record(Call::Lock, vi, 0, type, grant.status);
}

ViStatus VisaSystem::Unlock(ViSession vi) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    ViStatus injected = VI_SUCCESS;
    if (TakeNthCallFault(&injected)) {
        return Record(Call::Unlock, vi, 0, 0, injected);
    }
    if (CardOf(vi) == nullptr) {
        return Record(Call::Unlock, vi, 0, 0, VI_ERROR_INV_OBJECT);
    }
    return Record(Call::Unlock, vi, 0, 0, locks_.Unlock(vi));
}

ViStatus VisaSystem::ParseResource(ViSession resourceManager, const char* name, ResourceParts* parts) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    const auto record = [&](ViStatus status) { return Record(Call::ParseResource, resourceManager, 0, 0, status); };
    ViStatus injected = VI_SUCCESS;
    if (TakeNthCallFault(&injected)) {
        return record(injected);
    }
    if (!IsResourceManager(resourceManager)) {
        return record(VI_ERROR_INV_OBJECT);
    }
    if (parts == nullptr) {
        return record(kNullPointerStatus);
    }
    const std::optional<PxiResourceName> parsed = name == nullptr ? std::nullopt : ParsePxiResourceName(name);
    if (!parsed) {
        return record(VI_ERROR_INV_RSRC_NAME);
    }
    const Card* card = FindCard(name);
    if (card == nullptr) {
        return record(VI_ERROR_RSRC_NFOUND);
    }
    *parts = ResourceParts{VI_INTF_PXI, parsed->board, parsed->resourceClass, card->ResourceName()};
    return record(VI_SUCCESS);
}

ViStatus VisaSystem::Close(ViObject object) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    ViStatus injected = VI_SUCCESS;
    if (TakeNthCallFault(&injected)) {
        return Record(Call::Close, object, 0, 0, injected);
    }
    if (instruments_.erase(object) != 0) {
        locks_.Forget(object);
        return Record(Call::Close, object, 0, 0, VI_SUCCESS);
    }
    if (auto rm = std::find(resourceManagers_.begin(), resourceManagers_.end(), object);
        rm != resourceManagers_.end()) {
        resourceManagers_.erase(rm);
        return Record(Call::Close, object, 0, 0, VI_SUCCESS);
    }
    return Record(Call::Close, object, 0, 0, VI_ERROR_INV_OBJECT);
}

ViStatus VisaSystem::CheckRegisterAccess(ViSession vi, ViUInt16 space, ViBusAddress offset, uint32_t bytes,
                                         uint64_t spanBytes, bool resultMissing, Card** card) {
    ViStatus injected = VI_SUCCESS;
    if (TakeNthCallFault(&injected)) {
        return injected;
    }
    *card = CardOf(vi);
    if (*card == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    // A lock keeps a session off the card whatever it asks.
    if (!locks_.MayAccess(vi, *card)) {
        return VI_ERROR_RSRC_LOCKED;
    }
    if (space != VI_PXI_BAR0_SPACE) {
        return VI_ERROR_INV_SPACE;
    }
    // The card's registers sit in the first 4 GiB of BAR0; a wider offset
    // must not alias a register by truncation. An aligned access that
    // starts there also ends there.
    if (static_cast<ViBusAddress>(static_cast<uint32_t>(offset)) != offset) {
        return VI_ERROR_INV_OFFSET;
    }
    if (!IsAligned(offset, bytes)) {
        return VI_ERROR_NSUP_ALIGN_OFFSET;
    }
    if (spanBytes == 0) {
        return VI_SUCCESS;  // a move of nothing
    }
    if (spanBytes > kWindowBytes - offset) {
        return VI_ERROR_INV_LENGTH;
    }
    if (resultMissing) {
        return kNullPointerStatus;
    }
    // Last, so a fault limited to a count is used up only by accesses that
    // would otherwise have reached the register. An access fails on a fault
    // of any register it touches, the lowest first.
    const uint64_t first = ContainingRegister(static_cast<uint32_t>(offset));
    const auto fault = offsetFaults_.lower_bound(static_cast<uint32_t>(first));
    if (fault != offsetFaults_.end() && fault->first < offset + spanBytes) {
        TakeOffsetFault(fault->first, &injected);
        return injected;
    }
    return VI_SUCCESS;
}

uint64_t VisaSystem::ReadRegisters(Card& card, uint32_t at, uint32_t bytes) {
    const uint32_t reg = ContainingRegister(at);
    uint64_t read = ExtractLane(card.Read(reg), at, bytes);
    if (bytes == 8) {
        read |= static_cast<uint64_t>(card.Read(reg + kRegisterBytes)) << 32;
    }
    return read;
}

void VisaSystem::WriteRegisters(Card& card, uint32_t at, uint32_t bytes, uint64_t value) {
    const uint32_t reg = ContainingRegister(at);
    const auto low = static_cast<uint32_t>(value);
    if (bytes < kRegisterBytes) {
        card.Write(reg, MergeLane(card.Read(reg), at, bytes, low));
    } else {
        card.Write(reg, low);
    }
    if (bytes == 8) {
        card.Write(reg + kRegisterBytes, static_cast<uint32_t>(value >> 32));
    }
}

ViStatus VisaSystem::ReadAccess(Call call, uint32_t bytes, ViSession vi, ViUInt16 space, ViBusAddress offset,
                                uint64_t* value) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    const auto at = static_cast<uint32_t>(offset);
    Card* card = nullptr;
    const ViStatus status = CheckRegisterAccess(vi, space, offset, bytes, bytes, value == nullptr, &card);
    if (status != VI_SUCCESS) {
        return Record(call, vi, at, 0, status);
    }
    card->SetTimeNs(NowNs());
    *value = ReadRegisters(*card, at, bytes);
    return Record(call, vi, at, *value, VI_SUCCESS);
}

ViStatus VisaSystem::WriteAccess(Call call, uint32_t bytes, ViSession vi, ViUInt16 space, ViBusAddress offset,
                                 uint64_t value) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    const auto at = static_cast<uint32_t>(offset);
    Card* card = nullptr;
    const ViStatus status = CheckRegisterAccess(vi, space, offset, bytes, bytes, false, &card);
    if (status == VI_SUCCESS) {
        card->SetTimeNs(NowNs());
        WriteRegisters(*card, at, bytes, value);
    }
    // The attempted value is kept even when refused: it shows what the
    // caller tried to write.
    return Record(call, vi, at, value, status);
}

bool VisaSystem::Increments(ViSession vi, bool source) const {
    const auto instrument = instruments_.find(vi);
    if (instrument == instruments_.end()) {
        return true;
    }
    const SessionSettings& settings = instrument->second.settings;
    return (source ? settings.sourceIncrement : settings.destinationIncrement) != 0;
}

template <typename Element>
ViStatus VisaSystem::Move(Call call, ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                          uint32_t bytes, bool bufferMissing, Element&& element) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    const auto at = static_cast<uint32_t>(offset);
    const bool increments = Increments(vi, call == Call::MoveIn);
    Card* card = nullptr;
    const ViStatus status =
        CheckRegisterAccess(vi, space, offset, bytes, MoveSpan(length, bytes, increments), bufferMissing, &card);
    if (status == VI_SUCCESS) {
        card->SetTimeNs(NowNs());
        for (uint64_t i = 0; i < length; ++i) {
            element(*card, at + static_cast<uint32_t>(increments ? i * bytes : 0), i);
        }
    }
    return Record(call, vi, at, length, status);
}

ViStatus VisaSystem::MoveIn(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, uint32_t bytes,
                            void* buffer) {
    return Move(Call::MoveIn, vi, space, offset, length, bytes, buffer == nullptr,
                [&](Card& card, uint32_t address, uint64_t i) {
                    PutElement(buffer, i, bytes, ReadRegisters(card, address, bytes));
                });
}

ViStatus VisaSystem::MoveOut(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, uint32_t bytes,
                             const void* buffer) {
    return Move(Call::MoveOut, vi, space, offset, length, bytes, buffer == nullptr,
                [&](Card& card, uint32_t address, uint64_t i) {
                    WriteRegisters(card, address, bytes, Element(buffer, i, bytes));
                });
}

template <typename Word>
ViStatus VisaSystem::ReadAs(Call call, ViSession vi, ViUInt16 space, ViBusAddress offset, Word* value) {
    uint64_t read = 0;
    const ViStatus status = ReadAccess(call, sizeof(Word), vi, space, offset, value == nullptr ? nullptr : &read);
    if (status == VI_SUCCESS) {
        *value = static_cast<Word>(read);
    }
    return status;
}

ViStatus VisaSystem::In8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt8* value) {
    return ReadAs(Call::In8, vi, space, offset, value);
}

ViStatus VisaSystem::In16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt16* value) {
    return ReadAs(Call::In16, vi, space, offset, value);
}

ViStatus VisaSystem::In32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32* value) {
    return ReadAs(Call::In32, vi, space, offset, value);
}

ViStatus VisaSystem::In64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt64* value) {
    return ReadAs(Call::In64, vi, space, offset, value);
}

ViStatus VisaSystem::Out8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt8 value) {
    return WriteAccess(Call::Out8, 1, vi, space, offset, value);
}

ViStatus VisaSystem::Out16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt16 value) {
    return WriteAccess(Call::Out16, 2, vi, space, offset, value);
}

ViStatus VisaSystem::Out32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 value) {
    return WriteAccess(Call::Out32, 4, vi, space, offset, value);
}

ViStatus VisaSystem::Out64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt64 value) {
    return WriteAccess(Call::Out64, 8, vi, space, offset, value);
}

void VisaSystem::Pause(unsigned ms) {
    const std::lock_guard<RecursiveLock> guard(lock_);
    Record(Call::Pause, 0, 0, ms, VI_SUCCESS);
    pausedMs_ += ms;
    TellCardsTheTime();
}

}  // namespace sim
