/*
 * Splits polygons into branches along the lines that meet them and writes the pieces to the result
 * layer at the polygon layer's position. processWithPolygon takes a feature apart into single
 * polygons; splitPolygon then has buildSkeletonTopology build a topology from the lines
 * intersecting that polygon, lets the kernel split by it and inserts the pieces as copies of the
 * source feature. Builder and kernel are reused from polygon to polygon, and the kernel merely
 * borrows the builder's topology, which has to be detached before the kernel is reset.
 */
#include <RefineOps/PolygonSplit/DataPolygonBranchSplit.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <memory>
#include <new>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// Crossings cut, redundant vertices dropped, nodes fitted, duplicate arcs
// and pseudo nodes removed; dangles stay, they are the branches.
constexpr std::uint64_t kBranchTopoProcessType = Algorithm::kStepSelfIntersections | Algorithm::kStepArcIntersections
    | Algorithm::kStepRedundantVertices | Algorithm::kStepNodeFitting | Algorithm::kStepDuplicateArcs
    | Algorithm::kStepPseudoNodes;

} // namespace

// Kernel and builder are not made here but on first use, where a failure is reported through
// LastError.
DataPolygonBranchSplit* DataPolygonBranchSplit::create()
{
    return new (std::nothrow) DataPolygonBranchSplit();
}

void DataPolygonBranchSplit::destroy(DataPolygonBranchSplit*& op)
{
    delete op;
    op = nullptr;
}

DataPolygonBranchSplit::~DataPolygonBranchSplit()
{
    // The kernel holds the builder's topology only while a polygon runs;
    // detached here too so that no order of release can reach it.
    if (m_kernel != nullptr)
        m_kernel->setSkeletonLineTopology(nullptr);
}

void DataPolygonBranchSplit::addLineLayer(DataStore* store)
{
    if (store != nullptr)
        m_lines.push_back(store);
}

// A null layer takes no position, so the layers after it move up by one against m_results.
void DataPolygonBranchSplit::addPolygonLayer(DataStore* store)
{
    if (store != nullptr)
        m_polygons.push_back(store);
}

void DataPolygonBranchSplit::addNameFields(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_nameFields.emplace_back(name);
}

// Kernel and builder stay for the next run, emptied; the tolerances stored in this object keep
// their values.
void DataPolygonBranchSplit::reset()
{
    m_lines.clear();
    m_polygons.clear();
    m_results.clear();
    m_nameFields.clear();
    if (m_builder != nullptr) {
        m_builder->clearDataStores();
        m_builder->clearTopology(false);
    }
    if (m_kernel != nullptr) {
        m_kernel->setSkeletonLineTopology(nullptr);
        m_kernel->reset();
    }
}

bool DataPolygonBranchSplit::processWithPolygon()
{
    LastError::clear();
    if (m_lines.empty())
        return LastError::fail("branch split", "no line layer was given");
    if (m_polygons.empty())
        return LastError::fail("branch split", "no polygon layer was given");
    // Layers are paired by position, so the counts have to be equal. A result layer that is null
    // leaves its polygon layer out without an error.
    if (m_results.size() != m_polygons.size())
        return LastError::fail("branch split", std::to_string(m_polygons.size()) + " polygon layers but "
                                                   + std::to_string(m_results.size()) + " result layers");
    if (m_kernel == nullptr)
        m_kernel.reset(CartoKernel::PolygonBranchSplit::create());
    if (m_kernel == nullptr)
        return LastError::fail("branch split", "no kernel");
    // Handed over on each run, because the values live in this object and the kernel may stem from
    // an earlier run.
    m_kernel->setFuzzyTolerance(m_fuzzyTolerance);
    m_kernel->setIntersectionEpsilon(m_intersectionEpsilon);
    m_kernel->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    m_kernel->setBufferDistance(m_bufferDistance);

    bool ok = true;
    for (std::size_t a = 0; ok && a < m_polygons.size(); ++a) {
        DataStore* layer = m_polygons[a];
        DataStore* result = m_results[a];
        if (result == nullptr)
            continue;
        DataOperatorFrame writes;
        writes.beginWrite(result);
        layer->ResetReading();
        while (ok) {
            std::unique_ptr<Feature, void (*)(Feature*)> feature(layer->GetNextFeature(), Feature::DestroyFeature);
            if (feature == nullptr)
                break;
            if (feature->GetGeometry() == nullptr)
                continue;
            // The singles point into the feature's geometry, so the feature has to outlive this
            // loop. A multi polygon of three parts is split in three separate calls, and its
            // pieces are written as separate features.
            Geometries::GeoVectorT<const Geometry*> singles;
            Algorithm::GeometryUtil::getSingleGeometry(feature->GetGeometry(), singles);
            for (const Geometry* single : singles)
                if (ok && single->getGeometryType() == Geometries::GeometryType_Polygon)
                    ok = splitPolygon(*feature, single, result);
        }
        layer->ResetReading();
        if (!ok)
            LastError::addContext("polygon layer " + std::to_string(a));
    }
    return ok;
}

