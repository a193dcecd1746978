// River levels, source checks and the selection by a municipality over the
// Liechtenstein waterways (copied): every waterway that owns arcs is
// written, graded levels are 0 or more and widths grow downstream, check
// values are the four known ones and every split node keeps one main
// branch, and the selection writes exactly the arcs GEOS finds meeting the
// municipality. Every output opens with ogrinfo.

#include "HydroOpsTestSupport.h"

#include <HydroOps/Level/DataRiverLevely.h>
#include <HydroOps/Select/DataRiverSelectByPolygon.h>
#include <HydroOps/SourceCheck/DataRiverSourceCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>

#include <cstdlib>

namespace {

using namespace HydroOpsTestSupport;
namespace HO = Vel::HydroOps;

// Fixture for the three tests below. Each test makes its own copy of the shared layers through
// openLayers() and compares what an operator wrote with that operator's result topology. Features
// are matched by osm id, because feature numbers of an output need not agree with those of the
// source.
class RiverLevelsRealDataTest : public HydroOpsFolderTest {
protected:
    // False when a layer could not be copied or opened. The text ogr2ogr prints is not looked at,
    // so the null checks at the end decide whether the cut worked.
    bool openLayers()
    {
        if (!copySharedLayer("liechtenstein", "waterways") || !copySharedLayer("liechtenstein", "admin"))
            return false;
        // The escaped double quotes keep the whole condition one shell argument, and the single
        // quotes inside it make Vaduz an SQL string. The paths are quoted as well, so a folder
        // name with spaces still works.
        commandOutput("ogr2ogr -q -lco ENCODING=UTF-8 -where \"name = 'Vaduz'\" '" + m_data + "/vaduz.shp' '" + m_data
                      + "/admin.shp' 2>&1");
        m_waterways = openShapefile(m_data + "/waterways.shp");
        m_vaduz = openShapefile(m_data + "/vaduz.shp");
        return m_waterways != nullptr && m_vaduz != nullptr;
    }
    std::string outputPath(const std::string& name) const { return m_data + "/" + name + ".shp"; }
    // The osm ids of the waterways owning an arc no other feature shares.
    std::set<std::string> owners(Algorithm::Topology* topology)
    {
        std::set<int> fids;
        // An arc with common or linked features is passed over, since its line may be written
        // under one of the others. A waterway counts as soon as one arc is its own alone, and the
        // set drops repeats.
        for (Algorithm::TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr && arc->getLayerID() == 0 && arc->getCommonFIDs().empty() && arc->getLinkFIDs().empty())
                fids.insert(arc->getID());
        return osmIdsOf(m_waterways, &fids);
    }
    // The features an arc stands for: its own and those of the arcs joined
    // into it or lying on it.
    static void featuresOf(const Algorithm::TopoArc* arc, std::set<int>& fids)
    {
        fids.insert(arc->getID());
        // Both lists are flat pairs with the feature id second: {0, 17, 0, 23} adds 17 and 23.
        // Testing i + 1 against the size also covers an empty list, where size() - 1 would wrap
        // around.
        for (const Algorithm::AlgorithmVectorT<int>* pairs : {&arc->getLinkFIDs(), &arc->getCommonFIDs()})
            for (std::size_t i = 0; i + 1 < pairs->size(); i += 2)
                fids.insert((*pairs)[i + 1]);
    }
    // Null until openLayers() has run, so a test uses the macro below before touching either
    // layer.
    DataStore* m_waterways = nullptr;
    DataStore* m_vaduz = nullptr;
};

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in
// and must leave the test itself. Missing data fails the test where CI is set and skips it
// elsewhere.
#define RIVER_LEVELS_DATA_OR_SKIP()                                                                                   \
    if (!openLayers()) {                                                                                               \
        if (std::getenv("CI") != nullptr)                                                                              \
            FAIL() << "the Liechtenstein layers are missing";                                                         \
        GTEST_SKIP() << "no shared Liechtenstein data";                                                               \
    }

TEST_F(RiverLevelsRealDataTest, LevelsOfTheWaterways)
{
    RIVER_LEVELS_DATA_OR_SKIP();
    DataStore* out = emptyLike(m_waterways, outputPath("levels"));
    // Starts empty. The operator fills it, and the count is checked after the export.
    DataStore* estuary = codedLayer("estuary", Geometries::GeometryType_Point, {});
    HO::DataRiverLevely* op = HO::DataRiverLevely::create();
    op->addSourceLayer(m_waterways);
    op->addResultLayer(out);
    op->setEstuaryLayer(estuary);
    op->setFromField("FROM");
    op->setToField("TO");
    op->setRivLevelField("LEVEL");
    op->setNameField("name");
    op->setFromWidth(0.1);
    op->setToWidth(1.0);
    op->setRiverStandardLength(20000);
    op->addRiverLengthToWidth(1000, 0.2);
    op->addRiverLengthToWidth(10000, 0.6);
    op->buildTopology();
    ASSERT_TRUE(op->processLevely()) << StoreCore::LastError::text();
    ASSERT_TRUE(op->exportResultData()) << StoreCore::LastError::text();
    // The export can leave the operator with another store than the one passed in. The pointer has
    // to be fetched before destroy(), and all later reads of the output go through it.
    out = adoptReplacedIn(m_stores, out, op->getResultDataStores()[0]);

    const std::set<std::string> written = osmIdsOf(out);
    for (const std::string& id : owners(op->getResultTopology()))
        EXPECT_EQ(written.count(id), 1u) << "waterway " << id << " is not written";
    // Without this an empty result would pass, as the loops below would have nothing to check.
    ASSERT_FALSE(op->getArcLevels().empty());
    for (const auto& entry : op->getArcLevels())
        EXPECT_GE(entry.second, 0) << "arc " << entry.first->getSerial();
    for (const auto& entry : op->getArcWidths())
        EXPECT_LE(entry.second.first, entry.second.second + 1e-12) << "arc " << entry.first->getSerial();
    // The rows carry the same: widths not falling downstream.
    for (const std::string& row : rowsOf(out, {"FROM", "TO", "LEVEL"})) {
        // For the row "0.1|0.35|2", a is 3 and b is 8. strtod stops at the bar, so FROM is read
        // from the start, TO from a + 1 and LEVEL from b + 1 without cutting the string.
        const std::size_t a = row.find('|');
        const std::size_t b = row.find('|', a + 1);
        EXPECT_LE(std::strtod(row.c_str(), nullptr), std::strtod(row.c_str() + a + 1, nullptr) + 1e-12) << row;
        // Rows may hold -1, while the levels kept per arc above start at 0.
        EXPECT_GE(std::atoi(row.c_str() + b + 1), -1) << row;
    }
    EXPECT_GT(featureCount(estuary), 0);
    RecordProperty("graded_arcs", static_cast<int>(op->getArcLevels().size()));
    RecordProperty("mouths", static_cast<int>(featureCount(estuary)));
    HO::DataRiverLevely::destroy(op);
    EXPECT_EQ(ogrFeatureCount(outputPath("levels"), "levels"), featureCount(out));
}

TEST_F(RiverLevelsRealDataTest, SourceCheckOfTheWaterways)
{
    RIVER_LEVELS_DATA_OR_SKIP();
    for (unsigned char checkType : {0, 1}) {
        SCOPED_TRACE(checkType == 0 ? "passes only" : "with the loop check");
        // The value is promoted to int, so the names are checked0 and checked1 and each run has
        // its own shapefile.
        const std::string name = "checked" + std::to_string(checkType);
        DataStore* out = emptyLike(m_waterways, outputPath(name));
        HO::DataRiverSourceCheck* op = HO::DataRiverSourceCheck::create();
        op->addSourceLayer(m_waterways);
        op->addResultLayer(out);
        op->addNameFields("name");
        op->setCheckField("CHK");
        op->setCheckType(checkType);
        op->setLinkMode(4);
        ASSERT_TRUE(op->process()) << StoreCore::LastError::text();
        out = adoptReplacedIn(m_stores, out, op->getResultDataStores()[0]);
        Algorithm::Topology* topology = op->getResultTopology();
        const std::set<std::string> written = osmIdsOf(out);
        for (const std::string& id : owners(topology))
            EXPECT_EQ(written.count(id), 1u) << "waterway " << id << " is not written";
        std::map<std::string, int> counts;
        for (const std::string& value : rowsOf(out, {"CHK"}))
            ++counts[value];
        for (const auto& entry : counts)
            EXPECT_TRUE(entry.first == "0" || entry.first == "1" || entry.first == "2" || entry.first == "7")
                << entry.first;
        // Indexing adds a zero entry when no row holds 1, so the check then fails as it should.
        EXPECT_GT(counts["1"], 0);
        if (checkType == 0) {
            // Every node where the river splits keeps one main branch.
            int splits = 0;
            for (const Algorithm::TopoNode* node : topology->getTopoNodes()) {
                int incoming = 0;
                int outgoing = 0;
                int main = 0;
                int sideIncoming = 0;
                for (std::size_t i = 0; i < node->getArcSpokeSize(); ++i) {
                    const Algorithm::TopoArc* arc = node->getSpoke(i);
                    // An arc ending here flows in and any other flows out. One that starts and
                    // ends at this node counts as incoming.
                    if (arc->getEndNode() == node) {
                        ++incoming;
                        sideIncoming += op->checkValue(arc) == 2 ? 1 : 0;
                        continue;
                    }
                    ++outgoing;
                    main += op->checkValue(arc) == 1 ? 1 : 0;
                }
                // A source with two outflows is no split, nor is a confluence with one outflow.
                if (incoming == 0 || outgoing < 2)
                    continue;
                // A split inside a side branch left the network with it,
                // before any pass reached it.
                if (sideIncoming == incoming)
                    continue;
                ++splits;
                EXPECT_EQ(main, 1) << "split node at " << node->getPoint().getX() << " " << node->getPoint().getY();
            }
            RecordProperty("split_nodes", splits);
        }
        HO::DataRiverSourceCheck::destroy(op);
        EXPECT_EQ(ogrFeatureCount(outputPath(name), name), featureCount(out));
    }
}

TEST_F(RiverLevelsRealDataTest, SelectionByVaduzWritesTheArcsMeetingIt)
{
    RIVER_LEVELS_DATA_OR_SKIP();
    // Only the first feature is read below, so a second one would go unnoticed.
    ASSERT_EQ(featureCount(m_vaduz), 1);
    GeosSession geos;
    m_vaduz->ResetReading();
    Feature* area = m_vaduz->GetNextFeature();
    ASSERT_NE(area, nullptr);
    GEOSGeometry* vaduz = geos.read(wktOf(area->GetGeometry()));
    Feature::DestroyFeature(area);
    m_vaduz->ResetReading();

    // The arcs of the whole topology that GEOS finds meeting Vaduz.
    double meeting = 0;
    std::set<int> meetingFids;
    {
        // No polygon is added and process() is not called, so the topology still holds every arc.
        HO::DataRiverSelectByPolygon* all = HO::DataRiverSelectByPolygon::create();
        all->addSourceLayer(m_waterways);
        all->buildTopology();
        for (Algorithm::TopoArc* arc : all->getResultTopology()->getTopoArcs()) {
            GEOSGeometry* line = geos.read(wktOf(arc->getLineString()));
            // GEOS returns 2 on an error, so only a 1 counts as meeting. Touching the border is
            // enough.
            if (GEOSIntersects_r(geos.context, vaduz, line) == 1) {
                meeting += arc->getLineString()->getLength();
                featuresOf(arc, meetingFids);
            }
            GEOSGeom_destroy_r(geos.context, line);
        }
        HO::DataRiverSelectByPolygon::destroy(all);
    }
    // The tolerance further down is a share of this length, and with zero an empty selection would
    // pass.
    ASSERT_GT(meeting, 0);

    DataStore* out = emptyLike(m_waterways, outputPath("vaduz_rivers"));
    HO::DataRiverSelectByPolygon* op = HO::DataRiverSelectByPolygon::create();
    op->addSourceLayer(m_waterways);
    op->addPolygonLayer(m_vaduz);
    op->addResultLayer(out);
    op->setSelectType(1);
    op->buildTopology();
    op->process();
    ASSERT_TRUE(op->exportResultData()) << StoreCore::LastError::text();
    out = adoptReplacedIn(m_stores, out, op->getResultDataStores()[0]);
    double kept = 0;
    std::set<int> keptFids;
    for (Algorithm::TopoArc* arc : op->getResultTopology()->getTopoArcs()) {
        featuresOf(arc, keptFids);
        GEOSGeometry* line = geos.read(wktOf(arc->getLineString()));
        // Each kept arc must meet Vaduz, and the lengths must then agree, so neither a surplus nor
        // a lost arc goes unseen.
        EXPECT_EQ(GEOSIntersects_r(geos.context, vaduz, line), 1) << "arc " << arc->getSerial();
        GEOSGeom_destroy_r(geos.context, line);
        kept += arc->getLineString()->getLength();
    }
    EXPECT_NEAR(kept, meeting, 1e-6 * meeting);
    // The kept arcs stand for the same features as those meeting Vaduz,
    // and the rebuild writes only such features, covering every kept arc
    // (which feature carries an arc joined from several is the arc
    // builder's choice).
    EXPECT_EQ(keptFids, meetingFids);
    const std::set<std::string> allowed = osmIdsOf(m_waterways, &meetingFids);
    for (const std::string& id : osmIdsOf(out))
        EXPECT_EQ(allowed.count(id), 1u) << "waterway " << id << " does not meet Vaduz";
    // A lower bound only: the written lines must cover the kept arcs, but their total may be
    // longer.
    EXPECT_GE(totalLength(out), kept * (1 - 1e-9));
    RecordProperty("vaduz_arcs", static_cast<int>(op->getResultTopology()->getTopoArcs().size()));
    HO::DataRiverSelectByPolygon::destroy(op);
    GEOSGeom_destroy_r(geos.context, vaduz);
    EXPECT_EQ(ogrFeatureCount(outputPath("vaduz_rivers"), "vaduz_rivers"), featureCount(out));
}

} // namespace
