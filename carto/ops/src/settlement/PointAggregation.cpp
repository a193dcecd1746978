/*
 * Groups points whose surrounding squares overlap and writes one point per group to the
 * destination layer. Points are read into a flat list, an R-tree groups their squares, and each
 * group is placed either at an inner point of its merged squares or at the member nearest to that
 * point. The written feature is a clone of a member's feature with a new geometry and, if a field
 * could be added, a text listing the group. Both layers must be set before exportResultPoint is
 * called.
 */
#include <CartoOps/settlement/PointAggregation.h>

#include "../support/FeatureBlocks.h"
#include "../common/SchemaText.h"

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/index/EnvelopeRTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;

namespace {

// Lets unique_ptr release geometries through GeometryFactory instead of a plain delete.
struct AggregationGeometryDeleter {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometries::Geometry, AggregationGeometryDeleter> AggregationGeometryPtr;

// The point a cluster of squares is represented by: the inner point of
// their union, or of its largest part when the squares meet only at
// corners. False when the union fails.
bool aggregationInnerPoint(const std::vector<Point>& points, const std::vector<std::size_t>& members, double buffer,
                           Point& inner)
{
    if (members.size() == 1) {
        // The inner point of a lone square is its centre.
        inner = points[members[0]];
        return true;
    }
    // The merge works on raw pointers, while owned keeps the squares alive until the function
    // returns. Growth of owned moves the smart pointers but not the polygons they point to.
    PolygonMerge::GeometryList squares;
    std::vector<AggregationGeometryPtr> owned;
    for (std::size_t member : members) {
        Geometries::Envelope square(points[member], points[member]);
        square.expandBy(buffer, buffer);
        owned.emplace_back(square.toPolygon());
        squares.push_back(owned.back().get());
    }
    AggregationGeometryPtr merged(PolygonMerge::mergePolygons(squares));
    if (merged == nullptr)
        return false;
    const Geometries::Polygon* largest = nullptr;
    if (merged->getGeometryType() == Geometries::GeometryType_Polygon) {
        largest = static_cast<const Geometries::Polygon*>(merged.get());
    } else if (merged->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* parts = static_cast<const Geometries::MultiPolygon*>(merged.get());
        for (std::uint64_t i = 0; i < parts->getCount(); ++i) {
            const Geometries::Polygon* part = parts->getPolygon(i);
            // The strict comparison keeps the first of several parts with equal area.
            if (part != nullptr && (largest == nullptr || part->getAera() > largest->getAera()))
                largest = part;
        }
    }
    // Reached when the union is neither a polygon nor a multipolygon, or has no usable part.
    if (largest == nullptr)
        return false;
    std::unique_ptr<Point, AggregationGeometryDeleter> point(Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPoint(largest));
    if (point == nullptr)
        return false;
    // The value is copied out because the extracted point is freed on return. On each failure path
    // inner stays untouched.
    inner = *point;
    return true;
}

// One written point: where, carried by which member, listing which.
struct AggregationCluster {
    // Indexes into the flat point list, not feature ids.
    std::vector<std::size_t> members;
    // A position within members, not a point index. With members 4, 7, 9 and chosen 1, point 7 is
    // meant, and its feature is owners[7].
    std::size_t chosen = 0;
    Point location;
};

} // namespace

PointAggregation* PointAggregation::create()
{
    return new PointAggregation();
}

void PointAggregation::destroy(PointAggregation*& op)
{
    delete op;
    op = nullptr;
}

// Null is ignored, so a layer set earlier stays in place.
void PointAggregation::setSourceDataStore(DataStore* store)
{
    if (store != nullptr)
        m_source = store;
}

void PointAggregation::setDstDataStore(DataStore* store)
{
    if (store != nullptr)
        m_destination = store;
}

// Runs in stages: add the field, read the points, build the clusters, write. A failed merge
// returns before anything is inserted, but the new field may already exist by then; a failure
// while writing can follow earlier inserts.
bool PointAggregation::exportResultPoint()
{
    static const char* const operation = "point aggregation";
    if (m_source == nullptr || m_destination == nullptr)
        return StoreCore::LastError::fail(operation, "no source or destination layer set");
    if (m_destination->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(operation, "the destination layer has no schema");

    // Stays -1 when no field name is set or the field already exists, and then no merge text is
    // written.
    int fieldIndex = -1;
    if (!m_mergeInfoField.empty()) {
        const std::string name =
            toSchemaText(m_mergeInfoField, m_destination->GetFeatureSchema()->GetStringEncoding());
        // An existing field of the name is left as it is: no merge text.
        if (m_destination->GetFeatureSchema()->GetFieldIndex(name.c_str()) < 0) {
            StoreCore::Field* field =
                StoreCore::Field::CreateField(name.c_str(), name.c_str(), StoreCore::DataType_String, 1024, 0);
            const bool inserted = StoreTools::DataStoreSchemaModify::dataInsertField(m_destination, field);
            // The field is released before the result is examined, so success and failure both
            // free it. The index is then looked up in the schema as it stands after the insertion.
            StoreCore::Field::DestroyField(field);
            if (inserted && m_destination != nullptr && m_destination->GetFeatureSchema() != nullptr)
                fieldIndex = m_destination->GetFeatureSchema()->GetFieldIndex(name.c_str());
            if (fieldIndex < 0)
                return StoreCore::LastError::fail(operation, "could not add the merge-info field " + m_mergeInfoField);
        }
    }

    // Every point, multipoint members one by one, with its feature's FID.
    std::vector<Point> points;
    // Runs parallel to points: owners[i] is the FID of the feature that point i came from. A
    // multipoint with FID 7 and three members adds 7 three times.
    std::vector<int> owners;
    for (;;) {
        std::unique_ptr<Feature, void (*)(Feature*)> feature(m_source->GetNextFeature(), &Feature::DestroyFeature);
        if (feature == nullptr)
            break;
        const Geometries::Geometry* geometry = feature->GetGeometry();
        if (geometry == nullptr)
            continue;
        if (geometry->getGeometryType() == Geometries::GeometryType_Point) {
            // Points are stored by value because the feature is destroyed at the end of each pass.
            points.push_back(*static_cast<const Point*>(geometry));
            owners.push_back(feature->FID());
        } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPoint) {
            const auto* multi = static_cast<const Geometries::MultiPoint*>(geometry);
            for (std::uint64_t i = 0; i < multi->getCount(); ++i) {
                points.push_back(multi->getPoint(i));
                owners.push_back(feature->FID());
            }
        }
    }

    std::vector<AggregationCluster> clusters;
    if (m_bufferDistance <= 0.0) {
        // Squares without area meet nothing: every point stands for itself.
        clusters.resize(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            // chosen keeps its default 0, so each point is carried by its own feature.
            clusters[i].members.push_back(i);
            clusters[i].location = points[i];
        }
    } else if (!points.empty()) {
        std::vector<EnvelopeRTree::LoadItem> items(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            items[i].envelope = Geometries::Envelope(points[i], points[i]);
            // These squares are built just as in aggregationInnerPoint, so the squares that are
            // grouped are the ones that are merged.
            items[i].envelope.expandBy(m_bufferDistance, m_bufferDistance);
            items[i].id = i;
        }
        EnvelopeRTree* index = EnvelopeRTree::create();
        index->bulkLoad(items);
        EnvelopeRTree::GroupList groups;
        index->searchOverlayGroup(groups);
        EnvelopeRTree::destroy(index);
        clusters.reserve(groups.size());
        for (const EnvelopeRTree::IdList& group : groups) {
            AggregationCluster cluster;
            // Going through unsigned int keeps an id that turned negative as int from being
            // sign-extended into a huge index.
            for (int id : group)
                cluster.members.push_back(static_cast<std::size_t>(static_cast<unsigned int>(id)));
            // Ascending order makes front() the earliest point read, which the sort of the
            // clusters, the default carrier and the tie-break all rely on.
            std::sort(cluster.members.begin(), cluster.members.end());
            clusters.push_back(std::move(cluster));
        }
        // The index's order of groups follows its shape; the clusters go
        // by their first square.
        std::sort(clusters.begin(), clusters.end(), [](const AggregationCluster& a, const AggregationCluster& b) {
            return a.members.front() < b.members.front();
        });
        for (AggregationCluster& cluster : clusters) {
            Point inner;
            if (!aggregationInnerPoint(points, cluster.members, m_bufferDistance, inner))
                return StoreCore::LastError::fail(operation, "the squares of a cluster could not be merged");
            cluster.location = inner;
            // With m_selectMethod 0 the cluster sits at the inner point and its first member
            // supplies the attributes. Otherwise the nearest member supplies both: distances 3, 2,
            // 2 choose position 1, as the later tie does not win.
            cluster.chosen = 0;
            if (m_selectMethod != 0) {
                // A later member must be strictly nearer.
                double best = Point::Distance(points[cluster.members[0]], inner, false);
                for (std::size_t j = 1; j < cluster.members.size(); ++j) {
                    const double distance = Point::Distance(points[cluster.members[j]], inner, false);
                    if (distance < best) {
                        best = distance;
                        cluster.chosen = j;
                    }
                }
                cluster.location = points[cluster.members[cluster.chosen]];
            }
        }
    }

    // The carriers are fetched a block of clusters at a time.
    static const std::size_t kCarrierBlock = 512;
    // Fetched only now, so that it includes the merge-info field added above.
    StoreCore::FeatureSchema* schema = m_destination->GetFeatureSchema();
    BulkInsert sink(m_destination);
    for (std::size_t start = 0; start < clusters.size(); start += kCarrierBlock) {
        // With 1200 clusters the blocks are 0 to 511, 512 to 1023 and 1024 to 1199.
        const std::size_t end = std::min(clusters.size(), start + kCarrierBlock);
        StoreCore::StoreCoreVectorT<int> fids;
        for (std::size_t c = start; c < end; ++c)
            fids.push_back(owners[clusters[c].members[clusters[c].chosen]]);
        // Members of one multipoint can fall into different clusters, so the same FID may be
        // listed twice; it is requested once.
        std::sort(fids.begin(), fids.end());
        fids.erase(std::unique(fids.begin(), fids.end()), fids.end());
        StoreCore::StoreCoreVectorT<Feature*> fetched;
        m_source->GetFeature(fids, fetched);
        // Carriers are found by FID, so neither the order nor the completeness of the fetched list
        // matters.
        std::map<int, Feature*> carriers;
        for (Feature* feature : fetched)
            if (feature != nullptr)
                carriers.emplace(feature->FID(), feature);
        bool written = true;
        for (std::size_t c = start; c < end && written; ++c) {
            const AggregationCluster& cluster = clusters[c];
            const int carrierFid = owners[cluster.members[cluster.chosen]];
            const auto found = carriers.find(carrierFid);
            if (found == carriers.end()) {
                StoreCore::LastError::set(operation, "the source has no feature " + std::to_string(carrierFid));
                written = false;
                // Leaves the loop instead of returning, so that the fetched features are still
                // destroyed below.
                break;
            }
            // A clone is changed because one fetched feature may carry several clusters.
            std::unique_ptr<Feature, void (*)(Feature*)> carrier(found->second->Clone(), &Feature::DestroyFeature);
            carrier->SetFID(-1);
            carrier->SetFeatureSchema(schema);
            carrier->SetGeometry(Geometries::GeometryFactory::createPoint(cluster.location), true);
            if (fieldIndex >= 0) {
                // Lists the FID of each member, repeats included, then the carrier after a
                // semicolon if a member was selected. Owners 3, 3, 8 with the last one chosen give
                // "3,3,8;8", and with m_selectMethod 0 just "3,3,8".
                std::string text;
                for (std::size_t j = 0; j < cluster.members.size(); ++j) {
                    if (j != 0)
                        text += ',';
                    text += std::to_string(owners[cluster.members[j]]);
                }
                if (m_selectMethod != 0)
                    text += ';' + std::to_string(carrierFid);
                carrier->AddAttribute(fieldIndex,
                                      StoreTools::DataStoreStream::getVariantValue(StoreCore::DataType_String,
                                                                                   text.c_str()));
            }
            written = sink.insert(*carrier);
        }
        for (Feature* feature : fetched)
            Feature::DestroyFeature(feature);
        if (!written)
            return false;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
