/*
 * Turns the faces of a road topology into blocks and drops those that fail tests of shape or of
 * building and grass cover. Road layers feed a spatial check that builds the topology; its net
 * polygons become the block list, and dealFilter runs the filters over it. Filtering does not
 * delete anything: it records positions in the block list, and the export writes the blocks whose
 * position was not recorded. The list must therefore keep its order between the first filter and
 * the export. Block geometry is borrowed from the topology.
 */
#include <CartoOps/building/BlockBuilder.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <CartoKernel/narrow/GeometryWidth.h>
#include <CartoKernel/split/PolygonWidthSplit.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <SpatialCalc/GeoSpatialCaculation.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <string>

namespace Vel {
namespace CartoKernel {

namespace {

using BlockGeometryPtr = std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>;

// Bits of the test mask, one per shape test.
constexpr int kBlockTestLongWidth = 1;
constexpr int kBlockTestAreaPerimeter = 2;
constexpr int kBlockTestNarrow = 4;
constexpr int kBlockTestAverageWidth = 8;
constexpr int kBlockTestMinArea = 16;

// The densification of a block before its shape is measured: segments no
// longer than the mean segment, within the factors 1.2 and 2.0.
constexpr double kBlockDensityMinFactor = 1.2;
constexpr double kBlockDensityMaxFactor = 2.0;
constexpr char kBlockDensityMode = 127;
constexpr char kBlockMeanSegmentLength = 2;
// Grid levels of the inscribed-circle search.
constexpr int kBlockInnerCircleLevels = 5;

// A null store or a null name gives an empty string, because a std::string must not be made from a
// null pointer.
std::string blockLayerName(StoreCore::DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr ? name : "";
}

} // namespace

// An output is written only if its mask bit is set and its pointer is not null; a null polygon
// writes nothing. Callers must set the outputs beforehand, as filterLongPolygon does with 0.
void measureBlockShape(const Geometries::Polygon* polygon, double* longWidth, double* areaPerimeter, int mask)
{
    if (polygon == nullptr)
        return;
    const double step = Algorithm::GeometryAlgorithm::cacMinLengthInGeometry(polygon, kBlockMeanSegmentLength);
    BlockGeometryPtr dense(Algorithm::GeometryAlgorithm::densityGeometry(polygon, step, kBlockDensityMinFactor,
        kBlockDensityMaxFactor, kBlockDensityMode));
    // Falls back to the block as it is when densifying gives nothing or something other than a
    // polygon.
    const Geometries::Polygon* measured = dense != nullptr && dense->getGeometryType() == Geometries::GeometryType_Polygon
        ? static_cast<const Geometries::Polygon*>(dense.get())
        : polygon;
    if ((mask & kBlockTestLongWidth) != 0 && longWidth != nullptr) {
        // Elongation is the length of the main skeleton line over the polygon's width: a skeleton
        // of 100 and a width of 5 give 20. A missing skeleton or a width of 0 gives 0, which
        // cannot exceed an enabled limit.
        GeometryWidth width;
        width.setSourcePolygon(measured);
        const double w = width.getPolygonWidth();
        BlockGeometryPtr skeleton(Algorithm::PolygonSkeletonExtractor::extractMainSkeletonLine(measured, true));
        const double length = skeleton != nullptr ? Algorithm::GeometryAlgorithm::cacGeometryLength(skeleton.get()) : 0.0;
        *longWidth = w > 0 ? length / w : 0.0;
    }
    if ((mask & kBlockTestAreaPerimeter) != 0 && areaPerimeter != nullptr) {
        // Area over half the perimeter comes close to the width of a long shape: a 100 by 10
        // rectangle gives 1000 / 110, about 9.1. For a square of side 10 it is 100 / 20 = 5, half
        // the side.
        const double perimeter = Algorithm::GeometryAlgorithm::cacGeometryLength(measured);
        *areaPerimeter = perimeter > 0 ? measured->getAera() / (perimeter / 2) : 0.0;
    }
}

void BlockBuilder::CheckDeleter::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

BlockBuilder::BlockBuilder() = default;

BlockBuilder::~BlockBuilder()
{
    // The builder is reset first; its deleter destroys it afterwards, when the members go.
    if (m_topologyBuilder != nullptr)
        m_topologyBuilder->reset(false);
}

BlockBuilder* BlockBuilder::create()
{
    return new (std::nothrow) BlockBuilder();
}

void BlockBuilder::destroy(BlockBuilder*& builder)
{
    delete builder;
    builder = nullptr;
}

void BlockBuilder::addRoadLayer(StoreCore::DataStore* store)
{
    // The spatial check is made with the first road layer, so without any layer there is no
    // builder and buildTopology returns at once.
    if (m_topologyBuilder == nullptr)
        m_topologyBuilder.reset(OverlayOps::DataSpatialCheck::create());
    if (m_topologyBuilder != nullptr)
        m_topologyBuilder->addOriginDataStore(store);
}

void BlockBuilder::buildTopology()
{
    if (m_topologyBuilder == nullptr)
        return;
    // Tolerances are handed over at build time, so changing them later has no effect on a topology
    // that is already built.
    m_topologyBuilder->setFuzzyTolerance(m_fuzzyTolerance);
    m_topologyBuilder->setIntersectionEpsilon(m_intersectTolerance);
    m_topologyBuilder->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    // A road layer that cannot be read fully leaves its reason in
    // LastError; the faces of what was read are still the blocks.
    m_topologyBuilder->buildTopology(nullptr, false);
    // Borrowed: the topology belongs to the builder, and the block list points into it.
    m_roadTopology = m_topologyBuilder->getTopology();
}

void BlockBuilder::dealFilter()
{
    // Built only when there is no topology yet; a second call filters the one already there.
    if (m_roadTopology == nullptr)
        buildTopology();
    if (m_roadTopology == nullptr)
        return;
    // The shape tests go first. The cover filter passes over blocks already recorded and so saves
    // a spatial query for each of them.
    filterLongPolygon();
    filterBuildingPolygon();
    filterGrassPolygon();
}

void BlockBuilder::getValidNetPolygons()
{
    // A list that is already filled is left alone: m_filteredBlocks holds positions in it, and
    // collecting again could make them point at other blocks.
    if (!m_blocks.empty() || m_roadTopology == nullptr || m_roadTopology->getNetPolygonsSize() == 0)
        return;
    if (m_topologyStandardize) {
        Algorithm::TopologyStandardize standardize;
        standardize.setTopology(m_roadTopology);
        standardize.findBoundaryIslands();
        standardize.mapIslandPolygonAndNetPolygon();
        Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> second;
        // Two lists come back, and both count as blocks; the second is appended, so positions of
        // the first are not shifted.
        standardize.getValidNetPolygons(m_blocks, second);
        for (Algorithm::NetPolygon* polygon : second)
            m_blocks.push_back(polygon);
        return;
    }
    // Without standardizing, every net polygon of the topology is a block.
    for (Algorithm::NetPolygon* polygon : m_roadTopology->getNetPolygons())
        m_blocks.push_back(polygon);
}

// Gives null for a position past the end or an empty entry, and callers skip such blocks. Filters
// and export all read through here, so they agree on whether islands are included.
const Geometries::Polygon* BlockBuilder::blockGeometry(std::uint64_t index) const
{
    const Algorithm::NetPolygon* polygon = index < m_blocks.size() ? m_blocks[index] : nullptr;
    if (polygon == nullptr)
        return nullptr;
    return m_topoPolygonWithIsland ? polygon->getPolygonWithIsland() : polygon->getPolygon();
}

void BlockBuilder::filterLongPolygon()
{
    // A limit of 0 or less switches its test off. With only the long-width and minimum-area limits
    // set the mask is 1 + 16 = 17.
    m_testMask = (m_longWidthRatio > 0 ? kBlockTestLongWidth : 0) | (m_areaPerimeterRatio > 0 ? kBlockTestAreaPerimeter : 0)
        | (m_narrowIndicator > 0 ? kBlockTestNarrow : 0) | (m_averageWidth > 0 ? kBlockTestAverageWidth : 0)
        | (m_minArea > 0 ? kBlockTestMinArea : 0);
    getValidNetPolygons();
    for (std::uint64_t i = 0; i < m_blocks.size(); ++i) {
        const Geometries::Polygon* block = blockGeometry(i);
        if (block == nullptr)
            continue;
        double longWidth = 0.0;
        double areaPerimeter = 0.0;
        // These two ratios are measured up front and only if enabled; the other tests do their
        // work inside their lambdas, when the loop reaches them.
        measureBlockShape(block, &longWidth, &areaPerimeter, m_testMask);
        const std::pair<int, std::function<bool()>> tests[] = {
            {kBlockTestLongWidth, [&] { return longWidth > m_longWidthRatio; }},
            {kBlockTestAreaPerimeter, [&] { return areaPerimeter < m_areaPerimeterRatio; }},
            {kBlockTestNarrow, [&] { return PolygonWidthSplit::PolygonNarrow(block) > m_narrowIndicator; }},
            {kBlockTestAverageWidth,
                [&] {
                    // The diameter of the largest inscribed circle stands for the width: a radius
                    // of 3 gives 6, which is below a limit of 8. If the search leaves the radius
                    // at 0, the test holds.
                    double radius = 0.0;
                    SpatialCalc::GeoSpatialCaculation::PolygonMaxInnerCircle(block, radius, kBlockInnerCircleLevels);
                    return 2 * radius < m_averageWidth;
                }},
            {kBlockTestMinArea, [&] { return Algorithm::GeometryAlgorithm::cacGeometryArea(block) < m_minArea; }},
        };
        // With the union filter the first enabled test that holds filters
        // the block; without it the first that fails keeps it, and a block
        // passing every enabled test is filtered.
        bool enabled = false;
        bool filtered = false;
        bool kept = false;
        // Say the long-width test holds and the minimum-area test does not. With the union filter
        // the block is filtered at the first test; without it the second test keeps the block.
        // With no test enabled the block stays in both modes.
        for (const auto& test : tests) {
            if ((m_testMask & test.first) == 0)
                continue;
            enabled = true;
            const bool holds = test.second();
            if (m_unionFilter && holds) {
                filtered = true;
                break;
            }
            if (!m_unionFilter && !holds) {
                kept = true;
                break;
            }
        }
        if (!m_unionFilter)
            filtered = enabled && !kept;
        if (filtered)
            m_filteredBlocks.insert(i);
    }
}

// The kind picks the layer and its limit; an unknown kind leaves the layer null and nothing is
// filtered. The two kinds judge in opposite ways: too little building cover filters a block, and
// so does too much grass.
void BlockBuilder::filterDataStorePolygon(int kind)
{
    StoreCore::DataStore* layer = nullptr;
    double epsilon = 0.0;
    if (kind == kCoverBuilding) {
        layer = m_buildingLayer;
        epsilon = m_buildingFilterEpsilon;
    } else if (kind == kCoverGrass) {
        layer = m_grassLayer;
        epsilon = m_grassFilterEpsilon;
    }
    // Written as a negated comparison so that a NaN limit also switches the filter off, not only 0
    // or less.
    if (layer == nullptr || !(epsilon > 0))
        return;
    getValidNetPolygons();
    for (std::uint64_t i = 0; i < m_blocks.size(); ++i) {
        if (m_filteredBlocks.count(i) != 0)
            continue;
        const Geometries::Polygon* block = blockGeometry(i);
        if (block == nullptr)
            continue;
        const double area = Algorithm::GeometryAlgorithm::cacGeometryArea(block);
        // The features the block contains: StoreTools names the relation
        // from the feature's side, so each found feature lies within it.
        StoreCore::StoreCoreVectorT<int> found
            = StoreTools::DataStoreFilter::spatialFilterQuery(layer, block, StoreCore::SpatialOperations_Within, true);
        // Same outcome as a cover ratio of 0, without fetching features: below any building limit,
        // so filtered, and never above a grass limit, so kept.
        if (found.empty()) {
            if (kind == kCoverBuilding)
                m_filteredBlocks.insert(i);
            continue;
        }
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        layer->GetFeature(found, features);
        // Adds up whole feature areas, so features that overlap count more than once and the ratio
        // can exceed 1.
        double covered = 0.0;
        for (StoreCore::Feature* feature : features) {
            if (feature != nullptr && feature->GetGeometry() != nullptr)
                covered += Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry());
            // Each fetched feature is released here, once its area has been read.
            StoreCore::Feature::DestroyFeature(feature);
        }
        // Features of 150 in a block of 1000 give 0.15: with a limit of 0.2 the building filter
        // drops the block and the grass filter keeps it. A ratio equal to the limit keeps the
        // block for both kinds. A block without area counts as uncovered.
        const double ratio = area > 0 ? covered / area : 0.0;
        if ((kind == kCoverGrass && ratio > epsilon) || (kind == kCoverBuilding && ratio < epsilon))
            m_filteredBlocks.insert(i);
    }
}

// Writes the block list as it stands and does not collect blocks itself, so with an empty list
// nothing is inserted.
void BlockBuilder::exportResultPolygon()
{
    if (m_resultLayer == nullptr)
        return;
    // Index updates are off during the inserts and must be switched on again after the loop; there
    // is no return in between.
    m_resultLayer->SetUpdateSpatialIndex(false);
    StoreCore::Feature feature(-1, "", m_resultLayer->GetFeatureSchema());
    std::uint64_t refused = 0;
    for (std::uint64_t i = 0; i < m_blocks.size(); ++i) {
        const Geometries::Polygon* block = blockGeometry(i);
        if (m_filteredBlocks.count(i) != 0 || block == nullptr)
            continue;
        // One feature object serves all blocks. It gets a clone, because the polygon itself
        // belongs to the topology.
        feature.SetGeometry(block->clone(), true);
        // Set back for each block so that no id from the previous insert is carried over.
        feature.SetFID(-1);
        // A refused insert does not stop the export; refusals are counted and reported together at
        // the end.
        if (m_resultLayer->InsertFeature(&feature) < 0)
            ++refused;
    }
    m_resultLayer->SetUpdateSpatialIndex(true);
    m_resultLayer->ResetReading();
    if (refused > 0)
        StoreCore::LastError::setIfNone("block result layer " + blockLayerName(m_resultLayer),
            "refused " + std::to_string(refused) + " blocks");
}

void BlockBuilder::reset()
{
    if (m_topologyBuilder != nullptr)
        m_topologyBuilder->reset(false);
    // Positions and block list are cleared together, since a recorded position means nothing
    // without the list it was taken from.
    m_filteredBlocks.clear();
    m_blocks.clear();
}

} // namespace CartoKernel
} // namespace Vel
