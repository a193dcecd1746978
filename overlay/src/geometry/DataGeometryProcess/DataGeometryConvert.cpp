// The conversions of DataGeometryProcess: each source geometry becomes one
// or more other geometries, written with the source feature's attributes.

#include <OverlayOps/geometry/DataGeometryProcess.h>
#include <OverlayOps/topology/TopologyNetPolygonBuilder.h>

#include "GeometryStoreWalk.h"

#include <Algorithm/geom/GeoConvexHull.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/geom/MinBox.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "../../SqlQuoting.h"

namespace Vel {
namespace OverlayOps {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using GeometryStoreWalk::FeatureBlock;
using GeometryStoreWalk::WriteLog;

namespace {

// Lists the new geometries (the caller's) that one source geometry turns
// into.
typedef std::function<void(const Geometry*, GeoVectorT<Geometry*>&)> Splitter;

// A ring holding a copy of the line's vertices; an open line is closed with
// a copy of its first vertex so that the ring is a valid polygon boundary.
LinearRing* closedRingOf(const LineString* line)
{
    LinearRing* ring = GeometryFactory::createLinearRing(line->getPoints());
    if (ring->getPointsCount() > 0 && !ring->isClosed()) {
        // The vertex is copied into a local first, so push_back does not read from the very
        // container it is growing. A line (0,0), (4,0), (4,3) gets a fourth point (0,0); a line
        // without points gives an empty ring.
        const Point first = ring->getPoints()[0];
        ring->getPoints().push_back(first);
    }
    return ring;
}

// A plain copy of a ring or line as a ring, vertices unchanged.
LinearRing* ringOf(const LineString* line) { return GeometryFactory::createLinearRing(line->getPoints()); }

void splitParts(const Geometry* geometry, GeoVectorT<Geometry*>& out)
{
    GeoVectorT<const Geometry*> parts;
    GeometryAlgorithm::geometryMulti2SingleAryConst(geometry, parts);
    // The parts belong to the source geometry, which runSplit replaces while it is still handing
    // out pieces. Each part is therefore cloned, and null parts are left out.
    for (const Geometry* part : parts)
        if (part != nullptr)
            out.push_back(part->clone());
}

void splitBoundaries(const Geometry* geometry, GeoVectorT<Geometry*>& out)
{
    collectPolygonBoundaries(geometry, out);
}

void splitToPolygon(const Geometry* geometry, GeoVectorT<Geometry*>& out)
{
    // Exactly one polygon comes out for any input kind, so polyline2Polygon writes one feature for
    // each source feature that has a geometry.
    Polygon* polygon = nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
        polygon = GeometryFactory::createPolygon(closedRingOf(static_cast<const LineString*>(geometry)), true);
        break;
    case Geometries::GeometryType_MultiLineString: {
        const auto* lines = static_cast<const Geometries::MultiLineString*>(geometry);
        polygon = GeometryFactory::createPolygon();
        // A flag decides the role, not the index, because the first member may be null. With
        // members null, A, B the exterior ring is A and B becomes an interior ring. The order of
        // the lines alone sets the roles; their positions are not compared.
        bool exterior = true;
        for (std::uint64_t i = 0; i < lines->getCount(); ++i) {
            const auto* line = static_cast<const LineString*>(lines->getGeometry(i));
            if (line == nullptr)
                continue;
            if (exterior)
                polygon->setExteriorRing(closedRingOf(line), true);
            else
                polygon->addInteriorRing(closedRingOf(line), true);
            exterior = false;
        }
        break;
    }
    default:
        // Other kinds give an empty polygon and not an empty list. The difference matters to
        // runSplit, which drops a feature without pieces but writes this one with its attributes.
        polygon = GeometryFactory::createPolygon();
        break;
    }
    out.push_back(polygon);
}

void appendRingPolygons(const Polygon* polygon, GeoVectorT<Geometry*>& out)
{
    if (polygon == nullptr)
        return;
    // Every ring turns into a polygon of its own without holes: a polygon with two interior rings
    // gives three pieces, the exterior one first. The ring vertices are copied, so the source
    // polygon may be replaced afterwards.
    if (polygon->getExteriorRing() != nullptr)
        out.push_back(GeometryFactory::createPolygon(ringOf(polygon->getExteriorRing()), true));
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        if (polygon->getInteriorRing(i) != nullptr)
            out.push_back(GeometryFactory::createPolygon(ringOf(polygon->getInteriorRing(i)), true));
}

void splitRings(const Geometry* geometry, GeoVectorT<Geometry*>& out)
{
    // Geometries that are neither polygons nor multipolygons add nothing, and runSplit then writes
    // nothing for their feature.
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        appendRingPolygons(static_cast<const Polygon*>(geometry), out);
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* polygons = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
            const Geometry* member = polygons->getGeometry(i);
            // The kind of each member is checked because the static_cast that follows does no
            // check of its own.
            if (member != nullptr && member->getGeometryType() == Geometries::GeometryType_Polygon)
                appendRingPolygons(static_cast<const Polygon*>(member), out);
        }
    }
}

