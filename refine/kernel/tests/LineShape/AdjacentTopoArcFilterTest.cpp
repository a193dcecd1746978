// Arcs running alongside each arc, by search mode and buffer distance.

#include <RefineKernel/LineShape/AdjacentTopoArcFilter.h>

#include "LineNetworkTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using LineNetworkTest::NetOfArcs;

// Copies the filter's list into a std::vector so a test can compare it with a literal. The
// comparison is by pointer and in order, so a missing, extra or repeated arc fails it. An arc
// without neighbours is expected to give an empty vector.
std::vector<const TopoArc*> neighboursFound(const AdjacentTopoArcFilter& filter, const TopoArc* arc)
{
    AdjacentTopoArcFilter::ArcList list;
    filter.getInitialTopoArcNeighbors(arc, list);
    return std::vector<const TopoArc*>(list.begin(), list.end());
}

TEST(AdjacentTopoArcFilter, ParallelArcsByModeAndBuffer)
{
    NetOfArcs net;
    TopoArc* a = net.add({{0, 0}, {5, 0}, {10, 0}}, 1);
    TopoArc* b = net.add({{0, 1}, {10, 1}}, 2);
    // A buffer of -1.0 marks the row that never calls setBufferDistance and so runs on the
    // filter's default. The arcs lie exactly 1 apart: buffer 2 finds the pair, 0.5 does not, and
    // 1.0 does not either, so the distance has to be strictly below the buffer.
    struct {
        const char* name;
        char mode;
        double buffer;
        bool neighbours;
    } const cases[] = {
        {"default buffer", AdjacentTopoArcFilter::kNearbyArcs, -1.0, false},
        {"mode 0", 0, 2.0, false},
        {"buffer 2", AdjacentTopoArcFilter::kNearbyArcs, 2.0, true},
        {"buffer 0.5", AdjacentTopoArcFilter::kNearbyArcs, 0.5, false},
        {"buffer equal to the gap", AdjacentTopoArcFilter::kNearbyArcs, 1.0, false},
        {"no shared node under 0x02", AdjacentTopoArcFilter::kOneNodeArcs, 2.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new filter for each row keeps the buffer and mode of one row out of the next.
        AdjacentTopoArcFilter filter;
        filter.setTopology(net.topology());
        if (c.buffer != -1.0)
            filter.setBufferDistance(c.buffer);
        filter.setSearchMode(c.mode);
        filter.process();
        AdjacentTopoArcFilter::ArcList keys;
        filter.getInitialTopoArcs(keys);
        if (c.neighbours) {
            EXPECT_EQ(neighboursFound(filter, a), std::vector<const TopoArc*>{b});
            EXPECT_EQ(neighboursFound(filter, b), std::vector<const TopoArc*>{a});
            EXPECT_EQ(keys.size(), 2u);
        } else {
            // An arc without neighbours is not listed as a key at all, so an empty key list covers
            // both arcs.
            EXPECT_TRUE(keys.empty());
        }
    }
}

TEST(AdjacentTopoArcFilter, ArcsAtTheEndNodesByMode)
{
    // d shares both end nodes with a; e touches a's end node only, and a's
    // start vertex, 10 from e, finds no segment of e within the buffer.
    NetOfArcs net;
    TopoArc* a = net.add({{0, 0}, {10, 0}}, 1);
    // The middle vertex lies 2 from a, inside the buffer of 3 used below, so only the mode decides
    // whether d is found.
    TopoArc* d = net.add({{0, 0}, {5, 2}, {10, 0}}, 2);
    TopoArc* e = net.add({{10, 0}, {20, 0}}, 3);
    {
        AdjacentTopoArcFilter filter;
        filter.setTopology(net.topology());
        filter.setBufferDistance(3);
        filter.setSearchMode(AdjacentTopoArcFilter::kOneNodeArcs);
        filter.process();
        // d is near enough too, but it shares two nodes with a, and this mode wants exactly one.
        EXPECT_EQ(neighboursFound(filter, a), std::vector<const TopoArc*>{e});
    }
    {
        AdjacentTopoArcFilter filter;
        filter.setTopology(net.topology());
        filter.setBufferDistance(3);
        filter.setSearchMode(AdjacentTopoArcFilter::kSameNodeArcs);
        filter.process();
        EXPECT_EQ(neighboursFound(filter, a), std::vector<const TopoArc*>{d});
        // e meets a and d at one node only, so it has no partner with the same two ends.
        EXPECT_EQ(neighboursFound(filter, e), std::vector<const TopoArc*>{});
    }
    {
        // The nearby search leaves out arcs sharing an end node.
        AdjacentTopoArcFilter filter;
        filter.setTopology(net.topology());
        filter.setBufferDistance(3);
        filter.setSearchMode(AdjacentTopoArcFilter::kNearbyArcs);
        filter.process();
        EXPECT_EQ(neighboursFound(filter, a), std::vector<const TopoArc*>{});
    }
}

TEST(AdjacentTopoArcFilter, GroupsResetAndRestrictLayers)
{
    NetOfArcs net;
    TopoArc* a = net.add({{0, 0}, {10, 0}}, 1, 1);
    TopoArc* b = net.add({{0, 1}, {10, 1}}, 2, 2);
    // The three lines lie 1 apart on layers 1, 2 and 1. With a buffer of 1.5 the middle one
    // reaches both others, while the outer two, 2 apart, miss each other.
    net.add({{0, 2}, {10, 2}}, 3, 1);
    AdjacentTopoArcFilter* filter = AdjacentTopoArcFilter::create();
    filter->process(); // no topology: nothing
    EXPECT_EQ(filter->getAdjacentArcGroupSize(), 0u);
    // With no groups, index 0 is already past the end and has to give an empty list.
    EXPECT_TRUE(filter->getAdjacentArcs(0).empty());

    filter->setTopology(net.topology());
    filter->setBufferDistance(1.5);
    filter->setSearchMode(AdjacentTopoArcFilter::kNearbyArcs);
    Algorithm::AlgorithmVectorT<int> layers;
    layers.push_back(2);
    filter->setRestrictLayers(layers);
    filter->process();
    AdjacentTopoArcFilter::ArcList keys;
    filter->getInitialTopoArcs(keys);
    EXPECT_EQ(std::vector<const TopoArc*>(keys.begin(), keys.end()), std::vector<const TopoArc*>{b});
    // The restriction to layer 2 limits the keys, not the neighbours: both arcs found here are on
    // layer 1.
    EXPECT_EQ(neighboursFound(*filter, b).size(), 2u);

    // After reset and another topology no arc of the old one is listed.
    filter->reset();
    NetOfArcs other;
    TopoArc* c = other.add({{0, 0}, {10, 0}}, 1);
    TopoArc* d = other.add({{0, 1}, {10, 1}}, 2);
    // Buffer and mode are not set again, so the pair 1 apart is found only if the buffer outlives
    // reset. The new arcs are on layer 0, so the restriction to layer 2 must be gone.
    filter->setTopology(other.topology());
    filter->process();
    // The list still holds b from the first run; the exact comparison below needs it replaced, not
    // appended to.
    filter->getInitialTopoArcs(keys);
    EXPECT_EQ(std::vector<const TopoArc*>(keys.begin(), keys.end()), (std::vector<const TopoArc*>{c, d}));
    EXPECT_TRUE(neighboursFound(*filter, a).empty());
    AdjacentTopoArcFilter copy(*filter);
    // The copy answers without a process() of its own, so the results are copied along with the
    // settings.
    EXPECT_EQ(neighboursFound(copy, c), std::vector<const TopoArc*>{d});
    AdjacentTopoArcFilter::destroy(filter);
    // destroy takes the pointer by reference and clears it.
    EXPECT_EQ(filter, nullptr);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
