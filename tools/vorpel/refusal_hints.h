#pragma once
// Why the card refused what the user asked, in the user's own options.
//
// The library is the one place that knows the card's limits: each of its
// checks leaves a detail with the status it returns (Vorpel_GetErrorDetail),
// naming the value, its number and the limit, and the attribute it blames.
// What only the tool knows is which of its options carries that attribute;
// these functions add that, and nothing about the card. Pure.
#include <string>

namespace vorpel::tool {

// A refusal's detail as the library gave it.
struct RefusalDetail {
    long status = 0;
    unsigned attribute = 0;  // a VORPEL_ATTR_ id, 0 for none
    std::string text;
};

// The name, without dashes, of the option (and of the panel's field) that
// sets an attribute: "width", "width2" for the additional pulse's, "period";
// "" for an attribute no option sets.
std::string OptionFor(unsigned attribute);

// The "why" of a refusal of `status`: the library's detail, followed by the
// option that carries the value it blames ("... 12.5 ns (--width)"). Empty
// when the detail belongs to another status or says nothing, so a stale or
// missing detail never explains the wrong refusal.
std::string ExplainRefusal(const RefusalDetail& detail, long status);

}  // namespace vorpel::tool
