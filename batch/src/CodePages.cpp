#include <TaskRunner/CodePages.h>

namespace Vel {
namespace TaskRunner {

std::string utf8ToLocal(const std::string& text)
{
    return text;
}

std::string localToUtf8(const std::string& text)
{
    return text;
}

} // namespace TaskRunner
} // namespace Vel
