// The simulated card's state image from any bytes, as a damaged or foreign
// state file holds them. The first byte picks how the rest is read: as a
// whole file, or as a payload this harness wraps in a valid header and
// checksum of its own making, so the card and part records behind the
// checksum are reached too. Reading the head or restoring must never
// crash or read past the bytes, only an image whose head says it is of
// this version may restore, an image refused must leave fresh cards, and
// whatever the cards end up as must save as an image that restores and
// saves the same again.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_session.h"
#include "state_image.h"

namespace {

constexpr uint64_t kWallNs = 1'700'000'000'000'000'000u;
constexpr const char* kCards[] = {"PXI0::10::INSTR", "PXI3::1::INSTR"};

struct TwoCards {
    sim::VisaSystem visa;
    TwoCards() {
        for (const char* name : kCards) {
            visa.AddCard(name);
        }
    }
};

void PutLittle(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
}

// The file's frame as written down for state files: magic, version 1,
// payload length, payload, FNV-1a 64 of the payload.
std::string Framed(std::string_view payload) {
    std::string image("VORPEL-SIMCARD\n\0", 16);
    PutLittle(image, 1, 4);
    PutLittle(image, payload.size(), 8);
    image += payload;
    uint64_t hash = 0xCBF29CE484222325u;
    for (const char c : payload) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001B3u;
    }
    PutLittle(image, hash, 8);
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string image = (data[0] & 1) != 0 ? Framed(rest) : std::string(rest);

    const sim::StateImageHead head =
        sim::ReadStateImageHead(std::string_view(image).substr(0, sim::kStateImageHeadBytes));
    TwoCards cards;
    const bool restored = sim::RestoreStateImage(cards.visa, image, kWallNs);
    vorpel::fuzz::Require(!restored || head.kind == sim::StateImageKind::Current,
                          "only an image of this version restores");
    const std::string saved = sim::SaveStateImage(cards.visa, kWallNs);
    if (!restored) {
        TwoCards fresh;
        vorpel::fuzz::Require(saved == sim::SaveStateImage(fresh.visa, kWallNs), "a refused image leaves fresh cards");
    }
    TwoCards next;
    vorpel::fuzz::Require(sim::RestoreStateImage(next.visa, saved, kWallNs), "a saved image restores");
    vorpel::fuzz::Require(sim::SaveStateImage(next.visa, kWallNs) == saved, "a restored image saves the same");
    return 0;
}
