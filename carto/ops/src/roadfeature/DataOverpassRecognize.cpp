/*
 * Links points to the lines that pass them without a vertex nearby, and later takes vertices back
 * out of the linked lines. Both directions start in process(), where the mode bits choose one.
 * Flagging gives each crossed line a key, writes it into the line's flag field and puts one copy
 * of the point per crossed line, with the same key, into the result layer. Restoring reads those
 * keys from the point layers, finds the lines with an equal key and removes the vertex near each
 * point. The flag field name and the buffer width tie the two runs together, so both should use
 * the same values.
 */
#include <CartoOps/roadfeature/DataOverpassRecognize.h>

#include "../common/SchemaText.h"
#include "../support/FeatureBlocks.h"
#include "../support/FieldNames.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreStream.h>
#include <StoreTools/MD5.h>

#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

constexpr const char* kOverpassFlag = "overpass flag";
constexpr const char* kOverpassRestore = "overpass restore";
// The keys made here are 32 characters long, so they fit into this width.
constexpr int kOverpassKeyWidth = 64;
// A square of half-side the buffer width: 16 segments a quadrant, square
// end caps, round joins.
constexpr int kOverpassQuadrantSegments = 16;
constexpr int kOverpassSquareCap = 3;
constexpr int kOverpassRoundJoin = 1;

// The tree stores vertex indexes rather than coordinates, so a hit leads straight back to the
// position in the line.
typedef Algorithm::RTree<std::size_t, double, 2, double, 8, 4> OverpassVertexTree;

