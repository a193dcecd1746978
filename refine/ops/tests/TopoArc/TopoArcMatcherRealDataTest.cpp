#include "../RefineOpsTestSupport.h"

#include <RefineOps/TopoArc/TopoArcMatcher.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The roads of Liechtenstein cut into two map sheets at a north-south line,
// the western pieces' ends at the border pulled back 1 to 3 m, matched
// along the border (mission 133 with a 5 m buffer).

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::TopoArcMatcher;

const double kMatcherDataBuffer = 5.0;
const double kMatcherDataTolerance = 0.01;

using MatcherDataPoint = std::pair<double, double>;

// osm_id -> the end points of the features' lines.
std::multimap<std::string, MatcherDataPoint> matcherDataEnds(DataStore* store)
{
    std::multimap<std::string, MatcherDataPoint> ends;
    const int field = store->GetFeatureSchema()->GetFieldIndex("osm_id");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const std::string id = std::string(feature->Attributemap().at(field).toString());
        for (const Geometries::LineString* line : linePartsOf(feature->GetGeometry())) {
            ends.emplace(id, MatcherDataPoint(line->getStart().getX(), line->getStart().getY()));
            ends.emplace(id, MatcherDataPoint(line->getEnd().getX(), line->getEnd().getY()));
        }
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return ends;
}

// osm_id and WKT of every feature that lies farther than the distance from
// the border (or of every feature).
std::multiset<std::string> matcherDataFar(DataStore* store, double border, double distance)
{
    std::multiset<std::string> far;
    const int field = store->GetFeatureSchema()->GetFieldIndex("osm_id");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const Geometries::Envelope box = feature->GetGeometry()->getEnvelope();
        if (box.getMaxX() < border - distance || box.getMinX() > border + distance)
            far.insert(std::string(feature->Attributemap().at(field).toString()) + " "
                       + wktOf(feature->GetGeometry()));
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return far;
}

