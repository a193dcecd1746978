/*
 * Exercises PointGroupNetSimplify on a small road net, four arms meeting at the origin, and checks
 * which points it picks near the crossing. An operator is lent a topology, loaded with points,
 * given a parameter record, run by a deal call and then read through an export call, in that
 * order. The district test stops once the records are built and reads those back instead.
 * Ownership follows a flag: true hands a record or point over, false leaves it with the caller.
 */
#include "SettlementTestSupport.h"

#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <CartoKernel/network/PointGroupSimplifyPara.h>
#include <CartoOps/settlement/PointGroupNetSimplify.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/PointID.h>
#include <StoreCore/Notes.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace SettlementTests {
namespace {

using Vel::Algorithm::Topology;
using Vel::CartoKernel::PointGroupNetSimplify;
using Vel::CartoKernel::PointGroupSimplifyPara;

// Topology is created and destroyed through its own static functions, so unique_ptr needs this
// deleter to release it, also when a failed ASSERT leaves a test early.
struct NetTopologyDeleter {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Topology, NetTopologyDeleter> NetTopologyPtr;

// Four roads of layer 0 (ids 1 to 4) crossing at the origin.
NetTopologyPtr netCrossing()
{
    NetTopologyPtr topology(Topology::createTopology());
    const double ends[4][2] = {{50, 0}, {-50, 0}, {0, 50}, {0, -50}};
    for (int i = 0; i < 4; ++i) {
        Geometries::GeoVectorT<Geometries::Point> coordinates;
        coordinates.push_back(Geometries::Point(0, 0));
        coordinates.push_back(Geometries::Point(ends[i][0], ends[i][1]));
        Geometries::LineString* line = Geometries::GeometryFactory::createLineString(coordinates);
        topology->addGeometry(line, i + 1, 0, 0, -1);
        Geometries::GeometryFactory::destoryGeometry(line);
    }
    // Run once, after the last road, because the crossing is complete only when all four arms are
    // present.
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcCleanup);
    return topology;
}

// Every point within buffer of the crossing.
PointGroupSimplifyPara* netIntersectionRecord(double buffer)
{
    // The caller must hand the record over with a true flag or destroy it, as nothing here owns
    // it.
    PointGroupSimplifyPara* record = PointGroupSimplifyPara::create();
    record->setIntersection(true);
    record->setIntersectionBuffer(buffer);
    record->setIntersectionSelect(-1);
    return record;
}

// Sorts the FIDs inside each list, as their order is not under test, but keeps the order of the
// lists, because a list's position is its layer id.
std::vector<std::vector<int> > netSorted(const PointGroupNetSimplify::FidLists& lists)
{
    std::vector<std::vector<int> > sorted;
    for (const auto& list : lists) {
        std::vector<int> ids(list.begin(), list.end());
        std::sort(ids.begin(), ids.end());
        sorted.push_back(ids);
    }
    return sorted;
}

class PointGroupNetSimplifyTest : public SettlementTest {};

// The list form numbers layers by position, the id form by the number given, and the export
// returns one FID list per layer. With buffer 10, (1, 1) and (-2, 2) lie about 1.4 and 2.8 from
// the crossing and are picked; (30, 30) at about 42 is not.
TEST_F(PointGroupNetSimplifyTest, LayerIdsFollowTheLoadingForm)
{
    NetTopologyPtr topology = netCrossing();
    // FIDs 1 and 2 near the crossing, 3 far from it.
    DataStore* first = pointRows("netfirst", {SettlementRow(1, 1), SettlementRow(-2, 2), SettlementRow(30, 30)});
    DataStore* second = pointRows("netsecond", {SettlementRow(3, -3)});

    PointGroupNetSimplify listed;
    listed.setTopology(topology.get());
    PointGroupNetSimplify::StoreList layers;
    layers.push_back(first);
    layers.push_back(second);
    ASSERT_TRUE(listed.addPointGroupFromDataStore(layers)) << LastError::text();
    listed.addPointGroupSimplifyPara(netIntersectionRecord(10), true);
    listed.dealPointGroups();
    PointGroupNetSimplify::FidLists lists;
    listed.exportResultPointGroup(layers, lists);
    EXPECT_EQ(netSorted(lists), (std::vector<std::vector<int> >{{1, 2}, {1}}));

    // Layers 0 and 2 by id: three lists, the middle one empty; a second
    // call appends three more.
    PointGroupNetSimplify byId;
    byId.setTopology(topology.get());
    ASSERT_TRUE(byId.addPointGroupFromDataStore(first, 0));
    ASSERT_TRUE(byId.addPointGroupFromDataStore(second, 2));
    PointGroupSimplifyPara* kept = netIntersectionRecord(10);
    byId.addPointGroupSimplifyPara(kept, false);
    // The record is gone before dealIntersection runs, so with false the operator has to work from
    // a copy of its own.
    PointGroupSimplifyPara::destroy(kept);
    byId.dealIntersection();
    PointGroupNetSimplify::FidLists three;
    byId.exportResultPointGroup(3, three);
    EXPECT_EQ(netSorted(three), (std::vector<std::vector<int> >{{1, 2}, {}, {1}}));
    // The export appends and does not clear its target, so 3 lists plus 3 make 6; a caller that
    // reuses the vector must empty it first.
    byId.exportResultPointGroup(3, three);
    EXPECT_EQ(three.size(), 6u);

    // Points handed over belong to the operator; clones leave the caller's.
    PointGroupNetSimplify handed;
    // This point lives on the stack and is destroyed before the operator, so it may only be passed
    // with false, and the operator must not keep its address.
    Geometries::PointID own(0.5, 0.5, 7, 0);
    PointGroupNetSimplify::PointList clones;
    clones.push_back(&own);
    handed.addPointGroup(clones, false);
    PointGroupNetSimplify::PointList taken;
    taken.push_back(new Geometries::PointID(0.5, -0.5, 8, 0));
    handed.addPointGroup(taken, true);
    EXPECT_EQ(own.getID(), 7);
}

// NAME holds the district's text for the group at the position of the
// name in the field list.
TEST_F(PointGroupNetSimplifyTest, DistrictTextsSetTheirGroups)
{
    NetTopologyPtr topology = netCrossing();
    const char* const district = "POLYGON((-100 -100,100 -100,100 100,-100 100,-100 -100))";
    // "1,50,-1" in the first field turns intersection on with buffer 50 and select -1, while
    // "1,50" is one token short and leaves that group at its defaults. "1,20,5,2" in the third
    // field turns bend on with buffer 20, height 5 and select 2; A and B count towards its
    // position.
    const struct {
        const char* name;
        const char* text;
        std::vector<std::string> fields;
        bool intersection;
        double intersectionBuffer;
        int intersectionSelect;
        bool bend;
    } cases[] = {
        {"two tokens", "1,50", {"NAME"}, false, -1, 0, false},
        {"three tokens", "1,50,-1", {"NAME"}, true, 50, -1, false},
        {"third of five", "1,20,5,2", {"A", "B", "NAME", "D", "E"}, false, -1, 0, true},
    };
    const PointGroupSimplifyPara defaults;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The field count and text length make the store names distinct: districts14, districts17
        // and districts58.
        DataStore* districts = rowsLayer((std::string("districts") + std::to_string(c.fields.size()) +
                                          std::to_string(std::string(c.text).size())).c_str(),
                                         Geometries::GeometryType_Polygon, {SettlementRow(0, 0, 0, c.text, district)});
        PointGroupNetSimplify op;
        op.setTopology(topology.get());
        Algorithm::AlgorithmVectorT<int> restrict;
        restrict.push_back(0);
        PointGroupNetSimplify::TextList fields;
        for (const std::string& field : c.fields)
            fields.push_back(field);
        PointGroupSimplifyPara* fallback = PointGroupSimplifyPara::create();
        ASSERT_TRUE(op.cacPointGroupSimplifyParas(restrict, districts, fields, fallback, true));
        // One district gives one record; the fallback is not listed beside it.
        ASSERT_EQ(op.getPointGroupSimplifyParaCount(), 1u);
        const PointGroupSimplifyPara* record = op.getPointGroupSimplifyPara(0);
        EXPECT_EQ(record->getIntersection(), c.intersection);
        if (c.intersection) {
            EXPECT_EQ(record->getIntersectionBuffer(), c.intersectionBuffer);
            EXPECT_EQ(record->getIntersectionSelect(), c.intersectionSelect);
        } else {
            EXPECT_EQ(record->getIntersectionBuffer(), defaults.getIntersectionBuffer());
        }
        EXPECT_EQ(record->getBend(), c.bend);
        if (c.bend) {
            EXPECT_EQ(record->getBendBuffer(), 20.0);
            EXPECT_EQ(record->getBendHeight(), 5.0);
            EXPECT_EQ(record->getBendSelect(), 2);
        }
        EXPECT_EQ(record->getDangle(), defaults.getDangle());
        EXPECT_EQ(record->getFlat(), defaults.getFlat());
        EXPECT_EQ(record->getPsudoNode(), defaults.getPsudoNode());
    }
    // No usable field: the default record alone.
    PointGroupNetSimplify none;
    none.setTopology(topology.get());
    Algorithm::AlgorithmVectorT<int> restrict;
    PointGroupSimplifyPara* fallback = netIntersectionRecord(5);
    ASSERT_TRUE(none.cacPointGroupSimplifyParas(restrict, static_cast<DataStore*>(nullptr), PointGroupNetSimplify::TextList(), fallback, true));
    ASSERT_EQ(none.getPointGroupSimplifyParaCount(), 1u);
    // Compares addresses: the operator lists the very record it was handed, not a copy.
    EXPECT_EQ(none.getPointGroupSimplifyPara(0), fallback);
}