// The split family: the first new geometry goes into the source feature
// itself, each further one into a copy of it; the block's features are
// destroyed here once the block is written.
bool runSplit(const char* operation, DataStore* source, DataStore* result, bool resultSchema,
              const Splitter& split)
{
    WriteLog log(operation);
    // The null test is needed here because the schema is fetched before the walk gets to see the
    // layers.
    StoreCore::FeatureSchema* schema = result != nullptr ? result->GetFeatureSchema() : nullptr;
    GeoVectorT<Geometry*> pieces;
    FeatureBlock written;
    std::vector<Feature*> copies;
    const bool walked = GeometryStoreWalk::run(operation, source, result, nullptr, [&](FeatureBlock& block) {
        // The containers live outside the callback and are reused from block to block, so each
        // must be empty before it is filled again.
        written.clear();
        for (Feature* feature : block) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            pieces.clear();
            split(feature->GetGeometry(), pieces);
            if (pieces.empty())
                continue;
            // With resultSchema false, as geometryMulti2Single passes it, the feature goes out
            // under the schema it was read with; the other split operations switch it to the
            // result layer's.
            if (resultSchema)
                feature->SetFeatureSchema(schema);
            // This replaces the geometry that split has just read, so no piece may point into it.
            // From here the piece belongs to the feature.
            feature->SetGeometry(pieces[0], true);
            written.push_back(feature);
            // Three pieces give three written features: the source feature with piece 0 and two
            // copies with pieces 1 and 2. With a single piece the loop does not run and nothing is
            // cloned.
            for (size_t i = 1; i < pieces.size(); ++i) {
                // The copy is made without the first piece, which it would
                // only clone to drop again: the feature lets go of it for
                // the copy and takes it back.
                Geometry* first = feature->GetGeometry();
                feature->SetGeometryRef(first);
                // The piece must survive this step, since it is handed back right after the clone.
                // Both calls use the Ref form, whereas SetGeometry with true passes ownership.
                feature->SetGeometryRef(nullptr);
                Feature* copy = feature->Clone();
                feature->SetGeometry(first, true);
                copy->SetGeometry(pieces[i], true);
                written.push_back(copy);
                // The copies get a list of their own because the block does not contain them,
                // while the written list mixes both sorts. Destroying through block and copies
                // reaches each feature once.
                copies.push_back(copy);
            }
        }
        // The insertion has to come before the destruction below, as the written list holds the
        // same pointers.
        log.insert(result, written);
        // The source features were written or passed over: either way they
        // go now, with the copies.
        for (Feature* feature : block)
            Feature::DestroyFeature(feature);
        for (Feature* copy : copies)
            Feature::DestroyFeature(copy);
        copies.clear();
        // The lists are emptied so that no pointer to a destroyed feature is left for the walk or
        // for the next block.
        block.clear();
        written.clear();
    });
    // If the walk fails, the result is false at once and finish is not called.
    return walked && log.finish(result);
}

