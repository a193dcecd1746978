#pragma once

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {

// Lines worth a user's attention that are not failures: a spatial index
// rebuilt because it no longer matched its layer, a replacement that a
// killed run left half done and the next one finished or undid. Libraries
// never print; they add the line here, and the program that drives them
// (the batch runner, which clears the list before each mission) logs them.
// Each thread has its own list.
class Notes {
public:
    static void add(const std::string& line);
    // The lines held, in the order they were added.
    static const std::vector<std::string>& lines();
    static void clear();

    Notes() = delete;
};

} // namespace StoreCore
} // namespace Vel
