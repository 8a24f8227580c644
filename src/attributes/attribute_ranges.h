#pragma once
// The values the card can take for the integer attributes whose register
// field is narrower than a caller's 32-bit integer. They are checked as a
// value is stored, by the setters and the Configure functions alike (both
// store through SetAttribute), so a value the card cannot take never waits
// in a record to be written, or wrapped, at the next commit.
#include "attributes/attribute_store.h"

namespace vorpel {

// 0 when the argument, read as the 32-bit integer the store would keep,
// lies within attributeId's range; else -4002 with a detail naming the
// range. Real arguments and attributes without a range pass: their checks
// come at the build or the commit.
ViStatus CheckAttributeRange(int attributeId, AttributeArgument argument);

}  // namespace vorpel
