#pragma once

// The stores a path form of an operator opens and the outputs it stages:
// every store is released on every return, and the staged outputs are put
// in place only by a successful finish, so a failed run leaves nothing of
// its outputs behind.

#include <StoreTools/StagedOutput.h>

#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class PathFormRun {
public:
    // The subject names the operation in the reasons left in LastError.
    explicit PathFormRun(std::string subject) : m_subject(std::move(subject)) {}
    PathFormRun(const PathFormRun&) = delete;
    PathFormRun& operator=(const PathFormRun&) = delete;
    ~PathFormRun();

    // The shapefile at the path (layer named after its stem, data code
    // page), read-only unless update; null, with the reason, when it does
    // not open.
    StoreCore::DataStore* open(const char* path, bool update = false);
    // A new output like the template under a temporary name beside the
    // path; one that is not to be kept is never put in place.
    StoreCore::DataStore* create(StoreCore::DataStore* templateStore, const char* path, bool keep = true);
    // Releases every store, then puts the kept outputs in place when the
    // run succeeded; the result of the run, false when they cannot be put
    // in place.
    bool finish(bool succeeded);

private:
    void releaseStores();

    std::string m_subject;
    std::vector<StoreCore::DataStore*> m_opened;
    StoreTools::StagedOutput m_kept;
    StoreTools::StagedOutput m_dropped;
};

} // namespace CartoKernel
} // namespace Vel
