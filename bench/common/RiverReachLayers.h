#pragma once

// River reaches written by OGR for the river benchmarks: a line layer with
// an ID and a NAME field ("reach <index mod 1000>"), one feature a reach.

#include "RiverTrees.h"

#include <gdal.h>
#include <ogr_api.h>

#include <string>

namespace BenchRivers {

// The layer in the dataset with the ID and NAME fields; null when OGR
// refused it.
inline OGRLayerH createReachLayer(GDALDatasetH dataset, const char* name)
{
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, name, nullptr, wkbLineString, nullptr);
    if (layer == nullptr)
        return nullptr;
    OGRFieldDefnH id = OGR_Fld_Create("ID", OFTInteger);
    OGR_L_CreateField(layer, id, TRUE);
    OGR_Fld_Destroy(id);
    OGRFieldDefnH text = OGR_Fld_Create("NAME", OFTString);
    OGR_Fld_SetWidth(text, 32);
    OGR_L_CreateField(layer, text, TRUE);
    OGR_Fld_Destroy(text);
    return layer;
}

// One feature of the reach; false when OGR refused it.
inline bool addReach(OGRLayerH layer, const RiverPath& path, int index)
{
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetFieldInteger(feature, 0, index);
    OGR_F_SetFieldString(feature, 1, ("reach " + std::to_string(index % 1000)).c_str());
    OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
    for (const Vel::Geometries::Point& p : path)
        OGR_G_AddPoint_2D(line, p.getX(), p.getY());
    OGR_F_SetGeometryDirectly(feature, line);
    const bool added = OGR_L_CreateFeature(layer, feature) == OGRERR_NONE;
    OGR_F_Destroy(feature);
    return added;
}

} // namespace BenchRivers
