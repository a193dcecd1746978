// The representative points of the Liechtenstein buildings oriented to the
// roads, thinned by the label boxes of their names and picked at 200 m
// grid nodes. A sanitizer build reads the part around Vaduz.

#include "PointSelectTestSupport.h"

#include <RefineOps/PointAngle/DataPointReferencePolygonOriAngle.h>
#include <RefineOps/PointSelect/DataGridPointSelector.h>
#include <RefineOps/PointSelect/DataPointLabelSelect.h>

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/Point.h>

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>

namespace {

using namespace PointSelectTestSupport;

constexpr double kThinOrientPi = 3.14159265358979323846;

// Attribute values stay as texts so that a value that was never written, an empty text, differs
// from a written 0.
struct ThinOrientPoint {
    double x;
    double y;
    std::string name;
    std::string angle;
    std::string position;
};

// Serves the outputs of both tests, though none of them has to hold all three fields: one that the
// schema lacks reads as empty. Features whose geometry is not a point are left out, which the
// count checks in the tests would show.
std::vector<ThinOrientPoint> thinOrientPointsOf(DataStore* store)
{
    std::vector<ThinOrientPoint> points;
    FeatureSchema* schema = store->GetFeatureSchema();
    const int name = schema->GetFieldIndex("NAME");
    const int angle = schema->GetFieldIndex("ANGLE");
    const int position = schema->GetFieldIndex("POS");
    auto text = [](Feature* feature, int field) {
        return field >= 0 && feature->Attributemap().find(field)
                   ? std::string(feature->Attributemap().at(field).toString())
                   : std::string();
    };
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const auto* p = dynamic_cast<const Geometries::Point*>(feature->GetGeometry());
        if (p != nullptr)
            points.push_back({p->getX(), p->getY(), text(feature, name), text(feature, angle), text(feature, position)});
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return points;
}

class PointThinOrientRealDataTest : public PointSelectTest {
public:
    PointThinOrientRealDataTest() : PointSelectTest("refineops-thinorient-data") {}

    // Makes the point layer that both tests work on: one interior point for a building, with the
    // building's name as NAME. A skip raised here also keeps the test body from running, so the
    // tests can rely on roads and points being set.
    void SetUp() override
    {
        PointSelectTest::SetUp();
        const char* window = liechtensteinTestWindow();
        if (!copySharedLayer("liechtenstein", "buildings", window) || !copySharedLayer("liechtenstein", "roads", window))
            GTEST_SKIP() << "the Liechtenstein layers are not there";
        DataStore* buildings = openShapefile(m_data + "/buildings.shp");
        roads = openShapefile(m_data + "/roads.shp");
        ASSERT_TRUE(buildings && roads);
        const int name = buildings->GetFeatureSchema()->GetFieldIndex("name");
        std::vector<TextRow> rows;
        buildings->ResetReading();
        while (Feature* feature = buildings->GetNextFeature()) {
            GeometryPtr point(Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(
                feature->GetGeometry(), true));
            const auto* p = dynamic_cast<const Geometries::Point*>(point.get());
            if (p != nullptr) {
                std::ostringstream text;
                // Full precision matters here, as the angles computed later from these coordinates
                // are compared to within 1e-9 degrees.
                text.precision(17);
                text << "POINT (" << p->getX() << " " << p->getY() << ")";
                // Buildings without a name keep their point, with an empty NAME.
                const char* label = name >= 0 && feature->Attributemap().find(name)
                                        ? feature->Attributemap().at(name).toString()
                                        : nullptr;
                rows.push_back({text.str(), {label != nullptr ? label : ""}});
            }
            Feature::DestroyFeature(feature);
        }
        points = textLayer("points", Geometries::GeometryType_Point, {"NAME"}, rows);
        ASSERT_TRUE(points);
        ASSERT_GT(rows.size(), 100u);
    }

    // The outputs are closed, then opened by ogrinfo.
    void expectOgrOpens(const std::vector<std::pair<DataStore*, std::string>>& outputs)
    {
        std::vector<long> counts;
        for (const auto& output : outputs)
            counts.push_back(output.first->GetFeatureCount(true));
        releaseAll();
        for (std::size_t k = 0; k < outputs.size(); ++k)
            EXPECT_EQ(ogrFeatureCount(m_data + "/" + outputs[k].second + ".shp", outputs[k].second), counts[k])
                << outputs[k].second;
    }

