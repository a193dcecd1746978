/*
 * Turns the centre lines of river polygons into features of a result layer, one polygon part at a
 * time. A run checks and pairs the layers, finds the name fields of the river line layers, then
 * splits each polygon into parts. A part is triangulated, its triangles and the lines lying in it
 * go to the skeleton worker, and what that returns is written. Triangulator and skeleton worker
 * are shared by all parts, so both are reset after each one. Differing river names decide whether
 * result arcs can take over the attributes of drawn rivers or go out as one feature of the
 * polygon.
 */
#include <HydroOps/RiverArea/DataSkeletonLinesToPolygon.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/TopoArc.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <HydroKernel/RiverArea/SkeletonLinesToPolygon.h>
#include <OverlayOps/delaunay/DataDelaunayTopo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreStream.h>

#include <map>
#include <memory>
#include <new>
#include <set>

namespace Vel {
namespace HydroOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

const char* const kSkeletonSubject = "centre lines in river polygons";

// Lets unique_ptr hand a geometry back to the factory that made it rather than call delete on it.
struct SkeletonGeometryRelease {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometries::Geometry, SkeletonGeometryRelease> SkeletonGeometryPtr;

struct SkeletonPreparedRelease {
    void operator()(GeosBridge::PreparedGeometry* prepared) const { GeosBridge::GeometryPreparedAlgo::destroy(prepared); }
};

// Features read for one polygon part, destroyed on every path.
struct SkeletonFeatureList {
    StoreCore::StoreCoreVectorT<Feature*> features;
    SkeletonFeatureList() = default;
    // Copying is barred because two lists holding the same pointers would destroy each feature
    // twice.
    SkeletonFeatureList(const SkeletonFeatureList&) = delete;
    SkeletonFeatureList& operator=(const SkeletonFeatureList&) = delete;
    ~SkeletonFeatureList()
    {
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
    }
};

// The features of the layer that meet the part, in the order the query
// gives them.
void skeletonFeaturesMeeting(DataStore* layer, const Geometries::Polygon& part, SkeletonFeatureList& out)
{
    StoreCore::StoreCoreVectorT<int> ids =
        StoreTools::DataStoreFilter::spatialFilterQuery(layer, &part, StoreCore::SpatialOperations_Intersects, false);
    // With no hits the layer isn't asked for features and the list stays as it was.
    if (!ids.empty())
        layer->GetFeature(ids, out.features);
}

// Whether the feature is a line whose interior point lies inside the part.
bool skeletonCounts(const Feature* feature, const GeosBridge::PreparedGeometry* prepared)
{
    // A missing feature and a feature without geometry are treated alike: neither counts.
    const Geometries::Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
    if (geometry == nullptr)
        return false;
    const int type = geometry->getGeometryType();
    if (type != Geometries::GeometryType_LineString && type != Geometries::GeometryType_MultiLineString)
        return false;
    // One point stands for the whole line. The spatial query also returns lines that merely cross
    // or touch the part; a line running through two neighbouring polygons is found for both, but
    // counts only for the one that contains its point.
    SkeletonGeometryPtr point(Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(geometry, true));
    return point != nullptr && GeosBridge::GeometryPreparedAlgo::preparedcontains(prepared, point.get());
}

// Copies of the single lines of the feature's geometry.
std::vector<Geometries::LineString*> skeletonLinesOf(const Feature& feature)
{
    Geometries::GeoVectorT<const Geometries::Geometry*> parts;
    Algorithm::GeometryUtil::getPureGeometry(feature.GetGeometry(), Geometries::GeometryType_LineString, parts);
    std::vector<Geometries::LineString*> lines;
    // The clones outlive the feature they come from, which matters for extract lines, whose
    // features are destroyed before the skeleton runs. The vector holds raw pointers and frees
    // nothing, so the caller has to pass every line on.
    for (const Geometries::Geometry* part : parts)
        lines.push_back(static_cast<Geometries::LineString*>(part->clone()));
    return lines;
}

// The store gives the written feature its id.
bool skeletonInsert(DataStore* layer, Feature& feature)
{
    // The same feature object may be written several times with a new geometry each time, so the
    // id left from its last insert, or from the layer it was read from, must be cleared first.
    feature.SetFID(-1);
    if (layer->InsertFeature(&feature) < 0) {
        // The name may be null, and appending a null pointer to a std::string is undefined, hence
        // the empty text in its place.
        const char* name = layer->GetLayerName();
        LastError::setIfNone(std::string(kSkeletonSubject) + " layer " + (name != nullptr ? name : ""),
                             "the layer refused a feature");
        return false;
    }
    return true;
}

} // namespace

// Either worker may come out null; process checks for that and reports it as lack of memory.
DataSkeletonLinesToPolygon::DataSkeletonLinesToPolygon()
    : m_skeleton(HydroKernel::SkeletonLinesToPolygon::create()), m_triangulator(CartoKernel::TriangleGenerate::create())
{
}

DataSkeletonLinesToPolygon::~DataSkeletonLinesToPolygon() = default;

// Gives null, not an exception, when the object itself can't be allocated.
DataSkeletonLinesToPolygon* DataSkeletonLinesToPolygon::create() { return new (std::nothrow) DataSkeletonLinesToPolygon(); }

// Takes the pointer by reference so that the caller's own variable is null afterwards; a second
// call then deletes null, which does nothing.
void DataSkeletonLinesToPolygon::destroy(DataSkeletonLinesToPolygon*& object)
{
    delete object;
    object = nullptr;
}

// Forgets the layers without destroying them. The name positions can stay, since process assigns
// them anew from the current river line layers.
void DataSkeletonLinesToPolygon::reset()
{
    m_riverLineLayers.clear();
    m_extractLineLayers.clear();
    m_polygonLayers.clear();
    m_resultLayers.clear();
    m_nameFields.clear();
    m_delaunayLayer = nullptr;
    m_bufferPolygonLayer = nullptr;
    if (m_skeleton != nullptr)
        m_skeleton->reset();
    if (m_triangulator != nullptr)
        m_triangulator->reset();
}

// Null and empty names are dropped here, so process only looks up real field names.
void DataSkeletonLinesToPolygon::addNameFields(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_nameFields.push_back(name);
}

// The settings are passed straight to a worker: the first four to the triangulator, the others to
// the skeleton.
void DataSkeletonLinesToPolygon::setDensityScale(double value) { m_triangulator->setDensityScale(value); }
void DataSkeletonLinesToPolygon::setDensityThreshold(double value) { m_triangulator->setDensityThreshold(value); }
void DataSkeletonLinesToPolygon::setCollinearAngleEpsilon(double value) { m_triangulator->setCollinearAngleEpsilon(value); }
void DataSkeletonLinesToPolygon::setRedundancyVertexEpsilon(double value) { m_triangulator->setRedundancyVertexEpsilon(value); }
void DataSkeletonLinesToPolygon::setFuzzyTolerance(double value) { m_skeleton->setFuzzyTolerance(value); }
void DataSkeletonLinesToPolygon::setIntersectionEpsilon(double value) { m_skeleton->setIntersectionEpsilon(value); }
void DataSkeletonLinesToPolygon::setRedundancyVertexTolerance(double value) { m_skeleton->setRedundancyVertexTolerance(value); }
void DataSkeletonLinesToPolygon::setTopoProcessType(int value) { m_skeleton->setTopoProcessType(value); }
void DataSkeletonLinesToPolygon::setRiverTreeLengthEpsilon(double value) { m_skeleton->setRiverTreeLengthEpsilon(value); }
void DataSkeletonLinesToPolygon::setRiverTreeAverageLengthEpsilon(double value)
{
    m_skeleton->setRiverTreeAverageLengthEpsilon(value);
}
void DataSkeletonLinesToPolygon::setDangleArcLength(double value) { m_skeleton->setDangleArcLength(value); }
void DataSkeletonLinesToPolygon::setExtendDistanceEpsilon(double value) { m_skeleton->setExtendDistanceEpsilon(value); }
void DataSkeletonLinesToPolygon::setExtendStyle(unsigned char value) { m_skeleton->setExtendStyle(value); }
void DataSkeletonLinesToPolygon::setScaleEpsilon(double value) { m_skeleton->setScaleEpsilon(value); }
void DataSkeletonLinesToPolygon::setAngleEpsilon(double value) { m_skeleton->setAngleEpsilon(value); }

// Joins the values of the name fields into one key, by which processPart tells rivers apart. The
// layer number indexes m_namePositions, so process must have filled that for the current river
// line layers.
std::string DataSkeletonLinesToPolygon::nameKeyOf(std::size_t layer, const Feature& feature) const
{
    std::string key;
    bool first = true;
    for (int position : m_namePositions[layer]) {
        if (!first)
            key += ",";
        first = false;
        // The comma is already in the key at this point, so an absent value keeps its place: with
        // two fields, "X" in the first alone gives "X," and in the second alone ",X", which are
        // different keys.
        if (!feature.Attributemap().find(position))
            continue;
        char* text = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(position));
        if (text != nullptr)
            key += text;
        StoreTools::DataStoreStream::freeString(text);
    }
    return key;
}

