#ifndef VEL_STORECORE_LASTERROR_H
#define VEL_STORECORE_LASTERROR_H

#include <string>

namespace Vel {
namespace StoreCore {

// The reason of the latest failure on the calling thread, in words a user
// can act on: which store or layer (by path), which step, and why. Libraries
// never print; a call that fails returns false or null and leaves its reason
// here, and the program that drives it (the batch runner) reads and shows it.
//
// A reason is written as "<subject>: <reason>", the subject naming the store,
// layer or file and the step ("shapefile /data/roads.shp: cannot be opened").
// A caller that fails because a lower call failed keeps the lower reason and
// puts its own step before it with addContext; a caller that clears the text
// before a step (the batch runner does so before each mission) reads only
// reasons of that step. Each thread has its own text.
class LastError {
public:
    // Replaces the reason.
    static void set(const std::string& reason);
    static void set(const std::string& subject, const std::string& reason);
    // Sets the reason only when none is held: the more precise reason of a
    // lower call stays.
    static void setIfNone(const std::string& subject, const std::string& reason);
    // Puts "context: " before the held reason, or holds the context alone
    // when there is none.
    static void addContext(const std::string& context);
    // The same for a step about one store: "label name", or label alone
    // when the held reason names the store already.
    static void addContext(const std::string& label, const std::string& name);
    // set(subject, reason), then false: the usual last statement of a
    // failing call.
    static bool fail(const std::string& subject, const std::string& reason);

    static bool has();
    // The held reason; empty when there is none.
    static std::string text();
    // The held reason, which is cleared.
    static std::string take();
    static void clear();

    LastError() = delete;
};

} // namespace StoreCore
} // namespace Vel

#endif
