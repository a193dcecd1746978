/*
 * Turns short lists of coordinates or WKT texts into layers in the test's folder and turns written
 * layers back into plain values that can be compared with ==. Layers come from the folder fixture,
 * which keeps the stores, so tests hold bare pointers and do not free them. Reading moves the
 * store's single read position, so the readers here rewind it before and after their walk and must
 * not be called inside another walk over the same store.
 */
#pragma once

// What the point selection tests share: point (or any) layers built from
// (WKT, NAME) rows, outputs made after them, and the rows read back.

#include "../RefineOpsTestSupport.h"

#include <StoreCore/LastError.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace PointSelectTestSupport {

using namespace RefineOpsTestSupport;

// A written feature: its FID, geometry and NAME.
struct PointSelectRow {
    int fid;
    std::string wkt;
    std::string name;
};

inline std::vector<PointSelectRow> pointSelectRowsOf(DataStore* store)
{
    std::vector<PointSelectRow> rows;
    // A store without a NAME field gives an index below zero; its rows are still returned, with an
    // empty name.
    const int name = store->GetFeatureSchema()->GetFieldIndex("NAME");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        PointSelectRow row{feature->FID(), wktOf(feature->GetGeometry()), ""};
        if (name >= 0 && feature->Attributemap().find(name))
            row.name = feature->Attributemap().at(name).toString();
        rows.push_back(row);
        // The features handed out by GetNextFeature() belong to the caller, so the values are
        // copied into the row before the feature is destroyed.
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return rows;
}

inline std::vector<std::string> pointSelectNamesOf(DataStore* store)
{
    std::vector<std::string> names;
    for (const PointSelectRow& row : pointSelectRowsOf(store))
        names.push_back(row.name);
    return names;
}

// "POINT (x y)" rows named prefix0, prefix1, ...
inline std::vector<RefineOpsFolderTest::TextRow> pointSelectRows(const std::vector<std::pair<double, double>>& points,
                                                                 const std::string& prefix)
{
    std::vector<RefineOpsFolderTest::TextRow> rows;
    for (std::size_t k = 0; k < points.size(); ++k) {
        std::ostringstream text;
        // 17 significant digits bring a double back unchanged from its text; the default of 6
        // would turn 1234567.5 into 1.23457e+06.
        text.precision(17);
        text << "POINT (" << points[k].first << " " << points[k].second << ")";
        rows.push_back({text.str(), {prefix + std::to_string(k)}});
    }
    return rows;
}

// A lattice of columns x rows points, step apart, from (x0, y0).
inline std::vector<std::pair<double, double>> pointSelectLattice(int columns, int rows, double step, double x0 = 0.0,
                                                                  double y0 = 0.0)
{
    // Points run up one column before the next begins, so point (i, j) has index i * rows + j.
    // With 2 columns and 3 rows, index 3 is the foot of the second column.
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
            points.emplace_back(x0 + i * step, y0 + j * step);
    return points;
}

class PointSelectTest : public RefineOpsFolderTest {
public:
    explicit PointSelectTest(const char* prefix) : RefineOpsFolderTest(prefix) {}

    DataStore* pointLayer(const std::string& name, const std::vector<std::pair<double, double>>& points,
                          const std::string& prefix)
    {
        return textLayer(name, Geometries::GeometryType_Point, {"NAME"}, pointSelectRows(points, prefix));
    }
    DataStore* rowLayer(const std::string& name, Geometries::GeometryType type, const std::vector<TextRow>& rows)
    {
        return textLayer(name, type, {"NAME"}, rows);
    }
    // The name becomes a file in the same folder as the sources, so it has to differ from those of
    // the other layers in the test.
    DataStore* outputOf(DataStore* source, const std::string& name)
    {
        return emptyLike(source, m_data + "/" + name + ".shp");
    }
};

} // namespace PointSelectTestSupport
