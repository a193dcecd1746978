/*
 * Copies the features of source layers into target layers, cut to or chosen by one or more
 * regions, and can send what lies outside to further layers. The setters only gather layers and
 * conditions; beginTrim does the work through a Run, which builds the regions, finds or makes a
 * target for each, adds the identity field and then goes through the sources one by one. Regions,
 * their prepared forms, boxes and target sets share one index, and a source's position selects its
 * entry within a target set. Layers made during the run are staged and put in place only after all
 * sources succeeded and the made stores were released.
 */
#include <StoreTools/DataStoreTrim.h>

#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreImport.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/StagedOutput.h>

#include "StorePathTitle.h"

#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreCore/WriteFailures.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace Vel {
namespace StoreTools {

using Geometries::Geometry;
using GeosBridge::GeometryAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

namespace {

// Geometries come from the factory and must go back to it, so the smart pointer calls the factory
// and not delete.
struct TrimGeometryDeleter {
    void operator()(Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
using TrimGeometryPtr = std::unique_ptr<Geometry, TrimGeometryDeleter>;

struct TrimPreparedDeleter {
    void operator()(GeosBridge::PreparedGeometry* prepared) const
    {
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
};
using TrimPreparedPtr = std::unique_ptr<GeosBridge::PreparedGeometry, TrimPreparedDeleter>;

// Null and an envelope that is not valid both count as empty, so callers need a single test before
// any overlay.
bool trimEmpty(const Geometry* geometry)
{
    return geometry == nullptr || !geometry->getEnvelope().isValid();
}

// Seventeen significant digits bring back exactly the same double, so the box keeps the edges of
// the envelope. The first corner is repeated to close the ring.
TrimGeometryPtr boxOf(const Geometries::Envelope& box)
{
    char text[256];
    std::snprintf(text, sizeof text, "POLYGON ((%.17g %.17g, %.17g %.17g, %.17g %.17g, %.17g %.17g, %.17g %.17g))",
        box.getMinX(), box.getMinY(), box.getMaxX(), box.getMinY(), box.getMaxX(), box.getMaxY(), box.getMinX(),
        box.getMaxY(), box.getMinX(), box.getMinY());
    return TrimGeometryPtr(GeometryAlgo::geometryFromWKT(text));
}

// The common part of a and b; either may be null (no constraint).
TrimGeometryPtr meet(TrimGeometryPtr a, TrimGeometryPtr b)
{
    // With one side missing the other is handed on unchanged. Both arguments are used up, so a
    // geometry needed again has to be cloned by the caller.
    if (!a)
        return b;
    if (!b)
        return a;
    return TrimGeometryPtr(GeometryAlgo::intersection(a.get(), b.get()));
}

std::string layerName(DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr ? name : "";
}

// The parts of geometry of the given dimension (an overlay of two polygons
// may answer lines and points along their shared edges), one per entry.
void partsOf(Geometry* geometry, Geometries::DimensionType dimension, std::vector<Geometry*>& parts)
{
    if (geometry == nullptr)
        return;
    // Collections are opened recursively, also when nested. The pointers gathered are borrowed and
    // hold only as long as the geometry passed in. A collection of a polygon and a line asked for
    // surfaces yields just the polygon.
    if (auto* collection = dynamic_cast<Geometries::GeometryCollection*>(geometry)) {
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            partsOf(collection->getGeometry(i), dimension, parts);
        return;
    }
    if (geometry->getDimension() == dimension && !trimEmpty(geometry))
        parts.push_back(geometry);
}

// The result as the layer's kind takes it: the parts of the source's
// dimension, one geometry, or each part alone.
std::vector<TrimGeometryPtr> resultShapes(Geometry* result, Geometries::DimensionType dimension, bool single)
{
    std::vector<TrimGeometryPtr> shapes;
    std::vector<Geometry*> parts;
    partsOf(result, dimension, parts);
    if (parts.empty())
        return shapes;
    // Three polygons give three shapes when single is set and one multipolygon otherwise; a lone
    // polygon stays a plain polygon in both cases. The parts are cloned because they still belong
    // to the result.
    if (single || parts.size() == 1) {
        for (Geometry* part : parts)
            shapes.emplace_back(part->clone());
        return shapes;
    }
    if (dimension == Geometries::DimensionType_Surface) {
        Geometries::GeoVectorT<Geometries::Polygon*> polygons;
        // The cast relies on partsOf: collections are already opened and the dimension matches, so
        // a part of surface dimension is taken to be a polygon. The line and point branches rest
        // on the same rule.
        for (Geometry* part : parts)
            polygons.push_back(static_cast<Geometries::Polygon*>(part->clone()));
        shapes.emplace_back(Geometries::GeometryFactory::createMultiPolygon(polygons, true));
    } else if (dimension == Geometries::DimensionType_Line) {
        Geometries::GeoVectorT<Geometries::LineString*> lines;
        for (Geometry* part : parts)
            lines.push_back(static_cast<Geometries::LineString*>(part->clone()));
        shapes.emplace_back(Geometries::GeometryFactory::createMultiLineString(lines, true));
    } else {
        Geometries::GeoVectorT<Geometries::Point*> points;
        for (Geometry* part : parts)
            points.push_back(static_cast<Geometries::Point*>(part->clone()));
        shapes.emplace_back(Geometries::GeometryFactory::createMultiPoint(points, true));
    }
    return shapes;
}

// The name a staged output will have once it is in place.
std::string finalNameOf(const std::string& name)
{
    if (!StagedOutput::isStagingName(name))
        return name;
    // "velstage_<pid>_<group>_<name>"
    std::size_t at = 0;
    // Steps to the third underscore and keeps what follows: velstage_12_3_road_a gives road_a, its
    // own underscore untouched. Later finds start one past the last hit, or they would find the
    // same one again.
    for (int i = 0; i < 3 && at != std::string::npos; ++i)
        at = name.find('_', at == 0 ? 0 : at + 1);
    return at == std::string::npos ? name : name.substr(at + 1);
}

} // namespace

// One trim: the regions, the target set of each, the stores made for it.
struct DataStoreTrim::Run {
    // The run works on the owner's settings and counters by reference, so the owner must outlive
    // it.
    DataStoreTrim& trim;
    // One entry for each region, in the order that also numbers the targets. Declared before the
    // prepared forms, the regions are destroyed after them.
    std::vector<TrimGeometryPtr> regions;
    // Each region prepared for the many feature tests, with its box.
    std::vector<TrimPreparedPtr> prepared;
    std::vector<Geometries::Envelope> boxes;
    // The box around all valid region boxes, used to ask a source for candidate features once
    // instead of region by region.
    Geometries::Envelope allBoxes;
    // Per region, the target of each source position.
    std::vector<std::vector<DataStore*> > targets;
    // Stores opened by makeTarget, which the run has to release. The caller's own targets never
    // enter this list.
    std::vector<DataStore*> made;
    StagedOutput staged;
    std::string failure;

    explicit Run(DataStoreTrim& owner) : trim(owner) {}

    // Serves the paths that end before beginTrim has released the stores; after a normal end the
    // list is already empty. The body runs before the members go, so the stores are released
    // before staged is destroyed.
    ~Run()
    {
        for (DataStore*& store : made)
            DataStoreImport::releaseDataStoreAndConnection(store, true);
    }

    // Keeps the first reason, since later ones tend to follow from it. It answers false so that a
    // step can fail and return in one statement.
    bool fail(const std::string& why)
    {
        if (failure.empty())
            failure = why;
        return false;
    }

    // The fixed part of the region: envelope and clip windows.
    TrimGeometryPtr frame() const
    {
        TrimGeometryPtr region;
        if (trim.m_clipEnvelope.isValid())
            region = boxOf(trim.m_clipEnvelope);
        // Each valid window narrows the region further: an envelope from 0 to 10 and a window from
        // 5 to 15 leave 5 to 10. With neither, the answer is null, which meet reads as no limit.
        for (DataStore* window : trim.m_windows) {
            const Geometries::Envelope extent = window->GetExtent(true);
            if (extent.isValid())
                region = meet(std::move(region), boxOf(extent));
        }
        return region;
    }

    // Adds a clone of each polygonal geometry of the clip layer, because the regions are used
    // after the reader here is gone. A condition stored for the clip layer through
    // addFilterSelections narrows the choice. Lines, points and empty geometries are passed over.
    void clipGeometries(std::vector<TrimGeometryPtr>& out) const
    {
        if (trim.m_clip == nullptr)
            return;
        StoreCoreVectorT<Feature*> features;
        DataStoreRead reader;
        reader.setDataStore(trim.m_clip);
        auto where = trim.m_where.find(trim.m_clip);
        if (where != trim.m_where.end() && !where->second.empty())
            reader.setFilterSelection(DataStoreFilter::attributeFilterQuery(trim.m_clip, where->second.c_str()));
        reader.resetReading(true);
        StoreCoreVectorT<int> ids;
        while (reader.getNextBlock(ids, features))
            for (Feature* feature : features)
                if (feature != nullptr && !trimEmpty(feature->GetGeometry())
                    && feature->GetGeometry()->getDimension() == Geometries::DimensionType_Surface)
                    out.emplace_back(feature->GetGeometry()->clone());
    }

    // Fills regions in one of three ways: a grid over the sources, one region for each clip
    // polygon, or a single region from all of them. The frame limits each of these. Grid mode
    // returns before the clip layer is read.
    bool makeRegions()
    {
        TrimGeometryPtr fixed = frame();
        if (trim.m_multiGrid) {
            Geometries::Envelope extent;
            for (DataStore* source : trim.m_sources) {
                const Geometries::Envelope own = source->GetExtent(true);
                if (own.isValid())
                    extent.expandToInclude(own);
            }
            if (!extent.isValid())
                return fail("the sources have no extent to lay a grid over");
            std::vector<Geometries::Envelope> cells;
            if (trim.m_useDivision) {
                // The division point is held inside the extent, so no cell turns inside out. With
                // an extent from 0 to 10 and a division at 12, x becomes 10 and the right-hand
                // cells have no width.
                const double x = std::min(std::max(trim.m_divisionX, extent.getMinX()), extent.getMaxX());
                const double y = std::min(std::max(trim.m_divisionY, extent.getMinY()), extent.getMaxY());
                // The order is lower left, lower right, upper left, upper right, as in the regular
                // grid, and it decides the number each target gets.
                cells = {{extent.getMinX(), extent.getMinY(), x, y}, {x, extent.getMinY(), extent.getMaxX(), y},
                    {extent.getMinX(), y, x, extent.getMaxY()}, {x, y, extent.getMaxX(), extent.getMaxY()}};
            } else {
                const int columns = trim.m_columns;
                // Without a row count the grid has as many rows as columns.
                const int rows = trim.m_rows > 0 ? trim.m_rows : trim.m_columns;
                if (columns < 1)
                    return fail("grid size " + std::to_string(trim.m_columns) + ": at least one column is needed");
                const double width = (extent.getMaxX() - extent.getMinX()) / columns;
                const double height = (extent.getMaxY() - extent.getMinY()) / rows;
                // Cells run from the bottom row up and from left to right. An extent of 0 to 10 in
                // 4 columns gives edges at 0, 2.5, 5, 7.5 and 10; the last edge is taken from the
                // extent itself, so rounding cannot leave a strip uncovered.
                for (int row = 0; row < rows; ++row)
                    for (int column = 0; column < columns; ++column)
                        cells.emplace_back(extent.getMinX() + column * width, extent.getMinY() + row * height,
                            column + 1 == columns ? extent.getMaxX() : extent.getMinX() + (column + 1) * width,
                            row + 1 == rows ? extent.getMaxY() : extent.getMinY() + (row + 1) * height);
            }
            for (Geometries::Envelope cell : cells) {
                // With a positive buffer neighbouring cells overlap, and a feature in the overlap
                // is written to the target of each.
                cell.expandBy(trim.m_gridBuffer, trim.m_gridBuffer);
                TrimGeometryPtr box = boxOf(cell);
                if (trim.m_grid != nullptr) {
                    Feature feature(-1, "", trim.m_grid->GetFeatureSchema());
                    // The grid layer receives the buffered cell as a clone, before the frame cuts
                    // it, since the box itself goes on to become the region.
                    feature.SetGeometry(box->clone(), true);
                    if (trim.m_grid->InsertFeature(&feature) < 0)
                        return fail("grid layer " + layerName(trim.m_grid) + " refused a cell");
                }
                // The frame is needed again for the next cell, and meet uses up its arguments,
                // hence the clone.
                regions.push_back(fixed ? meet(std::move(box), TrimGeometryPtr(fixed->clone())) : std::move(box));
            }
            return true;
        }
        std::vector<TrimGeometryPtr> clips;
        clipGeometries(clips);
        if (trim.m_clip != nullptr && clips.empty())
            return fail("clip layer " + layerName(trim.m_clip) + " holds no polygon");
        if (trim.m_multiClip) {
            if (clips.empty())
                return fail("multi-clip needs a clip layer");
            for (TrimGeometryPtr& clip : clips)
                regions.push_back(fixed ? meet(std::move(clip), TrimGeometryPtr(fixed->clone())) : std::move(clip));
            return true;
        }
        // One dissolve of all clip polygons: a union taken one polygon at a
        // time redoes the growing result for every polygon.
        TrimGeometryPtr clipUnion;
        if (clips.size() == 1) {
            clipUnion = std::move(clips.front());
        } else if (!clips.empty()) {
            Geometries::GeoVectorT<Geometry*> members;
            // Each polygon is released from its smart pointer as it goes to the collection, so
            // that it has one owner and is not freed twice.
            for (TrimGeometryPtr& clip : clips)
                members.push_back(clip.release());
            TrimGeometryPtr all(Geometries::GeometryFactory::createGeometryCollection(members, true));
            clipUnion.reset(GeometryAlgo::unaryUnion(all.get()));
        }
        // Either side may be null here: without a clip layer the frame alone is the region, and
        // without a frame the clip polygons are. Only when both are missing is there nothing to
        // trim by.
        TrimGeometryPtr region = meet(std::move(clipUnion), std::move(fixed));
        if (!region)
            return fail("no clip region: give a clip layer, a clip envelope or clip-window layers");
        regions.push_back(std::move(region));
        return true;
    }

    // A target after the given one, staged under "<target>_<n>".
    DataStore* makeTarget(DataStore* model, std::size_t n)
    {
        StoreCore::Connection* connection = model->GetConnection();
        const char* place = connection != nullptr ? connection->GetConnectionString() : nullptr;
        if (place == nullptr)
            return nullptr;
        // The model may itself be a staged layer, so its final name is the base:
        // velstage_12_3_road with n = 2 gives road_2, not a name with the staging prefix inside.
        const std::string name = finalNameOf(layerName(model)) + "_" + std::to_string(n);
        const StoreCore::DatastoreType type = connection->GetDatastoreType();
        DataStore* store = nullptr;
        // A SQLite target is a further layer in the model's own database; any other type becomes a
        // shapefile beside the model. The null schema makes the setup call take the model's.
        if (type == StoreCore::DatastoreType_Sqlite) {
            const std::string temporary = staged.stageSqliteLayer(place, name);
            if (temporary.empty()) {
                fail("target " + name + ": " + staged.lastError());
                return nullptr;
            }
            store = DataStoreSetup::createConnectionAndDataStore(model, place, temporary.c_str(), type, true, false,
                nullptr);
        } else {
            const std::string temporary = staged.stageShapefile(storeFolderOf(place) + "/" + name + ".shp");
            if (temporary.empty()) {
                fail("target " + name + ": " + staged.lastError());
                return nullptr;
            }
            // The layer name is taken from the temporary file, so that name and file agree while
            // the target is staged.
            store = DataStoreSetup::createConnectionAndDataStore(model, temporary.c_str(),
                storeFileTitle(temporary).c_str(), type, true, false, nullptr);
        }
        if (store == nullptr)
            fail("target " + name + " could not be made: " + StoreCore::LastError::text());
        else
            made.push_back(store);
        return store;
    }

    void prepareRegions()
    {
        for (const TrimGeometryPtr& region : regions) {
            // An empty region still gets an entry, a null one, to keep the index in step with
            // regions and targets. trimSource skips such regions.
            prepared.emplace_back(trimEmpty(region.get()) ? nullptr : GeosBridge::GeometryPreparedAlgo::create(region.get()));
            boxes.push_back(region ? region->getEnvelope() : Geometries::Envelope());
            if (boxes.back().isValid())
                allBoxes.expandToInclude(boxes.back());
        }
    }

    bool makeTargets()
    {
        const std::size_t sources = trim.m_sources.size();
        // With one plain region, source i goes to target i. A source without a target, or with a
        // null one, gets null and is not written inside the region.
        if (regions.size() == 1 && !trim.m_multiClip && !trim.m_multiGrid) {
            std::vector<DataStore*> own(sources, nullptr);
            for (std::size_t i = 0; i < sources && i < trim.m_targets.size(); ++i)
                own[i] = trim.m_targets[i];
            targets.push_back(own);
            return true;
        }
        // In the multi modes all sources share one target for each region, and the first target
        // that is not null serves as the model. beginTrim has already made sure that there is one.
        DataStore* first = nullptr;
        for (DataStore* target : trim.m_targets)
            if (target != nullptr) {
                first = target;
                break;
            }
        for (std::size_t r = 0; r < regions.size(); ++r) {
            // The first region uses the caller's target and the others get new ones: three regions
            // and the target road give road, road_1 and road_2.
            DataStore* target = r == 0 ? first : makeTarget(first, r);
            if (target == nullptr)
                return false;
            targets.emplace_back(sources, target);
        }
        return true;
    }

    bool addIdentityFields()
    {
        if (trim.m_fidField.empty())
            return true;
        auto ensure = [&](DataStore*& store) {
            if (store == nullptr || store->GetFeatureSchema() == nullptr)
                return true;
            if (store->GetFeatureSchema()->GetFieldIndex(trim.m_fidField.c_str()) >= 0)
                return true;
            // The insertion may put another handle into store, so the old one is kept to find its
            // copies in the other lists.
            DataStore* before = store;
            StoreCore::Field field(trim.m_fidField.c_str(), "", StoreCore::DataType_Int32, 10, 0, "");
            const bool added = DataStoreSchemaModify::dataInsertField(store, &field);
            if (!added)
                return fail("target " + layerName(store) + ": the field " + trim.m_fidField
                    + " could not be added: " + StoreCore::LastError::text());
            // The handle may have changed: every list naming the old one follows.
            for (DataStore*& entry : trim.m_targets)
                if (entry == before)
                    entry = store;
            // Without this the run would later release a handle that is no longer the current one.
            for (DataStore*& entry : made)
                if (entry == before)
                    entry = store;
            for (auto& set : targets)
                for (DataStore*& entry : set)
                    if (entry == before)
                        entry = store;
            return true;
        };
        // Shared targets occur several times in a set. Once the first has the field, the others
        // find it and pass. Outside layers are not visited here.
        for (auto& set : targets)
            for (DataStore*& target : set)
                if (!ensure(target))
                    return false;
        return true;
    }

    // Writes one feature with the source's attributes and the given shape. With take set, the
    // shape is handed to the copy and the caller must not use it again. The count rises only after
    // the insertion was accepted.
    bool write(DataStore* into, Feature* source, int fid, Geometry* shape, bool take, long long& count)
    {
        Feature copy(-1, "", into->GetFeatureSchema());
        copy.FillWithFeature(source, false, false);
        // -1 stands for no id of its own; otherwise the feature keeps the id it has in the source.
        copy.SetFID(trim.m_resetFid ? -1 : fid);
        copy.SetGeometry(shape, take);
        if (!trim.m_fidField.empty()) {
            const int at = into->GetFeatureSchema()->GetFieldIndex(trim.m_fidField.c_str());
            // A layer without the field, which an outside layer may be, is written without the
            // source id.
            if (at >= 0)
                copy.AddAttribute(at, StoreCore::Variant(fid));
        }
        if (into->InsertFeature(&copy) < 0)
            return fail("layer " + layerName(into) + " refused source feature " + std::to_string(fid) + ": "
                + StoreCore::LastError::text());
        ++count;
        return true;
    }

    bool writeShapes(DataStore* into, Feature* feature, int fid, Geometry* result, long long& count)
    {
        // The source feature decides the dimension. If a polygon only touches a region along an
        // edge, the overlay gives a line, no shape remains, and the call succeeds with nothing
        // written.
        const Geometries::DimensionType dimension = feature->GetGeometry()->getDimension();
        for (TrimGeometryPtr& shape : resultShapes(result, dimension, trim.m_singleGeo))
            if (!write(into, feature, fid, shape.release(), true, count))
                return false;
        return true;
    }

    // Writes one source into the targets of the regions it meets and, where an outside layer is
    // set, the remainder into that. A refused insertion ends the run with false.
    bool trimSource(std::size_t index)
    {
        DataStore* source = trim.m_sources[index];
        auto found = trim.m_where.find(source);
        const bool selected = found != trim.m_where.end() && !found->second.empty();
        DataStore* outside = nullptr;
        if (trim.m_multiClip || trim.m_multiGrid) {
            // In multi-clip mode a source without an outside layer of its own shares the first
            // one: with a single layer given, the sources 0, 1 and 2 all use it. Grid mode has no
            // outside layer.
            if (trim.m_multiClip && trim.m_multiClipOutside && !trim.m_noClip.empty())
                outside = trim.m_noClip[index < trim.m_noClip.size() ? index : 0];
        } else if (index < trim.m_noClip.size()) {
            outside = trim.m_noClip[index];
        }
        StoreCoreVectorT<int> all;
        if (outside == nullptr) {
            // Nothing is written of a feature away from every region: the
            // store's index gives the ones near them.
            if (!allBoxes.isValid())
                return true;
            TrimGeometryPtr near = boxOf(allBoxes);
            all = DataStoreFilter::spatialFilterQuery(source, near.get(), StoreCore::SpatialOperations_EnvelopeIntersects,
                false);
            if (selected) {
                StoreCoreVectorT<int> chosen = DataStoreFilter::attributeFilterQuery(source, found->second.c_str());
                DataStoreFilter::aggregateOperate(all, chosen, all, StoreTools::AggregateType_Intersection);
            }
        } else {
            // With an outside layer the index must not thin out the ids, because features far from
            // every region are exactly those that belong outside.
            all = selected ? DataStoreFilter::attributeFilterQuery(source, found->second.c_str())
                           : DataStoreFilter::attributeFilterQuery(source, static_cast<const char*>(nullptr));
        }
        const std::uint64_t block = trim.m_blockSize > 0 ? trim.m_blockSize : DataStoreRead::kBlockSize;
        // The ids are read in slices, each with its own reader: 2500 ids with a block of 1000 are
        // read as 1000, 1000 and 500.
        for (std::size_t start = 0; start < all.size(); start += block) {
            StoreCoreVectorT<int> part;
            for (std::size_t i = start; i < all.size() && i < start + block; ++i)
                part.push_back(all[i]);
            StoreCoreVectorT<Feature*> features;
            DataStoreRead reader;
            reader.setDataStore(source);
            reader.setFilterSelection(part);
            reader.resetReading(false);
            StoreCoreVectorT<int> ids;
            while (reader.getNextBlock(ids, features)) {
                for (std::size_t k = 0; k < features.size(); ++k) {
                    Feature* feature = features[k];
                    if (feature == nullptr || trimEmpty(feature->GetGeometry()))
                        continue;
                    const int fid = ids[k];
                    Geometry* geometry = feature->GetGeometry();
                    // The part not yet claimed by a region. It is kept only when cutting with an
                    // outside layer, which spares the clone and the differences otherwise.
                    TrimGeometryPtr rest(trim.m_cut && outside != nullptr ? geometry->clone() : nullptr);
                    bool met = false;
                    const Geometries::Envelope extent = geometry->getEnvelope();
                    for (std::size_t r = 0; r < regions.size(); ++r) {
                        DataStore* into = targets[r][index];
                        // The tests run from cheap to costly: missing target, empty region, boxes,
                        // and only then the prepared geometry.
                        if (into == nullptr || prepared[r] == nullptr || !boxes[r].intersect(extent)
                            || !GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared[r].get(), geometry))
                            continue;
                        met = true;
                        if (trim.m_cut) {
                            // A feature wholly inside is written as it is: no overlay to run.
                            if (GeosBridge::GeometryPreparedAlgo::preparedcovers(prepared[r].get(), geometry)) {
                                if (!writeShapes(into, feature, fid, geometry, trim.m_written))
                                    return false;
                                // Nothing is left for the outside layer. The loop still goes on,
                                // because an overlapping region takes the feature too.
                                rest.reset();
                                continue;
                            }
                            TrimGeometryPtr inside(GeometryAlgo::intersection(geometry, regions[r].get()));
                            if (!writeShapes(into, feature, fid, inside.get(), trim.m_written))
                                return false;
                            // Each region removes its share in turn: a polygon from 0 to 10 with
                            // regions 0 to 4 and 6 to 10 leaves 4 to 6 for the outside layer.
                            if (rest)
                                rest.reset(GeometryAlgo::difference(rest.get(), regions[r].get()));
                        } else if (!write(into, feature, fid, geometry->clone(), true, trim.m_written)) {
                            return false;
                        }
                    }
                    if (outside == nullptr)
                        continue;
                    if (trim.m_cut) {
                        // When no region met the feature, rest is still the full clone and goes
                        // outside whole.
                        if (rest && !writeShapes(outside, feature, fid, rest.get(), trim.m_outside))
                            return false;
                    } else if (!met && !write(outside, feature, fid, geometry->clone(), true, trim.m_outside)) {
                        return false;
                    }
                }
            }
        }
        return true;
    }
};

// Answers null when memory runs out instead of throwing. The object is given back through destroy,
// which also clears the caller's pointer.
DataStoreTrim* DataStoreTrim::create()
{
    return new (std::nothrow) DataStoreTrim();
}

void DataStoreTrim::destroy(DataStoreTrim*& trim)
{
    delete trim;
    trim = nullptr;
}

DataStoreTrim::DataStoreTrim() = default;
DataStoreTrim::~DataStoreTrim() = default;

void DataStoreTrim::setSourceDataStore(const StoreCoreVectorT<DataStore*>& sources)
{
    m_sources.clear();
    for (DataStore* source : sources)
        addSourceDataStore(source);
}

// Null and repeated sources are dropped, and this shifts the pairing by position: the sources a,
// a, b become a, b, so the second target belongs to b.
void DataStoreTrim::addSourceDataStore(DataStore* source)
{
    if (source != nullptr && std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
}

// The condition is stored by layer pointer, so the clip layer can have one as well. A second call
// for the same layer replaces the first, and a null or empty text means no condition.
void DataStoreTrim::addFilterSelections(DataStore* source, const char* where)
{
    if (source != nullptr)
        m_where[source] = where != nullptr ? where : "";
}

// Null entries are kept, unlike with the sources, because the position pairs a target with its
// source. A null leaves that source without a target.
void DataStoreTrim::setTargertDataStore(const StoreCoreVectorT<DataStore*>& targets)
{
    m_targets.clear();
    for (DataStore* target : targets)
        m_targets.push_back(target);
}

void DataStoreTrim::setNoClipDataStore(const StoreCoreVectorT<DataStore*>& layers)
{
    m_noClip.clear();
    for (DataStore* layer : layers)
        m_noClip.push_back(layer);
}

// Windows have no partner by position, so null entries can simply be left out.
void DataStoreTrim::setClipEnvelopeFromDataStore(const StoreCoreVectorT<DataStore*>& windows)
{
    m_windows.clear();
    for (DataStore* window : windows)
        if (window != nullptr)
            m_windows.push_back(window);
}

// Runs the trim and answers whether all of it succeeded. Once done is false the remaining steps
// are skipped, but the stores are still released and the reason goes to both m_error and
// LastError.
bool DataStoreTrim::beginTrim()
{
    m_error.clear();
    m_written = 0;
    m_outside = 0;
    Run run(*this);
    bool done = !m_sources.empty() || run.fail("no source layer to trim");
    done = done && (std::any_of(m_targets.begin(), m_targets.end(), [](DataStore* t) { return t != nullptr; })
                       || run.fail("no target layer to trim into"));
    // The order matters: the number of regions decides how many targets are made, and the identity
    // field can only be added to targets that exist.
    done = done && run.makeRegions() && run.makeTargets() && run.addIdentityFields();
    if (done)
        run.prepareRegions();
    // The total is noted before the first feature is written and compared after the targets were
    // reset, so a write failure counted in between fails the run even if every insertion was
    // accepted.
    const unsigned long long failures = StoreCore::WriteFailures::total();
    for (std::size_t i = 0; done && i < m_sources.size(); ++i)
        done = run.trimSource(i);
    for (auto& set : run.targets)
        for (DataStore* target : set)
            if (target != nullptr)
                target->ResetReading();
    if (done && StoreCore::WriteFailures::total() != failures)
        done = run.fail(StoreCore::LastError::text());
    // The made stores are released before the commit, so none is still open in this run when its
    // staged layer is put in place. Clearing the list leaves the destructor nothing to release.
    for (DataStore*& store : run.made)
        DataStoreImport::releaseDataStoreAndConnection(store, true);
    run.made.clear();
    if (done && !run.staged.empty() && !run.staged.commit())
        done = run.fail("the made targets could not be put in place: " + run.staged.lastError());
    if (!done) {
        // A failed run gives up what was staged, so the made targets do not appear under their
        // final names.
        run.staged.abandon();
        m_error = "trim: " + run.failure;
        StoreCore::LastError::set(m_error);
    }
    return done;
}

} // namespace StoreTools
} // namespace Vel
