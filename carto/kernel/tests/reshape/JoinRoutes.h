#pragma once

// Runs the topological join both ways, directly and through the topology,
// and compares everything the join gives back.

#include "reshape/PolylinePlastic/DirectJoin.h"
#include "reshape/ReshapeTestSupport.h"

#include <Geometries/MultiLineString.h>

#include <gtest/gtest.h>

#include <vector>

namespace Vel {
namespace ReshapeTest {

struct JoinOutcome {
    std::vector<Geometries::GeoVectorT<Point> > lines;
    std::vector<unsigned long long> firsts;
    std::vector<std::vector<int> > sources;
    std::vector<int> ids;
    CartoKernel::DirectJoin::Route route = CartoKernel::DirectJoin::Route::Topology;
};

inline JoinOutcome joinBy(const CartoKernel::PolylinePlastic::GeometryList& lines, bool allowDirect)
{
    JoinOutcome outcome;
    Geometries::MultiLineString* joined = nullptr;
    CartoKernel::PolylinePlastic::SourceLists sources;
    CartoKernel::PolylinePlastic::IntList ids;
    const CartoKernel::PolylinePlastic::IndexList firsts =
        CartoKernel::DirectJoin::linkLineStringTopo(lines, 0, joined, &sources, &ids, allowDirect, &outcome.route);
    Owned<Geometries::MultiLineString> owned(joined);
    outcome.firsts.assign(firsts.begin(), firsts.end());
    for (const auto& source : sources)
        outcome.sources.emplace_back(source.begin(), source.end());
    outcome.ids.assign(ids.begin(), ids.end());
    for (std::uint64_t i = 0; joined != nullptr && i < joined->getCount(); ++i)
        outcome.lines.push_back(joined->getLineString(i)->getPoints());
    return outcome;
}

// The way the join went when allowed to go directly; the topology's join must give
// the same lines (vertex for vertex, in the same order), firsts, sources
// and ids.
inline CartoKernel::DirectJoin::Route expectRoutesAgree(const CartoKernel::PolylinePlastic::GeometryList& lines)
{
    const JoinOutcome direct = joinBy(lines, true);
    const JoinOutcome topology = joinBy(lines, false);
    EXPECT_EQ(topology.route, CartoKernel::DirectJoin::Route::Topology);
    EXPECT_EQ(direct.firsts, topology.firsts);
    EXPECT_EQ(direct.sources, topology.sources);
    EXPECT_EQ(direct.ids, topology.ids);
    EXPECT_EQ(direct.lines.size(), topology.lines.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < std::min(direct.lines.size(), topology.lines.size()); ++i) {
        const auto& a = direct.lines[i];
        const auto& b = topology.lines[i];
        bool same = a.size() == b.size();
        for (std::size_t k = 0; same && k < a.size(); ++k)
            same = a[k] == b[k];
        if (!same && differing++ < 3)
            ADD_FAILURE() << "joined line " << i << " differs (" << a.size() << " and " << b.size() << " vertices)";
    }
    EXPECT_EQ(differing, 0u);
    return direct.route;
}

} // namespace ReshapeTest
} // namespace Vel
