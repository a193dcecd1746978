// The GEOS peer of mission 87: every building minus the buffers of the
// roads near it (each road `width` wide, half on either side, ending flat
// where the road ends), the roads found through an STRtree of their
// buffers, written through OGR with the buildings' fields.
//   CutMissionGeos <buildings.shp> <roads.shp> <width> <output.shp>

#include "../common/OgrGeos.h"

#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Flat ends and round joins, the road buffer mission 87 cuts with.
constexpr int kCutGeosQuadrantSegments = 8;

// Carries the result of one tree query through the void pointer of the callback. The pointers are
// borrowed: the buffers stay owned by the list in main.
struct CutGeosHits {
    std::vector<const GEOSGeometry*> found;
};

// Called by GEOS once per candidate; item is the buffer pointer that was stored with the tree
// entry.
void cutGeosCollect(void* item, void* data)
{
    static_cast<CutGeosHits*>(data)->found.push_back(static_cast<const GEOSGeometry*>(item));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: CutMissionGeos <buildings.shp> <roads.shp> <width> <output.shp>\n");
        return 2;
    }
    GDALAllRegister();
    GEOSContextHandle_t h = GEOS_init_r();
    // GEOS buffers by a distance to either side of the line, so a width of 2 becomes a radius of
    // 1.
    const double radius = std::atof(argv[3]) / 2.0;
    std::vector<GEOSGeometry*> roads = BenchOgrGeos::readGeometries(h, argv[2]);
    GEOSBufferParams* params = GEOSBufferParams_create_r(h);
    GEOSBufferParams_setEndCapStyle_r(h, params, GEOSBUF_CAP_FLAT);
    GEOSBufferParams_setJoinStyle_r(h, params, GEOSBUF_JOIN_ROUND);
    GEOSBufferParams_setQuadrantSegments_r(h, params, kCutGeosQuadrantSegments);
    std::vector<GEOSGeometry*> buffers;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (GEOSGeometry* road : roads) {
        GEOSGeometry* buffer = GEOSBufferWithParams_r(h, road, params, radius);
        // A road whose buffer fails is left out and cuts nothing.
        if (buffer == nullptr)
            continue;
        buffers.push_back(buffer);
        // The tree keeps only the pointer, so the buffers have to outlive it. All inserts come
        // before the first query, because an STRtree is built then and takes no more entries.
        GEOSSTRtree_insert_r(h, tree, buffer, buffer);
    }
    GDALDatasetH in = GDALOpenEx(argv[1], GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (in == nullptr)
        return 1;
    OGRLayerH layer = GDALDatasetGetLayer(in, 0);
    std::vector<OGRFeatureH> features;
    std::vector<GEOSGeometry*> buildings;
    BenchOgrGeos::readFeatures(h, layer, features, buildings);
    std::vector<OGRFeatureH> pieces;
    for (size_t i = 0; i < buildings.size(); ++i) {
        CutGeosHits hits;
        // The query compares bounding boxes only, so a hit need not touch the building; the
        // difference then takes nothing away from it.
        GEOSSTRtree_query_r(h, tree, buildings[i], cutGeosCollect, &hits);
        GEOSGeometry* kept = nullptr;
        if (hits.found.empty()) {
            kept = GEOSGeom_clone_r(h, buildings[i]);
        } else {
            std::vector<GEOSGeometry*> parts;
            // The collection takes ownership of its members, while the originals are still needed
            // by the tree and by later buildings, hence the clones.
            for (const GEOSGeometry* hit : hits.found)
                parts.push_back(GEOSGeom_clone_r(h, hit));
            GEOSGeometry* collection = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parts.data(),
                static_cast<unsigned int>(parts.size()));
            // Uniting first merges buffers that overlap at junctions, so one difference per
            // building is enough.
            GEOSGeometry* united = GEOSUnaryUnion_r(h, collection);
            kept = GEOSDifference_r(h, buildings[i], united);
            GEOSGeom_destroy_r(h, united);
            GEOSGeom_destroy_r(h, collection);
        }
        // One feature per polygon piece, as the mission writes them.
        const int count = kept != nullptr ? GEOSGetNumGeometries_r(h, kept) : 0;
        // A road right through a building leaves a multipolygon of two parts and so two pieces. An
        // uncut polygon counts as one part, and a building covered entirely gives only an empty
        // result, which is skipped.
        for (int k = 0; k < count; ++k) {
            const GEOSGeometry* part = GEOSGetGeometryN_r(h, kept, k);
            if (GEOSisEmpty_r(h, part) || GEOSGeomTypeId_r(h, part) != GEOS_POLYGON)
                continue;
            // Cloning the feature gives each piece the building's attributes; the piece then owns
            // the new geometry.
            OGRFeatureH piece = OGR_F_Clone(features[i]);
            OGR_F_SetGeometryDirectly(piece, BenchOgrGeos::toOgr(h, part));
            pieces.push_back(piece);
        }
        if (kept != nullptr)
            GEOSGeom_destroy_r(h, kept);
        GEOSGeom_destroy_r(h, buildings[i]);
        OGR_F_Destroy(features[i]);
    }
    // The layer belongs to the open dataset, so writing has to come before GDALClose.
    const long written = BenchOgrGeos::writeFeaturesLike(pieces, layer, argv[4], "pieces");
    std::printf("%ld\n", written);
    GDALClose(in);
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry* buffer : buffers)
        GEOSGeom_destroy_r(h, buffer);
    for (GEOSGeometry* road : roads)
        GEOSGeom_destroy_r(h, road);
    GEOSBufferParams_destroy_r(h, params);
    GEOS_finish_r(h);
    return 0;
}
