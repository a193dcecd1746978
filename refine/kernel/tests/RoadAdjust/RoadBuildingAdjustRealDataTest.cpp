// The Liechtenstein roads cut between their buildings, municipality by
// municipality as the road operator feeds them (a road adjusted in an
// earlier area comes again with its adjusted lines, a dropped one not at
// all), buffer 8 m, filter 5 m, judged with GEOS: every result lies on its
// input road and is no longer than it, its lines pass the filter, a road
// more than 8 m from every building comes back unchanged, and every
// stretch that went is a line the filter dropped or lies within 8 m of at
// least two buildings.

#include <RefineKernel/RoadAdjust/RoadBuildingAdjust.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
#include "../ArcSnap/ArcSnapGeos.h"
#include "RoadBuildingData.h"

#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace RoadBuildingAdjustRealDataTest {
namespace {

using ArcSnapTest::GeosContext;
using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::LineString;
using KernelTest::OwnedLine;

const double kBufferDis = 8;
const double kFilterDistance = 5;
// The buffers' round arcs are polygons; a point of the zone may lie this
// much beyond the true distance.
const double kArcAllowance = 0.05;

std::vector<OwnedLine> resultLines(const Geometry* geometry)
{
    std::vector<OwnedLine> lines;
    if (geometry->getGeometryType() == Geometries::GeometryType_LineString)
        lines.emplace_back(static_cast<const LineString*>(geometry)->clone());
    else if (geometry->getGeometryType() == Geometries::GeometryType_MultiLineString) {
        const auto* multi = static_cast<const Geometries::MultiLineString*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            lines.emplace_back(multi->getLineString(i)->clone());
    }
    return lines;
}

// Each input position's result lines; none for a position without result.
std::vector<std::vector<OwnedLine>> resultsByPosition(const RoadBuildingAdjust& adjust, std::size_t positions)
{
    std::vector<std::vector<OwnedLine>> out(positions);
    const auto& indices = adjust.getResultRoadIndices();
    for (std::size_t i = 0; i < indices.size(); ++i) {
        EXPECT_TRUE(i == 0 || indices[i] > indices[i - 1]);
        if (indices[i] < positions)
            out[indices[i]] = resultLines(adjust.getResultRoads()[i]);
    }
    return out;
}

bool envelopesWithin(const Envelope& a, const Envelope& b, double distance)
{
    return a.getMinX() - distance <= b.getMaxX() && b.getMinX() <= a.getMaxX() + distance &&
           a.getMinY() - distance <= b.getMaxY() && b.getMinY() <= a.getMaxY() + distance;
}

bool sameLine(const LineString& a, const LineString& b)
{
    if (a.getPointsCount() != b.getPointsCount())
        return false;
    for (std::size_t i = 0; i < a.getPointsCount(); ++i)
        if (a.getPoint(i).getX() != b.getPoint(i).getX() || a.getPoint(i).getY() != b.getPoint(i).getY())
            return false;
    return true;
}

struct Judge {
    const GeosContext& geos;
    const RoadBuildingData::Town& town;
    std::vector<GEOSGeometry*> buildingShapes;
    std::vector<Envelope> buildingEnvelopes;
    std::size_t cutStretches = 0;
    std::size_t untouchedRoads = 0;

    Judge(const GeosContext& context, const RoadBuildingData::Town& data) : geos(context), town(data)
    {
        for (const auto& building : town.buildings) {
            buildingShapes.push_back(geos.polygon(building.get()));
            buildingEnvelopes.push_back(building->getEnvelope());
        }
    }
    ~Judge()
    {
        for (GEOSGeometry* shape : buildingShapes)
            GEOSGeom_destroy_r(geos.handle(), shape);
    }
    Judge(const Judge&) = delete;
    Judge& operator=(const Judge&) = delete;

    double length(const GEOSGeometry* geometry) const
    {
        double out = 0;
        GEOSLength_r(geos.handle(), geometry, &out);
        return out;
    }

