#include "ProjContext.h"

namespace Vel {
namespace RefFrame {

namespace {

PJ_CONTEXT* makeContext()
{
    PJ_CONTEXT* context = proj_context_create();
    // Failures reach the callers as return values; PROJ's own messages on
    // standard error would only repeat them.
    proj_log_level(context, PJ_LOG_NONE);
    return context;
}

} // namespace

PJ_CONTEXT* projContext()
{
    // Never destroyed: references released during process shutdown still
    // need it.
    static PJ_CONTEXT* const context = makeContext();
    return context;
}

std::mutex& projLock()
{
    static std::mutex* const lock = new std::mutex();
    return *lock;
}

} // namespace RefFrame
} // namespace Vel
