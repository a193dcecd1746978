#pragma once

// The outcome of a field operator's run over several layers or names: the
// run goes on after a failure, and answers false with the first failure's
// reason in StoreCore::LastError (later failures overwrite it on the way).

#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace CartoKernel {

class FieldRunOutcome {
public:
    void note(bool done)
    {
        if (!done && m_all)
            m_reason = StoreCore::LastError::text();
        m_all = m_all && done;
    }
    bool finish() const
    {
        if (!m_all)
            StoreCore::LastError::set(m_reason);
        return m_all;
    }

private:
    bool m_all = true;
    std::string m_reason;
};

} // namespace CartoKernel
} // namespace Vel
