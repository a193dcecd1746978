#include <CartoOps/polygonmerge/PolygonShrinkExpandMerge.h>

#include "../support/FeatureBlocks.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/aggregate/AggregateGeos.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSetup.h>

#include <new>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kShrinkExpandOperation = "shrink-expand merge";

bool shrinkExpandPolygonal(Geometries::GeometryType type)
{
    return type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon;
}

} // namespace

PolygonShrinkExpandMerge::~PolygonShrinkExpandMerge()
{
    reset();
}

PolygonShrinkExpandMerge* PolygonShrinkExpandMerge::create()
{
    return new (std::nothrow) PolygonShrinkExpandMerge();
}

void PolygonShrinkExpandMerge::destroy(PolygonShrinkExpandMerge*& merge)
{
    delete merge;
    merge = nullptr;
}

void PolygonShrinkExpandMerge::addOriginDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void PolygonShrinkExpandMerge::addResultDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

void PolygonShrinkExpandMerge::reset()
{
    m_sources.clear();
    m_results.clear();
}

bool PolygonShrinkExpandMerge::shrinkExpandMerge()
{
    if (m_results.empty())
        return StoreCore::LastError::fail(kShrinkExpandOperation, "no result layer given");
    if (m_sources.size() < m_results.size())
        return StoreCore::LastError::fail(kShrinkExpandOperation, "more result layers than source layers");
    // Paired results must pair every source: a source beyond the last result
    // would have nowhere to go.
    if (m_results.size() >= 2 && m_results.size() < m_sources.size())
        return StoreCore::LastError::fail(kShrinkExpandOperation,
                                          std::to_string(m_sources.size()) + " source layers but only "
                                              + std::to_string(m_results.size()) + " result layers");

    AggregateGeos aggregate;
    aggregate.setAggregateMode(1);
    aggregate.setProcessPolygonSelftwine(true);
    if (m_sources[0] != nullptr && StoreTools::DataStoreSetup::isDataStoreGeographic(m_sources[0]))
        aggregate.setGeographic(true);
    aggregate.setEndType(m_endType);
    aggregate.setJoinType(m_joinType);
    aggregate.setPolyFillType(m_polyFillType);
    aggregate.setNormalize(m_normalize);
    if (m_joinType == 2)
        aggregate.setAggregateMode(2);
    aggregate.setDeltaDistance(m_distance);

    bool written = true;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        StoreCore::DataStore* source = m_sources[i];
        if (source == nullptr || source->GetFeatureSchema() == nullptr
            || !shrinkExpandPolygonal(source->GetFeatureSchema()->GetGeomType()))
            continue;
        StoreCore::DataStore* result = m_results[m_results.size() >= 2 ? i : 0];
        if (result == nullptr)
            continue;
        BulkInsert insert(result);
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.reset();
        reader.setDataStore(source);
        reader.resetReading(false);
        StoreCore::StoreCoreVectorT<int> fids;
        while (reader.getNextBlock(fids, features)) {
            for (StoreCore::Feature* feature : features) {
                if (feature == nullptr || feature->GetGeometry() == nullptr
                    || !shrinkExpandPolygonal(feature->GetGeometry()->getGeometryType()))
                    continue;
                if (m_distance == 0) {
                    written = insert.insert(*feature) && written;
                    continue;
                }
                aggregate.reset();
                aggregate.addGeometry(feature->GetGeometry(), false);
                aggregate.shrinkBuffer();
                aggregate.expandBuffer();
                aggregate.merge();
                AggregateGeos::GeometryList& pieces = aggregate.getResult();
                if (pieces.empty()) {
                    if (m_smallOutput) {
                        feature->SetFID(-1);
                        written = insert.insert(*feature) && written;
                    }
                    continue;
                }
                Geometries::GeoVectorT<Geometries::Geometry*> singles;
                if (m_multiPart && pieces.size() > 1) {
                    Geometries::GeoVectorT<Geometries::Geometry*> polygonal;
                    for (Geometries::Geometry* piece : pieces)
                        if (piece != nullptr && shrinkExpandPolygonal(piece->getGeometryType()))
                            polygonal.push_back(piece);
                    Algorithm::GeometryUtil::getSingleGeometry(polygonal, singles);
                }
                feature->SetFID(-1);
                if (singles.size() >= 2) {
                    Geometries::MultiPolygon* multi = Geometries::GeometryFactory::createMultiPolygon();
                    for (Geometries::Geometry* single : singles)
                        if (auto* polygon = dynamic_cast<Geometries::Polygon*>(single))
                            multi->addPolygon(*polygon);
                    feature->SetGeometry(multi, true);
                    written = insert.insert(*feature) && written;
                } else {
                    for (Geometries::Geometry* piece : pieces) {
                        if (piece == nullptr)
                            continue;
                        // The store gives each insert an id of its own.
                        feature->SetFID(-1);
                        feature->SetGeometry(piece->clone(), true);
                        written = insert.insert(*feature) && written;
                    }
                }
                aggregate.reset();
            }
        }
    }
    return written;
}

} // namespace CartoKernel
} // namespace Vel
