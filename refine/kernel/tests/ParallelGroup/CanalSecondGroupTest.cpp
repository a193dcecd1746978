// The parallel canal selection's second group: which cross structures
// stay by their length and shape, the pieces of long named lines that come
// back, and the merging of what lies close together.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include "CanalTestSupport.h"

#include <Algorithm/topology/TopoArc.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using CanalTest::CanalProbe;
using CanalTest::XY;
using RoadShapeTest::RoadFixture;

typedef std::vector<TopoArc*> Arcs;

// Three arms of length l from the origin.
Arcs threeArms(RoadFixture& f, double l)
{
    return {f.road({{0, 0}, {l, 0}}, 1), f.road({{0, 0}, {-l / 2, l * std::sqrt(3.0) / 2}}, 2),
            f.road({{0, 0}, {-l / 2, -l * std::sqrt(3.0) / 2}}, 3)};
}

TEST(CanalSecondGroupTest, WhatStays)
{
    // interValDis 150, smallStep 21, stepBuffer 0.
    struct Case {
        const char* name;
        // Adds the second group's arcs; returns those that stay.
        std::function<Arcs(RoadFixture&)> build;
    };
    const Case cases[] = {
        {"a nearly straight chain of 1.2 interValDis, ends 1.1 apart",
         [](RoadFixture& f) { return f.chain({{0, 0}, {82.5, std::sqrt(90.0 * 90 - 82.5 * 82.5)}, {165, 0}}, 1); }},
        {"the same chain bent to ends 0.8 apart",
         [](RoadFixture& f) {
             f.chain({{0, 0}, {60, std::sqrt(90.0 * 90 - 60 * 60)}, {120, 0}}, 1);
             return Arcs();
         }},
        {"a branching component of 250",
         [](RoadFixture& f) {
             threeArms(f, 250.0 / 3);
             return Arcs();
         }},
        {"a branching component of 330", [](RoadFixture& f) { return threeArms(f, 110); }},
        {"a dropped piece of a kept line over 2 interValDis comes back beside it",
         [](RoadFixture& f) {
             return Arcs{f.road({{0, 0}, {260, 0}}, 7), f.road({{20, 15}, {70, 15}}, 7)};
         }},
        {"the line 250 long: the piece stays dropped",
         [](RoadFixture& f) {
             TopoArc* kept = f.road({{0, 0}, {200, 0}}, 7);
             f.road({{20, 15}, {70, 15}}, 7);
             return Arcs{kept};
         }},
        {"a piece that comes back alone is too short after the merge",
         [](RoadFixture& f) {
             TopoArc* kept = f.road({{0, 0}, {260, 0}}, 7);
             f.road({{20, 500}, {70, 500}}, 7);
             return Arcs{kept};
         }},
    };
    for (const Case& c : cases) {
        for (bool withTopology : {true, false}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(withTopology ? "with a topology" : "without one");
            CanalTest::CanalBlock block;
            const Arcs stays = c.build(block.f);
            // A far arc of another name already in the result.
            TopoArc* before = block.f.road({{900, 900}, {950, 900}}, 50);
            block.f.build();
            CanalProbe probe;
            block.load(probe);
            ASSERT_TRUE(probe.prepareStrokes());
            for (std::uint64_t i = 0; i < probe.m_strokes.size(); ++i)
                if (probe.m_strokes[i].front() != before)
                    probe.m_secondGroup.push_back(i);
            if (!withTopology)
                probe.setTopology(nullptr);
            probe.m_resultTopoArcs.push_back(before);
            ASSERT_TRUE(probe.dealSecondGroup());
            // The result grows by exactly the arcs that stay.
            ASSERT_GE(probe.getResultTopoArcs().size(), 1u);
            EXPECT_EQ(probe.getResultTopoArcs()[0], before);
            EXPECT_EQ(probe.getResultTopoArcs().size(), stays.size() + 1);
            EXPECT_EQ(CanalTest::arcSet(Arcs(probe.getResultTopoArcs().begin() + 1, probe.getResultTopoArcs().end())),
                      CanalTest::arcSet(stays));
        }
    }
}

TEST(CanalSecondGroupTest, EmptySecondGroupAddsNothing)
{
    CanalTest::CanalBlock block;
    block.f.chain({{0, 0}, {82.5, 36}, {165, 0}}, 1);
    block.f.build();
    CanalProbe probe;
    block.load(probe);
    ASSERT_TRUE(probe.prepareStrokes());
    ASSERT_TRUE(probe.dealSecondGroup());
    EXPECT_TRUE(probe.getResultTopoArcs().empty());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
