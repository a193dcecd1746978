// The topology operators of the overlay beside GEOS, in the same run, each
// from shapefiles to a shapefile:
//  - shared arcs (DataDuplicateArc, defaults) of the Czech parcels and of
//    tiled copies of about 10k and 100k parcels; GEOS: the parcels read
//    through OGR, every ring noded at once (GEOSNode_r), each noded edge
//    counted against the parcel boundaries near it (an STRtree and a
//    prepared distance test at its middle), the edges of two or more
//    parcels written through OGR;
//  - crossing nodes (DataIntersectionNode, both layers as intersection
//    layers, any-of off) of the Liechtenstein roads and waterways and of 8
//    tiled copies; GEOS: both layers noded at once, each end of a noded
//    edge counted against the layers' lines near it, the points both
//    layers reach written through OGR.
//  - polygon mosaic (DataPolygonMosaic, defaults) of the Czech parcels with
//    their buildings, of 8 tiled copies of both, and of the Liechtenstein
//    land use with its buildings; GEOS: both layers read through OGR, the
//    touched origin polygons found with an STRtree, each cut by the union
//    of its patches (GEOSDifference_r), the untouched ones, the differences
//    and the patches written through OGR; and, reported beside it,
//    GEOSPolygonize_r of the noded boundaries of the touched features.
//  - lines split at bends and points (DataSplitArc, 20 m and 60 degrees,
//    the points of the point cuts) of the Liechtenstein roads and waterways
//    and of 8 tiled copies, through a topology (the build included) and
//    store to store; beside the GEOS point cuts of both layers plus a plain
//    pass of turning angles over each line's vertices that cuts at the same
//    bends, read and written through OGR.
// Counters: the written length, point count or area, so that both sides can be
// compared.

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/topoops/DataDuplicateArc.h>
#include <OverlayOps/topoops/DataIntersectionNode.h>
#include <OverlayOps/topoops/DataPolygonMosaic.h>
#include <OverlayOps/topoops/DataPointSplitArc.h>
#include <OverlayOps/topoops/DataSplitArc.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopoNode.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// Result files and tiled copies go into this one folder, so the file names used below must differ
// from each other.
std::string scratch()
{
    return BenchScratch::scratchFolder("topoops-bench");
}

// Builds the path from the data folder that the build passes in as a macro:
// sharedPath("liechtenstein", "roads") gives that folder followed by /liechtenstein/roads.shp.
std::string sharedPath(const char* folder, const char* name)
{
    return std::string(VEL_SHARED_DATA_DIR) + "/" + folder + "/" + name + ".shp";
}

// A bounding box that starts inside out, so the first box merged into it replaces all four values.
// With no features it stays inside out, the minima above the maxima.
struct Extent {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};

// The extent of the shapefiles' features together.
Extent extentOf(const std::vector<std::string>& paths)
{
    Extent extent;
    GEOSContextHandle_t h = GEOS_init_r();
    for (const std::string& path : paths)
        for (GEOSGeometry* geometry : BenchOgrGeos::readGeometries(h, path)) {
            double x0, y0, x1, y1;
            // The getters return 0 for an empty geometry and leave their output unset. The chain
            // of && makes sure the four values are read only when all of them were filled in, so
            // empty features do not disturb the extent.
            if (GEOSGeom_getXMin_r(h, geometry, &x0) && GEOSGeom_getYMin_r(h, geometry, &y0)
                && GEOSGeom_getXMax_r(h, geometry, &x1) && GEOSGeom_getYMax_r(h, geometry, &y1)) {
                extent.minX = std::min(extent.minX, x0);
                extent.minY = std::min(extent.minY, y0);
                extent.maxX = std::max(extent.maxX, x1);
                extent.maxY = std::max(extent.maxY, y1);
            }
            // The geometries read belong to the caller, so each is freed as soon as its box is
            // merged.
            GEOSGeom_destroy_r(h, geometry);
        }
    GEOS_finish_r(h);
    return extent;
}

// The features of the source shapefile in columns x rows copies (each
// shifted by the extent plus a tenth) written to a new shapefile; path
// returned. Layers tiled with one extent stay in step with each other.
std::string tiledCopy(const std::string& source, const std::string& name, int columns, int rows,
                      const Extent& extent)
{
    // A file that is already there is returned as it is, without reading the source. The name
    // therefore has to stand for the source, the tiling and the extent together; the callers put
    // the side or the number of copies into it.
    const std::string path = scratch() + "/" + name + ".shp";
    if (std::filesystem::exists(path))
        return path;
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> geometries = BenchOgrGeos::readGeometries(h, source);
    const double minX = extent.minX, minY = extent.minY, maxX = extent.maxX, maxY = extent.maxY;
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    // The layer type is taken from the first geometry, so a source is expected to hold one kind
    // only. Multipolygons go into a polygon layer and whatever is not a polygon into a line layer,
    // which fits a shapefile, as it keeps single and multipart shapes under one type. An empty
    // source gives an empty polygon layer.
    const int type = geometries.empty() ? GEOS_POLYGON : GEOSGeomTypeId_r(h, geometries.front());
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, name.c_str(), nullptr,
                                             type == GEOS_POLYGON || type == GEOS_MULTIPOLYGON ? wkbPolygon
                                                                                               : wkbLineString,
                                             nullptr);
    BenchOgrGeos::addField(layer, "ID", OFTInteger);
    struct Shift {
        double dx, dy;
    };
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            // The pitch is 1.1 times the extent, so neighbouring copies keep a gap of a tenth and
            // never meet. With an extent 1000 wide, column 3 moves by 3 * 1000 * 1.1 = 3300, which
            // is 100 past the end of column 2 at 3200. Copy 0, 0 stays where the source is.
            Shift shift{i * (maxX - minX) * 1.1, j * (maxY - minY) * 1.1};
            for (GEOSGeometry* geometry : geometries) {
                // Returns a new geometry and leaves the source as it was, so the same list serves
                // each tile. The lambda captures nothing because it has to convert to a plain C
                // callback; the shift reaches it through the user data pointer.
                GEOSGeometry* moved = GEOSGeom_transformXY_r(
                    h, geometry,
                    [](double* x, double* y, void* data) {
                        const Shift* s = static_cast<const Shift*>(data);
                        *x += s->dx;
                        *y += s->dy;
                        // A return of 0 would tell GEOS that the transform failed.
                        return 1;
                    },
                    &shift);
                OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
                // The feature takes over the OGR geometry and frees it when it is destroyed. The
                // GEOS geometry it was made from stays ours and is freed separately below.
                OGR_F_SetGeometryDirectly(feature, BenchOgrGeos::toOgr(h, moved));
                const OGRErr error = OGR_L_CreateFeature(layer, feature);
                (void)error;
                OGR_F_Destroy(feature);
                GEOSGeom_destroy_r(h, moved);
            }
        }
    // Closing flushes the layer to disk, so it has to come before the path is returned to callers
    // who open the file.
    GDALClose(dataset);
    for (GEOSGeometry* geometry : geometries)
        GEOSGeom_destroy_r(h, geometry);
    GEOS_finish_r(h);
    return path;
}

