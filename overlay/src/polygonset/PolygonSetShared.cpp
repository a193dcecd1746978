/*
 * Reads geometries from feature stores for polygon set work and writes the results back as
 * features. Results are first split into single lines and polygons, which are pointers that stay
 * with the geometries they came from. A small probe geometry matches a part to one subject
 * feature, and the parts are grouped by store and FID, so that a subject's values are copied onto
 * the parts above it. Parts with no match, and results of several subjects bound for one store,
 * get default values. Features inserted before a failure are not taken back.
 */
#include "PolygonSetShared.h"

#include "../SqlQuoting.h"
#include "../extract/OverlayWriting.h"

#include <OverlayOps/fusion/FusionValues.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataGeometrySearch.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace Vel {
namespace OverlayOps {
namespace PolygonSetShared {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreTools::DataGeometrySearch;
using StoreTools::DataStoreFilter;

namespace {

constexpr const char* kPolygonSetSubject = "polygon set export";

// store and fid change together: both are -1, or both name the subject feature whose values the
// part takes.
struct PolygonSetPart {
    Geometry* part; // the result's
    int store;      // -1: no subject under it
    int fid;
};

} // namespace

void readWhole(DataStore* store, const GeometryVisit& visit)
{
    if (store == nullptr)
        return;
    OverlayWriting::AttributeSwitch geometriesOnly(store);
    // The filters cleared here are not put back, so a caller that relies on its own filters has to
    // set them again.
    store->SetAttributeFilter(nullptr);
    store->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
    store->ResetReading();
    OverlayWriting::forEachNextFeature(store, [&](Feature& feature) {
        if (feature.GetGeometry() != nullptr)
            visit(*feature.GetGeometry());
    });
    // The loop leaves the reading position at the end; the reset lets the next reader start at the
    // first feature.
    store->ResetReading();
}

bool readClass(DataStore* store, const std::string& field, const std::string& value, const GeometryVisit& visit)
{
    if (store == nullptr)
        return true;
    const StoreCore::Encoding encoding = store->GetFeatureSchema() != nullptr
        ? store->GetFeatureSchema()->GetStringEncoding()
        : StoreCore::Encoding_UTF8;
    // The values come in the store's code page; the where text is UTF-8.
    const std::string where = SqlQuoting::identifier(field) + " = "
        + SqlQuoting::literal(stringToUTF8(value.c_str(), encoding));
    SelectionMap selection;
    selection.add(store, where.c_str());
    if (selection.refused())
        return LastError::fail(kPolygonSetSubject, selection.refusal());
    const StoreCore::StoreCoreVectorT<int>* fids = selection.find(store);
    // No ids for the store means an empty class, not a failure: true without a visit.
    if (fids == nullptr)
        return true;
    OverlayWriting::AttributeSwitch geometriesOnly(store);
    return readBlocks(store, fids, [&](int, Feature& feature) {
        visit(*feature.GetGeometry());
        return true;
    });
}

// The set merges the values of the stores, sorts them and drops repeats. A null text counts as the
// empty value, so one store giving b, a and another giving a, null yield three values: empty, a,
// b.
std::vector<std::string> classValues(const StoreList& stores, const std::string& field)
{
    std::set<std::string> values;
    for (DataStore* store : stores) {
        if (store == nullptr)
            continue;
        StoreCore::StoreCoreVectorT<char*> texts = DataStoreFilter::classifyField(store, field.c_str(), -1);
        for (char* text : texts) {
            values.insert(text != nullptr ? std::string(text) : std::string());
            // The set holds its own copy by now, so the text can be freed even when its value was
            // already there.
            DataStoreFilter::freeString(text);
        }
    }
    return std::vector<std::string>(values.begin(), values.end());
}

// out receives borrowed pointers: the parts still belong to the geometry, so they must not be
// released on their own and are valid only as long as it is. Entries already in out are kept.
void singlePolylineLineOrPolygon(Geometry* geometry, GeometryList& out)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getFlattenGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
    case Geometries::GeometryType_Polygon: out.push_back(geometry); break;
    case Geometries::GeometryType_MultiLineString:
    case Geometries::GeometryType_MultiPolygon: {
        auto* members = static_cast<Geometries::GeometryCollection*>(geometry);
        for (Geometry* member : *members)
            if (member != nullptr)
                out.push_back(member);
        break;
    }
    default: break;
    }
}

