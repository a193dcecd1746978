#include <StoreCore/Notes.h>

namespace Vel {
namespace StoreCore {

namespace {

// One list per thread, in this library so that every module shares it.
std::vector<std::string>& held()
{
    thread_local std::vector<std::string> lines;
    return lines;
}

} // namespace

void Notes::add(const std::string& line)
{
    if (!line.empty())
        held().push_back(line);
}

const std::vector<std::string>& Notes::lines()
{
    return held();
}

void Notes::clear()
{
    held().clear();
}

} // namespace StoreCore
} // namespace Vel