// The argument is the side of a square of copies, not their number: side 4 gives 16 copies of the
// parcels and side 13 gives 169. Side 1 reads the source file itself, with nothing written.
std::string parcels(int side)
{
    const std::string source = sharedPath("cadastre-cz", "parcely");
    return side == 1 ? source
                     : tiledCopy(source, "parcels" + std::to_string(side), side, side, extentOf({source}));
}

// Here the argument is the number of copies, laid out in two rows: 8 gives 4 columns by 2 rows. It
// has to be 1 or an even number, since copies / 2 drops the remainder and 3 would give only 2
// tiles.
std::string lines(const char* layer, int copies)
{
    const std::string source = sharedPath("liechtenstein", layer);
    if (copies == 1)
        return source;
    // One extent for roads and waterways together is used for whichever layer is asked for, the
    // admin areas included, so copy n of one layer lies over copy n of the others and the
    // crossings repeat in each tile. It is static, so the two files are scanned only once, at the
    // first tiled request.
    static const Extent both =
        extentOf({sharedPath("liechtenstein", "roads"), sharedPath("liechtenstein", "waterways")});
    return tiledCopy(source, std::string(layer) + std::to_string(copies), copies / 2, 2, both);
}

// The cast gives null when the loaded object is not a DataStore. What is opened here is given back
// by the callers through releaseDataStoreAndConnection, after the operator using it is gone.
DataStore* openStore(const std::string& path)
{
    return dynamic_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
}

// A new shapefile result layer with an ID field.
DataStore* createResult(const std::string& path, Vel::Geometries::GeometryType type)
{
    // Repeated iterations write to the same path, so the file of the previous one is removed
    // first. If there is none, remove does nothing.
    std::filesystem::remove(path);
    using namespace Vel::StoreCore;
    std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
    // The names given to SetFIDColumn and SetGeometryColumn have to match the fields added here,
    // FEA_UID and GEOMETRY. The positions 0, 1 and 2 follow the order of adding.
    schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FEA_UID");
    schema->AddField(1, Field::CreateField("ID", "", DataType_Int32, 10, 0, ""), true);
    schema->AddField(2, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(type);
    const std::string title = std::filesystem::path(path).stem().string();
    return Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_SHP, path.c_str(), title.c_str(), schema.get(), "", SpatialReferenceType_Uknown, true, false);
}

// ---- Shared arcs ---------------------------------------------------------------

double sharedArcsOurs(const std::string& input)
{
    // The timed work runs from opening the store to releasing it, so it takes in reading, building
    // the topology, selecting and writing.
    DataStore* store = openStore(input);
    DataStore* result = createResult(scratch() + "/ours_arcs.shp", Vel::Geometries::GeometryType_LineString);
    double length = 0.0;
    {
        // The operator works on both stores through pointers. The inner block ends its life before
        // the stores are released below. Topology, selection and export run in this order, each
        // using what the one before it left in the operator.
        Vel::OverlayOps::DataDuplicateArc op;
        op.addOriginDataStore(store);
        op.setResultDataStore(result);
        op.buildTopology();
        op.process();
        op.exportResultData();
        // The length is summed over the selected arcs in memory, not read back from the result
        // file. It has to be taken inside the block, while the operator and its arcs exist.
        for (const Vel::Algorithm::TopoArc* arc : op.getSelectedArcs())
            length += Vel::Algorithm::GeometryAlgorithm::cacGeometryLength(arc->getLineString());
    }
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    return length;
}

// Noded edges with how many of the indexed boundaries pass through their
// middle.
struct BoundaryIndex {
    // The vectors lines, prepared and tags run in parallel: position i is the same boundary in all
    // three, and i is also the item stored in the tree. Adding to one without the others breaks
    // the lookup in tagsAt.
    GEOSContextHandle_t h;
    std::vector<GEOSGeometry*> lines;
    std::vector<const GEOSPreparedGeometry*> prepared;
    std::vector<int> tags;
    GEOSSTRtree* tree;
    explicit BoundaryIndex(GEOSContextHandle_t handle) : h(handle), tree(GEOSSTRtree_create_r(handle, 10)) {}
    // The prepared geometries refer to the lines they were made from, so they are destroyed before
    // them.
    ~BoundaryIndex()
    {
        for (const GEOSPreparedGeometry* p : prepared)
            GEOSPreparedGeom_destroy_r(h, p);
        for (GEOSGeometry* g : lines)
            GEOSGeom_destroy_r(h, g);
        GEOSSTRtree_destroy_r(h, tree);
    }
    // Takes over the line, which the destructor frees, so a caller who needs it elsewhere passes a
    // clone there. Tags may repeat: the shared arcs give each parcel a tag of its own, the
    // crossing nodes give all lines of a layer the same one.
    void add(GEOSGeometry* line, int tag)
    {
        lines.push_back(line);
        tags.push_back(tag);
    }
    // To be called once, after the last add and before the first tagsAt. A GEOS STRtree takes no
    // more items once it has been queried, and a second call would append every prepared geometry
    // again and shift nothing into place.
    void build()
    {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            prepared.push_back(GEOSPrepare_r(h, lines[i]));
            // The index itself travels as the item pointer. Index 0 becomes a null pointer, which
            // the callback turns back into 0 and does not take for a missing item.
            GEOSSTRtree_insert_r(h, tree, lines[i], reinterpret_cast<void*>(i));
        }
    }
    // The tags of the lines within 1e-7 of the point.
    std::vector<int> tagsAt(double x, double y)
    {
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, x, y);
        struct Query {
            BoundaryIndex* index;
            const GEOSGeometry* point;
            std::vector<int> found;
        } query{this, point, {}};
        // The tree compares bounding boxes only, so the callback repeats the test on the real
        // line. A long diagonal boundary has a large box and comes up as a candidate for many
        // points it does not pass.
        GEOSSTRtree_query_r(
            h, tree, point,
            [](void* item, void* data) {
                Query* q = static_cast<Query*>(data);
                const std::size_t i = reinterpret_cast<std::size_t>(item);
                // The call returns 1 for within, 0 for not within and 2 for an error, so only an
                // exact 1 counts. A tolerance is needed because a noded or halved coordinate is
                // rounded and seldom lies exactly on the line.
                if (GEOSPreparedDistanceWithin_r(q->index->h, q->index->prepared[i], q->point, 1e-7) == 1)
                    q->found.push_back(q->index->tags[i]);
            },
            &query);
        GEOSGeom_destroy_r(h, point);
        // There is one entry for each line found, in the order the tree visits them, and a tag can
        // come more than once: one road meeting two waterways gives a 0 and two 1s.
        return query.found;
    }
};

