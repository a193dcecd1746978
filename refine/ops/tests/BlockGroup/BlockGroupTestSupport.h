#pragma once

// What the block-group tests share: fields as blocks (squares of a grid),
// ditches across them, and the operator made and released by the test.

#include "../RefineOpsTestSupport.h"

#include <RefineOps/BlockGroup/DataPolylineDirGroup.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace BlockGroupTestSupport {

using Vel::RefineOps::DataPolylineDirGroup;

inline std::string blockSquare(double x0, double y0, double size)
{
    const std::string a = std::to_string(x0), b = std::to_string(y0), c = std::to_string(x0 + size),
                      d = std::to_string(y0 + size);
    return "POLYGON ((" + a + " " + b + ", " + c + " " + b + ", " + c + " " + d + ", " + a + " " + d + ", " + a
        + " " + b + "))";
}

// count upright ditches across the square field at x0, y0 (side size),
// evenly spaced, each 5 short of the field's edges.
inline std::vector<std::string> blockDitches(double x0, double y0, double size, int count)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
        const std::string x = std::to_string(x0 + size * i / (count + 1));
        lines.push_back("LINESTRING (" + x + " " + std::to_string(y0 + 5) + ", " + x + " "
                        + std::to_string(y0 + size - 5) + ")");
    }
    return lines;
}

// The length of the lines (WKT) and that of their union: the two differ
// where lines overlap.
inline std::pair<double, double> blockLengthAndUnionLength(const std::vector<std::string>& lines)
{
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
    std::vector<GEOSGeometry*> parts;
    double total = 0;
    for (const std::string& line : lines) {
        GEOSGeometry* g = GEOSWKTReader_read_r(context, reader, line.c_str());
        if (g == nullptr)
            continue;
        double length = 0;
        GEOSLength_r(context, g, &length);
        total += length;
        parts.push_back(g);
    }
    GEOSGeometry* all = GEOSGeom_createCollection_r(context, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                    static_cast<unsigned>(parts.size()));
    GEOSGeometry* merged = GEOSUnaryUnion_r(context, all);
    double unionLength = 0;
    GEOSLength_r(context, merged, &unionLength);
    GEOSGeom_destroy_r(context, merged);
    GEOSGeom_destroy_r(context, all);
    GEOSWKTReader_destroy_r(context, reader);
    GEOS_finish_r(context);
    return {total, unionLength};
}

struct DirGroupRelease {
    void operator()(DataPolylineDirGroup* op) const { DataPolylineDirGroup::destroy(op); }
};
using DirGroupPtr = std::unique_ptr<DataPolylineDirGroup, DirGroupRelease>;

inline DirGroupPtr makeDirGroup()
{
    return DirGroupPtr(DataPolylineDirGroup::create());
}

} // namespace BlockGroupTestSupport