struct OverpassGeometryRelease {
    void operator()(Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, OverpassGeometryRelease> OverpassGeometryPtr;

typedef DataOverpassRecognize::OverpassLinkField OverpassField;
typedef std::unique_ptr<Feature, DataOverpassRecognize::OverpassFeatureDelete> OverpassFeaturePtr;

// The index of the vertex of the line that is near the point: both
// differences at most twice the width (squares of half-side the width round
// vertex and point overlap); the lowest such index, -1 for none.
long overpassNearVertex(const LineString& line, const Point& point, double width)
{
    // With a width of 5, a vertex at x = 100 covers 95 to 105. A point at x = 109 covers 104 to
    // 114 and is near if y agrees too, while one at x = 111 starts at 106 and is not. With a width
    // of 0 only a vertex on the point itself is found.
    const std::size_t count = line.getPointsCount();
    if (count == 0)
        return -1;
    OverpassVertexTree tree;
    for (std::size_t i = 0; i < count; ++i) {
        const Point& vertex = line.getPoint(i);
        const double low[2] = {vertex.getX() - width, vertex.getY() - width};
        const double high[2] = {vertex.getX() + width, vertex.getY() + width};
        tree.insertRect(low, high, i);
    }
    const double low[2] = {point.getX() - width, point.getY() - width};
    const double high[2] = {point.getX() + width, point.getY() + width};
    std::vector<std::size_t> hits;
    tree.searchRect(low, high, hits);
    long nearest = -1;
    // The tree gives its hits in no order to rely on, so the lowest index is picked by comparing
    // them all, which keeps the result the same from run to run.
    for (std::size_t hit : hits)
        if (nearest < 0 || static_cast<long>(hit) < nearest)
            nearest = static_cast<long>(hit);
    return nearest;
}

// A key unique to the line and the same on every run: the digest of its
// layer name and FID.
std::string overpassLineKey(const DataStore* store, int fid)
{
    StoreTools::MD5 md5;
    const char* layer = store->GetLayerName() != nullptr ? store->GetLayerName() : "";
    // The terminating zero goes into the digest as a separator. Without it, layer "a1" with FID 2
    // and layer "a" with FID 12 would both feed "a12" and share one key.
    md5.append(layer, std::char_traits<char>::length(layer) + 1);
    const std::string id = std::to_string(fid);
    md5.append(id.c_str(), id.size() + 1);
    unsigned char digest[16];
    md5.finish(digest);
    std::string key;
    // Two hexadecimal digits and the terminating zero. The leading zero is kept, so byte 10
    // becomes "0a" and the 16 bytes give a key of fixed length.
    char pair[3];
    for (unsigned char byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(byte));
        key += pair;
    }
    return key;
}

// The field of that UTF-8 name in the store, added as a text of 64 when
// missing (which may replace the store).
bool overpassPrepareField(DataStore*& store, const std::string& name, OverpassField& field)
{
    if (!addFieldUnlessPresent(store, name.c_str(), StoreCore::DataType_String, kOverpassKeyWidth))
        return false;
    // Commits the new column before another store of the database writes.
    store->ResetReading();
    // The position is looked up only after the column has been added, and on the store as it
    // stands then, since the pointer may have changed.
    field.key = findFieldByName(store, name.c_str());
    if (field.key < 0)
        return LastError::fail(store->GetLayerName(), "the flag field \"" + name + "\" cannot be found");
    const StoreCore::Field* schemaField = store->GetFeatureSchema()->GetField(static_cast<uint64_t>(field.key));
    // A field that was already there may have a type other than text, so its real type is kept for
    // converting the key when it is written.
    field.type = schemaField != nullptr ? schemaField->Datatype() : StoreCore::DataType_String;
    return true;
}

// Converts the text to the field's own type, then changes the attribute if the feature has it and
// adds it if not, because a feature read or cloned need not carry a value for the flag field.
void overpassSetValue(Feature& feature, const OverpassField& field, const std::string& text)
{
    const StoreCore::Variant value = StoreTools::DataStoreStream::getVariantValue(field.type, text.c_str());
    if (feature.Attributemap().find(field.key))
        feature.ChangeAttribute(field.key, value);
    else
        feature.AddAttribute(field.key, value);
}

// The field name as a quoted identifier of the store's condition language,
// in the store's code page.
std::string overpassQuotedName(const DataStore* store, const std::string& utf8Name)
{
    // The conversion comes before the quoting, so the quotes are doubled in the text that the
    // store compares. A name a"b becomes "a""b".
    const std::string name = toSchemaText(utf8Name, store->GetFeatureSchema()->GetStringEncoding());
    std::string quoted = "\"";
    for (char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Quotes a value as a text literal and doubles the single quotes inside it, so O'Hara becomes
// 'O''Hara'. Restoring needs this because it takes its values from the layer, where they can be
// any text.
std::string overpassQuotedValue(const std::string& value)
{
    std::string quoted = "'";
    for (char c : value)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// Reads the features and takes ownership of them, so they are released when the vector goes. Null
// entries are dropped, so the result can be shorter than the list of ids and must be matched by
// FID(), not by position.
std::vector<OverpassFeaturePtr> overpassReadFeatures(DataStore* store, StoreCoreVectorT<int> ids)
{
    std::vector<OverpassFeaturePtr> features;
    if (ids.empty())
        return features;
    StoreCoreVectorT<Feature*> read;
    store->GetFeature(ids, read);
    for (Feature* feature : read)
        if (feature != nullptr)
            features.emplace_back(feature);
    return features;
}

// Removes the vertex near the point from the part; a closed part stays
// closed on the same vertices.
bool overpassRemoveNearVertex(LineString& line, const Point& point, double width)
{
    const long found = overpassNearVertex(line, point, width);
    if (found < 0)
        return false;
    // This has to be asked before the erase below, since removing an end vertex opens the ring.
    const bool closed = line.getPointsCount() > 2 && line.isClosed();
    Geometries::GeoVectorT<Point>& points = line.getPoints();
    const std::size_t index = static_cast<std::size_t>(found);
    const std::size_t last = points.size() - 1;
    points.erase(points.begin() + static_cast<long>(index));
    // An open part needs no more than the erase, and an empty one has no first vertex to repeat.
    if (!closed || points.empty())
        return true;
    // For the ring A B C D A, removing A at index 0 leaves B C D A. The closing A goes as well,
    // and B is repeated to give B C D B.
    if (index == 0) {
        points.erase(points.begin() + static_cast<long>(points.size() - 1));
        points.push_back(points[0]);
    } else if (index == last) {
        points.push_back(points[0]);
    } else if (index + 1 == last) {
        // Removing D from A B C D A leaves A B C A. The start then moves on by one vertex to give
        // B C A B, which is the same ring. Removing a vertex further inside, such as B, leaves
        // both ends alone and needs no repair.
        points.erase(points.begin());
        points.push_back(points[0]);
    }
    return true;
}

} // namespace

// Features go back through the library's own release function instead of delete, which every
// OverpassFeaturePtr relies on.
void DataOverpassRecognize::OverpassFeatureDelete::operator()(Feature* feature) const
{
    Feature::DestroyFeature(feature);
}

// Gives null instead of throwing when memory runs out, so the caller has to test the result.
DataOverpassRecognize* DataOverpassRecognize::create()
{
    return new (std::nothrow) DataOverpassRecognize();
}

void DataOverpassRecognize::destroy(DataOverpassRecognize*& op)
{
    delete op;
    op = nullptr;
}

// The store is only referred to, never released here, so it must stay alive until processing is
// over. A null store is left out.
void DataOverpassRecognize::addPointDataStore(DataStore* store)
{
    if (store != nullptr)
        m_pointStores.push_back(store);
}

// The position in this list is the index under which flagging keeps the layer's field and keys.
void DataOverpassRecognize::addSrcLineDataStore(DataStore* store)
{
    if (store != nullptr)
        m_lineStores.push_back(store);
}

// Forgets the layers without releasing them. The mode, the flag field name and the buffer width
// stay as set.
void DataOverpassRecognize::reset()
{
    m_pointStores.clear();
    m_lineStores.clear();
    m_resultPoints = nullptr;
}

// Flagging is tested first, so when both bits are set only flagging runs. A mode with neither bit
// is an error.
bool DataOverpassRecognize::process()
{
    if ((m_processMode & kFlagMode) != 0)
        return flagOverpassPoint();
    if ((m_processMode & kRestoreMode) != 0)
        return restructOverpass();
    return LastError::fail("overpass recognition", "the process mode " + std::to_string(m_processMode)
                                                       + " names neither flagging (1) nor restoring (2)");
}

// Works in four steps: prepare the flag fields, collect links by linkPoint(), update the lines,
// insert the point copies. A failure ends the run at once, and whatever was written before it
// stays.
bool DataOverpassRecognize::flagOverpassPoint()
{
    if (m_pointStores.empty() || m_lineStores.empty() || m_resultPoints == nullptr)
        return LastError::fail(kOverpassFlag, "no point, line or result point layer set");
    if (m_flagField.empty())
        return LastError::fail(kOverpassFlag, "no flag field name");

    // Fields are added before any reading starts because adding one may replace a store. The
    // stores are passed by reference to the members, so the later steps use the replacement.
    OverpassField resultField;
    if (!overpassPrepareField(m_resultPoints, m_flagField, resultField))
        return false;
    // One entry per line layer, since the same field name can stand at a different position or
    // have a different type in each.
    std::vector<OverpassField> lineFields(m_lineStores.size());
    for (std::size_t i = 0; i < m_lineStores.size(); ++i)
        if (!overpassPrepareField(m_lineStores[i], m_flagField, lineFields[i]))
            return false;

    // Everything is found before anything is written: a store is not
    // written while another of the same database is being read, and each
    // line is written once however many points cross it.
    std::vector<OverpassFeaturePtr> copies;
    // One map from FID to key per line layer, because FIDs are unique only within their layer.
    std::vector<std::map<int, std::string>> lineKeys(m_lineStores.size());
    for (DataStore* pointStore : m_pointStores) {
        visitFeatureParts(pointStore, [&](Feature& pointFeature, const Geometries::GeoVectorT<const Geometry*>& parts) {
            for (const Geometry* part : parts) {
                // A multipoint feature is linked point by point, and parts that are not points are
                // passed over.
                const auto* point = dynamic_cast<const Point*>(part);
                if (point != nullptr)
                    linkPoint(pointFeature, *point, resultField, copies, lineKeys);
            }
            return true;
        });
    }

    // The lines are written before the point copies. If an update fails, no copies have been
    // inserted yet, so the result layer gets no key from a failed run.
    for (std::size_t s = 0; s < m_lineStores.size(); ++s) {
        DataStore* lineStore = m_lineStores[s];
        StoreCoreVectorT<int> ids;
        for (const auto& entry : lineKeys[s])
            ids.push_back(entry.first);
        for (OverpassFeaturePtr& line : overpassReadFeatures(lineStore, ids)) {
            overpassSetValue(*line, lineFields[s], lineKeys[s][line->FID()]);
            if (!lineStore->UpdateFeature(line.get()))
                return LastError::fail(lineStore->GetLayerName(), "the line " + std::to_string(line->FID())
                                                                      + " was not updated with its overpass key");
        }
        lineStore->ResetReading();
    }
    BulkInsert insert(m_resultPoints);
    for (OverpassFeaturePtr& copy : copies)
        if (!insert.insert(*copy))
            return false;
    return true;
}

// Finds the lines that cross the window round one point, and adds a keyed point copy to copies and
// the line's key to lineKeys for each. Nothing is written to a store here, which lets it run while
// the point layers are still being read.
void DataOverpassRecognize::linkPoint(const Feature& pointFeature, const Point& point, const OverpassLinkField& field,
                                      std::vector<std::unique_ptr<Feature, OverpassFeatureDelete>>& copies,
                                      std::vector<std::map<int, std::string>>& lineKeys) const
{
    OverpassGeometryPtr buffer;
    if (m_bufferWidth > 0.0)
        buffer.reset(GeosBridge::GeometryAlgo::buffer(&point, m_bufferWidth, kOverpassQuadrantSegments,
                                                      kOverpassSquareCap, kOverpassRoundJoin, 0.0));
    // Without a width the lines through the point itself.
    const Geometry* window = buffer ? buffer.get() : static_cast<const Geometry*>(&point);
    for (std::size_t s = 0; s < m_lineStores.size(); ++s) {
        DataStore* lineStore = m_lineStores[s];
        // The query answers for whole line features. One part of a line may meet the window while
        // another lies far off, so the parts are tested singly below.
        StoreCoreVectorT<int> ids = StoreTools::DataStoreFilter::spatialFilterQuery(
            lineStore, window, StoreCore::SpatialOperations_Intersects, false);
        for (OverpassFeaturePtr& line : overpassReadFeatures(lineStore, ids)) {
            if (line->GetGeometry() == nullptr)
                continue;
            Geometries::GeoVectorT<const Geometry*> lineParts;
            Algorithm::GeometryUtil::getSingleGeometry(line->GetGeometry(), lineParts);
            // A part is linked only where it crosses the window itself, and
            // a line once per point.
            bool crossing = false;
            for (const Geometry* linePart : lineParts) {
                // A part with a vertex near the point is not linked. The vertex test reaches twice
                // the width and the window only once: with a width of 5, a vertex 9 away in x and
                // y rules the part out, although the window ends at 5.
                const auto* lineString = dynamic_cast<const LineString*>(linePart);
                if (lineString != nullptr && overpassNearVertex(*lineString, point, m_bufferWidth) < 0
                    && GeosBridge::GeometryAlgo::intersects(lineString, window)) {
                    crossing = true;
                    break;
                }
            }
            if (!crossing)
                continue;
            // Looking up a new FID creates an empty key, which is filled on the first crossing.
            // Later points on the same line find it ready, so all of them carry one key.
            std::string& key = lineKeys[s][line->FID()];
            if (key.empty())
                key = overpassLineKey(lineStore, line->FID());
            // A point crossed by three lines yields three copies, each with the key of one line.
            OverpassFeaturePtr copy(pointFeature.Clone());
            // The field position to be set belongs to the result layer, so the copy gets that
            // schema before its key is written.
            copy->SetFeatureSchema(m_resultPoints->GetFeatureSchema());
            // The source id is dropped because several copies can come from one point.
            copy->SetFID(-1);
            // The copy gets just this one point, even when the source feature is a multipoint.
            copy->SetGeometry(Geometries::GeometryFactory::createPoint(point.getX(), point.getY()), true);
            overpassSetValue(*copy, field, key);
            copies.push_back(std::move(copy));
        }
    }
}

// Joins point and line layers by equal flag values and removes the matching vertices from the
// lines. Layers without the flag field are passed over, so a run that finds nothing to remove
// still succeeds.
bool DataOverpassRecognize::restructOverpass()
{
    if (m_pointStores.empty() || m_lineStores.empty())
        return LastError::fail(kOverpassRestore, "no point or line layer set");
    if (m_flagField.empty())
        return LastError::fail(kOverpassRestore, "no flag field name");

    for (DataStore* pointStore : m_pointStores) {
        if (pointStore->GetFeatureSchema() == nullptr || findFieldByName(pointStore, m_flagField.c_str()) < 0)
            continue;
        const std::string pointName = overpassQuotedName(pointStore, m_flagField);
        const std::string flagged = pointName + " != ''";
        // A layer with no flagged point is left before its values are gathered.
        if (pointStore->CriteriaQuery(flagged.c_str(), nullptr, StoreCore::SpatialOperations_Intersects).empty())
            continue;
        // The values are gathered first and worked through afterwards, so that each key is handled
        // once with all its points.
        StoreCoreVectorT<char*> values = StoreTools::DataStoreFilter::classifyField(pointStore, m_flagField.c_str(), -1);
        std::vector<std::string> texts;
        for (char* value : values) {
            // Empty values are left out, since a condition on '' would join points and lines that
            // were never linked.
            if (value != nullptr && *value != '\0')
                texts.emplace_back(value);
            // Every value is copied before it is freed, and empty ones are freed too.
            StoreTools::DataStoreFilter::freeString(value);
        }
        for (const std::string& value : texts) {
            const std::string literal = overpassQuotedValue(value);
            const std::string pointWhere = pointName + " = " + literal;
            // All points with this key are pooled, because a line crossed at several points has
            // the same key on each of them.
            std::vector<Point> points;
            for (OverpassFeaturePtr& feature : overpassReadFeatures(
                     pointStore, pointStore->CriteriaQuery(pointWhere.c_str(), nullptr,
                                                           StoreCore::SpatialOperations_Intersects))) {
                Geometries::GeoVectorT<const Geometry*> parts;
                if (feature->GetGeometry() != nullptr)
                    Algorithm::GeometryUtil::getSingleGeometry(feature->GetGeometry(), parts);
                for (const Geometry* part : parts)
                    if (const auto* point = dynamic_cast<const Point*>(part))
                        points.push_back(*point);
            }
            if (points.empty())
                continue;
            for (DataStore* lineStore : m_lineStores) {
                if (lineStore->GetFeatureSchema() == nullptr || findFieldByName(lineStore, m_flagField.c_str()) < 0)
                    continue;
                // The name is quoted anew for each line layer because its code page may differ
                // from that of the point layer.
                const std::string lineWhere = overpassQuotedName(lineStore, m_flagField) + " = " + literal;
                for (OverpassFeaturePtr& line : overpassReadFeatures(
                         lineStore, lineStore->CriteriaQuery(lineWhere.c_str(), nullptr,
                                                             StoreCore::SpatialOperations_Intersects))) {
                    if (line->GetGeometry() == nullptr)
                        continue;
                    // These parts are changeable and belong to the line's own geometry, so
                    // removing a vertex changes the feature that is written back below.
                    Geometries::GeoVectorT<Geometry*> parts;
                    Algorithm::GeometryUtil::getSingleGeometry(line->GetGeometry(), parts);
                    bool changed = false;
                    for (Geometry* part : parts) {
                        auto* lineString = dynamic_cast<LineString*>(part);
                        if (lineString == nullptr)
                            continue;
                        // The removal stands before the "or", so it runs for every point even
                        // after an earlier one has changed the line. Each point takes at most one
                        // vertex from each part.
                        for (const Point& point : points)
                            changed = overpassRemoveNearVertex(*lineString, point, m_bufferWidth) || changed;
                    }
                    // Lines without a near vertex are not written.
                    if (!changed)
                        continue;
                    if (!lineStore->UpdateFeature(line.get()))
                        return LastError::fail(lineStore->GetLayerName(),
                                               "the line " + std::to_string(line->FID())
                                                   + " was not updated without its overpass vertices");
                    // The lines of this query are already held in memory, so resetting the store
                    // inside the loop does not cut the loop short.
                    lineStore->ResetReading();
                }
            }
        }
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
