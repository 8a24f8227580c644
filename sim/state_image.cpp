#include "state_image.h"

#include <map>
#include <optional>
#include <set>
#include <utility>

#include "saturating.h"
#include "state_bytes.h"

namespace sim {

namespace {

// Readable at the start of the file, so a person who opens it sees what it is.
constexpr std::string_view kMagic{"VORPEL-SIMCARD\n\0", 16};
// Magic, version and payload length in front; the checksum behind.
constexpr size_t kHeaderBytes = kMagic.size() + 4 + 8;
static_assert(kStateImageHeadBytes == kMagic.size() + 4);
constexpr size_t kChecksumBytes = 8;

// FNV-1a: enough to tell a damaged file from a whole one, which is all it
// is for.
uint64_t Checksum(std::string_view bytes) {
    uint64_t hash = 0xCBF29CE484222325u;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001B3u;
    }
    return hash;
}

struct SavedClock {
    uint64_t cardNs = 0;  // the system's clock
    uint64_t wallNs = 0;  // the wall clock at the same moment
};

// The payload of a whole image of this version, or nullopt.
std::optional<std::string_view> Payload(std::string_view image) {
    if (image.size() < kHeaderBytes + kChecksumBytes || image.substr(0, kMagic.size()) != kMagic) {
        return std::nullopt;
    }
    StateReader header(image.substr(kMagic.size(), kHeaderBytes - kMagic.size()));
    const uint32_t version = header.U32();
    const uint64_t length = header.U64();
    if (version != kStateImageVersion || length != image.size() - kHeaderBytes - kChecksumBytes) {
        return std::nullopt;
    }
    const std::string_view payload = image.substr(kHeaderBytes, static_cast<size_t>(length));
    StateReader trailer(image.substr(kHeaderBytes + payload.size()));
    if (trailer.U64() != Checksum(payload)) {
        return std::nullopt;
    }
    return payload;
}

}  // namespace

StateImageHead ReadStateImageHead(std::string_view head) {
    if (head.empty()) {
        return {StateImageKind::Empty, 0};
    }
    const std::string_view magic = head.substr(0, kMagic.size());
    if (magic != kMagic.substr(0, magic.size())) {
        return {StateImageKind::Foreign, 0};
    }
    if (head.size() < kStateImageHeadBytes) {
        return {StateImageKind::Current, kStateImageVersion};
    }
    StateReader in(head.substr(kMagic.size(), 4));
    const uint32_t version = in.U32();
    const StateImageKind kind = version < kStateImageVersion   ? StateImageKind::Older
                                : version > kStateImageVersion ? StateImageKind::Newer
                                                               : StateImageKind::Current;
    return {kind, version};
}

std::string SaveStateImage(VisaSystem& system, uint64_t wallClockNs) {
    StateWriter payload;
    payload.U64(system.NowNs());
    payload.U64(wallClockNs);
    const std::vector<Card*> cards = system.Cards();
    payload.U32(static_cast<uint32_t>(cards.size()));
    for (const Card* card : cards) {
        StateWriter cardOut;
        card->SaveState(cardOut);
        payload.Blob(card->ResourceName());
        payload.Blob(cardOut.Bytes());
    }
    StateWriter image;
    image.U32(kStateImageVersion);
    image.U64(payload.Bytes().size());
    std::string bytes(kMagic);
    bytes += image.Bytes();
    bytes += payload.Bytes();
    StateWriter checksum;
    checksum.U64(Checksum(payload.Bytes()));
    bytes += checksum.Bytes();
    return bytes;
}

bool RestoreStateImage(VisaSystem& system, std::string_view image, uint64_t wallClockNs) {
    // Every card is rebuilt first and replaces the system's only once the
    // whole image has been read: a damaged image changes nothing but
    // freshness.
    std::map<Card*, Card> restored;
    const std::vector<Card*> cards = system.Cards();
    for (Card* card : cards) {
        restored.emplace(card, Card(card->ResourceName()));
    }
    bool whole = false;
    SavedClock clock;
    if (const std::optional<std::string_view> payload = Payload(image)) {
        StateReader in(*payload);
        clock.cardNs = in.U64();
        clock.wallNs = in.U64();
        const uint32_t count = in.Count(16);
        whole = in.Ok();
        std::set<Card*> loaded;
        for (uint32_t i = 0; i < count && whole; ++i) {
            const std::string_view name = in.Blob();
            StateReader cardIn(in.Blob());
            Card* card = system.FindCard(std::string(name));
            if (!in.Ok() || (card != nullptr && !loaded.insert(card).second)) {
                whole = false;
            } else if (card != nullptr) {
                whole = restored.at(card).LoadState(cardIn) && cardIn.Finished();
            }
        }
        whole = whole && in.Finished();
    }
    for (Card* card : cards) {
        *card = whole ? std::move(restored.at(card)) : Card(card->ResourceName());
    }
    const uint64_t away = wallClockNs > clock.wallNs ? wallClockNs - clock.wallNs : 0;
    system.ContinueClockAt(whole ? SaturatingAdd(clock.cardNs, away) : system.NowNs());
    return whole;
}

}  // namespace sim
