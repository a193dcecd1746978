#pragma once

// What the polygon splitter tests share: polygon layers with a NAME text
// field built from shapes placed by offset, and the written parts read back
// by NAME with their areas.

#include "../RefineOpsTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <map>
#include <string>
#include <vector>

namespace PolygonSplitTestSupport {

using namespace RefineOpsTestSupport;

// The ring of a square of the side at (x, y).
inline std::string splitSquare(double x, double y, double side)
{
    const std::string x0 = std::to_string(x), y0 = std::to_string(y);
    const std::string x1 = std::to_string(x + side), y1 = std::to_string(y + side);
    return "(" + x0 + " " + y0 + ", " + x1 + " " + y0 + ", " + x1 + " " + y1 + ", " + x0 + " " + y1 + ", " + x0 + " "
        + y0 + ")";
}

// The square as a polygon.
inline std::string splitBox(double x, double y, double side)
{
    return "POLYGON (" + splitSquare(x, y, side) + ")";
}

// Two 20 x 20 squares joined by a corridor 3 wide and 20 long, at (x, y):
// with a width epsilon of 4 the corridor is thin and the squares wide.
inline std::string splitDumbbell(double x, double y)
{
    auto p = [&](double px, double py) { return std::to_string(x + px) + " " + std::to_string(y + py); };
    return "POLYGON ((" + p(0, 0) + ", " + p(20, 0) + ", " + p(20, 8.5) + ", " + p(40, 8.5) + ", " + p(40, 0) + ", "
        + p(60, 0) + ", " + p(60, 20) + ", " + p(40, 20) + ", " + p(40, 11.5) + ", " + p(20, 11.5) + ", " + p(20, 20)
        + ", " + p(0, 20) + ", " + p(0, 0) + "))";
}

// A bar 200 x 60 with a stem 8 wide and 140 long on its middle, at (x, y):
// with a width epsilon of 20 and its skeleton the stem is thin.
inline std::string splitBarWithStem(double x, double y)
{
    auto p = [&](double px, double py) { return std::to_string(x + px) + " " + std::to_string(y + py); };
    return "POLYGON ((" + p(0, 0) + ", " + p(200, 0) + ", " + p(200, 60) + ", " + p(104, 60) + ", " + p(104, 200)
        + ", " + p(96, 200) + ", " + p(96, 60) + ", " + p(0, 60) + ", " + p(0, 0) + "))";
}

// The skeleton of the bar with stem at (x, y): the bar's centre line and
// the stem's.
inline std::vector<std::string> splitBarSkeleton(double x, double y)
{
    auto p = [&](double px, double py) { return std::to_string(x + px) + " " + std::to_string(y + py); };
    return {"LINESTRING (" + p(10, 30) + ", " + p(100, 30) + ", " + p(190, 30) + ")",
            "LINESTRING (" + p(100, 30) + ", " + p(100, 195) + ")"};
}

// The written pieces: NAME -> areas, one entry a feature.
inline std::map<std::string, std::vector<double>> splitPiecesOf(DataStore* store)
{
    std::map<std::string, std::vector<double>> pieces;
    if (store == nullptr)
        return pieces;
    const int name = store->GetFeatureSchema()->GetFieldIndex("NAME");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        std::string key;
        if (name >= 0 && feature->Attributemap().find(name)) {
            const char* text = feature->Attributemap().at(name).toString();
            key = text != nullptr ? text : "";
        }
        pieces[key].push_back(Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry()));
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return pieces;
}

inline double splitTotal(const std::vector<double>& areas)
{
    double sum = 0;
    for (double a : areas)
        sum += a;
    return sum;
}

// A private folder with polygon layers that carry a NAME text field.
class PolygonSplitFolderTest : public RefineOpsFolderTest {
public:
    explicit PolygonSplitFolderTest(const char* prefix) : RefineOpsFolderTest(prefix) {}

    // One feature per (WKT, NAME) row, FIDs from 0; more fields when named
    // (the rows then give NAME only).
    DataStore* polygons(const std::string& name, const std::vector<std::pair<std::string, std::string>>& rows,
                        const std::vector<std::string>& fields = {"NAME"})
    {
        std::vector<TextRow> texts;
        for (const auto& row : rows)
            texts.push_back({row.first, {row.second}});
        return textLayer(name, Geometries::GeometryType_Polygon, fields, texts);
    }
};

} // namespace PolygonSplitTestSupport
