#pragma once

// Fixtures of the residential merge and split tests: the topology operator fixtures
// (a private provider folder, layers from WKT with a CODE field, shared real
// layers copied in) plus rectangles, the lines a result layer holds and a
// tolerant comparison of vertices.

#include "../topology/TopologyOperatorTestSupport.h"

#include <CartoOps/settlement/RespAndReslMerge.h>

#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <StoreCore/Field.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ResidentialTests {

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

// One point layer, one line layer, the areas, the tool layer (may be null)
// and the two outputs handed to the merge, points angled by ANGLE.
inline void setMergeLayers(CartoKernel::RespAndReslMerge& op, DataStore* points, DataStore* lines, DataStore* areas,
                           DataStore* tools, DataStore* lineOutput, DataStore* pointOutput)
{
    CartoKernel::RespAndReslMerge::StoreList pointLayers;
    pointLayers.push_back(points);
    CartoKernel::RespAndReslMerge::StoreList lineLayers;
    lineLayers.push_back(lines);
    op.setPointLayers(pointLayers);
    op.setLineLayers(lineLayers);
    op.setPolygonLayer(areas);
    op.setToolLayer(tools);
    op.setResLineLayer(lineOutput);
    op.setResPointLayer(pointOutput);
    op.setPointAngleFieldName("ANGLE");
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

// A residential point: its place, its angle in degrees (none when NaN) and
// its CODE.
struct ResidentialPoint {
    double x = 0.0;
    double y = 0.0;
    double angle = std::nan("");
    int code = 0;
};

class ResidentialTest : public TopoOpsTest {
protected:
    // Residential areas: one rectangle feature each (x0, y0, x1, y1), or a
    // polygon or multipolygon in WKT.
    DataStore* areaLayer(const std::string& name, const std::vector<std::vector<double>>& rectangles)
    {
        std::vector<std::string> wkts;
        for (const std::vector<double>& r : rectangles)
            wkts.push_back(rectangleWkt(r[0], r[1], r[2], r[3]));
        return layerOf(name.c_str(), Geometries::GeometryType_Polygon, wkts);
    }

    // Residential points with an ANGLE field (degrees); a point given as
    // WKT text in wkt goes in as it stands (a multipoint).
    DataStore* pointLayer(const std::string& name, const std::vector<ResidentialPoint>& points,
                          const std::vector<std::string>& wkts = {})
    {
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(1, Field::CreateField("CODE", "", DataType_Int32, 10, 0, ""), true);
        schema->AddField(2, Field::CreateField("ANGLE", "", DataType_Double, 20, 6, ""), true);
        schema->AddField(3, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_Point);
        DataStore* store = sqliteLayer(name.c_str(), schema.get(), "", SpatialReferenceType_Uknown, false);
        EXPECT_NE(store, nullptr) << name;
        if (store == nullptr)
            return nullptr;
        const auto add = [&](const std::string& text, double angle, int code) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(code));
            if (!std::isnan(angle))
                feature.AddAttribute(2, Variant(angle));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(text.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << text;
        };
        for (const ResidentialPoint& point : points) {
            std::ostringstream text;
            text.precision(17);
            text << "POINT(" << point.x << " " << point.y << ")";
            add(text.str(), point.angle, point.code);
        }
        for (const std::string& text : wkts)
            add(text, 30.0, 99);
        store->ResetReading();
        return store;
    }

    // The geometries of the store as WKT in reading order.
    static std::vector<std::string> wktsInOrder(DataStore* store)
    {
        std::vector<std::string> texts;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            char* text = feature->GetGeometry() != nullptr
                             ? GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry())
                             : nullptr;
            texts.push_back(text != nullptr ? text : "");
            GeosBridge::GeometryAlgo::freeBuffer(text);
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return texts;
    }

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

} // namespace ResidentialTests