// Returns false on the first failure, with the reason left in LastError. Features written before
// it stay in their layers.
bool DataSkeletonLinesToPolygon::process()
{
    if (m_extractLineLayers.empty() || m_resultLayers.empty() || m_polygonLayers.empty())
        return LastError::fail(kSkeletonSubject, "extract line, result and polygon layers are needed");
    // Polygon layer k is worked with extract line layer k, so the two lists must be equally long.
    // The result layers needn't match.
    if (m_polygonLayers.size() != m_extractLineLayers.size())
        return LastError::fail(kSkeletonSubject, "the polygon layers (" + std::to_string(m_polygonLayers.size())
                                                     + ") and extract line layers ("
                                                     + std::to_string(m_extractLineLayers.size()) + ") must pair");
    if (m_skeleton == nullptr || m_triangulator == nullptr)
        return LastError::fail(kSkeletonSubject, "out of memory");
    m_triangulator->setFlagInGeosSeedMethod(true);
    // Index updates are suspended while features are inserted and switched on again once a layer
    // pair is done.
    if (m_bufferPolygonLayer != nullptr)
        m_bufferPolygonLayer->SetUpdateSpatialIndex(false);

    // One entry for each river line layer, null layers included, so that the index j means the
    // same layer here, in nameKeyOf and in processPart.
    m_namePositions.assign(m_riverLineLayers.size(), std::vector<int>());
    for (std::size_t j = 0; j < m_riverLineLayers.size(); ++j) {
        DataStore* layer = m_riverLineLayers[j];
        if (layer == nullptr || layer->GetFeatureSchema() == nullptr)
            continue;
        for (const std::string& field : m_nameFields) {
            const std::string name = fieldNameIn(layer, field);
            const int index = name.empty() ? -1 : layer->GetFeatureSchema()->GetFieldIndex(name.c_str());
            // A field the layer lacks adds no position. If none is found, the layer's keys are all
            // empty and its rivers never count as named.
            if (index >= 0)
                m_namePositions[j].push_back(index);
        }
    }

    bool ok = true;
    for (std::size_t k = 0; k < m_extractLineLayers.size() && ok; ++k) {
        // A single result layer takes everything; otherwise layer k takes pair k, and the last one
        // takes the surplus. With three pairs and two result layers, pairs 0, 1 and 2 go to layers
        // 0, 1 and 1.
        DataStore* result = m_resultLayers.size() == 1 ? m_resultLayers[0]
                            : k < m_resultLayers.size() ? m_resultLayers[k]
                                                        : m_resultLayers.back();
        DataStore* extract = m_extractLineLayers[k];
        DataStore* polygons = m_polygonLayers[k];
        // A pair with a null layer is passed over and doesn't make the run fail.
        if (result == nullptr || extract == nullptr || polygons == nullptr)
            continue;
        result->SetUpdateSpatialIndex(false);
        while (Feature* feature = polygons->GetNextFeature()) {
            ok = processPolygonFeature(*feature, extract, result);
            Feature::DestroyFeature(feature);
            // Leaves only the inner loop, so the index update below is switched on again after a
            // failure too; the outer loop then ends on ok.
            if (!ok)
                break;
        }
        result->SetUpdateSpatialIndex(true);
        result->ResetReading();
        if (m_bufferPolygonLayer != nullptr) {
            m_bufferPolygonLayer->SetUpdateSpatialIndex(true);
            m_bufferPolygonLayer->ResetReading();
        }
    }
    return ok;
}

