#include <StoreCore/WriteFailures.h>

#include <StoreCore/LastError.h>

namespace Vel {
namespace StoreCore {

namespace {

// Per thread, in this library so that every provider module shares it.
unsigned long long& counter()
{
    thread_local unsigned long long recorded = 0;
    return recorded;
}

} // namespace

void WriteFailures::record(const std::string& subject, const std::string& reason)
{
    LastError::set(subject, reason);
    ++counter();
}

void WriteFailures::count()
{
    ++counter();
}

unsigned long long WriteFailures::total()
{
    return counter();
}

} // namespace StoreCore
} // namespace Vel
