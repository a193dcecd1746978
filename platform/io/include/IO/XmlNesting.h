#pragma once

#include <cstddef>

namespace IO {

// Whether the elements of the NUL-terminated XML text nest deeper than
// `limit`. The XML parser descends one call per nested element, so readers of
// outside documents refuse deeper ones before parsing rather than let a
// hostile file exhaust the stack. Comments, CDATA sections, processing
// instructions and declarations hold no elements; quoted attribute values may
// hold '>' and '/'. Broken markup is left to the parser: this only has to
// count no level too few.
bool xmlNestsDeeperThan(const char* text, std::size_t limit);

} // namespace IO
