// The store-level topology facade: splitting lines at their crossings,
// joining lines at nodes, and rebuilding lines from topology arcs.

#include "StoreTopoTestSupport.h"

#include <StoreCore/LastError.h>

#include <cmath>

namespace OverlayOpsTests {

namespace {

const Geometries::GeometryType kLine = Geometries::GeometryType_LineString;
const Geometries::GeometryType kPoint = Geometries::GeometryType_Point;

// name -> (count, total length) of the features read back.
std::map<std::string, std::pair<int, double> > byName(const std::vector<ReadBack>& features)
{
    std::map<std::string, std::pair<int, double> > result;
    for (const ReadBack& f : features) {
        result[f.name].first += 1;
        result[f.name].second += lineLength(f.geometry.get());
    }
    return result;
}

} // namespace

TEST_F(SpatialCheckTest, SplitLineCutsCrossingLinesOfOneOrSeveralStores)
{
    DataStore* one = layer("one", kLine,
                           {{"LINESTRING (0 0, 10 10)", "up", "1"},
                            {"LINESTRING (0 10, 10 0)", "down", "2"},
                            {"LINESTRING (20 0, 30 0)", "alone", "3"}});
    DataStore* other = layer("other", kLine, {{"LINESTRING (5 -5, 5 15)", "vertical", "4"}});
    DataStore* out = layer("out", kLine, {});
    DataStore* out2 = layer("out2", kLine, {});
    ASSERT_TRUE(one && other && out && out2);

    ASSERT_TRUE(DataStoreTopo::topoSplitLine(one, out));
    auto pieces = byName(readAll(out));
    EXPECT_EQ(pieces["up"].first, 2);
    EXPECT_EQ(pieces["down"].first, 2);
    EXPECT_EQ(pieces["alone"].first, 1);
    EXPECT_NEAR(pieces["up"].second, std::sqrt(200.0), 1e-9);
    EXPECT_NEAR(pieces["alone"].second, 10.0, 1e-12);
    for (const ReadBack& f : readAll(out))
        EXPECT_EQ(f.code, f.name == "up" ? "1" : f.name == "down" ? "2" : "3");

    // Lines of two stores split each other (and a null entry is passed over).
    StoreCoreVectorT<DataStore*> sources;
    sources.push_back(other);
    sources.push_back(nullptr);
    sources.push_back(one);
    ASSERT_TRUE(DataStoreTopo::topoSplitLine(sources, out2));
    pieces = byName(readAll(out2));
    // The vertical line meets the crossing point of the two diagonals.
    EXPECT_EQ(pieces["vertical"].first, 2);
    EXPECT_EQ(pieces["up"].first, 2);
    EXPECT_EQ(pieces["down"].first, 2);
    EXPECT_EQ(pieces["alone"].first, 1);
    EXPECT_NEAR(pieces["vertical"].second, 20.0, 1e-9);
}

// Lines "T" of two chains, each chain through a node of value T where a
// third line of another value branches off; "O'Brien" lines through a node
// of that value; a line of value S through a T node is copied unchanged.
class LinkWithNodeTest : public SpatialCheckTest {
protected:
    void SetUp() override
    {
        SpatialCheckTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_lines = layer("lines", kLine,
                        {// First T chain, meeting at (10 0) and (20 0): the
                         // middle line meets two T nodes.
                         {"LINESTRING (0 0, 10 0)", "T", "t1"},
                         {"LINESTRING (10 0, 20 0)", "T", "t2"},
                         {"LINESTRING (20 0, 30 0)", "T", "t3"},
                         {"LINESTRING (10 0, 10 -10)", "S", "s1"},
                         {"LINESTRING (20 0, 20 -10)", "S", "s2"},
                         // Second T chain, far away.
                         {"LINESTRING (0 100, 10 100)", "T", "t4"},
                         {"LINESTRING (10 100, 20 100)", "T", "t5"},
                         {"LINESTRING (10 100, 10 90)", "S", "s3"},
                         // Apostrophe value.
                         {"LINESTRING (50 0, 60 0)", "O'Brien", "o1"},
                         {"LINESTRING (60 0, 70 0)", "O'Brien", "o2"},
                         {"LINESTRING (60 0, 60 10)", "S", "s4"}});
        m_nodes = layer("nodes", kPoint,
                        {{"POINT (10 0)", "T", ""},
                         {"POINT (20 0)", "T", ""},
                         {"POINT (10 100)", "T", ""},
                         {"POINT (60 0)", "O'Brien", ""}});
        m_out = layer("out", kLine, {});
        ASSERT_TRUE(m_lines && m_nodes && m_out);
    }