// Opens a collection by one level. A multi geometry inside it is split further, but a collection
// inside it gives nothing. A collection of a polygon, a multipolygon with two members and a point
// yields three parts.
void singleParts(Geometry* geometry, GeometryList& out)
{
    if (geometry == nullptr)
        return;
    if (geometry->getFlattenGeometryType() == Geometries::GeometryType_GeometryCollection) {
        for (Geometry* member : *static_cast<Geometries::GeometryCollection*>(geometry))
            singlePolylineLineOrPolygon(member, out);
        return;
    }
    singlePolylineLineOrPolygon(geometry, out);
}

void singleParts(const GeometryList& geometries, GeometryList& out)
{
    for (Geometry* geometry : geometries)
        singleParts(geometry, out);
}

// For lists that own their geometries. Used on the output of singleParts it would destroy members
// their parents still hold. The list is emptied, so a second call does nothing.
void releaseAll(GeometryList& list)
{
    for (Geometry* geometry : list)
        GeometryFactory::destoryGeometry(geometry);
    list.clear();
}

// Reuses the source feature for the inserts, so its schema, FID and geometry are changed
// afterwards. A null result, or one without lines and polygons, inserts nothing and returns true.
bool insertParts(DataStore* store, Feature& source, Geometry* result)
{
    GeometryList parts;
    singleParts(result, parts);
    for (Geometry* part : parts) {
        source.SetFeatureSchema(store->GetFeatureSchema());
        // Set again for each piece, so that none goes in under the id of the source or of the
        // piece before it.
        source.SetFID(-1);
        source.SetGeometry(part, false);
        if (store->InsertFeature(&source) < 0)
            return LastError::fail(kPolygonSetSubject, "a result piece was refused: " + LastError::text());
    }
    return true;
}

bool exportToStore(DataStore* store, const GeometryList& geometries)
{
    if (store == nullptr || geometries.empty())
        return LastError::fail(kPolygonSetSubject, "no result store or no result");
    GeometryList parts;
    singleParts(geometries, parts);
    if (parts.empty())
        return LastError::fail(kPolygonSetSubject, "the results hold no line or polygon");
    OverlayWriting::IndexPause pause(store);
    // One feature serves all parts: the defaults are filled once, and only geometry and FID are
    // set anew for each part.
    OverlayWriting::OwnedFeature feature(Feature::CreateFeature(-1, ""));
    feature->SetFeatureSchema(store->GetFeatureSchema());
    feature->FillDefault();
    for (Geometry* part : parts) {
        feature->SetGeometry(part, false);
        feature->SetFID(-1);
        if (store->InsertFeature(feature.get()) < 0)
            return LastError::fail(kPolygonSetSubject, "a result piece was refused: " + LastError::text());
    }
    return true;
}

