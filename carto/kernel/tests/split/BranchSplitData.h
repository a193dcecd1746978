#pragma once

// Real inputs of the branch split: the lines of a Liechtenstein layer with
// their names as name ids (a number per distinct name, -1 for unnamed
// lines), the lines buffered with the normalised buffer (projected
// tolerances) and united, and per polygon a skeleton topology of the named
// lines that reach it. Used by the real-data test and the benchmark; built
// only with shapelib.

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>

#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace BranchSplitData {

struct TopologyRelease {
    void operator()(Algorithm::Topology* topology) const { Algorithm::Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Algorithm::Topology, TopologyRelease> OwnedTopology;

struct NamedLines {
    std::vector<KernelTest::OwnedGeometry> lines;
    std::vector<int> names;
    std::vector<Geometries::Envelope> envelopes;
};

inline bool layerPresent(const char* layer)
{
    return std::filesystem::exists(KernelTest::sharedDataFolder("liechtenstein") + "/" + layer + ".shp");
}

inline NamedLines namedLines(const char* layer)
{
    NamedLines out;
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), layer);
    if (!reader.isOpen())
        return out;
    std::map<std::string, int> ids;
    for (int record = 0; record < reader.count(); ++record) {
        const std::string name = reader.text(record, "name");
        int id = -1;
        if (!name.empty())
            id = ids.emplace(name, static_cast<int>(ids.size())).first->second;
        for (KernelTest::OwnedGeometry& part : reader.linesOf(record)) {
            out.envelopes.push_back(part->getEnvelope());
            out.lines.push_back(std::move(part));
            out.names.push_back(id);
        }
    }
    return out;
}

// Every line buffered by the distance, all united; the polygons of the union.
inline std::vector<KernelTest::OwnedPolygon> bufferedUnion(const NamedLines& lines, double distance)
{
    CartoKernel::GeometryUtilBufferNormalize buffer;
    buffer.setGeographic(false);
    Geometries::GeometryCollection* all = Geometries::GeometryFactory::createGeometryCollection();
    KernelTest::OwnedGeometry holder(all);
    for (const KernelTest::OwnedGeometry& line : lines.lines) {
        Geometries::Geometry* made = buffer.getBuffer(line.get(), distance);
        if (made != nullptr)
            all->addGeometry(made, true);
    }
    KernelTest::OwnedGeometry united(GeosBridge::GeometryAlgo::unaryUnion(all));
    std::vector<KernelTest::OwnedPolygon> out;
    if (!united)
        return out;
    if (united->getGeometryType() == Geometries::GeometryType_Polygon) {
        out.emplace_back(static_cast<Geometries::Polygon*>(united.release()));
    } else if (united->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        auto* multi = static_cast<Geometries::MultiPolygon*>(united.get());
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            out.emplace_back(multi->getPolygon(i));
        multi->clear(false);
    }
    return out;
}

// The lines whose envelopes meet the polygon's, each arc carrying its
// line's name id; planar, pseudo nodes joined, no faces.
inline Algorithm::Topology* skeletonFor(const NamedLines& lines, const Geometries::Polygon* polygon)
{
    Algorithm::Topology* topology = Algorithm::Topology::createTopology();
    topology->setFuzzyTolerance(1e-6);
    topology->setIntersectionEpsilon(1e-9);
    topology->setRedundancyVertexTolerance(1e-6);
    const Geometries::Envelope box = polygon->getEnvelope();
    for (std::size_t i = 0; i < lines.lines.size(); ++i)
        if (box.intersect(lines.envelopes[i]))
            topology->addLineString(static_cast<Geometries::LineString*>(lines.lines[i]->clone()), true,
                                    static_cast<int>(i), 0, 0, lines.names[i]);
    topology->dealNodeArcTopology(Algorithm::kStepsArcs);
    return topology;
}

} // namespace BranchSplitData
} // namespace Vel
