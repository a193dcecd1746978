#pragma once

// Fixtures of the settlement operator tests: the topology operator fixtures
// (a private provider folder, layers from WKT with a CODE field, shared real
// layers copied in) plus rectangles, the lines a result layer holds and a
// tolerant comparison of vertices.

#include "../topology/TopologyOperatorTestSupport.h"

#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace SettlementTests {

using namespace CartoTopologyTests;
using Geometries::Point;

// The axis-parallel rectangle as polygon WKT.
inline std::string rectangleWkt(double x0, double y0, double x1, double y1)
{
    std::ostringstream text;
    text.precision(17);
    text << "POLYGON((" << x0 << " " << y0 << "," << x1 << " " << y0 << "," << x1 << " " << y1 << "," << x0 << " "
         << y1 << "," << x0 << " " << y0 << "))";
    return text.str();
}

struct WrittenLine {
    int code = -1;
    std::vector<Point> points;
};

// The vertices agree within the tolerance, in order.
inline void expectSameVertices(const std::vector<Point>& got, const std::vector<Point>& want, const std::string& what,
                               double tolerance = 1e-6)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].getX(), want[i].getX(), tolerance) << what << " vertex " << i;
        EXPECT_NEAR(got[i].getY(), want[i].getY(), tolerance) << what << " vertex " << i;
    }
}

class SettlementTest : public TopoOpsTest {
protected:
    // The line features of the store in reading order, with their CODE.
    static std::vector<WrittenLine> writtenLines(DataStore* store)
    {
        std::vector<WrittenLine> lines;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            WrittenLine line;
            const AttributeMap& values = feature->Attributemap();
            line.code = values.find(1) ? values.at(1).toInt32() : -1;
            const Geometries::Geometry* geometry = feature->GetGeometry();
            if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_LineString) {
                for (const Point& point : static_cast<const Geometries::LineString*>(geometry)->getPoints())
                    line.points.push_back(point);
            }
            lines.push_back(line);
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return lines;
    }
};

} // namespace SettlementTests