// Takes the middle of the first segment, not of the whole edge: for (0,0), (4,0), (4,10) it gives
// (2,0). That is enough, since a noded edge is not crossed or joined between its ends, so one
// inner point speaks for all of it. An end point would not do, as other boundaries meet there. The
// edge needs at least two points.
void middleOf(GEOSContextHandle_t h, const GEOSGeometry* edge, double& x, double& y)
{
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, edge);
    double x0, y0, x1, y1;
    GEOSCoordSeq_getXY_r(h, sequence, 0, &x0, &y0);
    GEOSCoordSeq_getXY_r(h, sequence, 1, &x1, &y1);
    x = (x0 + x1) / 2;
    y = (y0 + y1) / 2;
}

// The layer handed out belongs to the dataset and is valid only until the caller closes it with
// GDALClose.
GDALDatasetH createOgrResult(const std::string& path, OGRwkbGeometryType type, OGRLayerH& layer)
{
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    // GDALDeleteDataset removes the files that go with the .shp as well, so an earlier iteration
    // leaves nothing behind. GDALCreate would otherwise meet an existing dataset.
    if (std::filesystem::exists(path))
        GDALDeleteDataset(driver, path.c_str());
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    layer = GDALDatasetCreateLayer(dataset, std::filesystem::path(path).stem().c_str(), nullptr, type, nullptr);
    BenchOgrGeos::addField(layer, "ID", OFTInteger);
    return dataset;
}

// The caller keeps the GEOS geometry; the feature owns only the OGR one made from it. The ID field
// is left unset, as the comparison looks at geometry alone.
void writeOgr(GEOSContextHandle_t h, OGRLayerH layer, const GEOSGeometry* geometry)
{
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetGeometryDirectly(feature, BenchOgrGeos::toOgr(h, geometry));
    // A refused feature shows in the written layer, not in the timing.
    const OGRErr error = OGR_L_CreateFeature(layer, feature);
    (void)error;
    OGR_F_Destroy(feature);
}

double sharedArcsGeos(const std::string& input)
{
    // The counterpart of sharedArcsOurs, again timed from reading to closing the result. An edge
    // counts as shared when the boundaries of at least two parcels pass through its middle.
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> polygons = BenchOgrGeos::readGeometries(h, input);
    BoundaryIndex index(h);
    std::vector<GEOSGeometry*> rings;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        GEOSGeometry* boundary = GEOSBoundary_r(h, polygons[i]);
        // Each boundary needs two owners: the collection below takes over the clone, the index the
        // boundary itself. The polygon is not needed after that and is freed at once.
        rings.push_back(GEOSGeom_clone_r(h, boundary));
        index.add(boundary, static_cast<int>(i));
        GEOSGeom_destroy_r(h, polygons[i]);
    }
    index.build();
    GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, rings.data(),
                                                    static_cast<unsigned>(rings.size()));
    // Noding splits the rings wherever they meet and yields an edge lying on two rings once, so a
    // border between two parcels adds its length a single time.
    GEOSGeometry* noded = GEOSNode_r(h, all);
    OGRLayerH layer = nullptr;
    GDALDatasetH dataset = createOgrResult(scratch() + "/geos_arcs.shp", wkbLineString, layer);
    double length = 0.0;
    // If noding fails there are no edges, and the result is an empty file with length 0.
    const int edges = noded != nullptr ? GEOSGetNumGeometries_r(h, noded) : 0;
    for (int i = 0; i < edges; ++i) {
        const GEOSGeometry* edge = GEOSGetGeometryN_r(h, noded, i);
        double x, y;
        middleOf(h, edge, x, y);
        // Each parcel has one boundary under its own tag, so the number of tags is the number of
        // parcels here. An edge on the outer rim of the cadastre finds only its own parcel and is
        // skipped.
        if (index.tagsAt(x, y).size() < 2)
            continue;
        double edgeLength = 0.0;
        GEOSLength_r(h, edge, &edgeLength);
        length += edgeLength;
        writeOgr(h, layer, edge);
    }
    GDALClose(dataset);
    GEOSGeom_destroy_r(h, noded);
    // Destroying the collection frees the ring clones with it, so they are not freed one by one.
    GEOSGeom_destroy_r(h, all);
    GEOS_finish_r(h);
    return length;
}

void BM_SharedArcs_Ours(benchmark::State& state)
{
    // The tiled input is made before the loop, so its cost stays out of the timing. The counter
    // shows the last iteration.
    const std::string input = parcels(static_cast<int>(state.range(0)));
    double length = 0.0;
    for (auto _ : state)
        length = sharedArcsOurs(input);
    state.counters["length"] = length;
}

void BM_SharedArcs_Geos(benchmark::State& state)
{
    const std::string input = parcels(static_cast<int>(state.range(0)));
    double length = 0.0;
    for (auto _ : state)
        length = sharedArcsGeos(input);
    state.counters["length"] = length;
}

// ---- Crossing nodes --------------------------------------------------------------

std::size_t crossingsOurs(const std::string& roads, const std::string& waterways)
{
    // Both layers are given to the operator twice, as intersection layers and as origin data, so
    // the same store pointers appear in both roles and are still released only once each.
    DataStore* a = openStore(roads);
    DataStore* b = openStore(waterways);
    DataStore* result = createResult(scratch() + "/ours_nodes.shp", Vel::Geometries::GeometryType_Point);
    std::size_t count = 0;
    {
        Vel::OverlayOps::DataIntersectionNode op;
        op.addIntersectionLayer(a);
        op.addIntersectionLayer(b);
        op.addOriginDataStore(a);
        op.addOriginDataStore(b);
        op.setResultDataStore(result);
        op.buildTopology();
        op.process();
        op.exportResultData();
        // Read while the operator is alive, since the selected nodes are reached through it.
        count = op.getSelectedNodes().size();
    }
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(b, true);
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(a, true);
    return count;
}

std::size_t crossingsGeos(const std::string& roads, const std::string& waterways)
{
    GEOSContextHandle_t h = GEOS_init_r();
    BoundaryIndex index(h);
    std::vector<GEOSGeometry*> all;
    // Roads get tag 0 and waterways tag 1. These values are used below as positions in a
    // two-element array, so a third layer would need a larger one.
    int tag = 0;
    for (const std::string& path : {roads, waterways}) {
        for (GEOSGeometry* line : BenchOgrGeos::readGeometries(h, path)) {
            all.push_back(GEOSGeom_clone_r(h, line));
            index.add(line, tag);
        }
        ++tag;
    }
    index.build();
    GEOSGeometry* collection =
        GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, all.data(), static_cast<unsigned>(all.size()));
    GEOSGeometry* noded = GEOSNode_r(h, collection);
    // Each node once, by its coordinates.
    std::map<std::pair<double, double>, bool> nodes;
    // The map serves as a set and its value is not used. Several edges end at the same crossing,
    // and their ends compare equal because noding gives them the same coordinates; without this a
    // crossing of two lines would be counted four times.
    const int edges = noded != nullptr ? GEOSGetNumGeometries_r(h, noded) : 0;
    for (int i = 0; i < edges; ++i) {
        const GEOSGeometry* edge = GEOSGetGeometryN_r(h, noded, i);
        const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, edge);
        unsigned size = 0;
        GEOSCoordSeq_getSize_r(h, sequence, &size);
        // Only the first and last points are nodes. The points between them are bends of a single
        // line.
        for (unsigned at : {0u, size - 1}) {
            double x, y;
            GEOSCoordSeq_getXY_r(h, sequence, at, &x, &y);
            nodes.emplace(std::make_pair(x, y), false);
        }
    }
    OGRLayerH layer = nullptr;
    GDALDatasetH dataset = createOgrResult(scratch() + "/geos_nodes.shp", wkbPoint, layer);
    std::size_t count = 0;
    for (const auto& node : nodes) {
        // A node is kept when both layers reach it. Tags 0 and 0 are a junction of two roads and
        // are dropped; 0 and 1 are a road meeting a waterway and are kept.
        bool layers[2] = {false, false};
        for (int found : index.tagsAt(node.first.first, node.first.second))
            layers[found] = true;
        if (!layers[0] || !layers[1])
            continue;
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, node.first.first, node.first.second);
        writeOgr(h, layer, point);
        GEOSGeom_destroy_r(h, point);
        ++count;
    }
    GDALClose(dataset);
    GEOSGeom_destroy_r(h, noded);
    GEOSGeom_destroy_r(h, collection);
    GEOS_finish_r(h);
    return count;
}