// Members (1, 1) and (2, 2) of the feature with code 5 and (-3, 0) of the one with code 6 all lie
// within 10 of the crossing. That makes three picked points but two features, so code 5 must be
// written once. Inputs and outputs are paired by position.
TEST_F(PointGroupNetSimplifyTest, FeatureExportWritesEachChosenFeatureOnce)
{
    NetTopologyPtr topology = netCrossing();
    // A multipoint with two members near the crossing, and a point.
    DataStore* points = rowsLayer("netmulti", Geometries::GeometryType_MultiPoint,
                                  {SettlementRow(0, 0, 5, "m", "MULTIPOINT((1 1),(2 2))"),
                                   SettlementRow(0, 0, 6, "p", "MULTIPOINT((-3 0))")});
    DataStore* extra = pointRows("netextra", {SettlementRow(1, -1, 9)});
    DataStore* output = rowsLayer("netmultiout", Geometries::GeometryType_Point, {});
    PointGroupNetSimplify op;
    op.setTopology(topology.get());
    ASSERT_TRUE(op.addPointGroupFromDataStore(points, 0));
    ASSERT_TRUE(op.addPointGroupFromDataStore(extra, 1));
    op.addPointGroupSimplifyPara(netIntersectionRecord(10), true);
    op.dealPointGroups();
    PointGroupNetSimplify::StoreList inputs;
    inputs.push_back(points);
    inputs.push_back(extra);
    PointGroupNetSimplify::StoreList outputs;
    outputs.push_back(output);
    StoreCore::Notes::clear();
    ASSERT_TRUE(op.exportResultPointGroup(inputs, outputs)) << LastError::text();
    const std::vector<SettlementWritten> written = writtenOf(output);
    ASSERT_EQ(written.size(), 2u);
    std::vector<int> codes = {written[0].code, written[1].code};
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{5, 6}));
    // The surplus input wrote nothing and is noted.
    EXPECT_EQ(StoreCore::Notes::lines().size(), 1u);

    PointGroupNetSimplify::StoreList fewer;
    fewer.push_back(points);
    // Now one input faces two outputs; the call is refused before any writing, so the store still
    // holds 2 features.
    outputs.push_back(output);
    EXPECT_FALSE(op.exportResultPointGroup(fewer, outputs));
    EXPECT_EQ(writtenOf(output).size(), 2u);

    // Path form: an input that does not open leaves one for two outputs.
    PointGroupNetSimplify::TextList inputPaths;
    // This test writes neither input file. With no input open the call must fail before it creates
    // an output, hence the check for a.shp.
    inputPaths.push_back(m_folder + "/missing.shp");
    inputPaths.push_back(m_folder + "/missing2.shp");
    PointGroupNetSimplify::TextList outputPaths;
    outputPaths.push_back(m_folder + "/a.shp");
    outputPaths.push_back(m_folder + "/b.shp");
    EXPECT_FALSE(op.exportResultPointGroup(inputPaths, outputPaths));
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/a.shp"));
}

} // namespace
} // namespace SettlementTests
