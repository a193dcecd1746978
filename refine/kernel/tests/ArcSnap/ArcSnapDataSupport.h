#pragma once

// The Liechtenstein lines of the shared data for the doubtful-position data
// tests, and the judges they share, written over GEOS (ArcSnapGeos.h): which
// arcs cross in their interiors, and how far the arcs' vertices lie from the
// input lines.
// Built only with shapelib and GEOS (VEL_TEST_HAVE_SHAPELIB,
// VEL_TEST_HAVE_GEOS).

#include "ArcSnapGeos.h"
#include "ArcSnapTestSupport.h"

#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnapTest {

typedef std::vector<Geometries::Point> Path;

// The lines of the layers, each with its position in `layers` as layer id;
// with share above 1 those that start in the southern band holding 1 /
// share of the lines (a band keeps whole neighbourhoods). Empty when a
// layer is missing.
inline std::vector<std::pair<Path, int> > readLiechtensteinLines(const std::vector<const char*>& layers,
                                                                std::size_t share)
{
    std::vector<std::pair<Path, int> > lines;
    for (std::size_t layer = 0; layer < layers.size(); ++layer) {
        KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), layers[layer]);
        if (!reader.isOpen())
            return {};
        for (int i = 0; i < reader.count(); ++i)
            for (const KernelTest::OwnedGeometry& g : reader.linesOf(i)) {
                const auto* line = static_cast<const Geometries::LineString*>(g.get());
                lines.emplace_back(Path(line->getPoints().begin(), line->getPoints().end()), static_cast<int>(layer));
            }
    }
    if (share > 1 && !lines.empty()) {
        std::vector<double> starts;
        for (const auto& line : lines)
            starts.push_back(line.first.front().getY());
        std::nth_element(starts.begin(), starts.begin() + starts.size() / share, starts.end());
        const double band = starts[starts.size() / share];
        std::vector<std::pair<Path, int> > kept;
        for (const auto& line : lines)
            if (line.first.front().getY() < band)
                kept.push_back(line);
        lines.swap(kept);
    }
    return lines;
}

// One feature a line, noded by the planar steps.
inline TopologyPtr buildOfPaths(const std::vector<std::pair<Path, int> >& lines)
{
    TopologyPtr topology(Algorithm::Topology::createTopology());
    int id = 0;
    for (const auto& line : lines) {
        Geometries::GeoVectorT<Geometries::Point> points;
        for (const Geometries::Point& p : line.first)
            points.push_back(p);
        topology->addLineString(Geometries::GeometryFactory::createLineString(points), true, id++, line.second, 0,
                                -1);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs);
    return topology;
}

// The pairs of arcs whose interiors meet (relate pattern T********).
inline std::size_t interiorCrossings(Algorithm::Topology& topology, const GeosContext& geos)
{
    const auto& arcs = topology.getTopoArcs();
    std::unordered_map<const Algorithm::TopoArc*, GEOSGeometry*> shapes;
    for (const Algorithm::TopoArc* arc : arcs)
        shapes[arc] = geos.line(arc->getLineString());
    std::size_t crossings = 0;
    for (Algorithm::TopoArc* arc : arcs) {
        for (Algorithm::TopoArc* other : topology.searchTopoArcs(arc->getEnvelope())) {
            if (other->getSerial() <= arc->getSerial())
                continue;
            if (GEOSRelatePattern_r(geos.handle(), shapes[arc], shapes[other], "T********") == 1)
                ++crossings;
        }
    }
    for (auto& entry : shapes)
        GEOSGeom_destroy_r(geos.handle(), entry.second);
    return crossings;
}

// The largest distance of an arc vertex from the input lines.
inline double farthestVertex(Algorithm::Topology& topology, const std::vector<std::pair<Path, int> >& input,
                      const GeosContext& geos)
{
    GEOSContextHandle_t h = geos.handle();
    std::vector<GEOSGeometry*> parts;
    for (const auto& line : input)
        parts.push_back(geos.line(line.first));
    GEOSGeometry* all =
        GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, parts.data(), static_cast<unsigned>(parts.size()));
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, all);
    double farthest = 0.0;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i) {
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, arc->getPoint(i).getX(), arc->getPoint(i).getY());
            double d = 0.0;
            if (GEOSPreparedDistance_r(h, prepared, point, &d) == 1)
                farthest = std::max(farthest, d);
            GEOSGeom_destroy_r(h, point);
        }
    }
    GEOSPreparedGeom_destroy_r(h, prepared);
    GEOSGeom_destroy_r(h, all);
    return farthest;
}

} // namespace ArcSnapTest
} // namespace RefineKernel
} // namespace Vel