// Handles one feature of a polygon layer. Features without geometry or of another geometry type
// are skipped and reported as success, so they don't stop the run.
bool DataSkeletonLinesToPolygon::processPolygonFeature(Feature& polygon, DataStore* extractLayer, DataStore* result)
{
    const Geometries::Geometry* geometry = polygon.GetGeometry();
    if (geometry == nullptr)
        return true;
    const int type = geometry->getGeometryType();
    if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon)
        return true;
    // The parts point into this geometry, which the feature gives up: the
    // writes replace the feature's geometry part after part.
    SkeletonGeometryPtr owned(polygon.ReleaseGeometry());
    // If the feature doesn't hand its geometry over, a clone is used, so the parts still point at
    // something that later SetGeometry calls can't replace.
    if (owned == nullptr)
        owned.reset(geometry->clone());
    Geometries::GeoVectorT<const Geometries::Geometry*> parts;
    Algorithm::GeometryUtil::getPureGeometry(owned.get(), Geometries::GeometryType_Polygon, parts);
    for (const Geometries::Geometry* part : parts) {
        const bool ok = processPart(*static_cast<const Geometries::Polygon*>(part), polygon, extractLayer, result);
        // Done before the outcome is looked at, so a failed part also leaves both workers reset.
        // Without it the lines and triangles of one part would still be there for the next.
        m_triangulator->reset();
        m_skeleton->reset();
        if (!ok)
            return false;
    }
    return true;
}