    DataStore* roads = nullptr;
    DataStore* points = nullptr;
};

TEST_F(PointThinOrientRealDataTest, BuildingPointsTurnedToTheNearestRoad)
{
    constexpr double kBuffer = 50.0;
    // Reports with EXPECT_TRUE because the lambda returns a store, and an ASSERT would need a void
    // function. The angle object ends with the call, while the output stays with the fixture.
    auto run = [this](const std::string& name) {
        DataStore* out = textLayer(name, Geometries::GeometryType_Point, {"NAME", "ANGLE"}, {});
        std::unique_ptr<Vel::RefineOps::DataPointReferencePolygonOriAngle> angle(
            Vel::RefineOps::DataPointReferencePolygonOriAngle::create());
        angle->addSourceLayer(points);
        angle->addDstLayer(out);
        angle->addReferenceLineLayer(roads);
        angle->setBufferEpsilon(kBuffer);
        angle->setAngleField("ANGLE");
        EXPECT_TRUE(angle->process()) << LastError::text();
        return out;
    };
    DataStore* first = run("oriented_a");
    DataStore* second = run("oriented_b");
    const std::vector<ThinOrientPoint> oriented = thinOrientPointsOf(first);
    // Orienting drops no point: those without a road in reach are written too, with an empty
    // angle.
    EXPECT_EQ(oriented.size(), static_cast<std::size_t>(points->GetFeatureCount(true)));

    // The nearest road by GEOS among those meeting the point's buffer (a
    // square: the buffers have square caps), or twice the buffer when none
    // does.
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(geos);
    // The tree keeps only pointers to the lines. This vector owns them, so they have to outlive
    // the queries and be destroyed separately at the end.
    std::vector<GEOSGeometry*> lines;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(geos, 10);
    roads->ResetReading();
    while (Feature* feature = roads->GetNextFeature()) {
        if (GEOSGeometry* line = GEOSWKTReader_read_r(geos, reader, wktOf(feature->GetGeometry()).c_str())) {
            lines.push_back(line);
            GEOSSTRtree_insert_r(geos, tree, line, line);
        }
        Feature::DestroyFeature(feature);
    }
    roads->ResetReading();
    // The tree's callback is a plain C function and cannot capture, so the context, the square and
    // the result list travel through its void pointer.
    struct Query {
        GEOSContextHandle_t geos;
        const GEOSGeometry* square;
        std::vector<const GEOSGeometry*> met;
    };
    // The tree compares bounding boxes only, so a long diagonal road can be reported without
    // coming near the square. The exact test in the callback removes such roads; it compares with
    // 1 because GEOS answers 2 on an error. The returned pointers refer to the lines, so they stay
    // valid after the square is destroyed.
    auto meeting = [&](double x, double y, double half) {
        Query query{geos, GEOSGeom_createRectangle_r(geos, x - half, y - half, x + half, y + half), {}};
        GEOSSTRtree_query_r(
            geos, tree, query.square,
            [](void* item, void* data) {
                auto* q = static_cast<Query*>(data);
                if (GEOSIntersects_r(q->geos, q->square, static_cast<const GEOSGeometry*>(item)) == 1)
                    q->met.push_back(static_cast<const GEOSGeometry*>(item));
            },
            &query);
        GEOSGeom_destroy_r(geos, const_cast<GEOSGeometry*>(query.square));
        return query.met;
    };
    std::size_t checked = 0;
    std::size_t without = 0;
    for (const ThinOrientPoint& p : oriented) {
        std::vector<const GEOSGeometry*> met = meeting(p.x, p.y, kBuffer);
        // The wider square, 100 m to each side instead of 50, is tried only when the first meets
        // no road. A road found in the first square is therefore not compared with those further
        // out.
        if (met.empty())
            met = meeting(p.x, p.y, 2 * kBuffer);
        // A point with no road in either square must have been written without an angle. The loop
        // moves on before a GEOS point is made, so there is nothing to free.
        if (met.empty()) {
            EXPECT_EQ(p.angle, "") << p.x << " " << p.y;
            ++without;
            continue;
        }
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos, p.x, p.y);
        const GEOSGeometry* nearest = nullptr;
        double d = 0.0;
        for (const GEOSGeometry* line : met) {
            double own = 0.0;
            GEOSDistance_r(geos, line, point, &own);
            // The null test lets the first road set the distance. With equal distances the road
            // met first stays.
            if (nearest == nullptr || own < d) {
                nearest = line;
                d = own;
            }
        }
        // On the road itself the two nearest points coincide and give no direction, so such points
        // are not checked.
        if (d > 1e-6) {
            GEOSCoordSequence* pair = GEOSNearestPoints_r(geos, nearest, point);
            double nx = 0.0;
            double ny = 0.0;
            // The pair holds the nearest point on the first geometry given at index 0, here the
            // one on the road.
            GEOSCoordSeq_getXY_r(geos, pair, 0, &nx, &ny);
            GEOSCoordSeq_destroy_r(geos, pair);
            // atan2 counts counter-clockwise from east, from -pi to pi, and negative results are
            // lifted by a full turn. The written angle runs clockwise in degrees: a road due north
            // has az = pi / 2 and expects 270, one due south has az = 3 pi / 2 and expects 90, and
            // one due east expects 360 rather than 0.
            double az = std::atan2(ny - p.y, nx - p.x);
            if (az < 0)
                az += 2 * kThinOrientPi;
            double expected = (2 * kThinOrientPi - az) * 180.0 / kThinOrientPi;
            if (expected > 360.0)
                expected -= 360.0;
            ASSERT_FALSE(p.angle.empty()) << p.x << " " << p.y;
            EXPECT_NEAR(std::strtod(p.angle.c_str(), nullptr), expected, 1e-9) << p.x << " " << p.y;
            ++checked;
        }
        GEOSGeom_destroy_r(geos, point);
    }
    // The tree goes before the lines it points to, and the context last, as the other destroy
    // calls still need it.
    GEOSSTRtree_destroy_r(geos, tree);
    for (GEOSGeometry* line : lines)
        GEOSGeom_destroy_r(geos, line);
    GEOSWKTReader_destroy_r(geos, reader);
    GEOS_finish_r(geos);
    std::cout << "building points " << oriented.size() << ", angles checked " << checked << ", beyond the roads "
              << without << "\n";
    // Guards against a loop that skipped nearly everything: more than half of the points must have
    // had their angle compared.
    EXPECT_GT(checked, oriented.size() / 2);