    // The area's buildings nearer to the geometry than the distance.
    std::vector<std::size_t> nearBuildings(const GEOSGeometry* geometry, const Envelope& envelope,
                                           const std::vector<std::size_t>& buildings, double distance) const
    {
        std::vector<std::size_t> near;
        for (const std::size_t b : buildings) {
            if (!envelopesWithin(envelope, buildingEnvelopes[b], distance))
                continue;
            double d = 0;
            if (GEOSDistance_r(geos.handle(), geometry, buildingShapes[b], &d) == 1 && d < distance)
                near.push_back(b);
        }
        return near;
    }

    // One input line and its result lines.
    void judge(const LineString& input, const std::vector<OwnedLine>& result,
               const std::vector<std::size_t>& buildings)
    {
        GEOSContextHandle_t h = geos.handle();
        GEOSGeometry* road = geos.line(&input);
        const std::vector<std::size_t> near = nearBuildings(road, input.getEnvelope(), buildings, kBufferDis);
        if (near.empty()) {
            ++untouchedRoads;
            if (input.getLength() >= kFilterDistance)
                EXPECT_TRUE(result.size() == 1 && sameLine(*result.front(), input));
            else
                EXPECT_TRUE(result.empty());
        }
        // On the road and no longer than it.
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, road);
        double total = 0;
        std::vector<GEOSGeometry*> parts;
        for (const OwnedLine& line : result) {
            if (result.size() == 1)
                EXPECT_GE(line->getLength(), kFilterDistance);
            else
                EXPECT_GT(line->getLength(), kFilterDistance);
            total += line->getLength();
            double worst = 0;
            for (std::size_t i = 0; i < line->getPointsCount(); ++i) {
                GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, line->getPoint(i).getX(), line->getPoint(i).getY());
                double d = 0;
                GEOSPreparedDistance_r(h, prepared, point, &d);
                worst = std::max(worst, d);
                GEOSGeom_destroy_r(h, point);
            }
            EXPECT_LE(worst, 1e-6);
            parts.push_back(geos.line(line.get()));
        }
        GEOSPreparedGeom_destroy_r(h, prepared);
        EXPECT_LE(total, input.getLength() + 1e-9);

        // What went, stretch by stretch: the road less a thin band round
        // what stayed (at 1e-6 GEOS's buffer of these long lines, 5e6 from
        // the origin, misses whole stretches of them).
        GEOSGeometry* kept =
            GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, parts.data(), static_cast<unsigned>(parts.size()));
        GEOSGeometry* keptZone = GEOSBuffer_r(h, kept, 1e-4, 8);
        GEOSGeometry* gone = GEOSDifference_r(h, road, keptZone);
        GEOSGeometry* stretches = gone == nullptr ? nullptr : GEOSLineMerge_r(h, gone);
        const int count = stretches == nullptr ? 0 : GEOSGetNumGeometries_r(h, stretches);
        for (int i = 0; i < count; ++i) {
            const GEOSGeometry* stretch = GEOSGetGeometryN_r(h, stretches, i);
            if (length(stretch) < 1e-3)
                continue;
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            GEOSGeom_getXMin_r(h, stretch, &x0);
            GEOSGeom_getYMin_r(h, stretch, &y0);
            GEOSGeom_getXMax_r(h, stretch, &x1);
            GEOSGeom_getYMax_r(h, stretch, &y1);
            const Envelope envelope(x0, y0, x1, y1);
            // Longer than a dropped line: cut between buildings.
            if (length(stretch) > kFilterDistance + 1e-3) {
                ++cutStretches;
                const std::vector<std::size_t> beside = nearBuildings(stretch, envelope, buildings, kBufferDis + 1e-6);
                EXPECT_GE(beside.size(), 2u) << "a stretch of " << length(stretch) << " m near (" << x0 << ", " << y0
                                             << ")";
            }
            // Outside the buildings' zone only what the filter dropped.
            std::vector<GEOSGeometry*> zones;
            for (const std::size_t b : nearBuildings(stretch, envelope, buildings, kBufferDis + kArcAllowance))
                zones.push_back(GEOSBuffer_r(h, buildingShapes[b], kBufferDis + kArcAllowance, 8));
            GEOSGeometry* all =
                GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, zones.data(), static_cast<unsigned>(zones.size()));
            GEOSGeometry* zone = GEOSUnaryUnion_r(h, all);
            GEOSGeometry* outside = zone == nullptr ? nullptr : GEOSDifference_r(h, stretch, zone);
            GEOSGeometry* dropped = outside == nullptr ? nullptr : GEOSLineMerge_r(h, outside);
            for (int j = 0; dropped != nullptr && j < GEOSGetNumGeometries_r(h, dropped); ++j)
                EXPECT_LE(length(GEOSGetGeometryN_r(h, dropped, j)), kFilterDistance + 1e-6);
            GEOSGeom_destroy_r(h, dropped);
            GEOSGeom_destroy_r(h, outside);
            GEOSGeom_destroy_r(h, zone);
            GEOSGeom_destroy_r(h, all);
        }
        GEOSGeom_destroy_r(h, stretches);
        GEOSGeom_destroy_r(h, gone);
        GEOSGeom_destroy_r(h, keptZone);
        GEOSGeom_destroy_r(h, kept);
        GEOSGeom_destroy_r(h, road);
    }
};

