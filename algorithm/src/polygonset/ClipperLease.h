#pragma once

// A Clipper object lent for one run from a per-thread pool: the polygon set
// runs are many and mostly small, and a fresh Clipper regrows its lists of
// local minima, edges, output records and joins every time. A lent object
// comes with the options of a new one (no reversed output, not strictly
// simple, no collinear vertices kept) and goes back cleared, its lists
// keeping their room. Clipper documents Clear() as making an object ready
// for new polygon sets; one left by an exception is dropped instead.

#include <exception>
#include <memory>
#include <vector>

#include <polyclipping/clipper.hpp>

namespace Vel {
namespace Algorithm {

class ClipperLease
{
public:
    ClipperLease() : m_uncaught(std::uncaught_exceptions())
    {
        std::vector<std::unique_ptr<ClipperLib::Clipper>>& free = pool();
        if (free.empty()) {
            m_clipper = std::make_unique<ClipperLib::Clipper>();
            return;
        }
        m_clipper = std::move(free.back());
        free.pop_back();
        m_clipper->ReverseSolution(false);
        m_clipper->StrictlySimple(false);
        m_clipper->PreserveCollinear(false);
    }
    ~ClipperLease()
    {
        if (std::uncaught_exceptions() != m_uncaught)
            return;
        m_clipper->Clear();
        pool().push_back(std::move(m_clipper));
    }
    ClipperLease(const ClipperLease&) = delete;
    ClipperLease& operator=(const ClipperLease&) = delete;

    ClipperLib::Clipper& operator*() { return *m_clipper; }
    ClipperLib::Clipper* operator->() { return m_clipper.get(); }

private:
    static std::vector<std::unique_ptr<ClipperLib::Clipper>>& pool()
    {
        thread_local std::vector<std::unique_ptr<ClipperLib::Clipper>> free;
        return free;
    }

    std::unique_ptr<ClipperLib::Clipper> m_clipper;
    int m_uncaught;
};

}  // namespace Algorithm
}  // namespace Vel