void BM_CrossingNodes_Ours(benchmark::State& state)
{
    // The argument is the number of copies as taken by lines(), so 8 runs on 4 by 2 tiles of both
    // layers, prepared outside the timed loop.
    const int copies = static_cast<int>(state.range(0));
    const std::string roads = lines("roads", copies);
    const std::string waterways = lines("waterways", copies);
    std::size_t count = 0;
    for (auto _ : state)
        count = crossingsOurs(roads, waterways);
    state.counters["points"] = static_cast<double>(count);
}

void BM_CrossingNodes_Geos(benchmark::State& state)
{
    const int copies = static_cast<int>(state.range(0));
    const std::string roads = lines("roads", copies);
    const std::string waterways = lines("waterways", copies);
    std::size_t count = 0;
    for (auto _ : state)
        count = crossingsGeos(roads, waterways);
    state.counters["points"] = static_cast<double>(count);
}

// ---- Polygon mosaic ----------------------------------------------------------------

struct MosaicInput {
    // Paths of the polygons to be cut and of the polygons laid into them.
    std::string origin;
    std::string patches;
};

// A value of 2 picks the land use, 0 the plain cadastre, and anything else the tiled one.
MosaicInput mosaicInput(int which)
{
    if (which == 2)
        return {sharedPath("liechtenstein", "landuse"), sharedPath("liechtenstein", "buildings")};
    const std::string origin = sharedPath("cadastre-cz", "parcely");
    const std::string patches = sharedPath("cadastre-cz", "budovy");
    if (which == 0)
        return {origin, patches};
    // Parcels and buildings are moved by the same extent. With an extent of its own each layer
    // would have a different pitch, and the buildings of the later tiles would drift off their
    // parcels.
    static const Extent both = extentOf({origin, patches});
    return {tiledCopy(origin, "mosaic_parcels8", 4, 2, both), tiledCopy(patches, "mosaic_buildings8", 4, 2, both)};
}

// Reads the written file back, so the figure covers what reached the disk and not what was
// computed. Features are summed one by one, so ground covered by two of them counts twice. It is
// called after the timed loop.
double shapefileArea(const std::string& path)
{
    GEOSContextHandle_t h = GEOS_init_r();
    double total = 0.0;
    for (GEOSGeometry* geometry : BenchOgrGeos::readGeometries(h, path)) {
        double area = 0.0;
        GEOSArea_r(h, geometry, &area);
        total += area;
        GEOSGeom_destroy_r(h, geometry);
    }
    GEOS_finish_r(h);
    return total;
}

void mosaicOurs(const MosaicInput& input, const std::string& out)
{
    // The origin store has to be open before the result is created, because the result borrows its
    // schema.
    DataStore* origin = openStore(input.origin);
    DataStore* patches = openStore(input.patches);
    std::filesystem::remove(out);
    DataStore* result = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        Vel::StoreCore::DatastoreType_SHP, out.c_str(), std::filesystem::path(out).stem().c_str(),
        origin->GetFeatureSchema(), "", Vel::StoreCore::SpatialReferenceType_Uknown, true, false);
    {
        // As with the other operators, the block ends this one before the three stores it points
        // at are released.
        Vel::OverlayOps::DataPolygonMosaic op;
        op.addOriginDataStore(origin);
        op.addMosaicDataStore(patches);
        op.addResultDataStore(result);
        op.buildTopology();
        op.process();
        op.exportResultData();
    }
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(patches, true);
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(origin, true);
}

// The patches touching each origin polygon, through an STRtree.
std::vector<std::vector<std::size_t> > touchingPatches(GEOSContextHandle_t h, const std::vector<GEOSGeometry*>& origin,
                                                       const std::vector<GEOSGeometry*>& patches)
{
    // The tree holds positions in patches, not geometries, so the list returned for origin[i] can
    // be used with whichever copy of the patches the caller has.
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (std::size_t i = 0; i < patches.size(); ++i)
        GEOSSTRtree_insert_r(h, tree, patches[i], reinterpret_cast<void*>(i));
    std::vector<std::vector<std::size_t> > touching(origin.size());
    for (std::size_t i = 0; i < origin.size(); ++i) {
        // An origin polygon may be tested against many patches, so it is prepared once and used
        // for all of them.
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, origin[i]);
        struct Query {
            GEOSContextHandle_t h;
            const GEOSPreparedGeometry* prepared;
            const std::vector<GEOSGeometry*>* patches;
            std::vector<std::size_t>* found;
        } query{h, prepared, &patches, &touching[i]};
        GEOSSTRtree_query_r(
            h, tree, origin[i],
            [](void* item, void* data) {
                Query* q = static_cast<Query*>(data);
                const std::size_t j = reinterpret_cast<std::size_t>(item);
                // Intersects also holds for a patch that only shares a border or a corner. Such a
                // polygon goes through the cut too and comes out covering the same ground.
                if (GEOSPreparedIntersects_r(q->h, q->prepared, (*q->patches)[j]) == 1)
                    q->found->push_back(j);
            },
            &query);
        GEOSPreparedGeom_destroy_r(h, prepared);
        // The tree returns candidates in its own order. Sorting puts the patches back into input
        // order, so the union below is fed the same way each time.
        std::sort(touching[i].begin(), touching[i].end());
    }
    GEOSSTRtree_destroy_r(h, tree);
    return touching;
}

