#include <RefFrame/ReferenceIdentification.h>

#include <RefFrame/VelSpatialReference.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

namespace Vel {
namespace RefFrame {

namespace {

using Key = std::pair<int, std::string>;
using Answer = std::shared_future<ReferenceIdentity>;

// Never destroyed: a thread identifying a text may still run while the
// process ends.
std::mutex& answersLock()
{
    static std::mutex* const lock = new std::mutex();
    return *lock;
}

std::map<Key, Answer>& answers()
{
    static std::map<Key, Answer>* const known = new std::map<Key, Answer>();
    return *known;
}

ReferenceIdentity identifyNow(const std::string& text, ReferenceForm form)
{
    std::unique_ptr<VelSpatialReference, void (*)(VelSpatialReference*)> reference(
        VelSpatialReference::CreateSpatialReference(), VelSpatialReference::DestroySpatialReference);
    ReferenceIdentity identity;
    if (!reference)
        return identity;
    switch (form) {
    case ReferenceForm::Epsg: {
        const char* digits = text.c_str();
        if (text.compare(0, 5, "EPSG:") == 0 || text.compare(0, 5, "epsg:") == 0)
            digits += 5;
        char* end = nullptr;
        const long code = std::strtol(digits, &end, 10);
        identity.read = end != digits && *end == '\0' && code > 0 && reference->importFromEPSG(static_cast<int>(code));
        break;
    }
    case ReferenceForm::Proj4:
        identity.read = reference->importFromProj4(text.c_str());
        break;
    case ReferenceForm::WktOrProj4:
        identity.read = reference->importFromWkt(text.c_str()) || reference->importFromProj4(text.c_str());
        break;
    }
    if (!identity.read)
        return identity;
    identity.epsgCode = reference->GetEPSGCode();
    char* wkt = nullptr;
    if (reference->exportToWkt(&wkt) && wkt != nullptr)
        identity.wkt = wkt;
    VelFree(wkt);
    return identity;
}

// The answer for the key; true when it is known or under way, else false
// with a promise of it, entered for the caller to keep.
bool findOrPromise(const Key& key, Answer& answer, std::shared_ptr<std::promise<ReferenceIdentity>>& promise)
{
    const std::lock_guard<std::mutex> lock(answersLock());
    auto found = answers().find(key);
    if (found != answers().end()) {
        answer = found->second;
        return true;
    }
    promise = std::make_shared<std::promise<ReferenceIdentity>>();
    answer = promise->get_future().share();
    answers().emplace(key, answer);
    return false;
}

// The identification ahead is work beside the caller's own, which it
// should not slow: where the machine has no idle core, the scheduler may
// run this thread on the caller's core (for the whole identification, tens
// of milliseconds), and at the same priority each would get half of it. A
// little lower (nice 5), the caller keeps about three quarters of a shared
// core, and this thread still gets a quarter of a core shared with one
// other task, so a caller that comes to wait for the answer does not wait
// much longer. On an idle core the priority changes nothing.
void lowerThisThreadsPriority()
{
    constexpr int kNiceAhead = 5;
    const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (now < kNiceAhead)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNiceAhead);
}

void keep(std::promise<ReferenceIdentity>& promise, const std::string& text, ReferenceForm form)
{
    try {
        promise.set_value(identifyNow(text, form));
    } catch (...) {
        promise.set_exception(std::current_exception());
    }
}

} // namespace

ReferenceIdentity identifyReference(const std::string& text, ReferenceForm form)
{
    const Key key(static_cast<int>(form), text);
    Answer answer;
    std::shared_ptr<std::promise<ReferenceIdentity>> promise;
    if (findOrPromise(key, answer, promise))
        return answer.get();
    keep(*promise, text, form);
    return answer.get();
}

ReferenceIdentificationAhead::ReferenceIdentificationAhead(const std::string& text, ReferenceForm form)
{
    const Key key(static_cast<int>(form), text);
    Answer answer;
    std::shared_ptr<std::promise<ReferenceIdentity>> promise;
    if (findOrPromise(key, answer, promise))
        return;
    try {
        m_thread = std::thread([promise, text, form]() {
            lowerThisThreadsPriority();
            keep(*promise, text, form);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the answer is worked out here.
        keep(*promise, text, form);
    }
}

ReferenceIdentificationAhead::~ReferenceIdentificationAhead()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace RefFrame
} // namespace Vel
