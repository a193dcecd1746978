#include <CartoOps/polygoncut/PolygonSegment.h>

#include "../support/FeatureBlocks.h"

#include <ArcCalc/TopoHelper.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <SpatialCalc/PolygonSplitClass.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>

#include <memory>
#include <new>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;

namespace {

// The clean-up steps of the centre-line build (self-intersections to
// short-dangle removal), without polygons.
constexpr std::uint64_t kSegmentCentreLineSteps = 255;

} // namespace

void PolygonSegment::CheckRelease::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

void PolygonSegment::SplitterRelease::operator()(SpatialCalc::PolygonSplitClass* splitter) const
{
    SpatialCalc::PolygonSplitClass::destroyPolygonSplitClass(splitter);
}

PolygonSegment::PolygonSegment()
    : m_check(OverlayOps::DataSpatialCheck::create()),
      m_splitter(SpatialCalc::PolygonSplitClass::createPolygonSplitClass())
{
}

PolygonSegment::~PolygonSegment() = default;

PolygonSegment::PolygonSegment(const PolygonSegment& other) : PolygonSegment()
{
    m_source = other.m_source;
    m_destination = other.m_destination;
}

PolygonSegment& PolygonSegment::operator=(const PolygonSegment& other)
{
    m_source = other.m_source;
    m_destination = other.m_destination;
    return *this;
}

PolygonSegment* PolygonSegment::create()
{
    return new (std::nothrow) PolygonSegment();
}

void PolygonSegment::destroy(PolygonSegment*& segment)
{
    delete segment;
    segment = nullptr;
}

void PolygonSegment::setSrcDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_source = store;
}

void PolygonSegment::setDstDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_destination = store;
}

void PolygonSegment::addCentreLineDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_check->addOriginDataStore(store);
}

void PolygonSegment::setScale(double value) { m_splitter->setScale(value); }
void PolygonSegment::setAngleTor(double value) { m_splitter->setAngleTor(value); }
void PolygonSegment::setThreeBranchTor(double value) { m_splitter->setThreeBranchTor(value); }
void PolygonSegment::setFourBranchTor(double value) { m_splitter->setFourBranchTor(value); }
void PolygonSegment::setClipLineOnNode(bool value) { m_splitter->setClipLineOnNode(value); }
void PolygonSegment::setFuzzyTolerance(double value) { m_check->setFuzzyTolerance(value); }
void PolygonSegment::setIntersectionEpsilon(double value) { m_check->setIntersectionEpsilon(value); }
void PolygonSegment::setRedundancyVertexTolerance(double value) { m_check->setRedundancyVertexTolerance(value); }

void PolygonSegment::segmentPolygon()
{
    if (m_source == nullptr || m_destination == nullptr || m_check->getOriginDataStoreCount() == 0)
        return;
    if (m_check->getTopology() == nullptr) {
        m_check->setTopoProcessType(kSegmentCentreLineSteps);
        m_check->buildTopology(static_cast<const Geometry*>(nullptr), false);
    }
    Algorithm::Topology* topology = m_check->getTopology();
    if (topology == nullptr)
        return;
    const double fuzzy = m_check->getFuzzyTolerance();
    const double epsilon = m_check->getIntersectionEpsilon();
    BulkInsert writer(m_destination);
    visitFeatureParts(m_source, [&](StoreCore::Feature& feature, const Geometries::GeoVectorT<const Geometry*>& parts) {
        auto write = [&](const Geometry* piece) {
            std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> copy(
                feature.Clone(), &StoreCore::Feature::DestroyFeature);
            copy->SetFID(-1);
            copy->SetGeometry(piece->clone(), true);
            return writer.insert(*copy);
        };
        const int type = feature.GetGeometry()->getGeometryType();
        if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon)
            return true;
        for (const Geometry* part : parts) {
            if (part->getGeometryType() != Geometries::GeometryType_Polygon)
                continue;
            const auto* polygon = static_cast<const Geometries::Polygon*>(part);
            m_splitter->setSourcePolygon(polygon);
            m_splitter->setCenterLineTopo(topology);
            std::unique_ptr<Geometry, Geometries::GeometryDestroyer> cut;
            if (m_splitter->calcAllSplitLines() && m_splitter->getSplitLines().size() != 0)
                cut.reset(ArcCalc::TopoHelper::SplitPolygonByTopo(polygon, m_splitter->getSplitLines(), fuzzy, epsilon));
            m_splitter->reset();
            bool ok = true;
            if (cut == nullptr) {
                ok = write(polygon);
            } else if (cut->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
                const auto* members = static_cast<const Geometries::MultiPolygon*>(cut.get());
                for (std::uint64_t m = 0; m < members->getCount() && ok; ++m)
                    ok = write(members->getPolygon(m));
            } else if (cut->getGeometryType() == Geometries::GeometryType_Polygon) {
                ok = write(cut.get());
            }
            if (!ok)
                return false;
        }
        return true;
    });
}

} // namespace CartoKernel
} // namespace Vel
