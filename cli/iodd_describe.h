#pragma once
#include <ostream>

#include "core/iodd/iodd_model.h"

namespace cf {

// The decoded description for a person: identity, physical layer, variables,
// process data and events, with texts resolved.
void describe_iodd(const Iodd& iodd, std::ostream& out);

}  // namespace cf