// The other conversions: each feature with a geometry is handed over; the
// features stay the reader's.
bool runEach(const char* operation, DataStore* source, DataStore* result, StoreCore::StoreCoreVectorT<int>* selection,
             const std::function<void(Feature*)>& convert, DataStore* extra = nullptr)
{
    return GeometryStoreWalk::run(
        operation, source, result, selection,
        [&](FeatureBlock& block) {
            // Features that are null or have no geometry are filtered out here, so a convert
            // callback can read the geometry without testing it.
            for (Feature* feature : block)
                if (feature != nullptr && feature->GetGeometry() != nullptr)
                    convert(feature);
        },
        extra);
}

// Writes a copy of the point through the feature, with the result schema.
void writePoint(WriteLog& log, DataStore* result, Feature* feature, const Point& point)
{
    // The result layer must not be null here. The new point replaces the feature's geometry, so
    // whatever was read from the old one has to be copied before the first call.
    feature->SetFeatureSchema(result->GetFeatureSchema());
    feature->SetGeometry(GeometryFactory::createPoint(point), true);
    log.insert(result, feature);
}

// The operation's points of each geometry, written through its feature.
bool runPoints(const char* operation, DataStore* source, DataStore* result,
               const std::function<void(const Geometry*, GeoVectorT<Point>&)>& points)
{
    WriteLog log(operation);
    GeoVectorT<Point> found;
    const bool walked = runEach(operation, source, result, nullptr, [&](Feature* feature) {
        found.clear();
        // The points are gathered by value before any write, because writePoint replaces the
        // geometry they come from. A geometry with three points sends the same feature out three
        // times, with the same attributes and another point each time; one without points writes
        // nothing.
        points(feature->GetGeometry(), found);
        for (const Point& point : found)
            writePoint(log, result, feature, point);
    });
    return walked && log.finish(result);
}

// The operation's one new geometry (or null) for each geometry, written in
// place of the feature's own.
bool runShape(const char* operation, DataStore* source, StoreCore::StoreCoreVectorT<int>& selection,
              DataStore* result, const std::function<Geometry*(const Geometry*)>& shape)
{
    WriteLog log(operation);
    const bool walked = runEach(operation, source, result, &selection, [&](Feature* feature) {
        // The shape has to be a new object that does not point into the old geometry: SetGeometry
        // below replaces that geometry and passes the new one to the feature.
        Geometry* made = shape(feature->GetGeometry());
        // A null shape means that this feature is not written; the walk goes on with the next one.
        if (made == nullptr)
            return;
        feature->SetFeatureSchema(result->GetFeatureSchema());
        feature->SetGeometry(made, true);
        log.insert(result, feature);
    });
    return walked && log.finish(result);
}

} // namespace

bool DataGeometryProcess::geometryMulti2Single(DataStore* source, DataStore* result)
{
    // The pieces have the kind of the source's single parts, and false keeps the source schema on
    // the features.
    return runSplit("geometryMulti2Single", source, result, false, splitParts);
}

bool DataGeometryProcess::polygon2Polyline(DataStore* source, DataStore* result)
{
    return runSplit("polygon2Polyline", source, result, true, splitBoundaries);
}

bool DataGeometryProcess::polyline2Polygon(DataStore* source, DataStore* result)
{
    return runSplit("polyline2Polygon", source, result, true, splitToPolygon);
}

bool DataGeometryProcess::polygon2Single(DataStore* source, DataStore* result)
{
    // Unlike polygonExcludeIsland, this puts exterior and interior rings into the same result
    // layer.
    return runSplit("polygon2Single", source, result, true, splitRings);
}

