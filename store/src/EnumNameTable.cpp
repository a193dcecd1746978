#include "EnumNameTable.h"

namespace Vel {
namespace StoreCore {

EnumNameTable::EnumNameTable(const NamePair* pairs, size_t count) {
    for (size_t i = 0; i < count; ++i)
        byName_.emplace(pairs[i].name, pairs[i].value);
    // A value's name is the first entry holding it in name order.
    for (const auto& entry : byName_)
        byValue_.emplace(entry.second, entry.first.c_str());
}

int EnumNameTable::valueOf(const char* name, bool* found) const {
    auto it = name ? byName_.find(name) : byName_.end();
    bool hit = it != byName_.end();
    if (found)
        *found = hit;
    return hit ? it->second : 0;
}

const char* EnumNameTable::nameOf(int value) const {
    auto it = byValue_.find(value);
    return it == byValue_.end() ? nullptr : it->second;
}

} // namespace StoreCore
} // namespace Vel