    std::vector<std::string> a;
    std::vector<std::string> b;
    for (const ThinOrientPoint& p : oriented)
        a.push_back(p.angle);
    for (const ThinOrientPoint& p : thinOrientPointsOf(second))
        b.push_back(p.angle);
    // The angles are compared as texts, so the second run has to repeat the first digit for digit
    // and in the same order.
    EXPECT_EQ(a, b);
    expectOgrOpens({{first, "oriented_a"}, {second, "oriented_b"}});
}

TEST_F(PointThinOrientRealDataTest, BuildingPointsThinnedByNameLabelsAndGridNodes)
{
    constexpr double kFont = 10.0;
    constexpr double kMin = 5.0;
    // The POS field is missing from a copy of points, so the selector's own output store is
    // adopted and returned in place of out. This happens inside the lambda, because the selector
    // that names the store ends with it.
    auto labels = [this](const std::string& name) {
        DataStore* out = outputOf(points, name);
        std::unique_ptr<Vel::RefineOps::DataPointLabelSelect> select(Vel::RefineOps::DataPointLabelSelect::create());
        select->addSourceLayer(points);
        select->addOutputLayer(out);
        select->setProceeMode(2);
        select->setMinDistance(kMin, kMin);
        select->setNameField("NAME");
        select->setFontSize(kFont);
        select->setResEnvelopeModeField("POS");
        EXPECT_TRUE(select->process()) << LastError::text();
        return adoptReplacedIn(m_stores, out, select->getDstDataStores()[0]);
    };
    auto grid = [this](const std::string& name) {
        DataStore* out = outputOf(points, name);
        std::unique_ptr<Vel::RefineOps::DataGridPointSelector> select(Vel::RefineOps::DataGridPointSelector::create());
        select->addSourceLayer(points);
        select->addOutputLayer(out);
        select->setGridXSize(200.0);
        select->setGridYSize(200.0);
        select->setWellShape(true);
        // 90 m is less than half the 200 m spacing, so the areas around two neighbouring nodes
        // cannot meet and a point can belong to one node at most.
        select->setBufferWidth(90.0);
        EXPECT_TRUE(select->select()) << LastError::text();
        return out;
    };
    DataStore* labelA = labels("labels_a");
    DataStore* labelB = labels("labels_b");
    DataStore* gridA = grid("grid_a");
    DataStore* gridB = grid("grid_b");

    // Each kept label box beside its point at the written position.
    struct Box {
        double minX, minY, maxX, maxY;
    };
    std::vector<Box> boxes;
    const std::vector<ThinOrientPoint> kept = thinOrientPointsOf(labelA);
    for (const ThinOrientPoint& p : kept) {
        // Rebuilds the box from the written name, so the empty line break and the row length of 7
        // have to match what the selector uses when it is given neither. A point with an empty
        // name still has a box of one full row, 70 by 10 at this font.
        const Vel::RefineOps::LabelBoxSize size = Vel::RefineOps::labelBoxSize(p.name, "", 7, kFont);
        // A zero width means that there is no name box, and the minimum distances give the box
        // instead.
        const double a = size.width != 0.0 ? size.width : kMin;
        const double b = size.width != 0.0 ? size.height : kMin;
        const int position = std::atoi(p.position.c_str());
        // The positions are single bits that run counter-clockwise from the right: 1 right, 2
        // upper right, 4 above, and on to 128 at the lower right. The box centre moves by half a
        // side, so the box touches its point. Position 2 with a 70 by 10 box shifts the centre by
        // 35 and 5, which makes the point its lower left corner.
        const double dx = (position & (1 | 2 | 128)) != 0 ? a / 2 : (position & (8 | 16 | 32)) != 0 ? -a / 2 : 0.0;
        const double dy = (position & (2 | 4 | 8)) != 0 ? b / 2 : (position & (32 | 64 | 128)) != 0 ? -b / 2 : 0.0;
        // Position 0 would centre the box on the point, which mode 2 must not write. An empty text
        // also reads as 0, so a missing POS field fails here too.
        ASSERT_NE(position, 0);
        boxes.push_back({p.x + dx - a / 2, p.y + dy - b / 2, p.x + dx + a / 2, p.y + dy + b / 2});
    }
    // Sorted by left edge, the inner loop below can stop at the first box that begins beyond the
    // right edge of box i, as those after it begin no earlier. The slack of 1e-9 lets boxes share
    // an edge without counting as overlapping.
    std::sort(boxes.begin(), boxes.end(), [](const Box& l, const Box& r) { return l.minX < r.minX; });
    std::size_t overlaps = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size() && boxes[j].minX < boxes[i].maxX - 1e-9; ++j)
            if (boxes[j].minY < boxes[i].maxY - 1e-9 && boxes[i].minY < boxes[j].maxY - 1e-9)
                ++overlaps;
    EXPECT_EQ(overlaps, 0u);
    EXPECT_GT(kept.size(), 0u);
    // Without a dropped point the overlap check would say little about the selection, so some have
    // to be missing.
    EXPECT_LT(kept.size(), static_cast<std::size_t>(points->GetFeatureCount(true)));

    // A kept point lies within 90 m of exactly one node of the 200 m
    // lattice over the points' extent.
    Vel::RefineOps::GridNodeLayout layout;
    const Geometries::Envelope extent = points->GetExtent(false);
    // The layout is computed again from the extent of the same points and the same 200 m steps as
    // in the grid lambda; if one of them changes, the other has to follow.
    ASSERT_TRUE(Vel::RefineOps::gridNodeLayout(extent.getMinX(), extent.getMinY(), extent.getMaxX(), extent.getMaxY(),
                                               200.0, 200.0, 0.0, 0.0, true, layout));
    std::map<std::pair<long, long>, int> perNode;
    const std::vector<ThinOrientPoint> picked = thinOrientPointsOf(gridA);
    // Rounding finds the nearest node. A point within 90 m of a node is at most 0.45 steps away in
    // x and y, below the 0.5 at which it would round to the next one.
    for (const ThinOrientPoint& p : picked)
        ++perNode[{std::lround((p.x - layout.x0) / 200.0), std::lround((p.y - layout.y0) / 200.0)}];
    int fullest = 0;
    for (const auto& node : perNode)
        fullest = std::max(fullest, node.second);
    // Exactly 1 also fails when nothing was picked, as fullest would then remain 0.
    EXPECT_EQ(fullest, 1);
    std::cout << "building points " << points->GetFeatureCount(true) << ", kept by labels " << kept.size()
              << ", at grid nodes " << picked.size() << "\n";

    auto rows = [](DataStore* store) {
        std::vector<std::string> out;
        for (const PointSelectRow& row : pointSelectRowsOf(store))
            out.push_back(row.wkt + "|" + row.name);
        return out;
    };
    // Repeated runs must agree in geometry, name and order. The label position is not part of
    // these rows.
    EXPECT_EQ(rows(labelA), rows(labelB));
    EXPECT_EQ(rows(gridA), rows(gridB));
    expectOgrOpens({{labelA, "labels_a"}, {labelB, "labels_b"}, {gridA, "grid_a"}, {gridB, "grid_b"}});
}

} // namespace
