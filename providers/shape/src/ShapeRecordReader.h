#pragma once

#include <StoreCore/DateTime.h>

#include <shapefil.h>

#include <string>

namespace Vel {
namespace Geometries {
class Geometry;
}

namespace StoreCore {

class Feature;
class FeatureSchema;
class ShapeTextCodec;

// Turns one shapefile record (a shape record of the ".shp" and a record of
// the ".dbf") into a Feature of the layer schema. Geometries are two-
// dimensional: Z and M values are not read.
class ShapeRecordReader {
public:
    // Null for a FID outside the files' records or a deleted record. Either
    // handle may be null; fields marked ignored are not read (so a schema
    // with every attribute ignored reads the shape alone).
    // A record whose shape is damaged (shapelib refuses it: a part index or
    // point count out of its bounds) or holds a coordinate that is not a
    // finite number is refused too: null, with why in *refusal.
    static Feature* readFeature(SHPHandle shp, DBFHandle dbf, FeatureSchema* schema, int fid,
                                const ShapeTextCodec* codec, std::string* refusal = nullptr);

    // The geometry of a shape record, or null for a null or empty shape and
    // for a refused one (see readFeature; why in *refusal, set only then).
    static Geometries::Geometry* readShape(SHPHandle shp, int fid, std::string* refusal = nullptr);
    static Geometries::Geometry* shapeToGeometry(const SHPObject& record);

    // A "D" column's text: YYYYMMDD, hhmmss, YYYYMMDDhhmmss, or those
    // written with "/", "-" or ":" between one- or two-digit parts. Any other
    // text gives a value with every part unset.
    static DateTime parseDateTime(const char* text);

    ShapeRecordReader() = delete;

private:
    static Geometries::Geometry* readPolygon(const SHPObject& record);
    static Geometries::Geometry* readMultiPatch(const SHPObject& record);
};

}  // namespace StoreCore
}  // namespace Vel