bool DataGeometryProcess::polygonExcludeIsland(DataStore* source, DataStore* result, DataStore* islands)
{
    const char* operation = "polygonExcludeIsland";
    if (source == nullptr)
        return LastError::fail(operation, "no source layer");
    if (result == nullptr)
        return LastError::fail(operation, "no result layer");
    // The layers are checked before this point because the schema is needed ahead of the walk. The
    // polygon test that follows looks at the layer's declared geometry type, not at the single
    // features.
    const StoreCore::FeatureSchema* schema = source->GetFeatureSchema();
    if (schema == nullptr)
        return LastError::fail(std::string(operation) + ": " + GeometryStoreWalk::storeLabel("source layer", source),
                               "the layer has no schema");
    if (schema->GetGeomType() != Geometries::GeometryType_Polygon
        && schema->GetGeomType() != Geometries::GeometryType_MultiPolygon)
        return LastError::fail(std::string(operation) + ": " + GeometryStoreWalk::storeLabel("source layer", source),
                               "not a polygon layer");

    // Each target layer has its own log, so that each can be finished on its own layer at the end.
    WriteLog log(operation);
    WriteLog islandLog(operation);
    GeoVectorT<const Geometry*> parts;
    GeoVectorT<const LineString*> rings;
    const bool walked = runEach(
        operation, source, result, nullptr,
        [&](Feature* feature) {
            parts.clear();
            GeometryAlgorithm::geometryMulti2SingleAryConst(feature->GetGeometry(), parts);
            if (parts.empty())
                return;
            // One clone serves all rings of the feature: its attributes stay, and its geometry is
            // replaced before each insertion. The deleter destroys it when the callback returns.
            std::unique_ptr<Feature, void (*)(Feature*)> output(feature->Clone(), Feature::DestroyFeature);
            for (const Geometry* part : parts) {
                rings.clear();
                GeometryAlgorithm::geometry2LineStringAryConst(part, rings);
                for (size_t i = 0; i < rings.size(); ++i) {
                    // Without an islands layer the loop ends after ring 0, so the interior rings
                    // are dropped and the result holds the filled outer shape.
                    if (i > 0 && islands == nullptr)
                        break;
                    // Ring 0 of a part is taken as its exterior and the later ones as islands. A
                    // multipolygon of two parts with two holes each gives two polygons in the
                    // result layer and four in the islands layer.
                    output->SetGeometry(GeometryFactory::createPolygon(ringOf(rings[i]), true), true);
                    if (i == 0)
                        log.insert(result, output.get());
                    else
                        islandLog.insert(islands, output.get());
                }
            }
        },
        islands);
    if (!walked)
        return false;
    // The outcome is stored first so that the islands log is finished even when the result layer
    // reported a failure. Both have to succeed for the function to return true.
    const bool written = log.finish(result);
    return (islands == nullptr || islandLog.finish(islands)) && written;
}

bool DataGeometryProcess::polygon2InteriorPoint(DataStore* source, DataStore* result)
{
    return runPoints("polygon2InteriorPoint", source, result, [](const Geometry* geometry, GeoVectorT<Point>& out) {
        Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(geometry, out);
    });
}

bool DataGeometryProcess::polyline2CenterPoint(DataStore* source, DataStore* result)
{
    return runPoints("polyline2CenterPoint", source, result, [](const Geometry* geometry, GeoVectorT<Point>& out) {
        // A multi-line gives one point for each member that is not null, so its feature is written
        // once per member. Other kinds add no point, and nothing is written for them.
        const Geometries::GeometryType type = geometry->getGeometryType();
        if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing) {
            out.push_back(GeometryAlgorithm::cacPointOnLineString(static_cast<const LineString*>(geometry), 0.5,
                                                                  GeometryAlgorithm::GeoALG_ZERO));
        } else if (type == Geometries::GeometryType_MultiLineString) {
            const auto* lines = static_cast<const Geometries::MultiLineString*>(geometry);
            for (std::uint64_t i = 0; i < lines->getCount(); ++i)
                if (lines->getGeometry(i) != nullptr)
                    out.push_back(GeometryAlgorithm::cacPointOnLineString(
                        static_cast<const LineString*>(lines->getGeometry(i)), 0.5, GeometryAlgorithm::GeoALG_ZERO));
        }
    });
}

