#include <StoreCore/LastError.h>

namespace Vel {
namespace StoreCore {

namespace {

// One text per thread; it lives in this library so that every library and
// provider module that links it shares the same text.
std::string& held()
{
    thread_local std::string text;
    return text;
}

std::string joined(const std::string& subject, const std::string& reason)
{
    if (subject.empty())
        return reason;
    if (reason.empty())
        return subject;
    return subject + ": " + reason;
}

} // namespace

void LastError::set(const std::string& reason)
{
    held() = reason;
}

void LastError::set(const std::string& subject, const std::string& reason)
{
    held() = joined(subject, reason);
}

void LastError::setIfNone(const std::string& subject, const std::string& reason)
{
    if (held().empty())
        held() = joined(subject, reason);
}

void LastError::addContext(const std::string& context)
{
    // A step that named itself when it failed needs no second prefix from
    // its caller: "stroke groups: stroke groups: ..." helps nobody.
    const std::string& reason = held();
    if (!context.empty() && reason.compare(0, context.size(), context) == 0 &&
        (reason.size() == context.size() || reason.compare(context.size(), 2, ": ") == 0))
        return;
    held() = joined(context, held());
}

void LastError::addContext(const std::string& label, const std::string& name)
{
    if (name.empty() || held().find(name) != std::string::npos)
        addContext(label);
    else
        addContext(label + " " + name);
}

bool LastError::fail(const std::string& subject, const std::string& reason)
{
    set(subject, reason);
    return false;
}

bool LastError::has()
{
    return !held().empty();
}

std::string LastError::text()
{
    return held();
}

std::string LastError::take()
{
    std::string text;
    text.swap(held());
    return text;
}

void LastError::clear()
{
    held().clear();
}

} // namespace StoreCore
} // namespace Vel