void mosaicGeos(const MosaicInput& input, const std::string& out)
{
    // For a parcel of 100 square metres with a building of 30 wholly inside, the result holds a
    // remainder of 70 and the building of 30, so the area counter stays at 100.
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> origin = BenchOgrGeos::readGeometries(h, input.origin);
    std::vector<GEOSGeometry*> patches = BenchOgrGeos::readGeometries(h, input.patches);
    const std::vector<std::vector<std::size_t> > touching = touchingPatches(h, origin, patches);
    OGRLayerH layer = nullptr;
    GDALDatasetH dataset = createOgrResult(out, wkbPolygon, layer);
    for (std::size_t i = 0; i < origin.size(); ++i) {
        if (touching[i].empty()) {
            writeOgr(h, layer, origin[i]);
            continue;
        }
        std::vector<GEOSGeometry*> parts;
        // Clones are needed because the collection takes over its members, while the patches
        // themselves are written at the end and may touch further origin polygons.
        for (std::size_t j : touching[i])
            parts.push_back(GEOSGeom_clone_r(h, patches[j]));
        GEOSGeometry* collection = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                               static_cast<unsigned>(parts.size()));
        // The patches are merged first so that each origin polygon needs a single difference,
        // however many patches touch it or overlap each other.
        GEOSGeometry* merged = GEOSUnaryUnion_r(h, collection);
        GEOSGeometry* rest = merged != nullptr ? GEOSDifference_r(h, origin[i], merged) : nullptr;
        // An origin polygon wholly covered by patches leaves an empty remainder and gets no
        // feature. The test asks for an exact 0, as GEOSisEmpty_r returns 2 on an error.
        if (rest != nullptr && GEOSisEmpty_r(h, rest) == 0)
            writeOgr(h, layer, rest);
        GEOSGeom_destroy_r(h, rest);
        GEOSGeom_destroy_r(h, merged);
        GEOSGeom_destroy_r(h, collection);
    }
    // Each patch is written once and whole, including parts that lie outside the origin polygons.
    for (GEOSGeometry* patch : patches)
        writeOgr(h, layer, patch);
    GDALClose(dataset);
    for (GEOSGeometry* geometry : origin)
        GEOSGeom_destroy_r(h, geometry);
    for (GEOSGeometry* geometry : patches)
        GEOSGeom_destroy_r(h, geometry);
    GEOS_finish_r(h);
}

// The faces GEOSPolygonize_r makes of the noded boundaries of the touched
// origin polygons and the patches; their count.
std::size_t mosaicPolygonize(const MosaicInput& input)
{
    // No file is written here, only the faces are counted, so the timing covers reading, noding
    // and polygonizing without output.
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> origin = BenchOgrGeos::readGeometries(h, input.origin);
    std::vector<GEOSGeometry*> patches = BenchOgrGeos::readGeometries(h, input.patches);
    const std::vector<std::vector<std::size_t> > touching = touchingPatches(h, origin, patches);
    std::vector<GEOSGeometry*> boundaries;
    for (std::size_t i = 0; i < origin.size(); ++i)
        if (!touching[i].empty())
            boundaries.push_back(GEOSBoundary_r(h, origin[i]));
    for (GEOSGeometry* patch : patches)
        boundaries.push_back(GEOSBoundary_r(h, patch));
    GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, boundaries.data(),
                                                    static_cast<unsigned>(boundaries.size()));
    // The polygonizer expects lines that meet only at their ends, so the crossings of buildings
    // with parcel borders have to be made into nodes first.
    GEOSGeometry* noded = GEOSNode_r(h, all);
    std::size_t faces = 0;
    if (noded != nullptr) {
        // The call takes an array of geometries. One multipart line is enough, since the
        // polygonizer picks up the lines inside it.
        const GEOSGeometry* edges[] = {noded};
        GEOSGeometry* polygons = GEOSPolygonize_r(h, edges, 1);
        // Every bounded face counts, whichever layer it came from: a parcel with one building
        // inside gives two faces, the building and the ground around it. Gaps enclosed by other
        // polygons are faces as well, so the number is not a count of features.
        faces = polygons != nullptr ? static_cast<std::size_t>(GEOSGetNumGeometries_r(h, polygons)) : 0;
        GEOSGeom_destroy_r(h, polygons);
    }
    GEOSGeom_destroy_r(h, noded);
    GEOSGeom_destroy_r(h, all);
    for (GEOSGeometry* geometry : origin)
        GEOSGeom_destroy_r(h, geometry);
    for (GEOSGeometry* geometry : patches)
        GEOSGeom_destroy_r(h, geometry);
    GEOS_finish_r(h);
    return faces;
}

void BM_PolygonMosaic_Ours(benchmark::State& state)
{
    const MosaicInput input = mosaicInput(static_cast<int>(state.range(0)));
    const std::string out = scratch() + "/ours_mosaic.shp";
    for (auto _ : state)
        mosaicOurs(input, out);
    state.counters["area"] = shapefileArea(out);
}

void BM_PolygonMosaic_Geos(benchmark::State& state)
{
    const MosaicInput input = mosaicInput(static_cast<int>(state.range(0)));
    const std::string out = scratch() + "/geos_mosaic.shp";
    for (auto _ : state)
        mosaicGeos(input, out);
    state.counters["area"] = shapefileArea(out);
}

void BM_PolygonMosaic_GeosPolygonize(benchmark::State& state)
{
    const MosaicInput input = mosaicInput(static_cast<int>(state.range(0)));
    std::size_t faces = 0;
    for (auto _ : state)
        faces = mosaicPolygonize(input);
    state.counters["faces"] = static_cast<double>(faces);
}

// ---- Arcs cut at points ----------------------------------------------------------

const double kPointSplitTolerance = 1e-3;

