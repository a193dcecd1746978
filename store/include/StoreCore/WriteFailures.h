#ifndef VEL_STORECORE_WRITEFAILURES_H
#define VEL_STORECORE_WRITEFAILURES_H

#include <string>

namespace Vel {
namespace StoreCore {

// Writes that fail where no call can return the failure: a store's
// destructor, a connection's Close or Flush (which return nothing), a file
// a provider closes behind the caller's back. The provider records the
// failure here; its reason goes to LastError (unless a reason of the same
// failure was already given there) and the count of the calling thread
// grows. Whoever releases stores of an output compares the count before and
// after the release (DataStoreImport::releaseDataStoreAndConnection does)
// and does not take the output as written when it grew.
class WriteFailures {
public:
    // Counts a failure and sets its reason in LastError.
    static void record(const std::string& subject, const std::string& reason);
    // Counts a failure whose reason was already left in LastError.
    static void count();
    // Failures recorded on the calling thread so far.
    static unsigned long long total();

    WriteFailures() = delete;
};

} // namespace StoreCore
} // namespace Vel

#endif