// Builds and writes the result for one part. It expects both workers to be freshly reset and uses
// the polygon feature as a carrier: its attributes stay while its geometry is swapped for each
// write.
bool DataSkeletonLinesToPolygon::processPart(const Geometries::Polygon& part, Feature& polygon,
                                             DataStore* extractLayer, DataStore* result)
{
    m_skeleton->setSrsPolygon(&part);
    m_triangulator->addSourceGeometry(&part, -1.0);
    m_triangulator->buildDelaunayTopo(false, true, false, 2, false, true);
    Algorithm::DelaunayTopology* triangulation = m_triangulator->getDelaunayTopology();
    if (m_delaunayLayer != nullptr
        && !OverlayOps::DataDelaunayTopo::exportDelaunayTiangles(m_delaunayLayer, triangulation,
                                                                 Geometries::GeometryType_Polygon, true, true)) {
        LastError::setIfNone(kSkeletonSubject, "the triangles could not be written");
        return false;
    }
    // The topology comes from the triangulator, which therefore must not be reset until the
    // skeleton results have been written; the caller resets it after this method returns.
    m_skeleton->setDelaunayTopology(triangulation);

    std::set<std::string> names;
    // Running number of a river line -> the held feature it came from.
    std::map<int, Feature*> owners;
    // Keeps the river features alive to the end of the method, because owners points at them and
    // they are written with their new arcs.
    SkeletonFeatureList held;
    {
        // Prepared once because the same part is tested against every line found. The block ends
        // its life before the skeleton runs.
        std::unique_ptr<GeosBridge::PreparedGeometry, SkeletonPreparedRelease> prepared(
            GeosBridge::GeometryPreparedAlgo::create(&part));
        // Counts lines over all river line layers, not per layer or feature. If the first feature
        // has two lines and the second one, 0 and 1 lead to the first and 2 to the second. It has
        // to advance exactly once for each addOrigialLine call, or arcs would get the attributes
        // of the wrong river.
        int running = 0;
        for (std::size_t j = 0; j < m_riverLineLayers.size(); ++j) {
            if (m_riverLineLayers[j] == nullptr)
                continue;
            SkeletonFeatureList found;
            skeletonFeaturesMeeting(m_riverLineLayers[j], part, found);
            // A reference to the slot, so that it can be set to null below.
            for (Feature*& feature : found.features) {
                if (!skeletonCounts(feature, prepared.get()))
                    continue;
                const std::string key = nameKeyOf(j, *feature);
                // Unnamed rivers don't count as a name of their own: one river called "X" beside
                // an unnamed one still makes a single name.
                if (!key.empty())
                    names.insert(key);
                for (Geometries::LineString* line : skeletonLinesOf(*feature)) {
                    m_skeleton->addOrigialLine(line);
                    owners[running++] = feature;
                }
                held.features.push_back(feature);
                // Ownership has moved to held; otherwise the destructor of found would destroy a
                // feature that owners still points at.
                feature = nullptr;
            }
        }
        SkeletonFeatureList extracted;
        skeletonFeaturesMeeting(extractLayer, part, extracted);
        for (const Feature* feature : extracted.features)
            if (skeletonCounts(feature, prepared.get()))
                for (Geometries::LineString* line : skeletonLinesOf(*feature))
                    m_skeleton->addExtractLine(line);
    }
    // Two different keys at least are needed. With a single name or none there is nothing to tell
    // apart, and the result is written as one feature.
    const bool semanticShift = names.size() > 1;
    m_skeleton->setSemanticShift(semanticShift);
    m_skeleton->process();

    if (m_bufferPolygonLayer != nullptr && m_skeleton->getBufferGeos() != nullptr) {
        polygon.SetGeometry(m_skeleton->getBufferGeos()->clone(), true);
        if (!skeletonInsert(m_bufferPolygonLayer, polygon))
            return false;
    }
    if (semanticShift) {
        // The shift moves the arcs it gives to a drawn river onto that
        // river's layer, so the arcs still on the extract layer are only the
        // rest of the result.
        TopoArcVector arcs;
        m_skeleton->getShiftedExtractArcs(arcs);
        TopoArcVector remaining;
        m_skeleton->getResultExtractArcs(remaining);
        // Starts with the shifted arcs so that an arc in both lists is written once: shifted a, b
        // and remaining b, c give a, b, c.
        std::set<const Algorithm::TopoArc*> listed(arcs.begin(), arcs.end());
        for (Algorithm::TopoArc* arc : remaining)
            if (listed.insert(arc).second)
                arcs.push_back(arc);
        for (const Algorithm::TopoArc* arc : arcs) {
            if (arc == nullptr || arc->getLineString() == nullptr)
                continue;
            // Only river lines (layer 1) are numbered by their running
            // number; any other arc keeps the polygon's attributes.
            const auto owner = arc->getLayerID() == 1 ? owners.find(arc->getID()) : owners.end();
            // A reference, not a copy: a river that gets three arcs is the same feature inserted
            // three times, each time with another geometry.
            Feature& written = owner != owners.end() ? *owner->second : polygon;
            written.SetGeometry(arc->getLineString()->clone(), true);
            written.SetFeatureSchema(result->GetFeatureSchema());
            if (!skeletonInsert(result, written))
                return false;
        }
    } else if (const Geometries::Geometry* lines = m_skeleton->getResultExtractLines()) {
        polygon.SetGeometry(lines->clone(), true);
        polygon.SetFeatureSchema(result->GetFeatureSchema());
        if (!skeletonInsert(result, polygon))
            return false;
    }
    return true;
}

} // namespace HydroOps
} // namespace Vel