// The points where the municipality boundaries cross the roads, and 10^4
// points near the roads (within the tolerance), written once to a point
// shapefile.
std::string pointSplitPoints(const std::string& roads, const std::string& admin, int copies)
{
    // The name holds only the number of copies, so the roads and areas passed in have to be the
    // ones belonging to that number. All point benchmarks of a size then cut at the same points.
    const std::string path = scratch() + "/cut_points" + std::to_string(copies) + ".shp";
    if (std::filesystem::exists(path))
        return path;
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> roadLines = BenchOgrGeos::readGeometries(h, roads);
    std::vector<GEOSGeometry*> rings;
    for (GEOSGeometry* area : BenchOgrGeos::readGeometries(h, admin)) {
        rings.push_back(GEOSBoundary_r(h, area));
        GEOSGeom_destroy_r(h, area);
    }
    // The collection for the union takes over its members, while the road lines themselves are
    // still needed for the generated points, hence the clones. The area boundaries are used only
    // once and go in directly.
    std::vector<GEOSGeometry*> roadClones;
    for (GEOSGeometry* line : roadLines)
        roadClones.push_back(GEOSGeom_clone_r(h, line));
    GEOSGeometry* roadAll =
        GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, roadClones.data(), static_cast<unsigned>(roadClones.size()));
    GEOSGeometry* ringAll =
        GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, rings.data(), static_cast<unsigned>(rings.size()));
    GEOSGeometry* roadUnion = GEOSUnaryUnion_r(h, roadAll);
    GEOSGeometry* ringUnion = GEOSUnaryUnion_r(h, ringAll);
    GEOSGeometry* crossing = GEOSIntersection_r(h, roadUnion, ringUnion);
    OGRLayerH layer = nullptr;
    GDALDatasetH dataset = createOgrResult(path, wkbPoint, layer);
    for (int i = 0; crossing != nullptr && i < GEOSGetNumGeometries_r(h, crossing); ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(h, crossing, i);
        // Where a boundary runs along a road the intersection is a line, not a point, and is left
        // out.
        if (GEOSGeomTypeId_r(h, part) == GEOS_POINT)
            writeOgr(h, layer, part);
    }
    // Generated points: spread over the roads, a little off each line.
    unsigned state = 12345;
    // A linear congruential generator with a fixed start, so the same roads give the same points
    // on each run. The unsigned product wraps around by definition. The lowest bits of such a
    // generator repeat after a few steps, so they are shifted away before the remainder is taken.
    for (int i = 0; i < 10000 && !roadLines.empty(); ++i) {
        state = state * 1103515245u + 12345u;
        GEOSGeometry* line = roadLines[(state >> 8) % roadLines.size()];
        state = state * 1103515245u + 12345u;
        // The fraction runs from 0 to 0.999 in steps of a thousandth, so a point can fall on the
        // start of a line but not on its end.
        GEOSGeometry* at = GEOSInterpolateNormalized_r(h, line, ((state >> 8) % 1000) / 1000.0);
        double x = 0, y = 0;
        GEOSGeomGetX_r(h, at, &x);
        GEOSGeomGetY_r(h, at, &y);
        GEOSGeom_destroy_r(h, at);
        // The offset of 0.0003 on both axes moves the point by at most about 0.00042, which is
        // inside the tolerance of 0.001. The point is off the line yet has to count as lying on
        // it, so an exact test would miss it.
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, x + 0.0003, y + 0.0003);
        writeOgr(h, layer, point);
        GEOSGeom_destroy_r(h, point);
    }
    GDALClose(dataset);
    // These may be null when a step failed. Destroying the two collections also frees the road
    // clones and the rings, while the road lines are freed on their own below.
    for (GEOSGeometry* geometry : {roadAll, ringAll, roadUnion, ringUnion, crossing})
        if (geometry != nullptr)
            GEOSGeom_destroy_r(h, geometry);
    for (GEOSGeometry* line : roadLines)
        GEOSGeom_destroy_r(h, line);
    GEOS_finish_r(h);
    return path;
}

std::size_t pointSplitOurs(const std::string& roads, const std::string& points)
{
    DataStore* lineStore = openStore(roads);
    DataStore* pointStore = openStore(points);
    DataStore* result = createResult(scratch() + "/ours_cut.shp", Vel::Geometries::GeometryType_LineString);
    std::size_t count = 0;
    {
        Vel::OverlayOps::DataPointSplitArc op;
        // This operator is run by process() alone, without the separate build and export calls of
        // the earlier ones.
        op.addOriginDataStore(lineStore);
        op.addPointDataStore(pointStore);
        op.addResultDataStore(result);
        op.setFuzzyTolerance(kPointSplitTolerance);
        op.setProcessMode(0x1 | 0x2);
        op.setBufferDistance(0.01);
        op.process();
        // The store to release is taken from the operator's own list after the run, so the pointer
        // created above is replaced if the list holds another one.
        if (!op.getResultDataStores().empty())
            result = op.getResultDataStores()[0];
        // Counts the arcs of the topology, not the features written. The topology is reached
        // through the operator, so this happens inside the block.
        count = static_cast<std::size_t>(op.getDataSpatialCheck()->getTopology()->getTopoArcsSize());
    }
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(pointStore, true);
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(lineStore, true);
    return count;
}

// The tree of pointSplitGeos stores the point geometries themselves as items, unlike
// BoundaryIndex, which stores positions. The pointers collected still belong to the point list.
void pointSplitCollect(void* item, void* out)
{
    static_cast<std::vector<const GEOSGeometry*>*>(out)->push_back(static_cast<const GEOSGeometry*>(item));
}

// An STRtree of the points, each candidate projected onto the line, the
// coordinates cut at the projected distances.
std::size_t pointSplitGeos(const std::string& roads, const std::string& points)
{
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> lineList = BenchOgrGeos::readGeometries(h, roads);
    std::vector<GEOSGeometry*> pointList = BenchOgrGeos::readGeometries(h, points);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (GEOSGeometry* point : pointList)
        GEOSSTRtree_insert_r(h, tree, point, point);
    OGRLayerH layer = nullptr;
    GDALDatasetH dataset = createOgrResult(scratch() + "/geos_cut.shp", wkbLineString, layer);
    std::size_t count = 0;
    for (GEOSGeometry* line : lineList) {
        // The box of the bare line would miss points lying just outside it, and a horizontal line
        // has a box without height. Buffering first widens it by about the tolerance; the true
        // distance is checked afterwards.
        GEOSGeometry* area = GEOSBuffer_r(h, line, kPointSplitTolerance, 2);
        GEOSGeometry* box = GEOSEnvelope_r(h, area);
        std::vector<const GEOSGeometry*> candidates;
        GEOSSTRtree_query_r(h, tree, box, pointSplitCollect, &candidates);
        std::vector<double> cuts;
        double length = 0;
        GEOSLength_r(h, line, &length);
        for (const GEOSGeometry* point : candidates) {
            double d = 0;
            if (GEOSDistance_r(h, point, line, &d) != 1 || d > kPointSplitTolerance)
                continue;
            const double at = GEOSProject_r(h, line, point);
            // Cuts within the tolerance of either end are dropped, as they would leave a piece
            // shorter than the tolerance. A line no longer than twice the tolerance is therefore
            // never cut.
            if (at > kPointSplitTolerance && at < length - kPointSplitTolerance)
                cuts.push_back(at);
        }
        // The walk below goes through the cuts once from the start of the line, so they have to be
        // in rising order. The length added at the end only marks the stop: the loop never cuts at
        // the last entry.
        std::sort(cuts.begin(), cuts.end());
        cuts.push_back(length);
        // Walk the coordinates, cutting at each distance.
        const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, line);
        unsigned size = 0;
        GEOSCoordSeq_getSize_r(h, sequence, &size);
        // Holds the coordinates since the last cut, and walked the length of the segments already
        // passed.
        std::vector<std::pair<double, double> > piece;
        double x0 = 0, y0 = 0;
        GEOSCoordSeq_getXY_r(h, sequence, 0, &x0, &y0);
        piece.emplace_back(x0, y0);
        double walked = 0;
        std::size_t next = 0;
        // Writes the current piece but does not empty it; the walk then starts the next one with
        // the cut point, so both pieces share that point.
        auto flush = [&]() {
            GEOSCoordSequence* out = GEOSCoordSeq_create_r(h, static_cast<unsigned>(piece.size()), 2);
            for (std::size_t k = 0; k < piece.size(); ++k)
                GEOSCoordSeq_setXY_r(h, out, static_cast<unsigned>(k), piece[k].first, piece[k].second);
            GEOSGeometry* written = GEOSGeom_createLineString_r(h, out);
            writeOgr(h, layer, written);
            GEOSGeom_destroy_r(h, written);
            ++count;
        };
        for (unsigned i = 1; i < size; ++i) {
            double x1 = 0, y1 = 0;
            GEOSCoordSeq_getXY_r(h, sequence, i, &x1, &y1);
            const double segment = std::hypot(x1 - x0, y1 - y0);
            // A loop and not a single test, since one segment may hold several cuts. For (0,0),
            // (10,0), (10,10) and a cut at 12, the first segment ends at 10 and is passed; in the
            // second f = (12 - 10) / 10 = 0.2 gives (10,2). The pieces are (0,0), (10,0), (10,2)
            // and (10,2), (10,10). A cut exactly on a vertex is taken at the start of the next
            // segment.
            while (next + 1 < cuts.size() && cuts[next] < walked + segment) {
                // A repeated vertex gives a segment of length 0, for which the division is
                // avoided.
                const double f = segment > 0 ? (cuts[next] - walked) / segment : 0;
                const std::pair<double, double> cut(x0 + f * (x1 - x0), y0 + f * (y1 - y0));
                piece.push_back(cut);
                flush();
                piece.assign(1, cut);
                ++next;
            }
            piece.emplace_back(x1, y1);
            walked += segment;
            x0 = x1;
            y0 = y1;
        }
        // Writes what is left after the last cut. A line without cuts comes out here whole, so
        // each line adds one piece more than it has cuts.
        flush();
        GEOSGeom_destroy_r(h, box);
        GEOSGeom_destroy_r(h, area);
    }
    GDALClose(dataset);
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry* geometry : lineList)
        GEOSGeom_destroy_r(h, geometry);
    for (GEOSGeometry* geometry : pointList)
        GEOSGeom_destroy_r(h, geometry);
    GEOS_finish_r(h);
    return count;
}