TEST(RoadBuildingAdjustRealData, LiechtensteinMunicipalities)
{
    RoadBuildingData::Town town;
    if (!RoadBuildingData::readTown(town))
        GTEST_SKIP() << "the Liechtenstein roads, buildings or municipalities are missing";
    const std::vector<RoadBuildingData::Area> areas = RoadBuildingData::areasOf(town);
    GeosContext geos;
    Judge judge(geos, town);

    RoadBuildingAdjust adjust;
    adjust.setBufferDis(kBufferDis);
    adjust.setFilterDistance(kFilterDistance);

    // The current lines of every road an area adjusted, and the dropped roads.
    std::map<std::size_t, std::vector<OwnedLine>> adjusted;
    std::set<std::size_t> dropped;
    std::size_t redone = 0;
    for (const RoadBuildingData::Area& area : areas) {
        if (area.roads.empty() || area.buildings.empty())
            continue;
        // Redone roads first, then the new ones; an adjusted road comes as
        // its lines, each at its own position.
        std::vector<std::pair<std::size_t, const LineString*>> inputs;
        for (const int pass : {0, 1})
            for (const std::size_t r : area.roads) {
                const auto found = adjusted.find(r);
                if (dropped.count(r) != 0 || (found != adjusted.end()) != (pass == 0))
                    continue;
                if (pass == 0) {
                    ++redone;
                    for (const OwnedLine& line : found->second)
                        inputs.emplace_back(r, line.get());
                } else {
                    inputs.emplace_back(r, static_cast<const LineString*>(town.roads[r].get()));
                }
            }
        for (const std::size_t b : area.buildings)
            adjust.addBuilding(town.buildings[b].get());
        for (const auto& input : inputs)
            adjust.addRoad(input.second);
        adjust.process();
        const auto lines = resultsByPosition(adjust, inputs.size());
        std::map<std::size_t, std::vector<OwnedLine>> next;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            judge.judge(*inputs[i].second, lines[i], area.buildings);
            std::vector<OwnedLine>& into = next[inputs[i].first];
            for (const OwnedLine& line : lines[i])
                into.emplace_back(line->clone());
        }
        for (auto& entry : next) {
            if (entry.second.empty()) {
                dropped.insert(entry.first);
                adjusted.erase(entry.first);
            } else {
                adjusted[entry.first] = std::move(entry.second);
            }
        }
        adjust.reset();
    }
    // The data cut stretches, kept roads whole and met roads twice.
    EXPECT_GT(judge.cutStretches, 200u);
    EXPECT_GT(judge.untouchedRoads, 1500u);
    EXPECT_GT(redone, 100u);
    EXPECT_GT(adjusted.size(), 2000u);
}

} // namespace
} // namespace RoadBuildingAdjustRealDataTest
} // namespace RefineKernel
} // namespace Vel
#endif
