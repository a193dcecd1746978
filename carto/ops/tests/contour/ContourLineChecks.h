#pragma once

// What a cartographer checks on traced contours, told by GEOS: lines that
// meet (cross or touch) another line, lines that are not simple, and open
// lines whose ends stop where the DEM goes on.

#include "ContourTestSupport.h"

#include <geos_c.h>

#include <cmath>
#include <functional>
#include <map>

namespace CartoOpsTests {

struct ContourFaults {
    size_t meetingPairs = 0;         // two lines with a point in common
    size_t meetingLevelPairs = 0;    // of them, lines of two levels
    size_t notSimple = 0;            // lines that cross or touch themselves
    size_t strandedEnds = 0;         // open-line ends where the DEM goes on
    size_t lines = 0;
};

inline std::ostream& operator<<(std::ostream& out, const ContourFaults& faults)
{
    return out << faults.lines << " lines: " << faults.meetingPairs << " meeting pairs (" << faults.meetingLevelPairs
               << " of two levels), " << faults.notSimple << " not simple, " << faults.strandedEnds
               << " stranded ends";
}

// endMayStop tells whether an open line may end at a point (at the grid
// border or beside no-data).
inline ContourFaults contourFaults(const std::vector<ReadLine>& lines,
    const std::function<bool(double, double)>& endMayStop)
{
    ContourFaults faults;
    faults.lines = lines.size();
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> geometries;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& points = lines[i].points;
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(points.size()), 2);
        for (size_t k = 0; k < points.size(); ++k)
            GEOSCoordSeq_setXY_r(h, sequence, static_cast<unsigned>(k), points[k].first, points[k].second);
        geometries.push_back(GEOSGeom_createLineString_r(h, sequence));
        GEOSSTRtree_insert_r(h, tree, geometries.back(), reinterpret_cast<void*>(i));
        if (GEOSisSimple_r(h, geometries.back()) != 1)
            ++faults.notSimple;
        if (!lines[i].closed()) {
            for (const auto& end : {points.front(), points.back()}) {
                if (!endMayStop(end.first, end.second))
                    ++faults.strandedEnds;
            }
        }
    }
    // Each pair is tested through the prepared form of its longer line: the
    // shorter one is then the only one whose segments are indexed again.
    std::vector<const GEOSPreparedGeometry*> prepared;
    for (GEOSGeometry* geometry : geometries)
        prepared.push_back(GEOSPrepare_r(h, geometry));
    struct Query {
        GEOSContextHandle_t h;
        const std::vector<const GEOSPreparedGeometry*>* prepared;
        const std::vector<GEOSGeometry*>* geometries;
        const std::vector<ReadLine>* lines;
        size_t self;
        ContourFaults* faults;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        Query query{h, &prepared, &geometries, &lines, i, &faults};
        GEOSSTRtree_query_r(h, tree, geometries[i],
            [](void* item, void* data) {
                Query& q = *static_cast<Query*>(data);
                const size_t other = reinterpret_cast<size_t>(item);
                if (other <= q.self)
                    return;
                const bool selfLonger = (*q.lines)[q.self].points.size() >= (*q.lines)[other].points.size();
                const size_t longer = selfLonger ? q.self : other;
                const size_t shorter = selfLonger ? other : q.self;
                if (GEOSPreparedIntersects_r(q.h, (*q.prepared)[longer], (*q.geometries)[shorter]) != 1)
                    return;
                ++q.faults->meetingPairs;
                if ((*q.lines)[other].height != (*q.lines)[q.self].height)
                    ++q.faults->meetingLevelPairs;
            },
            &query);
    }
    for (const GEOSPreparedGeometry* form : prepared)
        GEOSPreparedGeom_destroy_r(h, form);
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry* geometry : geometries)
        GEOSGeom_destroy_r(h, geometry);
    GEOS_finish_r(h);
    return faults;
}

// The nodes of a DEM on disk, for telling where an open line may end: on or
// within one cell of the outer rows and columns of nodes, or within one cell
// of a no-data node.
struct DemFrame {
    int rows = 0;
    int columns = 0;
    double transform[6] = {0, 1, 0, 0, 0, -1};
    std::vector<uint8_t> noData;  // by buffer row and column

    static DemFrame read(const std::string& path)
    {
        DemFrame frame;
        GDALAllRegister();
        GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
        EXPECT_NE(dataset, nullptr) << path;
        if (dataset == nullptr)
            return frame;
        frame.columns = GDALGetRasterXSize(dataset);
        frame.rows = GDALGetRasterYSize(dataset);
        GDALGetGeoTransform(dataset, frame.transform);
        GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
        int hasNoData = 0;
        const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
        std::vector<double> samples(static_cast<size_t>(frame.rows) * frame.columns);
        EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, frame.columns, frame.rows, samples.data(), frame.columns,
                      frame.rows, GDT_Float64, 0, 0),
            CE_None);
        frame.noData.assign(samples.size(), 0);
        for (size_t i = 0; i < samples.size(); ++i)
            frame.noData[i] = hasNoData != 0 && samples[i] == noData ? 1 : 0;
        GDALClose(dataset);
        return frame;
    }

    // Fractional column and buffer row of a point among the nodes (the cell
    // centres).
    double column(double x) const { return (x - transform[0]) / transform[1] - 0.5; }
    double row(double y) const { return (y - transform[3]) / transform[5] - 0.5; }

    bool mayStop(double x, double y) const
    {
        const double c = column(x);
        const double r = row(y);
        const double slack = 1.0 + 1e-9;
        if (c <= slack || c >= columns - 1 - slack || r <= slack || r >= rows - 1 - slack)
            return true;
        for (int rr = static_cast<int>(std::floor(r - 1)); rr <= static_cast<int>(std::ceil(r + 1)); ++rr) {
            for (int cc = static_cast<int>(std::floor(c - 1)); cc <= static_cast<int>(std::ceil(c + 1)); ++cc) {
                if (rr >= 0 && rr < rows && cc >= 0 && cc < columns && std::abs(rr - r) <= slack
                    && std::abs(cc - c) <= slack && noData[static_cast<size_t>(rr) * columns + cc] != 0)
                    return true;
            }
        }
        return false;
    }
};

// The total length of each level's lines.
inline std::map<double, double> lengthByLevel(const std::vector<ReadLine>& lines)
{
    std::map<double, double> lengths;
    for (const ReadLine& line : lines) {
        double length = 0.0;
        for (size_t k = 1; k < line.points.size(); ++k)
            length += std::hypot(line.points[k].first - line.points[k - 1].first,
                line.points[k].second - line.points[k - 1].second);
        lengths[line.height] += length;
    }
    return lengths;
}

} // namespace CartoOpsTests