// GEOSNode_r of the roads with the boundary lines: the same crossing cuts.
std::size_t pointSplitNodeGeos(const std::string& roads, const std::string& admin)
{
    GEOSContextHandle_t h = GEOS_init_r();
    // The roads go straight into the collection, which takes them over, so there is no separate
    // list to free at the end.
    std::vector<GEOSGeometry*> all = BenchOgrGeos::readGeometries(h, roads);
    for (GEOSGeometry* area : BenchOgrGeos::readGeometries(h, admin)) {
        all.push_back(GEOSBoundary_r(h, area));
        GEOSGeom_destroy_r(h, area);
    }
    GEOSGeometry* collection =
        GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, all.data(), static_cast<unsigned>(all.size()));
    GEOSGeometry* noded = GEOSNode_r(h, collection);
    OGRLayerH layer = nullptr;
    GDALDatasetH dataset = createOgrResult(scratch() + "/geos_noded.shp", wkbLineString, layer);
    // The noding also splits roads where they meet each other, and the edges of the area
    // boundaries are written and counted too. The generated points play no part. The number is
    // therefore reported as edges and not as pieces.
    const int edges = noded != nullptr ? GEOSGetNumGeometries_r(h, noded) : 0;
    for (int i = 0; i < edges; ++i)
        writeOgr(h, layer, GEOSGetGeometryN_r(h, noded, i));
    GDALClose(dataset);
    GEOSGeom_destroy_r(h, noded);
    GEOSGeom_destroy_r(h, collection);
    GEOS_finish_r(h);
    return static_cast<std::size_t>(edges);
}

void BM_PointSplit_Ours(benchmark::State& state)
{
    const int copies = static_cast<int>(state.range(0));
    const std::string roads = lines("roads", copies);
    // The points are made before the loop, so neither tiling nor point generation is timed.
    const std::string points = pointSplitPoints(roads, lines("admin", copies), copies);
    std::size_t count = 0;
    for (auto _ : state)
        count = pointSplitOurs(roads, points);
    state.counters["pieces"] = static_cast<double>(count);
}

void BM_PointSplit_Geos(benchmark::State& state)
{
    const int copies = static_cast<int>(state.range(0));
    const std::string roads = lines("roads", copies);
    const std::string points = pointSplitPoints(roads, lines("admin", copies), copies);
    std::size_t count = 0;
    for (auto _ : state)
        count = pointSplitGeos(roads, points);
    state.counters["pieces"] = static_cast<double>(count);
}

void BM_PointSplit_GeosNode(benchmark::State& state)
{
    const int copies = static_cast<int>(state.range(0));
    const std::string roads = lines("roads", copies);
    const std::string admin = lines("admin", copies);
    std::size_t count = 0;
    for (auto _ : state)
        count = pointSplitNodeGeos(roads, admin);
    state.counters["edges"] = static_cast<double>(count);
}

// ---- Lines split at bends and points ----------------------------------------------

const double kSplitBreakLength = 20;
// In radians, as it is compared with the result of acos.
const double kSplitBreakAngle = 60 * M_PI / 180;

// A new shapefile result layer with the fields of the store.
DataStore* createResultLike(const std::string& path, DataStore* like)
{
    // The schema is borrowed from the given store, which has to be open at the call.
    std::filesystem::remove(path);
    const std::string title = std::filesystem::path(path).stem().string();
    return Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        Vel::StoreCore::DatastoreType_SHP, path.c_str(), title.c_str(), like->GetFeatureSchema(), "",
        Vel::StoreCore::SpatialReferenceType_Uknown, true, false);
}

std::size_t splitArcOurs(const std::string& roads, const std::string& waterways, const std::string& points,
                         unsigned char mode)
{
    DataStore* roadStore = openStore(roads);
    DataStore* waterStore = openStore(waterways);
    DataStore* pointStore = openStore(points);
    DataStore* roadResult = createResultLike(scratch() + "/ours_split_roads.shp", roadStore);
    DataStore* waterResult = createResultLike(scratch() + "/ours_split_water.shp", waterStore);
    std::size_t count = 0;
    {
        Vel::OverlayOps::DataSplitArc op;
        op.addOriginDataStore(roadStore);
        op.addOriginDataStore(waterStore);
        // The point store is both an origin and the source of the cuts. Only the two line layers
        // get a result store, so there are three origins and two results.
        op.addOriginDataStore(pointStore);
        op.addSplitDataStore(pointStore);
        op.addResultDataStore(roadResult);
        op.addResultDataStore(waterResult);
        op.setFuzzyTolerance(kPointSplitTolerance);
        op.setMemeoryLinkFIDs(true);
        op.setLinkArcStyle(7);
        op.setProcessMode(mode);
        op.setBreakLengthEpsilon(kSplitBreakLength);
        op.setBreakAngleEpsilon(kSplitBreakAngle);
        op.setBufferDistance(0.01);
        op.process();
        // The stores are picked up again by position, roads first and waterways second, matching
        // the order in which they were added. With any other number the ones created above are
        // kept.
        if (op.getResultDataStores().size() == 2) {
            roadResult = op.getResultDataStores()[0];
            waterResult = op.getResultDataStores()[1];
        }
        count = static_cast<std::size_t>(roadResult->GetFeatureCount(true) + waterResult->GetFeatureCount(true));
    }
    // Runs after the operator is gone, and releases the results before the inputs whose schemas
    // they were created from.
    for (DataStore* store : {roadResult, waterResult, pointStore, waterStore, roadStore})
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    return count;
}