class TopoArcMatcherRealDataTest : public RefineOpsFolderTest {
public:
    TopoArcMatcherRealDataTest() : RefineOpsFolderTest("refineops-matcherdata") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        if (!copySharedLayer("liechtenstein", "roads", liechtensteinTestWindow()))
            GTEST_SKIP() << "the Liechtenstein roads are missing";
        ASSERT_TRUE(makeSheets());
    }

    // The two sheets and the border line; the cut points whose western end
    // was pulled back, by osm_id.
    bool makeSheets()
    {
        DataStore* roads = openShapefile(m_data + "/roads.shp");
        if (roads == nullptr)
            return false;
        const Geometries::Envelope extent = roads->GetExtent(true);
        m_border = (extent.getMinX() + extent.getMaxX()) / 2.0;
        const double south = extent.getMinY() - 10;
        const double north = extent.getMaxY() + 10;
        GeometryPtr west(Geometries::Envelope(extent.getMinX() - 10, south, m_border, north).toPolygon());
        GeometryPtr east(Geometries::Envelope(m_border, south, extent.getMaxX() + 10, north).toPolygon());
        m_west = emptyLike(roads, m_data + "/west.shp");
        m_east = emptyLike(roads, m_data + "/east.shp");
        char edge[160];
        std::snprintf(edge, sizeof edge, "LINESTRING (%.17g %.17g, %.17g %.17g)", m_border, south, m_border, north);
        m_edge = lineLayer("border", {edge});
        const int field = roads->GetFeatureSchema()->GetFieldIndex("osm_id");
        roads->ResetReading();
        while (Feature* feature = roads->GetNextFeature()) {
            const std::string id = std::string(feature->Attributemap().at(field).toString());
            for (const bool western : {true, false}) {
                GeometryPtr part(GeosBridge::GeometryAlgo::intersection(feature->GetGeometry(),
                                                                        (western ? west : east).get()));
                for (const Geometries::LineString* line : linePartsOf(part.get())) {
                    Geometries::GeoVectorT<Geometries::Point> points = line->getPoints();
                    if (points.size() < 2)
                        continue;
                    if (western)
                        pullBack(points, 1.0 + static_cast<double>(feature->FID() % 3), id);
                    else
                        noteCrossings(points, id);
                    Feature* piece = feature->Clone();
                    piece->SetFID(-1);
                    piece->SetGeometry(Geometries::GeometryFactory::createLineString(points), true);
                    (western ? m_west : m_east)->InsertFeature(piece);
                    Feature::DestroyFeature(piece);
                }
            }
            Feature::DestroyFeature(feature);
        }
        m_west->ResetReading();
        m_east->ResetReading();
        // The roads that cross the border once, across the whole buffer on
        // both sides: where every vertex inside the buffer goes onto the
        // edge, only those have one partner each.
        std::map<std::string, int> crossings;
        for (const auto& cut : m_westCuts)
            ++crossings[cut.first];
        for (const auto& cut : m_westCuts) {
            bool partner = false;
            const auto range = m_eastCrossings.equal_range(cut.first);
            for (auto e = range.first; e != range.second; ++e)
                partner = partner || std::hypot(e->second.first - cut.second.first,
                                                e->second.second - cut.second.second) < 1e-6;
            if (partner && crossings[cut.first] == 1)
                m_cuts.insert(cut);
        }
        return !m_cuts.empty();
    }

    // Whether the end of the line (first or last vertex) lies on the border
    // with the next vertex beyond the buffer.
    bool crossesBuffer(const Geometries::GeoVectorT<Geometries::Point>& points, bool atEnd) const
    {
        const Geometries::Point& end = points[atEnd ? points.size() - 1 : 0];
        const Geometries::Point& next = points[atEnd ? points.size() - 2 : 1];
        return std::fabs(end.getX() - m_border) <= 1e-7 && std::fabs(next.getX() - m_border) > kMatcherDataBuffer + 0.5;
    }

    void noteCrossings(const Geometries::GeoVectorT<Geometries::Point>& points, const std::string& id)
    {
        for (const bool atEnd : {false, true})
            if (crossesBuffer(points, atEnd)) {
                const Geometries::Point& end = points[atEnd ? points.size() - 1 : 0];
                m_eastCrossings.emplace(id, MatcherDataPoint(end.getX(), end.getY()));
            }
    }

    // An end on the border whose last segment crosses the buffer moves
    // back along that segment.
    void pullBack(Geometries::GeoVectorT<Geometries::Point>& points, double distance, const std::string& id)
    {
        for (const bool atEnd : {false, true}) {
            if (!crossesBuffer(points, atEnd))
                continue;
            const std::size_t e = atEnd ? points.size() - 1 : 0;
            const Geometries::Point end = points[e];
            const Geometries::Point next = points[atEnd ? points.size() - 2 : 1];
            const double t = distance / std::hypot(end.getX() - next.getX(), end.getY() - next.getY());
            points[e] = Geometries::Point(end.getX() + (next.getX() - end.getX()) * t,
                                          end.getY() + (next.getY() - end.getY()) * t);
            m_westCuts.emplace(id, MatcherDataPoint(end.getX(), end.getY()));
        }
    }

    // One run with the border at the position among the sources; the
    // written shapefiles' bytes.
    std::map<std::string, std::string> matcherDataRun(const std::string& name, int edgePosition)
    {
        std::vector<DataStore*> order = {m_west, m_east};
        order.insert(order.begin() + edgePosition, m_edge);
        TopoArcMatcher* op = TopoArcMatcher::create();
        for (DataStore* store : order)
            op->addSourceLayer(store);
        op->setMatchEdgeLayerID(edgePosition);
        op->setMatchEdgeBuffer(kMatcherDataBuffer);
        op->setFuzzyTolerance(kMatcherDataTolerance);
        EXPECT_TRUE(op->dealProcessUnits2());
        const std::string out = m_folder + "/" + name;
        std::filesystem::create_directory(out);
        const std::vector<std::string> results = {out + "/west_matched.shp", out + "/east_matched.shp"};
        const std::vector<std::string> errors = {out + "/west_error.shp", out + "/east_error.shp"};
        StoreCoreVectorT<const char*> resultPaths = pathListOf(results);
        StoreCoreVectorT<const char*> errorPaths = pathListOf(errors);
        EXPECT_TRUE(op->exportResultData(resultPaths, errorPaths)) << LastError::text();
        TopoArcMatcher::destroy(op);
        std::map<std::string, std::string> bytes;
        for (const auto& entry : folderBytes(out))
            if (entry.first.size() > 4
                && (entry.first.compare(entry.first.size() - 4, 4, ".shp") == 0
                    || entry.first.compare(entry.first.size() - 4, 4, ".dbf") == 0))
                bytes[entry.first] = entry.second;
        return bytes;
    }

    double m_border = 0.0;
    DataStore* m_west = nullptr;
    DataStore* m_east = nullptr;
    DataStore* m_edge = nullptr;
    std::multimap<std::string, MatcherDataPoint> m_westCuts;
    std::multimap<std::string, MatcherDataPoint> m_eastCrossings;
    // The cut points checked: roads crossing once, their pieces crossing
    // the buffer on both sides.
    std::multimap<std::string, MatcherDataPoint> m_cuts;
};

