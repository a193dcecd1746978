#pragma once

#include <shapefil.h>

#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}

namespace StoreCore {

class Feature;
class FeatureSchema;
class Field;
class ShapeTextCodec;
class Variant;

// Writes one Feature into a shapefile record (a shape record of the ".shp"
// and a record of the ".dbf"). Every Z written is 0 and no M is written.
class ShapeRecordWriter {
public:
    // Writes the geometry at FID (-1 appends); a null or empty geometry
    // gives a null-shape record. Polygon rings are written as the format
    // wants them: exteriors clockwise, holes counter-clockwise. Returns the
    // record number, or -1 when the geometry does not fit the file's shape
    // type or the FID is not a record of the file.
    static int writeShape(SHPHandle shp, int fid, const Geometries::Geometry* geometry);

    // Whether writing the geometry at FID would leave the record stored
    // there byte for byte as it is. Only two-dimensional records with
    // vertices are compared; any other gives false and is written.
    static bool sameShape(SHPHandle shp, int fid, const Geometries::Geometry* geometry);

    // Writes the feature at its FID (-1 appends, and the feature then gets
    // the new FID). The values go to the layer's columns by position when
    // the feature has the layer's own schema (or none), and to the columns
    // of the same names when it has another schema. Texts are converted to
    // the layer's code page; a text that cannot be converted makes the
    // write fail before anything is written (message in error). Returns the
    // FID, or -1.
    static int writeFeature(SHPHandle shp, DBFHandle dbf, const FeatureSchema* layerSchema, Feature* feature,
                            const ShapeTextCodec* codec, std::string& error);

    // A DateTime value as a "D" column holds it: YYYYMMDD for a date,
    // hhmmss for a time, YYYYMMDDhhmmss for both.
    static std::string dateTimeText(const Variant& value);

    ShapeRecordWriter() = delete;

private:
    // One value bound for one column, prepared before anything is written.
    struct Cell {
        enum Kind { Number, Integer, Text };
        int column;
        Kind kind;
        double number;
        long long integer;
        std::string text;
        // How a text is cut to the column width without splitting a
        // character: UTF-8, or a double-byte code page such as GBK.
        bool utf8;
        bool doubleByte;
        // A text that needs no conversion, read in place from the feature
        // (which outlives the write) instead of copied into text.
        const char* borrowed = nullptr;
    };

    static bool planCells(const FeatureSchema* layerSchema, const Feature& feature, const ShapeTextCodec* codec,
                          std::vector<Cell>& cells, std::string& error);
    static bool makeCell(const Variant& value, const Field& field, int column, int featureEncoding,
                         int layerEncoding, const ShapeTextCodec* codec, std::vector<Cell>& cells,
                         std::string& error);
    static void addDefaultCell(const Field& field, int column, std::vector<Cell>& cells);
    // Starts the record fid when it is the next one of the table (see the
    // definition); the cells' values then go into it.
    static void startRecord(DBFHandle dbf, int fid, const std::vector<Cell>& cells);
    static void putCell(DBFHandle dbf, int fid, const Cell& cell);
};

}  // namespace StoreCore
}  // namespace Vel
