#include <CartoKernel/arcedit/TopoEntityBuilder.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::Topology;

namespace {

// Every cleaning step; a polygon also needs the faces.
constexpr std::uint16_t kLineSteps = Algorithm::kStepsArcs;
constexpr std::uint16_t kPolygonSteps = Algorithm::kStepsArcs | Algorithm::kStepFaces;
static_assert(kLineSteps == 255 && kPolygonSteps == 511, "the line and polygon builds run steps 1-8 and 1-9");
// Arcs join at a pseudo node only when the same features share them.
constexpr std::uint8_t kLinkSharedFeatures = 0x8;

} // namespace

void TopoEntityBuilder::TopologyRelease::operator()(Topology* topology) const
{
    Topology::destroyTopology(topology);
}

TopoEntityBuilder::TopoEntityBuilder() : m_topology(nullptr), m_polygonEntity(false) {}

TopoEntityBuilder::~TopoEntityBuilder() = default;

TopoEntityBuilder* TopoEntityBuilder::create()
{
    return new TopoEntityBuilder();
}

void TopoEntityBuilder::destroy(TopoEntityBuilder*& builder)
{
    delete builder;
    builder = nullptr;
}

void TopoEntityBuilder::addLineString(Geometries::LineString* line)
{
    if (line != nullptr)
        m_lines.push_back(line);
}

void TopoEntityBuilder::setLineStrings(const LineStringList& lines)
{
    m_lines.clear();
    for (Geometries::LineString* line : lines)
        addLineString(line);
}

void TopoEntityBuilder::addTopoArc(TopoArc* arc)
{
    if (arc != nullptr)
        m_arcs.push_back(arc);
}

void TopoEntityBuilder::setTopoArcs(const TopoArcList& arcs)
{
    m_arcs.clear();
    for (TopoArc* arc : arcs)
        addTopoArc(arc);
}

TopoEntityBuilder::OwnedTopology TopoEntityBuilder::ownTopology() const
{
    if (!m_lines.empty())
        return OwnedTopology(Algorithm::TopologyEntityBuild::buildTopology(
            m_lines, 0.0, 0.0, m_polygonEntity ? kPolygonSteps : kLineSteps, kLinkSharedFeatures));
    if (!m_arcs.empty())
        return OwnedTopology(Algorithm::TopologyStandardize::clone(m_arcs, m_polygonEntity));
    return OwnedTopology();
}

bool TopoEntityBuilder::buildEntity()
{
    m_build.reset();
    OwnedTopology own;
    Topology* source = m_topology;
    if (source == nullptr) {
        own = ownTopology();
        source = own.get();
    }
    if (source == nullptr)
        return false;
    std::unique_ptr<Algorithm::TopologyEntityBuild> build(new Algorithm::TopologyEntityBuild());
    build->setPolyEntity(m_polygonEntity);
    // A topology built here is destroyed below: its faces' polygons can be
    // taken rather than copied.
    build->setTakeFacePolygons(own != nullptr);
    build->setTopology(source);
    build->buildEntity();
    // The entity is a geometry of its own; the build keeps no use of the
    // topology, which may be destroyed now.
    build->setTopology(nullptr);
    if (build->getEntity() == nullptr)
        return false;
    m_build = std::move(build);
    return true;
}

void TopoEntityBuilder::reset()
{
    m_topology = nullptr;
    m_lines.clear();
    m_arcs.clear();
    m_build.reset();
}

} // namespace CartoKernel
} // namespace Vel