    DataStore* m_lines = nullptr;
    DataStore* m_nodes = nullptr;
    DataStore* m_out = nullptr;
};

TEST_F(LinkWithNodeTest, JoinsLinesOfTheNodeValueEveryChainWritten)
{
    ASSERT_TRUE(DataStoreTopo::topoLinkWithNode(m_lines, "NAME", m_nodes, 0.001, "NAME", m_out));
    const std::vector<ReadBack> written = readAll(m_out);
    std::map<std::string, std::vector<double> > lengths;
    std::map<std::string, std::set<std::string> > codes;
    for (const ReadBack& f : written) {
        lengths[f.name].push_back(lineLength(f.geometry.get()));
        codes[f.name].insert(f.code);
    }
    for (auto& entry : lengths)
        std::sort(entry.second.begin(), entry.second.end());
    // Two T chains: 30 long (t1-t3, t2 taken once) and 20 long (t4, t5).
    EXPECT_EQ(lengths["T"], std::vector<double>({20.0, 30.0}));
    // The first chain carries its template's attributes, the second those
    // of one of its own members.
    ASSERT_EQ(codes["T"].size(), 2u);
    EXPECT_EQ(codes["T"].count("t1"), 1u);
    EXPECT_TRUE(codes["T"].count("t4") + codes["T"].count("t5") == 1u);
    // The apostrophe value finds its node.
    EXPECT_EQ(lengths["O'Brien"], std::vector<double>({20.0}));
    // The S lines meet T nodes only: copied unchanged.
    EXPECT_EQ(lengths["S"], std::vector<double>({10.0, 10.0, 10.0, 10.0}));
    EXPECT_EQ(codes["S"], std::set<std::string>({"s1", "s2", "s3", "s4"}));
    EXPECT_EQ(written.size(), 7u);
}

TEST_F(LinkWithNodeTest, MissingPointerOrFieldWritesNothing)
{
    struct Case {
        const char* title;
        DataStore* lines;
        const char* lineField;
        DataStore* nodes;
        const char* nodeField;
        DataStore* out;
    };
    const std::vector<Case> cases = {
        {"no line layer", nullptr, "NAME", m_nodes, "NAME", m_out},
        {"no node layer", m_lines, "NAME", nullptr, "NAME", m_out},
        {"no result layer", m_lines, "NAME", m_nodes, "NAME", nullptr},
        {"no line field name", m_lines, nullptr, m_nodes, "NAME", m_out},
        {"line field missing", m_lines, "ROAD", m_nodes, "NAME", m_out},
        {"node field missing", m_lines, "NAME", m_nodes, "ROAD", m_out},
    };
    for (const Case& c : cases) {
        StoreCore::LastError::clear();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(DataStoreTopo::topoLinkWithNode(c.lines, c.lineField, c.nodes, 0.001, c.nodeField, c.out))
            << c.title;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.title;
        EXPECT_FALSE(StoreCore::LastError::text().empty()) << c.title;
    }
    EXPECT_EQ(m_out->GetFeatureCount(true), 0);
}

TEST_F(SpatialCheckTest, LinkLinesRebuildsEachFeatureFromItsArcs)
{
    // "long" is cut into three arcs by two crossing lines; "shared" runs
    // along "base" of layer 1, so its only arc is the merged arc of layer 1.
    std::vector<int> fids;
    DataStore* lines = layer("lines", kLine,
                             {{"LINESTRING (0 0, 30 0)", "long", "L"},
                              {"LINESTRING (10 -5, 10 5)", "cross1", "C1"},
                              {"LINESTRING (20 -5, 20 5)", "cross2", "C2"},
                              {"LINESTRING (0 50, 10 50)", "shared", "S"}},
                             &fids);
    DataStore* base = layer("base", kLine, {{"LINESTRING (0 50, 10 50)", "base", "B"}});
    DataStore* out = layer("out", kLine, {});
    DataStore* points = layer("points", kPoint, {});
    ASSERT_TRUE(lines && base && out && points);

    TopologyPtr topology = newTopology();
    StoreCoreVectorT<DataStore*> stores;
    stores.push_back(base);
    stores.push_back(lines);
    StoreCoreVectorT<char> steps(9, 1);
    steps[DataStoreTopo::kStepTopoPolygon] = 0;
    ASSERT_TRUE(DataStoreTopo::buildTopologyData(topology.get(), stores, StoreCoreVectorT<double>(5, 0.001), steps,
                                                 true));
    std::size_t longArcs = 0;
    bool sharedIsCommon = false;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        if (arc->getLayerID() == 1 && arc->getID() == fids[0])
            ++longArcs;
        if (arc->getLayerID() == 0)
            for (std::size_t i = 0; i + 1 < arc->getCommonFIDs().size(); i += 2)
                sharedIsCommon |= arc->getCommonFIDs()[i] == 1 && arc->getCommonFIDs()[i + 1] == fids[3];
    }
    ASSERT_EQ(longArcs, 3u);
    ASSERT_TRUE(sharedIsCommon) << "the duplicate arc should have been merged into layer 0's arc";

    ASSERT_TRUE(DataStoreTopo::topologyLinkLines(topology.get(), 1, lines, out));
    const std::vector<ReadBack> written = readAll(out);
    std::map<std::string, std::pair<std::string, double> > got;
    for (const ReadBack& f : written) {
        EXPECT_EQ(f.geometry->getGeometryType(), kLine) << f.name;
        got[f.name] = {f.code, lineLength(f.geometry.get())};
    }
    EXPECT_EQ(written.size(), 4u);
    EXPECT_EQ(got["long"], std::make_pair(std::string("L"), 30.0));
    EXPECT_EQ(got["shared"], std::make_pair(std::string("S"), 10.0));
    EXPECT_EQ(got["cross1"].second, 10.0);

    StoreCore::LastError::clear();
    EXPECT_FALSE(DataStoreTopo::topologyLinkLines(topology.get(), 7, lines, out));
    EXPECT_FALSE(DataStoreTopo::topologyLinkLines(topology.get(), 1, points, out));
    TopologyPtr empty = newTopology();
    EXPECT_FALSE(DataStoreTopo::topologyLinkLines(empty.get(), 1, lines, out));
    EXPECT_EQ(out->GetFeatureCount(true), 4);
}

} // namespace OverlayOpsTests