bool DataGeometryProcess::geometry2Points(DataStore* source, DataStore* result)
{
    return runPoints("geometry2Points", source, result, [](const Geometry* geometry, GeoVectorT<Point>& out) {
        // These pointers lead into the source geometry. The points are copied into out, which
        // keeps them usable after writePoint has replaced that geometry.
        GeoVectorT<const Point*> vertices;
        GeometryAlgorithm::geometry2PointAryConst(geometry, vertices, false);
        for (const Point* vertex : vertices)
            if (vertex != nullptr)
                out.push_back(*vertex);
    });
}

bool DataGeometryProcess::geometry2StartEndPoints(DataStore* source, DataStore* result)
{
    const char* operation = "geometry2StartEndPoints";
    if (source == nullptr)
        return LastError::fail(operation, "no source layer");
    if (result == nullptr)
        return LastError::fail(operation, "no result layer");
    // This operation runs its own reader loop and not runPoints, because it also writes features
    // that yield no line, which runPoints would leave out.
    WriteLog log(operation);
    result->SetUpdateSpatialIndex(false);
    {
        // The inner scope ends the life of the reader and the line pointers before the spatial
        // index is switched on again and the log is finished.
        StoreCore::StoreCoreVectorT<int> fids;
        FeatureBlock block;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(source);
        reader.resetReading(false);
        GeoVectorT<const LineString*> lines;
        GeoVectorT<Point> ends;
        while (reader.getNextBlock(fids, block)) {
            for (Feature* feature : block) {
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                lines.clear();
                Algorithm::GeometryUtil::getLineString(
                    static_cast<const Geometry*>(feature->GetGeometry()), lines);
                // A geometry without lines goes to the result unchanged, under the result layer's
                // schema.
                if (lines.empty()) {
                    feature->SetFeatureSchema(result->GetFeatureSchema());
                    log.insert(result, feature);
                    continue;
                }
                // The points are taken before the first write replaces the
                // geometry that the lines belong to.
                ends.clear();
                for (const LineString* line : lines) {
                    if (line == nullptr || line->getPointsCount() == 0)
                        continue;
                    const auto& points = line->getPoints();
                    ends.push_back(points[0]);
                    // A closed line starts and ends at the same place, so it gives one point. An
                    // open line A, B, C gives A and C; a closed one A, B, C, A gives just A.
                    if (!line->isClosed())
                        ends.push_back(points[points.size() - 1]);
                }
                for (const Point& end : ends)
                    writePoint(log, result, feature, end);
            }
        }
    }
    result->SetUpdateSpatialIndex(true);
    result->ResetReading();
    return log.finish(result);
}

bool DataGeometryProcess::geometryConvexHull(DataStore* source, IdList& selection, DataStore* result)
{
    // The selection narrows the walk to the caller's ids, and a null hull leaves the feature
    // unwritten, as runShape handles it.
    return runShape("geometryConvexHull", source, selection, result, [](const Geometry* geometry) -> Geometry* {
        return Algorithm::GeoConvexHull::GeometryConvexHull(geometry);
    });
}

bool DataGeometryProcess::geometryMinBox(DataStore* source, IdList& selection, DataStore* result)
{
    return runShape("geometryMinBox", source, selection, result, [](const Geometry* geometry) -> Geometry* {
        const Geometries::Box box = Algorithm::MinBox(geometry);
        // A box that is not valid has no polygon to offer; the null makes runShape skip the
        // feature.
        return box.isValid() ? box.toPolygon() : nullptr;
    });
}

