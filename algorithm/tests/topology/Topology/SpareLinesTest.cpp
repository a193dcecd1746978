// The spare lines of the split: kept only while a scope is open on the
// thread, at most SpareLines::kHeld of them, never handed across scopes (a
// scope opened inside another sees none of the outer one's lines, and the
// outer one gets them back when it closes), and freed with their scope.

#include "topology/Topology/SpareLines.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using Vel::Algorithm::GeometryRelease;
using Vel::Algorithm::SpareLines;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::LineString;

namespace {

LineString* newLine()
{
    return GeometryFactory::createLineString();
}

} // namespace

TEST(TopologySpareLines, KeptOnlyInsideAScope)
{
    LineString* line = newLine();
    EXPECT_FALSE(SpareLines::keep(line));
    EXPECT_EQ(SpareLines::take(), nullptr);
    {
        SpareLines::Scope scope;
        EXPECT_EQ(SpareLines::take(), nullptr);
        ASSERT_TRUE(SpareLines::keep(line));
        EXPECT_EQ(SpareLines::take(), line);
        EXPECT_EQ(SpareLines::take(), nullptr);
        // Kept again: the scope frees it when it closes.
        ASSERT_TRUE(SpareLines::keep(line));
    }
    EXPECT_EQ(SpareLines::take(), nullptr);
}

TEST(TopologySpareLines, HoldsAtMostTheBound)
{
    SpareLines::Scope scope;
    std::vector<LineString*> refused;
    for (std::size_t i = 0; i < SpareLines::kHeld + 3; ++i) {
        LineString* line = newLine();
        if (!SpareLines::keep(line))
            refused.push_back(line);
    }
    EXPECT_EQ(refused.size(), 3u);
    std::size_t taken = 0;
    while (LineString* line = SpareLines::take()) {
        ++taken;
        GeometryRelease()(line);
    }
    EXPECT_EQ(taken, SpareLines::kHeld);
    for (LineString* line : refused)
        GeometryRelease()(line);
}

TEST(TopologySpareLines, ScopesDoNotShareLines)
{
    struct Case {
        const char* name;
        bool nested;
    };
    const Case cases[] = {{"a scope inside another", true}, {"a scope on another thread", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpareLines::Scope outer;
        LineString* line = newLine();
        ASSERT_TRUE(SpareLines::keep(line));
        LineString* seen = line;
        auto inner = [&seen] {
            SpareLines::Scope scope;
            seen = SpareLines::take();
            LineString* own = newLine();
            EXPECT_TRUE(SpareLines::keep(own));
        };
        if (c.nested)
            inner();
        else
            std::thread(inner).join();
        EXPECT_EQ(seen, nullptr);
        // The outer scope has its own line back, and only that one.
        EXPECT_EQ(SpareLines::take(), line);
        EXPECT_EQ(SpareLines::take(), nullptr);
        GeometryRelease()(line);
    }
}
