// A Clipper lent from the per-thread pool must run as a new one would,
// whatever options and paths the run before it left.

#include <stdexcept>

#include <gtest/gtest.h>

#include "polygonset/ClipperLease.h"

namespace {

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Two overlapping squares and a square touching the first at a corner.
const Paths kSquares = {
    {IntPoint(0, 0), IntPoint(10, 0), IntPoint(10, 10), IntPoint(0, 10)},
    {IntPoint(5, 5), IntPoint(15, 5), IntPoint(15, 15), IntPoint(5, 15)},
    {IntPoint(-10, -10), IntPoint(0, -10), IntPoint(0, 0), IntPoint(-10, 0)},
};

Paths unite(ClipperLib::Clipper& clipper, const Paths& paths)
{
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    Paths out;
    EXPECT_TRUE(clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero));
    return out;
}

} // namespace

TEST(ClipperLease, LentClipperRunsAsANewOne)
{
    ClipperLib::Clipper fresh;
    const Paths want = unite(fresh, kSquares);
    ASSERT_FALSE(want.empty());
    // A run with every option turned and paths left in it, then one that
    // throws on a coordinate out of range: neither may reach the next run.
    {
        Vel::Algorithm::ClipperLease lease;
        lease->ReverseSolution(true);
        lease->StrictlySimple(true);
        lease->PreserveCollinear(true);
        unite(*lease, {{IntPoint(0, 0), IntPoint(3, 0), IntPoint(6, 0), IntPoint(6, 6)}});
        lease->AddPath({IntPoint(100, 100), IntPoint(110, 100), IntPoint(110, 110), IntPoint(100, 110)},
                       ClipperLib::ptClip, true);
    }
    try {
        Vel::Algorithm::ClipperLease lease;
        lease->AddPath({IntPoint(0, 0), IntPoint(ClipperLib::hiRange + 1, 0), IntPoint(0, 1)}, ClipperLib::ptSubject,
                       true);
        FAIL() << "Clipper took a coordinate out of its range";
    } catch (const std::exception&) {
    }
    for (int round = 0; round < 2; ++round) {
        Vel::Algorithm::ClipperLease lease;
        EXPECT_FALSE(lease->ReverseSolution());
        EXPECT_FALSE(lease->StrictlySimple());
        EXPECT_FALSE(lease->PreserveCollinear());
        EXPECT_EQ(unite(*lease, kSquares), want);
    }
}