bool exportResults(const StoreList& subjects, const StoreList& results, const GeometryList& geometries,
    double fuzzyTolerance)
{
    if (results.empty() || geometries.empty())
        return LastError::fail(kPolygonSetSubject, "no result store or no result");
    if (results.size() > subjects.size())
        return LastError::fail(kPolygonSetSubject, "more result stores than subject stores");
    // Several subjects into one store: the search for source features is left out and the parts
    // get default values.
    if (results.size() == 1 && subjects.size() > 1)
        return exportToStore(results[0], geometries);
    GeometryList parts;
    singleParts(geometries, parts);
    if (parts.empty())
        return LastError::fail(kPolygonSetSubject, "the results hold no line or polygon");

    std::unique_ptr<DataGeometrySearch, void (*)(DataGeometrySearch*)> search(
        DataGeometrySearch::create(), [](DataGeometrySearch* p) { DataGeometrySearch::destroy(p); });
    if (!search)
        return LastError::fail(kPolygonSetSubject, "no memory for the source search");
    // The store numbers in the hits are used below as indexes into subjects, so the stores are
    // added in that order.
    for (DataStore* store : subjects)
        search->addDataStore(store);
    // Keeps the probe box of a line from shrinking to a point: a tolerance of 0 still gives a half
    // width of 1e-8.
    const double grow = std::max(fuzzyTolerance, 1e-8);
    std::vector<PolygonSetPart> records;
    records.reserve(parts.size());
    for (Geometry* part : parts) {
        std::unique_ptr<Geometry, void (*)(Geometry*)> probe(nullptr, [](Geometry* g) {
            GeometryFactory::destoryGeometry(g);
        });
        // A polygon is probed by a point in its interior, since its border may be shared with
        // neighbours. A line gets a small box around one of its points, because a computed point
        // seldom lies exactly on a line; such a box can reach past a subject's edge, hence
        // Intersects.
        StoreCore::SpatialOperations op = StoreCore::SpatialOperations_Within;
        if (part->getFlattenGeometryType() == Geometries::GeometryType_Polygon) {
            probe.reset(GeosBridge::GeometryAlgo::getInteriorPoint(part));
        } else {
            Geometries::GeoVectorT<Geometries::Point> points;
            Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(part, points);
            if (!points.empty()) {
                const Geometries::Point& p = points[0];
                Geometries::Envelope box(p.getX() - grow, p.getY() - grow, p.getX() + grow, p.getY() + grow);
                probe.reset(box.toPolygon());
            }
            op = StoreCore::SpatialOperations_Intersects;
        }
        PolygonSetPart record{part, -1, -1};
        DataGeometrySearch::PairList hits;
        // Without a probe or a successful search the record stays at -1, and the part is treated
        // as lying under no subject.
        if (probe && search->search(probe.get(), op, hits, true)) {
            // hits is a flat list, store and FID by turns, and the lowest pair wins. From 1, 7, 0,
            // 9, 0, 4 the record goes to (1, 7), then (0, 9), then (0, 4).
            for (size_t h = 0; h + 1 < hits.size(); h += 2) {
                if (record.store < 0 || hits[h] < record.store
                    || (hits[h] == record.store && hits[h + 1] < record.fid)) {
                    record.store = hits[h];
                    record.fid = hits[h + 1];
                }
            }
        }
        records.push_back(record);
    }
    // Parts under no subject sort first with their -1. The stable sort keeps the parts of one
    // subject feature in the order of the results.
    std::stable_sort(records.begin(), records.end(), [](const PolygonSetPart& a, const PolygonSetPart& b) {
        return a.store != b.store ? a.store < b.store : a.fid < b.fid;
    });

    // Parts under no subject: default values in the first result store.
    GeometryList orphans;
    for (const PolygonSetPart& record : records)
        if (record.store < 0)
            orphans.push_back(record.part);
    if (!orphans.empty() && results[0] != nullptr && !exportToStore(results[0], orphans))
        return false;

    std::map<int, std::map<int, GeometryList> > byStore;
    for (const PolygonSetPart& record : records)
        if (record.store >= 0)
            byStore[record.store][record.fid].push_back(record.part);
    for (auto& entry : byStore) {
        DataStore* target = results.size() == 1 ? results[0]
            : static_cast<size_t>(entry.first) < results.size() ? results[entry.first] : nullptr;
        DataStore* source = subjects[entry.first];
        if (target == nullptr || source == nullptr)
            continue;
        StoreCore::StoreCoreVectorT<int> fids;
        for (const auto& byFid : entry.second)
            fids.push_back(byFid.first);
        ResultWriter writer(target);
        // The second callback lets the writer be flushed during the read; the flush after the read
        // writes what is left.
        const bool read = readBlocks(source, &fids, [&](int fid, Feature& feature) {
            auto found = entry.second.find(fid);
            if (found == entry.second.end())
                return true;
            // The writer gets clones, since the parts themselves remain members of the caller's
            // geometries.
            for (Geometry* part : found->second)
                writer.add(feature, part->clone());
            return !writer.failed();
        }, [&]() { return writer.flush(); });
        if (!read || !writer.flush())
            return LastError::fail(kPolygonSetSubject, "the results could not be written: " + LastError::text());
    }
    return true;
}

} // namespace PolygonSetShared
} // namespace OverlayOps
} // namespace Vel