bool DataGeometryProcess::dataPolygonlize(DataStore* source, const char* fieldName, DataStore* result)
{
    const char* operation = "dataPolygonlize";
    if (source == nullptr)
        return LastError::fail(operation, "no source layer");
    if (result == nullptr)
        return LastError::fail(operation, "no result layer");
    if (fieldName == nullptr || *fieldName == '\0')
        return LastError::fail(std::string(operation) + ": " + GeometryStoreWalk::storeLabel("source layer", source),
                               "no field name");

    WriteLog log(operation);
    // Index updating is off while the groups are written and is switched on after the last one.
    // The argument checks stand above this line, so their early returns leave the layer untouched.
    result->SetUpdateSpatialIndex(false);
    // One feature is reused for the output of every group. Its schema, geometry and attributes are
    // therefore set anew for each.
    std::unique_ptr<Feature, void (*)(Feature*)> output(Feature::CreateFeature(-1, ""), Feature::DestroyFeature);
    // The listed texts belong to this function and are released one by one after the loop, so the
    // loop must not be left by a return.
    StoreCore::StoreCoreVectorT<char*> values = StoreTools::DataStoreFilter::classifyField(source, fieldName, -1);
    const std::string field = SqlQuoting::identifier(fieldName);
    StoreCore::StoreCoreVectorT<Feature*> group;
    std::vector<const Polygon*> polygons;
    for (char* value : values) {
        // The condition runs as one read-only statement whose literal is
        // bound by the provider; the quoting keeps the value a literal.
        const std::string where = field + " = " + SqlQuoting::literal(value != nullptr ? value : "");
        StoreCore::StoreCoreVectorT<int> ids =
            source->CriteriaQuery(where.c_str(), nullptr, StoreCore::SpatialOperations_Intersects);
        if (ids.empty())
            continue;
        group.clear();
        source->GetFeature(ids, group);
        // These pointers lead into the features of the group, so they may be used only until the
        // group is destroyed at the end of the round.
        polygons.clear();
        // Plain polygons alone take part; a multipolygon in the group is passed over.
        for (Feature* feature : group)
            if (feature != nullptr && feature->GetGeometry() != nullptr
                && feature->GetGeometry()->getGeometryType() == Geometries::GeometryType_Polygon)
                polygons.push_back(static_cast<const Polygon*>(feature->GetGeometry()));
        if (!polygons.empty()) {
            size_t largest = 0;
            double largestArea = GeometryAlgorithm::cacGeometryArea(polygons[0]);
            for (size_t i = 1; i < polygons.size(); ++i) {
                const double area = GeometryAlgorithm::cacGeometryArea(polygons[i]);
                // The comparison is strict, so the first of several equal areas wins: for 5, 9, 9
                // the index is 1.
                if (area > largestArea) {
                    largest = i;
                    largestArea = area;
                }
            }
            // The clone keeps the holes that the largest polygon already has. The exterior rings
            // of the others are added as further holes, and their own interior rings are not
            // carried over. Areas 100, 4 and 9 give one polygon with two more holes. Size decides
            // the roles; position is not compared.
            Polygon* made = polygons[largest]->clone();
            for (size_t i = 0; i < polygons.size(); ++i)
                if (i != largest && polygons[i]->getExteriorRing() != nullptr)
                    made->addInteriorRing(polygons[i]->getExteriorRing()->clone(), true);
            output->SetFeatureSchema(result->GetFeatureSchema());
            output->SetGeometry(made, true);
            // Values of the previous group must not stay behind where the
            // first feature of this one has none.
            output->ClearAttributeMap();
            // The attributes come from the first feature of the group, which need not be the one
            // with the largest polygon.
            if (!group.empty() && group[0] != nullptr)
                output->FillWithFeature(group[0], false, false);
            log.insert(result, output.get());
        }
        // The features fetched for this value are owned here and are destroyed even when the group
        // held no polygon and nothing was written.
        for (Feature* feature : group)
            Feature::DestroyFeature(feature);
        group.clear();
    }
    for (char* value : values)
        StoreTools::DataStoreFilter::freeString(value);
    output.reset();
    result->SetUpdateSpatialIndex(true);
    result->ResetReading();
    return log.finish(result);
}

} // namespace OverlayOps
} // namespace Vel
