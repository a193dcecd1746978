/*
 * Builds small polygon set inputs, runs them through the grid or the GEOS operator and turns a
 * result layer into rows that compare directly. A test makes its stores with the fixture, puts
 * them into a PolySetRun, calls run() and reads the result store back with polySetRowsOf(). Both
 * operators get the same stores and class fields through one template, so a test can hold their
 * results against each other. The stores are passed as plain pointers, and the run does not free
 * them.
 */
#pragma once

// Small SQLite layers (TAG, CLS) for the polygon set operators, the rows a
// result layer holds, and one run of either operator over store lists.

#include "../match/MatchTestSupport.h"

#include <OverlayOps/operator/OperatorFrame.h>
#include <OverlayOps/polygonset/DataPolygonOperator.h>
#include <OverlayOps/polygonset/DataPolygonOperatorGeos.h>

#include <GeosBridge/GeometryAlgo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace OverlayOpsTests {

// (TAG, area or length rounded to 1e-3) of each feature, sorted.
typedef std::vector<std::pair<std::string, double> > PolySetRows;

// Sorting at the end makes the rows independent of the order in which an operator writes its
// features. A layer without TAG still gives one row per feature, with an empty tag.
inline PolySetRows polySetRowsOf(DataStore* store)
{
    const int key = store->GetFeatureSchema()->GetFieldIndex("TAG");
    PolySetRows rows;
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
        // The index is tested first, so a missing field (negative index) does not reach the
        // attribute map, and find() comes before at() for a feature that has no such attribute.
        const char* text
            = key >= 0 && feature.Attributemap().find(key) ? feature.Attributemap().at(key).toString() : nullptr;
        const Geometries::Geometry* g = feature.GetGeometry();
        const double area = GeosBridge::GeometryAlgo::getArea(g);
        // Shapes without area, such as lines, are measured by length instead. Rounding hides small
        // numeric differences: 12.34567 becomes 12345.67, then 12346, then 12.346.
        const double measure = area > 0 ? area : GeosBridge::GeometryAlgo::getLength(g);
        rows.emplace_back(text != nullptr ? text : "", std::round(measure * 1000) / 1000);
        return true;
    }));
    std::sort(rows.begin(), rows.end());
    return rows;
}

enum class PolySetKind { Grid, Geos };

inline const char* polySetKindName(PolySetKind kind) { return kind == PolySetKind::Grid ? "grid" : "geos"; }

// Stores, an operation (or an offset when offset is set) and the export,
// through one operator. Returns what the export returned.
struct PolySetRun {
    std::vector<DataStore*> subjects;
    std::vector<DataStore*> clips;
    std::vector<DataStore*> results;
    int op = 2;
    const char* subjectClass = nullptr;
    const char* clipClass = nullptr;
    // When set, delta and offsetUnion are used and op is ignored.
    bool offset = false;
    double delta = 0;
    bool offsetUnion = false;

    template <class Operator>
    void fill(Operator& op_) const
    {
        for (DataStore* s : subjects)
            op_.addSubjectDataStore(s);
        for (DataStore* s : clips)
            op_.addClipDataStore(s);
        for (DataStore* s : results)
            op_.addResultDataStore(s);
        op_.setSubjectClassifyFieldName(subjectClass);
        op_.setClipClassifyFieldName(clipClass);
    }

    // The count is taken before the export and is written even if that export fails. Without
    // result stores nothing is exported and the run returns true, which suits tests that want just
    // the count.
    bool run(PolySetKind kind, size_t* resultCount = nullptr) const
    {
        if (kind == PolySetKind::Grid) {
            OverlayOps::DataPolygonOperator grid;
            fill(grid);
            if (offset)
                grid.offsetGeometry(delta, OverlayOps::DataPolygonOperator::Round,
                    OverlayOps::DataPolygonOperator::ClosedPolygon, offsetUnion);
            else
                grid.execute(op);
            if (resultCount != nullptr)
                *resultCount = grid.getResultGeometries().size();
            return results.empty() || grid.exportResultData();
        }
        OverlayOps::DataPolygonOperatorGeos geos;
        fill(geos);
        if (offset)
            geos.offsetGeometry(delta, 8, 1, 1, 5, offsetUnion);
        else
            geos.execute(op);
        if (resultCount != nullptr)
            *resultCount = geos.getResultGeometries().size();
        return results.empty() || geos.exportResultData();
    }
};

class PolySetLayerTest : public MatchLayerTest {
protected:
    // Rows are (TAG, shape); CLS is passed as null.
    DataStore* polySetLayer(const char* name, const std::vector<std::pair<const char*, const char*> >& rows,
        Geometries::GeometryType type = Geometries::GeometryType_Polygon)
    {
        std::vector<MatchLayerRow> table;
        for (const auto& row : rows)
            table.push_back({{row.first, nullptr}, row.second});
        return matchTextLayer(name, type, {"TAG", "CLS"}, table);
    }
    // Rows of (TAG, CLS, shape).
    DataStore* polySetClassLayer(const char* name, const std::vector<std::vector<const char*> >& rows)
    {
        std::vector<MatchLayerRow> table;
        // Each inner list needs three entries, as they are indexed without a length check.
        for (const auto& row : rows)
            table.push_back({{row[0], row[1]}, row[2]});
        return matchTextLayer(name, Geometries::GeometryType_Polygon, {"TAG", "CLS"}, table);
    }
    DataStore* polySetEmpty(const char* name) { return polySetLayer(name, {}); }
};

} // namespace OverlayOpsTests
