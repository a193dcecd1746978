/*
 * Finds cover polygons for the areas of one layer against a road topology and a polygon topology,
 * and writes them to an output layer on the feature the area came from. process() builds the
 * topologies when either is absent, hands them to the kernel and walks the and-polygon layer;
 * processArea() runs the kernel for one polygon and inserts what it found. One feature object
 * carries the covers in turn, so its own geometry is taken out first and a cover is lent to it
 * just for the insert. Failures come back as false with the reason in LastError.
 */
#include <RefineOps/RoadNetwork/OverpassCoverIdentifier.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::GeoVectorT;
using Geometries::Polygon;
using OverlayOps::DataSpatialCheck;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

struct CoverGeometryDeleter {
    void operator()(Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
using CoverGeometryPtr = std::unique_ptr<Geometry, CoverGeometryDeleter>;

struct CoverFeatureDeleter {
    void operator()(Feature* feature) const { Feature::DestroyFeature(feature); }
};
using CoverFeaturePtr = std::unique_ptr<Feature, CoverFeatureDeleter>;

// The covers the kernel appended for one area, released on every way out
// (the store keeps copies of what was written).
struct FoundCovers {
    GeoVectorT<Polygon*> list;
    ~FoundCovers()
    {
        for (Polygon*& polygon : list)
            Geometries::GeometryFactory::destoryGeometry(polygon);
    }
};

// The search areas of a feature's geometry: the polygon itself or the
// parts of a multipolygon in order; none for any other type.
std::vector<Polygon*> coverSearchAreas(Geometry* geometry)
{
    // The pointers are borrowed from the geometry, which must outlive the list. A multipolygon of
    // three parts gives three areas; a null geometry fails both casts and gives none.
    std::vector<Polygon*> areas;
    if (auto* polygon = dynamic_cast<Polygon*>(geometry)) {
        areas.push_back(polygon);
    } else if (auto* parts = dynamic_cast<Geometries::MultiPolygon*>(geometry)) {
        for (std::uint64_t i = 0; i < parts->getCount(); ++i)
            if (Polygon* part = parts->getPolygon(i))
                areas.push_back(part);
    }
    return areas;
}

// The held tolerances to a reader and its build from the origin stores.
bool buildCoverTopology(DataSpatialCheck* check, double fuzzy, double intersection, double redundancy,
                        const char* what)
{
    // Success means that a topology exists, not that every feature was read: a build that reports
    // failure but leaves a topology still returns true. setIfNone then adds a general reason
    // without replacing a more exact one already recorded.
    if (check->getOriginDataStoreCount() == 0)
        return LastError::fail("topology build", std::string("no ") + what + " layer was given");
    check->setFuzzyTolerance(fuzzy);
    check->setIntersectionEpsilon(intersection);
    check->setRedundancyVertexTolerance(redundancy);
    if (!check->buildTopology(nullptr, false))
        LastError::setIfNone("topology build", std::string("some ") + what + " features could not be read");
    return check->getTopology() != nullptr;
}

} // namespace

OverpassCoverIdentifier::OverpassCoverIdentifier() : m_kernel(RefineKernel::OverpassCoverIdentify::create()) {}

OverpassCoverIdentifier::~OverpassCoverIdentifier() = default;

// Returns null when either the allocation or the kernel's creation fails, so an operator obtained
// here has a kernel and the other methods use m_kernel without testing it.
OverpassCoverIdentifier* OverpassCoverIdentifier::create()
{
    auto* op = new (std::nothrow) OverpassCoverIdentifier();
    if (op != nullptr && op->m_kernel == nullptr) {
        delete op;
        op = nullptr;
    }
    return op;
}

// Takes the pointer by reference so that the caller's variable ends up null; a null pointer may be
// passed.
void OverpassCoverIdentifier::destroy(OverpassCoverIdentifier*& op)
{
    delete op;
    op = nullptr;
}

// Clears the two readers and the kernel; the tolerances and the and-polygon and output layers are
// left as they were set.
void OverpassCoverIdentifier::reset()
{
    m_lines.reset();
    m_polygons.reset();
    m_kernel->reset();
}

// Builds both topologies with the same three tolerances, roads first; when the roads yield none,
// the polygons are not attempted. The tesselation mode goes to the polygon reader alone and has to
// be set before its build.
bool OverpassCoverIdentifier::buildTopology()
{
    DataSpatialCheck* lines = m_lines.getDataSpatialCheck();
    DataSpatialCheck* polygons = m_polygons.getDataSpatialCheck();
    if (lines == nullptr || polygons == nullptr)
        return LastError::fail("topology build", "the operator has no topology reader");
    if (!buildCoverTopology(lines, m_fuzzyTolerance, m_intersectionEpsilon, m_redundancyVertexTolerance, "road"))
        return false;
    polygons->setTesselationMode(m_tesselationMode);
    return buildCoverTopology(polygons, m_fuzzyTolerance, m_intersectionEpsilon, m_redundancyVertexTolerance,
                              "polygon");
}

bool OverpassCoverIdentifier::process()
{
    LastError::clear();
    // One missing topology causes both to be built again. The result is not used here: the
    // topologies are fetched and tested below, and the reason buildTopology() left in LastError is
    // passed on.
    if (m_lines.getTopology() == nullptr || m_polygons.getTopology() == nullptr)
        buildTopology();
    Algorithm::Topology* lines = m_lines.getTopology();
    Algorithm::Topology* polygons = m_polygons.getTopology();
    if (lines == nullptr || polygons == nullptr)
        return LastError::fail("overpass covers", LastError::has() ? LastError::text()
                                                                    : std::string("no topology has been built"));
    if (m_andPolygonLayer == nullptr)
        return LastError::fail("overpass covers", "no and-polygon layer was given");
    if (m_outputLayer == nullptr)
        return LastError::fail("overpass covers", "no output layer was given");
    m_kernel->setLineTopology(lines);
    m_kernel->setPolygonTopology(polygons);
    // Spatial index updates are off while covers are inserted and come back on after the loop.
    // Code in between must leave the loop by break, not by return, or the output layer would stay
    // in this state.
    m_outputLayer->SetUpdateSpatialIndex(false);
    bool ok = true;
    m_andPolygonLayer->ResetReading();
    while (Feature* read = m_andPolygonLayer->GetNextFeature()) {
        CoverFeaturePtr feature(read);
        // The areas point into the feature's geometry, which the feature
        // gives up so that it can carry each cover in turn.
        CoverGeometryPtr geometry(feature->ReleaseGeometry());
        // When the feature gives up nothing but still shows a geometry, a clone is searched
        // instead; either way the smart pointer owns what the areas point into.
        if (geometry == nullptr && feature->GetGeometry() != nullptr)
            geometry.reset(feature->GetGeometry()->clone());
        if (geometry == nullptr)
            continue;
        // The assignment inside the condition keeps the failure in ok after the inner break, so
        // that the outer loop stops as well.
        for (Polygon* area : coverSearchAreas(geometry.get()))
            if (!(ok = processArea(*feature, area)))
                break;
        feature->SetGeometryRef(nullptr);
        if (!ok)
            break;
    }
    m_andPolygonLayer->ResetReading();
    m_outputLayer->SetUpdateSpatialIndex(true);
    m_outputLayer->ResetReading();
    return ok;
}

// Runs the kernel for one area and stores its covers through the caller's feature, which must
// already have given up its own geometry. The first refused insert ends the area with false;
// covers inserted before it stay in the output layer.
bool OverpassCoverIdentifier::processArea(Feature& feature, Polygon* area)
{
    m_kernel->setAndPolygon(area);
    m_kernel->process();
    FoundCovers covers;
    // The covers must be fetched before the kernel is reset, and from here on FoundCovers owns
    // them. Clearing the and-polygon afterwards leaves the kernel without a pointer to an area
    // that goes away with its feature.
    m_kernel->getPolygon(covers.list);
    // The findings live for one area; the kernel keeps its topologies.
    m_kernel->reset();
    m_kernel->setAndPolygon(nullptr);
    for (Polygon* cover : covers.list) {
        if (cover == nullptr)
            continue;
        feature.SetGeometryRef(cover);
        // The id the feature was read with is replaced before each insert, so no cover is offered
        // under the id of its source area. An insert result of 0 or more counts as stored.
        feature.SetFID(-1);
        const bool inserted = m_outputLayer->InsertFeature(&feature) >= 0;
        // The cover is taken back before the result is examined: FoundCovers frees it on return,
        // and the feature must not be left pointing at it.
        feature.SetGeometryRef(nullptr);
        if (!inserted)
            return LastError::fail("overpass covers", LastError::has() ? LastError::text()
                                                                        : std::string("the output layer refused a cover"));
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