// The plain bend pass: a line is cut at each vertex whose interior angle
// is below the angle and whose two segments are both longer than the
// length; the pieces written through OGR.
std::size_t splitBendsPlain(const std::string& input, const std::string& output)
{
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> lineList = BenchOgrGeos::readGeometries(h, input);
    OGRLayerH layer = nullptr;
    GDALDatasetH dataset = createOgrResult(output, wkbLineString, layer);
    std::size_t count = 0;
    for (GEOSGeometry* geometry : lineList) {
        // A single line counts as one part and is returned as its own part 0, so plain and
        // multipart lines take the same path. Parts with fewer than two points are skipped.
        for (int part = 0; part < GEOSGetNumGeometries_r(h, geometry); ++part) {
            const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, GEOSGetGeometryN_r(h, geometry, part));
            unsigned size = 0;
            if (sequence == nullptr || GEOSCoordSeq_getSize_r(h, sequence, &size) == 0 || size < 2)
                continue;
            std::vector<std::pair<double, double> > points(size);
            for (unsigned i = 0; i < size; ++i)
                GEOSCoordSeq_getXY_r(h, sequence, i, &points[i].first, &points[i].second);
            // Holds vertex positions. The first and last vertices are always in it, so each pair
            // of neighbouring entries is one piece and a line without bends comes out whole.
            std::vector<unsigned> cuts = {0};
            for (unsigned i = 1; i + 1 < size; ++i) {
                // Both vectors start at the vertex and point to its neighbours, so the angle
                // between them is the interior one: 180 degrees where the line runs straight on
                // and small at a hairpin. For (0,0), (100,0), (0,30) it is about 17 degrees at the
                // middle vertex, which is cut; a right angle is 90 and is not.
                const double ax = points[i - 1].first - points[i].first, ay = points[i - 1].second - points[i].second;
                const double bx = points[i + 1].first - points[i].first, by = points[i + 1].second - points[i].second;
                const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
                // This also removes segments of length 0, so the division by la * lb below is
                // always defined.
                if (la <= kSplitBreakLength || lb <= kSplitBreakLength)
                    continue;
                // Rounding can push the quotient slightly beyond 1 or -1, where acos gives NaN.
                // NaN compares false with the limit, so without the clamp a line doubling straight
                // back could go uncut.
                if (std::acos(std::max(-1.0, std::min(1.0, (ax * bx + ay * by) / (la * lb)))) < kSplitBreakAngle)
                    cuts.push_back(i);
            }
            cuts.push_back(size - 1);
            for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
                // The vertex at a cut belongs to both pieces, hence the plus one. Cuts 0, 3 and 5
                // give one piece of vertices 0 to 3 with four points and one of 3 to 5 with three.
                GEOSCoordSequence* out = GEOSCoordSeq_create_r(h, cuts[k + 1] - cuts[k] + 1, 2);
                for (unsigned i = cuts[k]; i <= cuts[k + 1]; ++i)
                    GEOSCoordSeq_setXY_r(h, out, i - cuts[k], points[i].first, points[i].second);
                GEOSGeometry* piece = GEOSGeom_createLineString_r(h, out);
                writeOgr(h, layer, piece);
                GEOSGeom_destroy_r(h, piece);
                ++count;
            }
        }
    }
    GDALClose(dataset);
    for (GEOSGeometry* geometry : lineList)
        GEOSGeom_destroy_r(h, geometry);
    GEOS_finish_r(h);
    return count;
}

struct SplitArcInput {
    std::string roads, waterways, points;
};

// The points are made from the roads and the area boundaries only. The waterways are cut by the
// same set, so they get cuts only where one of these points happens to lie on them.
SplitArcInput splitArcInput(int copies)
{
    const std::string roads = lines("roads", copies);
    return {roads, lines("waterways", copies), pointSplitPoints(roads, lines("admin", copies), copies)};
}

void BM_SplitArc_Topology(benchmark::State& state)
{
    // Same input and same operator as BM_SplitArc_Store; the two differ in the process mode alone.
    const SplitArcInput input = splitArcInput(static_cast<int>(state.range(0)));
    std::size_t count = 0;
    for (auto _ : state)
        count = splitArcOurs(input.roads, input.waterways, input.points, Vel::OverlayOps::DataSplitArc::kBendSplit);
    state.counters["pieces"] = static_cast<double>(count);
}

void BM_SplitArc_Store(benchmark::State& state)
{
    const SplitArcInput input = splitArcInput(static_cast<int>(state.range(0)));
    std::size_t count = 0;
    for (auto _ : state)
        count = splitArcOurs(input.roads, input.waterways, input.points, Vel::OverlayOps::DataSplitArc::kStoreMode);
    state.counters["pieces"] = static_cast<double>(count);
}

// The two baselines together: the GEOS point cuts of both layers and the
// plain bend pass over both.
void BM_SplitArc_Baselines(benchmark::State& state)
{
    // The counter adds up four passes. Each line is handled once for the points and once for the
    // bends, so an uncut line counts as two pieces. The two point passes write to the same file,
    // the later one replacing the earlier.
    const SplitArcInput input = splitArcInput(static_cast<int>(state.range(0)));
    std::size_t count = 0;
    for (auto _ : state)
        count = pointSplitGeos(input.roads, input.points) + pointSplitGeos(input.waterways, input.points)
            + splitBendsPlain(input.roads, scratch() + "/plain_bends_roads.shp")
            + splitBendsPlain(input.waterways, scratch() + "/plain_bends_water.shp");
    state.counters["pieces"] = static_cast<double>(count);
}

} // namespace

// The arguments are sides, so the runs have 1, 16 and 169 copies of the parcels. The number of
// iterations is fixed, since a run goes from file to file and is long enough to time by itself.
BENCHMARK(BM_SharedArcs_Ours)->Arg(1)->Arg(4)->Arg(13)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SharedArcs_Geos)->Arg(1)->Arg(4)->Arg(13)->Unit(benchmark::kMillisecond)->Iterations(3);
// From here on an argument of 8 is a number of copies and not a side, except for the mosaics,
// where the argument picks the data set.
BENCHMARK(BM_CrossingNodes_Ours)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CrossingNodes_Geos)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
// 0: Czech parcels and buildings, 1: 8 tiled copies of both, 2: Liechtenstein
// land use and buildings.
BENCHMARK(BM_PolygonMosaic_Ours)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PolygonMosaic_Geos)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PolygonMosaic_GeosPolygonize)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PointSplit_Ours)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PointSplit_Geos)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PointSplit_GeosNode)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SplitArc_Topology)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SplitArc_Store)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SplitArc_Baselines)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // The GDAL drivers have to be registered before a benchmark looks one up by name or opens a
    // file, which is why there is a main of its own here. The shared extents are read inside
    // functions on first use, so they too come after this call.
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