// Builds the topology afresh for one polygon. Layers and topology of the polygon before are
// cleared first, or its lines would take part in this split as well. The builder is made on the
// first call and gets its tolerances on each one.
bool DataPolygonBranchSplit::buildSkeletonTopology(const Geometry* polygon)
{
    if (m_builder == nullptr)
        m_builder.reset(OverlayOps::DataSpatialCheck::create());
    if (m_builder == nullptr)
        return LastError::fail("branch split", "no topology builder");
    m_builder->clearDataStores();
    m_builder->clearTopology(false);
    m_builder->setDistinguishLayerIDOfNameID(false);
    m_builder->setVoidNameIDNegativeOne(true);
    m_builder->setFuzzyTolerance(m_fuzzyTolerance);
    m_builder->setIntersectionEpsilon(m_intersectionEpsilon);
    m_builder->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    for (const std::string& name : m_nameFields)
        m_builder->addNameFields(name.c_str());
    for (DataStore* line : m_lines)
        m_builder->addOriginDataStore(line);
    for (DataStore* line : m_lines)
        // An empty selection reads nothing of that layer.
        m_builder->addOriginDataStoreFilter(line, StoreTools::DataStoreFilter::spatialFilterQuery(
                                                      line, polygon, StoreCore::SpatialOperations_Intersects, false));
    m_builder->setTopoProcessType(kBranchTopoProcessType);
    // The builder's own message is passed on when it left one; the fixed text stands in otherwise.
    if (!m_builder->buildTopology(nullptr, false))
        return LastError::fail("branch split", LastError::has() ? LastError::text()
                                                                : std::string("the skeleton topology cannot be built"));
    return true;
}

bool DataPolygonBranchSplit::splitPolygon(const Feature& feature, const Geometry* polygon, DataStore* result)
{
    if (!buildSkeletonTopology(polygon))
        return false;
    m_kernel->setSkeletonLineTopology(m_builder->getTopology());
    // The polygon stays with the feature that processWithPolygon holds, so that feature has to
    // live until the kernel is reset.
    m_kernel->setSourcePolygon(static_cast<Geometries::Polygon*>(const_cast<Geometry*>(polygon)), false);
    m_kernel->split();
    StoreCoreVectorT<Feature*> written;
    CartoKernel::PolygonBranchSplit::PolygonList& pieces = m_kernel->getSplitPolygons();
    // Each piece changes owner: the copy in written takes it, and the slot in the kernel's list is
    // nulled so that the piece is not released a second time.
    for (Geometries::Polygon*& piece : pieces) {
        if (piece == nullptr)
            continue;
        written.push_back(outputCopyOf(feature, result));
        written.back()->SetGeometry(piece, true);
        piece = nullptr;
    }
    pieces.clear();
    // The kernel's reset would clear a skeleton topology still set: the
    // builder's topology is detached first.
    m_kernel->setSkeletonLineTopology(nullptr);
    m_kernel->reset();
    return insertAndRelease(result, written);
}

} // namespace RefineOps
} // namespace Vel
