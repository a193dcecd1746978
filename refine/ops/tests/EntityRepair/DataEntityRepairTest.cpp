/*
 * Repairs tiny road layers and counts the line ends that no other written line meets, which shows
 * whether two pieces were linked. Most cases use a street broken between x 50 and 52: it has four
 * loose ends when left apart and two when linked. A name field makes the repair work entity by
 * entity, while without one the whole network is treated at once. SetUp prepares one operation per
 * test, and the tests add layers and name fields before process.
 */
#include <RefineOps/EntityRepair/DataEntityRepair.h>

#include "EntityRepairTestSupport.h"

#include <StoreCore/LastError.h>

#include <cmath>

namespace {

using namespace EntityRepairTestSupport;
using Vel::RefineOps::DataEntityRepair;

class DataEntityRepairTest : public RefineOpsFolderTest {
public:
    DataEntityRepairTest() : RefineOpsFolderTest("entity-repair") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        m_repair = DataEntityRepair::create();
        m_repair->setProDataMode(DataEntityRepair::ProDataRoad);
        // Larger than the gap of 2 in these tests, so distance never keeps the pieces apart.
        m_repair->setConnectDisEpsilon(5);
        // The link pass on; ends within 1 of each other's line are facing.
        m_repair->setProMode(2);
        m_repair->setCollinearLineDisEpsilon(1);
        m_repair->setFuzzyTolerance(1e-6);
        m_repair->setIntersectionEpsilon(1e-8);
        m_repair->setRedundancyVertexTolerance(1e-6);
    }
    void TearDown() override
    {
        // The operation was given layers of the test folder, so it goes before the base class
        // clears up.
        DataEntityRepair::destroy(m_repair);
        RefineOpsFolderTest::TearDown();
    }

    // Rows come as NAME and WKT, and are turned round for TextRow. A name may repeat, which is how
    // one street gets several pieces.
    DataStore* named(const std::string& layer, const std::vector<std::pair<std::string, std::string>>& rows)
    {
        std::vector<TextRow> text;
        for (const auto& row : rows)
            text.push_back({row.second, {row.first}});
        return textLayer(layer, Vel::Geometries::GeometryType_LineString, {"NAME"}, text);
    }
    // Adds source and result together, so both stand at the same index in their lists and pair up.
    DataStore* resultFor(DataStore* source, const std::string& name)
    {
        DataStore* out = emptyLike(source, m_data + "/" + name + ".shp");
        m_repair->addSourceLayer(source);
        m_repair->addResultLayer(out);
        return out;
    }

    DataEntityRepair* m_repair = nullptr;
};

TEST_F(DataEntityRepairTest, WithoutNamesTheNetworkIsRepairedAsRoadsOnce)
{
    DataStore* out = resultFor(named("roads", {{"Main", "LINESTRING(0 0,50 0)"}, {"Main", "LINESTRING(52 0,100 0)"}}),
                               "out");
    ASSERT_TRUE(m_repair->process()) << Vel::StoreCore::LastError::text();
    // The ends at 50 and 52 now meet, which leaves those at 0 and 100. Linking does not merge the
    // features: both are still written under their own name.
    EXPECT_EQ(danglingEndsOf({out}), 2u);
    EXPECT_EQ(featureKeysOf(out, {"NAME"}), (std::multiset<std::string>{"|Main", "|Main"}));
}

TEST_F(DataEntityRepairTest, NamedEntitiesOfTwoLayersAreRepairedApart)
{
    // One name in two layers: entity by entity neither piece has a partner;
    // without names the two are linked.
    for (const bool byName : {true, false}) {
        SCOPED_TRACE(byName ? "by name" : "whole network");
        releaseAll();
        std::filesystem::remove_all(m_data);
        std::filesystem::create_directory(m_data);
        // One operation serves both cases. The layers of the first have to go, and so does NAME,
        // since the second case relies on no name field being set.
        m_repair->reset();
        DataStore* west = resultFor(named("west", {{"Main", "LINESTRING(0 0,50 0)"}}), "west_out");
        DataStore* east = resultFor(named("east", {{"Main", "LINESTRING(52 0,100 0)"}}), "east_out");
        if (byName)
            m_repair->addNameField("NAME");
        ASSERT_TRUE(m_repair->process()) << Vel::StoreCore::LastError::text();
        // By name, both lines keep two loose ends, 2 + 2 = 4. Across the whole network the gap
        // closes and the outer two remain.
        EXPECT_EQ(danglingEndsOf({west, east}), byName ? 4u : 2u);
        EXPECT_EQ(writtenLines(west).size(), 1u);
        EXPECT_EQ(writtenLines(east).size(), 1u);
    }
}

TEST_F(DataEntityRepairTest, EmptyNamesAreIgnored)
{
    DataStore* out = resultFor(named("roads", {{"Main", "LINESTRING(0 0,50 0)"}, {"Main", "LINESTRING(52 0,100 0)"}}),
                               "out");
    m_repair->addNameField("");
    m_repair->addNameField(nullptr);
    ASSERT_TRUE(m_repair->process()) << Vel::StoreCore::LastError::text();
    EXPECT_EQ(danglingEndsOf({out}), 2u);

    // A new operation without layers refuses to run. Its defaults differ from what SetUp chooses,
    // so a caller who wants roads or the link pass has to ask for them.
    DataEntityRepair* empty = DataEntityRepair::create();
    EXPECT_FALSE(empty->process());
    EXPECT_EQ(empty->getProMode(), 0);
    EXPECT_EQ(empty->getProDataMode(), DataEntityRepair::ProDataPowerLine);
    DataEntityRepair::destroy(empty);
}

TEST_F(DataEntityRepairTest, ARefusedEntityWriteFailsTheRun)
{
    DataStore* source = named("roads", {{"Main", "LINESTRING(0 0,50 0)"}, {"Side", "LINESTRING(0 10,50 10)"}});
    // Letting the stores go first means the files are copied in their finished state. It also ends
    // the source store, which is why it is opened again below.
    releaseAll();
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"})
        if (std::filesystem::exists(m_data + "/roads" + ext))
            std::filesystem::copy_file(m_data + "/roads" + ext, m_folder + "/refusing" + ext);
    source = openShapefile(m_data + "/roads.shp");
    // A copy of the roads opened without write access: it has the right fields but takes no
    // features.
    DataStore* refusing = openShapefile(m_folder + "/refusing.shp", false);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(refusing, nullptr);
    m_repair->addSourceLayer(source);
    m_repair->addResultLayer(refusing);
    m_repair->addNameField("NAME");
    // process writes the results itself, so a refused write has to come back as its own failure,
    // with a reason in LastError.
    EXPECT_FALSE(m_repair->process());
    EXPECT_TRUE(Vel::StoreCore::LastError::has());
}

} // namespace
