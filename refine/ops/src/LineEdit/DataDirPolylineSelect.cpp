/*
 * Copies those parts of the line layers that have a reference feature on a chosen side into the
 * result layers. For each line layer, process reads the features block by block and splits them
 * into single parts; isSelected searches the reference layers around a part and asks sideOf for
 * the side of what it finds, and writePart inserts the part as a feature of its own. At least one
 * line, one reference and one result layer must be added before process is called. The first
 * failure ends the run, and parts inserted before it are not taken back.
 */
#include <RefineOps/LineEdit/DataDirPolylineSelect.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>
#include <GeosBridge/GeometryAlgo.h>
#include <OverlayOps/DataOverlayStatics.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSetup.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::LineString;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

struct DirSelectGeometryDeleter {
    void operator()(Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, DirSelectGeometryDeleter> DirSelectGeometryPtr;

// Features fetched by id belong to the caller.
struct DirSelectFetched {
    StoreCore::StoreCoreVectorT<Feature*> list;
    DirSelectFetched() = default;
    // Copying is ruled out because two lists naming the same features would destroy them twice.
    DirSelectFetched(const DirSelectFetched&) = delete;
    DirSelectFetched& operator=(const DirSelectFetched&) = delete;
    ~DirSelectFetched()
    {
        for (Feature* feature : list)
            Feature::DestroyFeature(feature);
    }
};

// Index upkeep back on and reading reset on every result layer, however the
// run of a line layer ends.
struct DirSelectResultUpkeep {
    const StoreCore::StoreCoreVectorT<DataStore*>& results;
    explicit DirSelectResultUpkeep(const StoreCore::StoreCoreVectorT<DataStore*>& layers) : results(layers)
    {
        // Switched off for all result layers at once, not just the one being written; null entries
        // are allowed in the list and skipped.
        for (DataStore* store : results)
            if (store != nullptr)
                store->SetUpdateSpatialIndex(false);
    }
    DirSelectResultUpkeep(const DirSelectResultUpkeep&) = delete;
    DirSelectResultUpkeep& operator=(const DirSelectResultUpkeep&) = delete;
    ~DirSelectResultUpkeep()
    {
        for (DataStore* store : results)
            if (store != nullptr) {
                store->SetUpdateSpatialIndex(true);
                store->ResetReading();
            }
    }
};

std::string dirSelectLayerName(DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr && *name != '\0' ? std::string(name) : std::string("(unnamed)");
}

} // namespace

// Uses plain new, so a lack of memory is reported by an exception and not by a null pointer.
DataDirPolylineSelect* DataDirPolylineSelect::create()
{
    return new DataDirPolylineSelect();
}

void DataDirPolylineSelect::destroy(DataDirPolylineSelect*& op)
{
    if (op == nullptr)
        return;
    op->reset();
    delete op;
    op = nullptr;
}

// Empties the layer lists only; the process mode, buffer distance and tolerance keep their values.
void DataDirPolylineSelect::reset()
{
    m_lineLayers.clear();
    m_referenceLayers.clear();
    m_resultLayers.clear();
}

void DataDirPolylineSelect::addLineLayer(DataStore* store)
{
    if (store != nullptr)
        m_lineLayers.push_back(store);
}

void DataDirPolylineSelect::addPolygonLayer(DataStore* store)
{
    if (store != nullptr)
        m_referenceLayers.push_back(store);
}

// Unlike the other two lists this one takes null, so that the positions still match the line
// layers. A null entry fails the run only when a line layer has to be written to it.
void DataDirPolylineSelect::addResultLayer(DataStore* store)
{
    m_resultLayers.push_back(store);
}

bool DataDirPolylineSelect::process()
{
    LastError::clear();
    if (m_resultLayers.empty())
        return LastError::fail("side-based line selection", "no result layer was given");
    if (m_lineLayers.empty())
        return LastError::fail("side-based line selection", "no line layer was given");
    if (m_referenceLayers.empty())
        return LastError::fail("side-based line selection", "no reference layer was given");
    for (std::uint64_t i = 0; i < m_lineLayers.size(); ++i) {
        if (!process(m_lineLayers[i], i))
            return false;
    }
    return true;
}

// Returns true for a skipped layer too; false means a missing result layer or a part that could
// not be written.
bool DataDirPolylineSelect::process(DataStore* lineLayer, std::uint64_t index)
{
    // A layer that holds no lines is passed over: it has nothing to write.
    if (lineLayer == nullptr || lineLayer->GetFeatureSchema() == nullptr)
        return true;
    const Geometries::GeometryType type = lineLayer->GetFeatureSchema()->GetGeomType();
    if (type != Geometries::GeometryType_LineString && type != Geometries::GeometryType_MultiLineString)
        return true;
    // Line layers beyond the last result layer share that last one: with three line layers and two
    // results, the third goes to result 1. The list cannot be empty here, as the public process
    // has checked it.
    DataStore* result = m_resultLayers[index < m_resultLayers.size() ? index : m_resultLayers.size() - 1];
    if (result == nullptr)
        return LastError::fail("side-based line selection", "result layer " + std::to_string(index) + " is missing");

    CartoKernel::GeometryUtilBufferNormalize buffer;
    buffer.setGeographic(StoreTools::DataStoreSetup::isDataStoreGeographic(lineLayer));
    buffer.setQuadrantSegments(16);
    buffer.setEndCapStyle(3);
    buffer.setJoinStyle(1);

    // Declared before the reader and the block lists, so it is destroyed after them, and the index
    // upkeep comes back on only when reading and inserting are over, on the failing return as
    // well.
    DirSelectResultUpkeep upkeep(m_resultLayers);
    // The block lists outlive the reader, which empties them when it goes.
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(lineLayer);
    reader.resetReading(false);
    while (reader.getNextBlock(fids, features)) {
        for (Feature* feature : features) {
            Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
            if (geometry == nullptr)
                continue;
            Geometries::GeoVectorT<Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(geometry, parts);
            // Each part is judged alone: a feature with three parts, two of them selected, gives
            // two result features.
            for (Geometry* part : parts) {
                if (part == nullptr || (part->getGeometryType() != Geometries::GeometryType_LineString &&
                                        part->getGeometryType() != Geometries::GeometryType_LinearRing))
                    continue;
                // A ring passes the type test above as well and is treated as a line string from
                // here on.
                const auto* line = static_cast<const LineString*>(part);
                if (!isSelected(line, buffer))
                    continue;
                if (!writePart(result, *feature, line)) {
                    LastError::addContext("side-based line selection of line layer", dirSelectLayerName(lineLayer));
                    return false;
                }
            }
        }
    }
    return true;
}

// Bit 0x1 of the mode selects parts with a reference on side 1, bit 0x2 on side 2, and 3 accepts
// either. With neither bit set nothing can be selected, so the search is left out.
bool DataDirPolylineSelect::isSelected(const LineString* part, CartoKernel::GeometryUtilBufferNormalize& buffer)
{
    if ((m_processMode & 0x3) == 0 || part->getPointsCount() < 2)
        return false;
    DirSelectGeometryPtr buffered;
    const Geometry* search = part;
    // With a distance of zero or less the part itself is the search geometry, and only what the
    // association query finds for the bare line is tested.
    if (m_bufferDistance > 0) {
        buffered.reset(buffer.getBuffer(part, m_bufferDistance));
        // A part the buffer leaves nothing of has no surroundings to search.
        if (buffered == nullptr)
            return false;
        search = buffered.get();
    }
    for (DataStore* reference : m_referenceLayers) {
        StoreCore::StoreCoreVectorT<int> ids = spatialFilterQuery(reference, search);
        if (ids.empty())
            continue;
        // Lives for one reference layer, so its features are freed before the next layer is
        // queried, and also on the early return.
        DirSelectFetched fetched;
        reference->GetFeature(ids, fetched.list);
        for (Feature* feature : fetched.list) {
            const Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
            if (geometry == nullptr)
                continue;
            Geometries::GeoVectorT<const Geometry*> referenceParts;
            Algorithm::GeometryUtil::getSingleGeometry(geometry, referenceParts);
            for (const Geometry* referencePart : referenceParts) {
                const int side = sideOf(referencePart, part, m_fuzzyTolerance);
                if (side == 0)
                    continue;
                // A selection is never undone, so the first deciding pair
                // that selects ends the search: the rest cannot change it.
                if (((m_processMode & 0x1) != 0 && side == 1) || ((m_processMode & 0x2) != 0 && side == 2))
                    return true;
            }
        }
    }
    return false;
}

// Returns 1 or 2 for the side of the line part on which the reference lies, and 0 when that cannot
// be decided. The side is taken at the closest approach only, against the one segment there, not
// against the whole line.
int DataDirPolylineSelect::sideOf(const Geometry* referencePart, const LineString* linePart, double tolerance)
{
    if (referencePart == nullptr || linePart == nullptr || linePart->getPointsCount() < 2)
        return 0;
    DirSelectGeometryPtr nearest(GeosBridge::GeometryAlgo::nearestPoints(referencePart, linePart));
    if (nearest == nullptr || nearest->getGeometryType() != Geometries::GeometryType_MultiPoint)
        return 0;
    const auto* points = static_cast<const Geometries::MultiPoint*>(nearest.get());
    if (points->getCount() != 2)
        return 0;
    const Geometries::Point pair[2] = {points->getPoint(0), points->getPoint(1)};
    // Finds out which of the two points lies on the line, so their order does not matter. For a
    // line from (0, 0) to (10, 0) and a reference nearest at (4, 3), the point (4, 3) misses the
    // line at a small tolerance, (4, 0) hits segment 0, and the side of (4, 3) is then measured
    // against that segment.
    for (int k = 0; k < 2; ++k) {
        Geometries::Point foot;
        int segment = -1;
        if (!Algorithm::GeometryAlgorithm::hitOutline(linePart, pair[k], tolerance, &foot, &segment, nullptr,
                                                      false, false, false, Algorithm::GeometryAlgorithm::GeoALG_ZERO))
            continue;
        // The side test needs the segment's end vertex too, so an index without a following vertex
        // decides nothing.
        if (segment < 0 || static_cast<std::uint64_t>(segment) + 1 >= linePart->getPointsCount())
            return 0;
        // A reference meeting the line gives two points on it, whose side
        // against the segment is only rounding noise: it decides nothing.
        Geometries::Point otherFoot;
        int otherSegment = -1;
        // The same tolerance is used as for the first point, so a reference closer to the line
        // than the tolerance counts as meeting it.
        if (Algorithm::GeometryAlgorithm::hitOutline(linePart, pair[1 - k], tolerance, &otherFoot, &otherSegment,
                                                     nullptr, false, false, false,
                                                     Algorithm::GeometryAlgorithm::GeoALG_ZERO))
            return 0;
        const int side = Algorithm::GeometryAlgorithm::cacLeftRightOn(
            linePart->getPoint(segment), linePart->getPoint(segment + 1), pair[1 - k],
            Algorithm::GeometryAlgorithm::GeoALG_ZERO);
        // Any other answer, such as for a point in line with the segment but beyond its end,
        // becomes 0, and the caller moves on to the next reference part.
        return side == 1 || side == 2 ? side : 0;
    }
    return 0;
}

bool DataDirPolylineSelect::writePart(DataStore* result, const Feature& source, const LineString* part)
{
    // The result store assigns the id; the source's id would collide with
    // the ones it gives.
    Feature feature(-1, "", result->GetFeatureSchema());
    feature.FillWithFeature(&source, false, false);
    // The part still belongs to the source feature being read, so the new feature is given a copy.
    Geometry* copy = part->clone();
    if (copy == nullptr)
        return LastError::fail("side-based line selection", "no memory for a selected part");
    feature.SetGeometry(copy, true);
    // Set again after the fill, so that the id is -1 at the insert whatever the fill has done to
    // it.
    feature.SetFID(-1);
    // A negative return is taken as a refusal; the store's own reason is passed on if it left one.
    if (result->InsertFeature(&feature) < 0)
        return LastError::fail("result layer " + dirSelectLayerName(result),
                               LastError::has() ? LastError::text() : std::string("a selected part was refused"));
    return true;
}

// The search geometry is the buffer around the part, or the part itself when no buffer distance is
// set; the association type and ratios apply to either in the same way.
StoreCore::StoreCoreVectorT<int> DataDirPolylineSelect::spatialFilterQuery(DataStore* store,
                                                                           const Geometry* search) const
{
    return associatedFeatures(store, search, m_associationType, m_areaRatio, m_lengthRatio);
}

} // namespace RefineOps
} // namespace Vel