TEST_F(TopoArcMatcherRealDataTest, RoadEndsMeetAcrossTheSheetBorder)
{
    const auto first = matcherDataRun("run0", 2);
    const std::string out = m_folder + "/run0";
    DataStore* west = openShapefile(out + "/west_matched.shp");
    DataStore* east = openShapefile(out + "/east_matched.shp");
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    for (const char* layer : {"west_matched", "east_matched", "west_error", "east_error"})
        EXPECT_GE(ogrFeatureCount(out + "/" + layer + ".shp", layer), 0) << layer;
    EXPECT_EQ(ogrFeatureCount(out + "/west_error.shp", "west_error"), 0);
    EXPECT_EQ(firstInvalidGeometry(west), "");
    EXPECT_EQ(firstInvalidGeometry(east), "");
    EXPECT_EQ(featureKeysOf(west, {"osm_id"}), featureKeysOf(m_west, {"osm_id"}));
    EXPECT_EQ(featureKeysOf(east, {"osm_id"}), featureKeysOf(m_east, {"osm_id"}));

    // Each western end near a cut is brought onto the border and, along its
    // road, onto the eastern end of the road. The kernel extends an end only
    // when its ray meets exactly one edge segment: a ray through the node
    // where the eastern piece splits the edge may meet two, and the end then
    // goes to its nearest point of the edge, no farther from its partner
    // than it was pulled back.
    const auto westEnds = matcherDataEnds(west);
    const auto eastEnds = matcherDataEnds(east);
    std::size_t checked = 0;
    std::size_t met = 0;
    std::size_t offEdge = 0;
    std::size_t farther = 0;
    for (const auto& cut : m_cuts) {
        const auto westRange = westEnds.equal_range(cut.first);
        const auto eastRange = eastEnds.equal_range(cut.first);
        for (auto w = westRange.first; w != westRange.second; ++w) {
            if (std::hypot(w->second.first - cut.second.first, w->second.second - cut.second.second)
                > kMatcherDataBuffer)
                continue;
            ++checked;
            double nearest = HUGE_VAL;
            for (auto e = eastRange.first; e != eastRange.second; ++e)
                nearest = std::min(nearest, std::hypot(w->second.first - e->second.first,
                                                       w->second.second - e->second.second));
            met += nearest <= kMatcherDataTolerance ? 1 : 0;
            offEdge += std::fabs(w->second.first - m_border) > kMatcherDataTolerance ? 1 : 0;
            farther += nearest > 3.0 ? 1 : 0;
        }
    }
    EXPECT_GT(checked, 0u);
    EXPECT_EQ(offEdge, 0u) << "of " << checked << " western ends near the border";
    EXPECT_EQ(farther, 0u) << "of " << checked << " western ends near the border";
    EXPECT_GT(met, checked - met) << "of " << checked << " western ends near the border";

    // What lies clear of the buffer is written as it was (the margin keeps
    // clear of the buffer's approximation).
    for (const auto& pair : {std::make_pair(m_west, west), std::make_pair(m_east, east)}) {
        const std::multiset<std::string> far = matcherDataFar(pair.first, m_border, kMatcherDataBuffer + 0.5);
        const std::multiset<std::string> written = matcherDataFar(pair.second, m_border, kMatcherDataBuffer + 0.5);
        std::size_t changed = 0;
        for (const std::string& feature : far)
            changed += written.count(feature) == 0 ? 1 : 0;
        EXPECT_GT(far.size(), 0u);
        EXPECT_EQ(changed, 0u) << "of " << far.size() << " features clear of the buffer";
    }
    std::printf("matcher: %zu roads crossing the border, %zu western ends near it, %zu on their partner\n",
                m_cuts.size(), checked, met);

    EXPECT_EQ(matcherDataRun("run1", 2), first) << "two runs wrote different layers";
    EXPECT_EQ(matcherDataRun("run2", 0), first) << "the border first among the sources wrote other layers";
}

} // namespace
