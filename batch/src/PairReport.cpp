/*
 * Collects the causes of failed input and output pairs and finally weighs them against the number
 * of pairs written. The cause of a failed run goes to LastError, while the causes of single pairs
 * go out as warnings.
 */
#include <TaskRunner/PairReport.h>

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionStoreReferences.h>

#include <StoreCore/LastError.h>

namespace Vel {
namespace TaskRunner {

void PairReport::failed(size_t position, const MissionElement* input, const MissionElement* output,
    const std::string& why)
{
    // The position counts from 0 but is shown from 1.
    m_failures.push_back("第 " + std::to_string(position + 1) + " 对（输入 " + layerElementText(input) + "，输出 "
        + layerElementText(output) + "）未写成：" + (why.empty() ? std::string("原因不明") : why));
}

bool PairReport::close(bool everyPair, const std::string& noPair)
{
    // An error left behind by one pair must not outlive a run that counts as succeeded.
    StoreCore::LastError::clear();
    const size_t failed = m_failures.size();
    if (m_written + failed == 0) {
        StoreCore::LastError::set(noPair);
        return false;
    }
    // With 3 pairs written and 1 failed, the run fails if everyPair is set and succeeds otherwise.
    const bool succeeded = everyPair ? failed == 0 : m_written > 0;
    // A mission of one pair that failed has that pair's cause as its own.
    if (!succeeded && failed == 1 && m_written == 0) {
        StoreCore::LastError::set(m_failures.front());
        return false;
    }
    for (const std::string& line : m_failures)
        MissionReport::warnCause(line);
    if (failed == 0)
        return succeeded;
    const std::string count = std::to_string(m_written + failed) + " 对输入输出中 " + std::to_string(failed)
        + " 对未写成，" + std::to_string(m_written) + " 对已写成";
    if (succeeded)
        MissionReport::warnCause(count);
    else
        StoreCore::LastError::set(count);
    return succeeded;
}

} // namespace TaskRunner
} // namespace Vel
