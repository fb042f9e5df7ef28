// XML property lists: dict, key, string, integer, real, true, false, array, date, data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Types.h"

namespace engine {

// Parses a whole document into `root` (a dict gives a map, an array a vector). False when the
// text is not well-formed XML or not a property list; `root` is then left empty.
bool parsePropertyList(const std::vector<uint8_t>& bytes, Value& root);
bool parsePropertyList(const std::string& text, Value& root);

// The XML text of a value (maps with keys in sorted order, so output is reproducible); empty
// when the value nests deeper than a read takes.
std::string propertyListText(const Value& root);

}  // namespace engine
