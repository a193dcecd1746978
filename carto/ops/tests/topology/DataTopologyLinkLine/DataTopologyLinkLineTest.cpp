/*
 * Checks the linking of line pieces into longer lines, both through DataTopologyLinkLine as a
 * whole and through the chain functions it is tested with. The fixture writes small layers of
 * named pieces, the operator builds a topology from them, and linkLine writes the linked features
 * to output layers that are read back as WKT with their values. Tests of walks, representatives
 * and stroke cutting stop after buildTopology and work on the arcs directly; those arcs belong to
 * the topology, so the operator has to outlive them. Neither the direction of an arc nor that of a
 * written line is fixed, so comparisons first bring lines into one direction or look at both ends.
 */
#include "../TopologyOperatorTestSupport.h"

#include <CartoOps/topology/DataTopologyLinkLine/DataTopologyLinkLine.h>
#include <CartoOps/topology/DataTopologyLinkLine/LinkChains.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>
#include <StoreCore/Field.h>

#include <algorithm>
#include <map>
#include <set>

namespace CartoTopologyTests {
namespace {

using Vel::CartoKernel::DataTopologyLinkLine;
using Vel::CartoKernel::LinkChain;

// One piece of a line: its geometry, name and the two value fields (LO a
// text that may be empty, HI a number).
struct LinkPiece {
    std::string wkt;
    std::string name;
    std::string lo;
    // Zero is also what a piece or an output has when no value was given, so cases that check HI
    // use other numbers.
    int hi = 0;
};

// What came out: geometry WKT -> (NAME, LO, HI).
struct LinkOutput {
    std::string name;
    std::string lo;
    int hi = 0;
};

class DataTopologyLinkLineTest : public TopoOpsTest {
protected:
    // FEA_UID, NAME, LO (text), HI (integer), GEOMETRY.
    static FeatureSchema* linkSchema()
    {
        // The positions given to AddField are a contract: piecesLayer writes attributes 1, 2 and 3
        // by number and outputsOf reads them back by the same numbers. A field inserted before HI
        // has to be followed in both places, while the operator itself is given the fields by
        // name.
        FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("");
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(1, Field::CreateField("NAME", "", DataType_String, 20, 0, ""), true);
        schema->AddField(2, Field::CreateField("LO", "", DataType_String, 20, 0, ""), true);
        schema->AddField(3, Field::CreateField("HI", "", DataType_Int32, 10, 0, ""), true);
        schema->AddField(4, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_LineString);
        return schema;
    }

    DataStore* piecesLayer(const char* name, const std::vector<LinkPiece>& pieces)
    {
        // The schema made here is released when the function returns. The features below are
        // therefore built on the schema that the store hands out, not on this one.
        std::unique_ptr<FeatureSchema> schema(linkSchema());
        DataStore* store = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, false);
        EXPECT_NE(store, nullptr) << name;
        // The expectation above only records the failure, because the fatal ASSERT macros cannot
        // be used in a function that returns a value. The early return keeps the insert loop off a
        // null store, and callers assert on the pointer where they need it.
        if (store == nullptr)
            return nullptr;
        for (const LinkPiece& piece : pieces) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(piece.name.c_str()));
            feature.AddAttribute(2, Variant(piece.lo.c_str()));
            feature.AddAttribute(3, Variant(piece.hi));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(piece.wkt.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << piece.wkt;
        }
        // Puts the read position back to the beginning, so that whoever reads the layer next
        // starts at the first piece.
        store->ResetReading();
        return store;
    }

    // An output has the same fields as a source but no rows, so whatever is read from it later was
    // written by the operator.
    DataStore* outputLayer(const char* name) { return piecesLayer(name, {}); }

    static std::multimap<std::string, LinkOutput> outputsOf(DataStore* store)
    {
        // A multimap keeps two features with the same geometry as two entries. A plain map would
        // drop the second, and a line written twice would pass the size checks.
        std::multimap<std::string, LinkOutput> out;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
            LinkOutput entry;
            const AttributeMap& values = feature->Attributemap();
            // A field without a value is left out, so the entry keeps its empty text or 0 instead
            // of a converted null.
            if (values.find(1))
                entry.name = values.at(1).toString();
            if (values.find(2))
                entry.lo = values.at(2).toString();
            if (values.find(3))
                entry.hi = values.at(3).toInt32();
            out.emplace(text != nullptr ? text : "", entry);
            // The map has made its own string from the text by now; the buffer and the feature are
            // both released in each round, in that order after their last use.
            GeosBridge::GeometryAlgo::freeBuffer(text);
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return out;
    }

    // The line's WKT in the direction that starts at the smaller first
    // coordinate, as GEOS writes it.
    static std::string undirected(const std::string& text)
    {
        GeometryPtr line = wkt(text);
        auto* string = dynamic_cast<Geometries::LineString*>(line.get());
        if (string != nullptr && string->getPointsCount() > 1) {
            const Geometries::Point& a = string->getStart();
            const Geometries::Point& b = string->getEnd();
            // "30 0,25 1,20 0" ends at the smaller x and is turned into "20 0,25 1,30 0"; with
            // equal x the smaller y decides. A closed line has equal ends, so neither test holds
            // and it stays as it is: two copies of one ring that start at different vertices still
            // give different texts.
            if (b.getX() < a.getX() || (b.getX() == a.getX() && b.getY() < a.getY()))
                string->reverse();
        }
        // Writing the parsed line again also evens out the spacing, so an expected text
        // "LINESTRING(0 0,10 0)" and one with blanks after the word and the commas become the same
        // key.
        char* out = GeosBridge::GeometryAlgo::geometryToWKT(line.get());
        std::string result = out != nullptr ? out : "";
        GeosBridge::GeometryAlgo::freeBuffer(out);
        return result;
    }

    static std::multimap<std::string, LinkOutput> undirectedOutputs(DataStore* store)
    {
        std::multimap<std::string, LinkOutput> out;
        for (const auto& entry : outputsOf(store))
            out.emplace(undirected(entry.first), entry.second);
        return out;
    }
};

// The same-layer step over pieces of lines: runs of one name through
// pseudo nodes become one feature (end to end, no vertex repeated) with the
// smallest LO and largest HI of its pieces, empty texts skipped; names,
// nodes of three arcs and rings decide where runs stop.
TEST_F(DataTopologyLinkLineTest, SameLayerRunsOfOneNameBecomeOneFeature)
{
    struct Case {
        const char* what;
        std::vector<LinkPiece> pieces;
        // Undirected WKT -> (name, LO, HI).
        std::multimap<std::string, std::tuple<std::string, std::string, int>> expected;
    };
    // In the first case the pieces have LO "5", "" and "2" and HI 1, 7 and 3. The empty text is
    // passed over, which leaves "2" as the smallest, and HI becomes 7 from the very piece whose LO
    // was skipped: the two fields are collected separately. The third piece is drawn from 30 to
    // 20, so it has to be turned before its vertices can follow the others.
    const Case cases[] = {
        {"three pieces, the last one reversed",
         {{"LINESTRING(0 0,5 1,10 0)", "a", "5", 1},
          {"LINESTRING(10 0,20 0)", "a", "", 7},
          {"LINESTRING(30 0,25 1,20 0)", "a", "2", 3}},
         {{"LINESTRING (0 0, 5 1, 10 0, 20 0, 25 1, 30 0)", {"a", "2", 7}}}},
        {"different names stay apart",
         {{"LINESTRING(0 0,10 0)", "a", "1", 1}, {"LINESTRING(10 0,20 0)", "b", "2", 2}},
         {{"LINESTRING (0 0, 10 0)", {"a", "1", 1}}, {"LINESTRING (10 0, 20 0)", {"b", "2", 2}}}},
        {"a node of three arcs ends every run",
         {{"LINESTRING(0 0,10 0)", "a", "1", 1},
          {"LINESTRING(10 0,20 0)", "a", "2", 2},
          {"LINESTRING(10 0,10 10)", "a", "3", 3}},
         {{"LINESTRING (0 0, 10 0)", {"a", "1", 1}},
          {"LINESTRING (10 0, 20 0)", {"a", "2", 2}},
          {"LINESTRING (10 0, 10 10)", {"a", "3", 3}}}},
        {"all values empty keep the first piece's",
         {{"LINESTRING(0 0,10 0)", "a", "", 4}, {"LINESTRING(10 0,20 0)", "a", "", 6}},
         {{"LINESTRING (0 0, 10 0, 20 0)", {"a", "", 6}}}},
    };
    int index = 0;
    for (const Case& c : cases) {
        // The number gives each case layers of its own name, so no case reads features left by the
        // one before.
        const std::string suffix = std::to_string(index++);
        DataStore* source = piecesLayer(("src" + suffix).c_str(), c.pieces);
        DataStore* output = outputLayer(("out" + suffix).c_str());
        ASSERT_NE(output, nullptr);
        DataTopologyLinkLine op;
        op.addSourceDataStore(source);
        op.addOutputDataStore(output);
        op.addNameField("NAME");
        op.setMinValField("LO");
        op.setMaxValField("HI");
        op.setFuzzyTolerance(0.001);
        ASSERT_TRUE(op.linkLine()) << c.what << ": " << LastError::text();
        const auto written = undirectedOutputs(output);
        // The count is compared before the lookups: searching for the expected lines alone would
        // not notice a piece that was written in addition to the run it went into.
        ASSERT_EQ(written.size(), c.expected.size()) << c.what;
        for (const auto& expected : c.expected) {
            const auto found = written.find(undirected(expected.first));
            ASSERT_NE(found, written.end()) << c.what << ": " << expected.first;
            EXPECT_EQ(found->second.name, std::get<0>(expected.second)) << c.what;
            EXPECT_EQ(found->second.lo, std::get<1>(expected.second)) << c.what;
            EXPECT_EQ(found->second.hi, std::get<2>(expected.second)) << c.what;
        }
    }
}

// A ring of three arcs through pseudo nodes: both walks go round it, and
// the run holds each arc once, a closed line of the ring's vertices.
TEST_F(DataTopologyLinkLineTest, ARingOfPseudoNodesHoldsEachArcOnce)
{
    DataStore* source = piecesLayer("ring", {{"LINESTRING(0 0,10 0)", "a", "3", 1},
                                             {"LINESTRING(10 0,5 8)", "a", "1", 2},
                                             {"LINESTRING(5 8,0 0)", "a", "2", 9}});
    DataStore* output = outputLayer("ringOut");
    ASSERT_NE(output, nullptr);
    DataTopologyLinkLine op;
    op.addSourceDataStore(source);
    op.addOutputDataStore(output);
    op.addNameField("NAME");
    op.setMinValField("LO");
    op.setMaxValField("HI");
    op.buildTopology();
    Algorithm::Topology* topology = op.getTopology();
    ASSERT_NE(topology, nullptr);
    std::vector<Algorithm::TopoArc*> arcs;
    for (Algorithm::TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            arcs.push_back(arc);
    ASSERT_EQ(arcs.size(), 3u) << "the pseudo nodes are kept";
    // Null stands in place of an acceptance test, and the walks then go on through the pseudo
    // nodes without one. From this arc one walk leaves by each end, and on a ring both meet the
    // same two other arcs; joined without care they would give more than three entries.
    const LinkChain chain = Vel::CartoKernel::combineLinkWalks(arcs[0], nullptr);
    EXPECT_EQ(chain.size(), 3u);
    // The set removes repeats, so its size equals the chain's size only if no arc occurs twice.
    EXPECT_EQ(std::set<Algorithm::TopoArc*>(chain.begin(), chain.end()).size(), 3u);
    GeometryPtr merged(Vel::CartoKernel::mergeLinkChain(chain));
    ASSERT_NE(merged, nullptr);
    const auto* line = static_cast<const Geometries::LineString*>(merged.get());
    // Three arcs of two vertices make six; the two inner joints are kept once each, which leaves
    // four. The first and the last of them are the same point, and that is what makes the line
    // closed.
    EXPECT_EQ(line->getPointsCount(), 4u);
    EXPECT_TRUE(line->isClosed());

    ASSERT_TRUE(op.linkLine()) << LastError::text();
    const auto written = outputsOf(output);
    ASSERT_EQ(written.size(), 1u);
    // Smallest of "3", "1" and "2", and largest of 1, 2 and 9: values from two different arcs of
    // the ring, neither of them the first piece.
    EXPECT_EQ(written.begin()->second.lo, "1");
    EXPECT_EQ(written.begin()->second.hi, 9);
}

// The walk stops where the acceptance test refuses the next arc, and a
// walk out of a node of three arcs is the start arc alone.
TEST_F(DataTopologyLinkLineTest, TheWalkFollowsAcceptedArcsThroughPseudoNodesOnly)
{
    // Along the x axis the nodes at 10 and 20 join two arcs each, while the node at 30 joins
    // three: the arc from 20, the one on to 40 and the one up to (30 10). The nodes at 0, 40 and
    // (30 10) are free ends.
    DataStore* source = piecesLayer("walk", {{"LINESTRING(0 0,10 0)", "a", "", 0},
                                             {"LINESTRING(10 0,20 0)", "a", "", 0},
                                             {"LINESTRING(20 0,30 0)", "b", "", 0},
                                             {"LINESTRING(30 0,40 0)", "a", "", 0},
                                             {"LINESTRING(30 0,30 10)", "a", "", 0}});
    DataTopologyLinkLine op;
    op.addSourceDataStore(source);
    op.addNameField("NAME");
    op.buildTopology();
    ASSERT_NE(op.getTopology(), nullptr);
    std::map<std::string, Algorithm::TopoArc*> byStart;
    for (Algorithm::TopoArc* arc : op.getTopology()->getTopoArcs())
        if (arc != nullptr) {
            const Geometries::Point& a = arc->getStartPoint();
            const Geometries::Point& b = arc->getEndPoint();
            // The arc may be stored in either direction, so it is filed under its lower end:
            // smaller x, then smaller y. Two arcs share the lower end (30 0); the one that reaches
            // y 10 gets "up" added to its key, or it would overwrite the other.
            const bool forward = a.getX() < b.getX() || (a.getX() == b.getX() && a.getY() < b.getY());
            const Geometries::Point& low = forward ? a : b;
            byStart[std::to_string(static_cast<int>(low.getX())) + "," + std::to_string(static_cast<int>(low.getY()))
                    + (low.getX() == 30 && (forward ? b : a).getY() == 10 ? "up" : "")] = arc;
        }
    // Has to come before the lookups below, because operator[] on a missing key would add a null
    // arc instead of failing.
    ASSERT_EQ(byStart.size(), 5u);
    Algorithm::TopoArc* first = byStart["0,0"];
    Algorithm::TopoArc* third = byStart["20,0"];
    // The node at x 10, whichever end of the stored arc it is. A walk needs both the arc it starts
    // with and the node by which it leaves.
    Algorithm::TopoNode* east = first->getStartPoint().getX() == 10 ? first->getStartNode() : first->getEndNode();
    const auto all = [](const Algorithm::TopoArc*, const Algorithm::TopoArc*) { return true; };
    const auto notThird = [third](const Algorithm::TopoArc*, const Algorithm::TopoArc* arc) { return arc != third; };
    // The walk takes 0..10, 10..20 and 20..30 and stops at the node at 30. The name "b" of the
    // third arc does not matter here, since names count only if the acceptance test looks at them.
    // With notThird the arc 20..30 is refused and two remain.
    EXPECT_EQ(Vel::CartoKernel::walkPseudoNodes(first, east, all).size(), 3u) << "up to the node of three arcs";
    EXPECT_EQ(Vel::CartoKernel::walkPseudoNodes(first, east, notThird).size(), 2u) << "refused arc ends the walk";
    Algorithm::TopoArc* last = byStart["30,0"];
    Algorithm::TopoNode* branch = last->getStartPoint().getX() == 30 ? last->getStartNode() : last->getEndNode();
    EXPECT_EQ(Vel::CartoKernel::walkPseudoNodes(last, branch, all), LinkChain{last});
    // The two functions differ for an arc that cannot be extended: the single walk returns the
    // start arc, the combination of both walks returns an empty chain. Callers of combineLinkWalks
    // therefore have to test for empty before they use front().
    EXPECT_TRUE(Vel::CartoKernel::combineLinkWalks(last, all).empty()) << "no end is a pseudo node";
}

// Modes, layers and failures of the dispatch: process mode 0 runs nothing;
// no name field refuses; each layer links its own entities into its own
// output when there are fewer outputs than sources, and a layer without an
// output gets nothing.
TEST_F(DataTopologyLinkLineTest, EachLayerLinksItsOwnEntitiesIntoItsOwnOutput)
{
    const std::vector<LinkPiece> first = {{"LINESTRING(0 0,10 0)", "a", "1", 1}, {"LINESTRING(10 0,20 0)", "a", "2", 2}};
    const std::vector<LinkPiece> second = {{"LINESTRING(0 50,10 50)", "b", "5", 5},
                                           {"LINESTRING(10 50,20 50)", "b", "6", 6},
                                           {"LINESTRING(20 50,30 50)", "c", "7", 7}};
    const std::vector<LinkPiece> third = {{"LINESTRING(0 90,10 90)", "d", "", 0},
                                          {"LINESTRING(10 90,20 90)", "d", "", 0}};
    // Three sources face two outputs. The order of adding pairs them: first with firstOut, second
    // with secondOut, and third has no partner.
    DataStore* layers[] = {piecesLayer("first", first), piecesLayer("second", second), piecesLayer("third", third)};
    DataStore* outputs[] = {outputLayer("firstOut"), outputLayer("secondOut")};
    ASSERT_NE(outputs[1], nullptr);
    {
        DataTopologyLinkLine idle;
        idle.addSourceDataStore(layers[0]);
        idle.addOutputDataStore(outputs[0]);
        idle.addNameField("NAME");
        idle.setLinkProcessMode(0);
        EXPECT_FALSE(idle.linkLine());
        EXPECT_EQ(idle.getTopology(), nullptr) << "nothing ran, nothing was built";
        DataTopologyLinkLine nameless;
        nameless.addSourceDataStore(layers[0]);
        nameless.addOutputDataStore(outputs[0]);
        nameless.addNameField(nullptr);
        LastError::clear();
        EXPECT_FALSE(nameless.linkLine());
        EXPECT_TRUE(LastError::has());
        // The same output is used again by the operator below, so it must still be empty here; a
        // feature left by either of the two refused runs would spoil the count of one.
        EXPECT_TRUE(outputsOf(outputs[0]).empty());
    }
    DataTopologyLinkLine op;
    for (DataStore* layer : layers)
        op.addSourceDataStore(layer);
    for (DataStore* output : outputs)
        op.addOutputDataStore(output);
    op.addNameField("NAME");
    op.setMinValField("LO");
    op.setMaxValField("HI");
    op.setLinkMode(3);
    ASSERT_TRUE(op.linkLine()) << LastError::text();
    const auto firstOut = undirectedOutputs(outputs[0]);
    ASSERT_EQ(firstOut.size(), 1u);
    EXPECT_EQ(firstOut.begin()->first, undirected("LINESTRING (0 0, 10 0, 20 0)"));
    const auto secondOut = undirectedOutputs(outputs[1]);
    // Two features, the run of "b" and the lone "c", also show that the linked run of the third
    // layer was not put into the last output for want of its own.
    ASSERT_EQ(secondOut.size(), 2u);
    const std::string run = undirected("LINESTRING (0 50, 10 50, 20 50)");
    ASSERT_EQ(secondOut.count(run), 1u);
    EXPECT_EQ(secondOut.find(run)->second.lo, "5");
    EXPECT_EQ(secondOut.find(run)->second.hi, 6);
    EXPECT_EQ(secondOut.count(undirected("LINESTRING (20 50, 30 50)")), 1u);
}

// A saved topology is linked instead of the sources (its line kept once in
// the diagnostics); an output that refuses the features is a failure.
TEST_F(DataTopologyLinkLineTest, ImportsTheSavedTopologyAndReportsARefusedFeature)
{
    DataStore* source = layerOf("pieces", Geometries::GeometryType_LineString,
                                {"LINESTRING(0 0,10 0)", "LINESTRING(10 0,20 0)", "LINESTRING(20 0,20 10)"});
    ASSERT_NE(source, nullptr);
    // The place of the saved topology is given as the file and a name, separated by a semicolon;
    // the same string is used to save it and to import it.
    const std::string connection = m_folder + "/saved.sqlite;saved";
    ASSERT_TRUE(saveTopology({source}, connection)) << OverlayOps::TopologyStoreCore::lastError();
    DataStore* output = resultLayer("importOut", Geometries::GeometryType_LineString);
    ASSERT_NE(output, nullptr);
    DataTopologyLinkLine op;
    op.addSourceDataStore(source);
    op.addOutputDataStore(output);
    op.addNameField("NAME");
    op.setTopoConnectionString(connection.c_str());
    EXPECT_TRUE(op.linkLine()) << LastError::text();
    // Called again after linkLine on purpose: the topology is there already, and a second import
    // would add its line to the diagnostics a second time.
    op.buildTopology();
    const std::string line = "TopologyStoreCore::topologyImport Over!\n";
    const std::string& diagnostics = op.getDiagnostics();
    // Asserted, not just expected, because the next search starts one past the found position;
    // with npos that sum wraps round to 0 and the search would begin at the start again.
    ASSERT_NE(diagnostics.find(line), std::string::npos);
    EXPECT_EQ(diagnostics.find(line, diagnostics.find(line) + 1), std::string::npos) << "imported once";
    EXPECT_EQ(wktsOf(output).size(), 1u) << "the three arcs, one name, no node of three";

    // A plain return, where a skip would mark the whole test as skipped although its first half
    // has already been checked.
    if (!m_haveShapefiles)
        return;
    RefusingResult refusing = refusingResult("refusing");
    ASSERT_NE(refusing.store, nullptr);
    DataTopologyLinkLine refused;
    refused.addSourceDataStore(source);
    refused.addOutputDataStore(refusing.store);
    refused.addNameField("NAME");
    // Cleared right before the call, so an error found afterwards belongs to this refused run and
    // not to the import above.
    LastError::clear();
    EXPECT_FALSE(refused.linkLine()) << "a refused insert is a failure";
    EXPECT_TRUE(LastError::has());
    expectAbandonedUntouched(refusing);
}


// The arcs of the topology, in list order.
std::vector<Algorithm::TopoArc*> linkArcsOf(Algorithm::Topology* topology)
{
    // The topology's list can have null entries, which are left out here, so the size of the
    // result is the number of arcs in existence. A null topology gives an empty list, and a test
    // then fails on its count instead of crashing.
    std::vector<Algorithm::TopoArc*> arcs;
    if (topology != nullptr)
        for (Algorithm::TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr)
                arcs.push_back(arc);
    return arcs;
}

// The arc pseudo-node step under its rules: mode 0 joins any two arcs at a
// pseudo node, mode 4 keeps different names apart, mode 1 joins across
// names within a layer; the joined arc replaces its pieces in the topology
// and is written once. With both process bits the stroke step works on the
// edited topology.
TEST_F(DataTopologyLinkLineTest, ArcPseudoLinkingJoinsArcsUnderTheRuleIntoTheTopology)
{
    struct Case {
        unsigned char arcMode;
        unsigned char processMode;
        std::size_t arcsAfter;
    };
    // Both pieces lie in one layer but are named "a" and "b", so the name rule alone tells the
    // modes apart: mode 4 leaves two arcs, modes 0 and 1 leave one. Process mode 3 sets both bits,
    // 1 and 2, and must end with the same single arc as process mode 1.
    const Case cases[] = {{0, 1, 1}, {4, 1, 2}, {1, 1, 1}, {0, 3, 1}};
    int index = 0;
    for (const Case& c : cases) {
        const std::string suffix = std::to_string(index++);
        // The second piece is drawn towards the shared node (10 0), as the first is. They meet end
        // to end, so one of them has to be reversed for the join to give 0, 10, 20.
        DataStore* source = piecesLayer(("arcSrc" + suffix).c_str(), {{"LINESTRING(0 0,10 0)", "a", "1", 1},
                                                                      {"LINESTRING(20 0,10 0)", "b", "2", 2}});
        DataStore* output = outputLayer(("arcOut" + suffix).c_str());
        ASSERT_NE(output, nullptr);
        DataTopologyLinkLine op;
        op.addSourceDataStore(source);
        op.addOutputDataStore(output);
        op.addNameField("NAME");
        op.setLinkMode(DataTopologyLinkLine::kLinkArcPseudo);
        op.setLinkArcMode(c.arcMode);
        op.setLinkProcessMode(c.processMode);
        ASSERT_TRUE(op.linkLine()) << int(c.arcMode) << ": " << LastError::text();
        // Read after linkLine, because the step replaces arcs in the topology; pointers collected
        // earlier could refer to pieces that are gone.
        const std::vector<Algorithm::TopoArc*> arcs = linkArcsOf(op.getTopology());
        ASSERT_EQ(arcs.size(), c.arcsAfter) << int(c.arcMode);
        const auto written = undirectedOutputs(output);
        if (c.arcsAfter == 1) {
            EXPECT_EQ(arcs[0]->getPointsCount(), 3u);
            // The loop below would check nothing on an empty result. The number of features is
            // left open, as the stroke step may write the joined line too; what counts is that no
            // entry is one of the two pieces.
            ASSERT_FALSE(written.empty());
            for (const auto& entry : written)
                EXPECT_EQ(entry.first, undirected("LINESTRING(0 0,10 0,20 0)")) << int(c.arcMode) << " no piece";
        } else {
            EXPECT_EQ(written.size(), 2u);
            EXPECT_EQ(written.count(undirected("LINESTRING(0 0,10 0)")), 1u);
        }
    }
}

// A closed run has no chain end: its first arc carries it, and the merged
// line starts where that arc starts. With one chain end the end carries
// it, however long the inner arcs are.
TEST_F(DataTopologyLinkLineTest, TheRepresentativeIsTheLongestChainEndOrTheFirstArcOfARing)
{
    DataStore* ring = piecesLayer("repRing", {{"LINESTRING(0 0,10 0)", "a", "", 0},
                                              {"LINESTRING(10 0,5 8)", "a", "", 0},
                                              {"LINESTRING(5 8,0 0)", "a", "", 0}});
    // Arc lengths along the run are 1, 29 and 2, and two more arcs leave its last node at (32 50).
    // The inner arc is by far the longest, so a choice by length over the whole chain would show
    // up as 29.
    DataStore* open = piecesLayer("repOpen", {{"LINESTRING(0 50,1 50)", "a", "", 0},
                                              {"LINESTRING(1 50,30 50)", "a", "", 0},
                                              {"LINESTRING(30 50,32 50)", "a", "", 0},
                                              {"LINESTRING(32 50,32 52)", "a", "", 0},
                                              {"LINESTRING(32 50,34 48)", "a", "", 0}});
    DataTopologyLinkLine op;
    op.addSourceDataStore(ring);
    op.addSourceDataStore(open);
    op.addNameField("NAME");
    op.buildTopology();
    Algorithm::Topology* topology = op.getTopology();
    ASSERT_NE(topology, nullptr);
    const Vel::CartoKernel::LinkArcPositions positions = Vel::CartoKernel::linkArcPositions(*topology);
    for (Algorithm::TopoArc* arc : linkArcsOf(topology)) {
        const LinkChain chain = Vel::CartoKernel::combineLinkWalks(arc, nullptr);
        // Happens for the two side arcs at (32 50): one end is the node of three arcs, the other
        // is free, so neither walk can start.
        if (chain.empty())
            continue;
        Algorithm::TopoArc* representative = Vel::CartoKernel::representativeLinkArc(chain, positions);
        // The ring was added as the first source and so has layer 0; the open run has layer 1.
        // Since the loop starts from each arc in turn, the open run must give the same
        // representative from all three of its arcs.
        if (arc->getLayerID() == 0) {
            EXPECT_EQ(representative, chain.front()) << "a ring";
        } else {
            // The run 0..32 ends at the free end (0 50) and at the node of
            // three arcs (32 50): the longer end arc is 30..32.
            ASSERT_EQ(chain.size(), 3u);
            EXPECT_DOUBLE_EQ(representative->getLineString()->getLength(), 2.0);
            EXPECT_TRUE(representative->getStartPoint().getX() == 32 || representative->getEndPoint().getX() == 32);
        }
    }
}

// Strokes cut into straight runs: at a T junction the run goes on into the
// straighter arc and the third arc is a run of its own; a stroke of one
// arc is a copy of it.
TEST_F(DataTopologyLinkLineTest, AStrokeRunContinuesIntoTheStraighterArc)
{
    // At (10 0) the arc from the left goes on to (20 1) with a turn of about 6 degrees, or to (12
    // 5) with a turn of about 68. The first is the straighter one and takes the run. The line at y
    // 40 touches nothing and serves as the stroke of one arc.
    DataStore* source = piecesLayer("stroke", {{"LINESTRING(0 0,10 0)", "a", "", 0},
                                               {"LINESTRING(10 0,20 1)", "a", "", 0},
                                               {"LINESTRING(10 0,12 5)", "a", "", 0},
                                               {"LINESTRING(0 40,10 40)", "b", "", 0}});
    DataTopologyLinkLine op;
    op.addSourceDataStore(source);
    op.addNameField("NAME");
    op.buildTopology();
    ASSERT_NE(op.getTopology(), nullptr);
    const Vel::CartoKernel::LinkArcPositions positions = Vel::CartoKernel::linkArcPositions(*op.getTopology());
    LinkChain junction;
    LinkChain lone;
    // Both ends of the lone line have y 40, so the test on the start point sorts the arcs
    // correctly whatever their stored direction.
    for (Algorithm::TopoArc* arc : linkArcsOf(op.getTopology()))
        (arc->getStartPoint().getY() == 40 ? lone : junction).push_back(arc);
    ASSERT_EQ(junction.size(), 3u);
    ASSERT_EQ(lone.size(), 1u);
    const auto chains = Vel::CartoKernel::cutStrokeIntoChains(junction, positions);
    ASSERT_EQ(chains.size(), 2u);
    const std::vector<Geometries::Point> straight = {{0, 0}, {10, 0}, {20, 1}};
    std::vector<Geometries::Point> first = chains[0].line;
    // The run may have been collected from either end. It is turned when it does not begin at (0
    // 0), so that the comparison covers the vertices and their order but not the direction.
    if (!(first.front() == straight.front()))
        std::reverse(first.begin(), first.end());
    EXPECT_EQ(first, straight);
    EXPECT_EQ(chains[1].line.size(), 2u) << "the side arc alone";
    const auto single = Vel::CartoKernel::cutStrokeIntoChains(lone, positions);
    ASSERT_EQ(single.size(), 1u);
    // The seed of a chain is the arc it was grown from; with one arc in the stroke there is no
    // other choice.
    EXPECT_EQ(single[0].seed, lone[0]);
    EXPECT_EQ(single[0].line.size(), 2u);

    DataStore* output = outputLayer("strokeOut");
    ASSERT_NE(output, nullptr);
    // The operator above has no output and only supplied arcs for the direct calls. This one runs
    // the same source through linkLine with the stroke step alone, to show that the cut runs also
    // arrive as features: the bent line with its three vertices, and the lone arc unchanged.
    DataTopologyLinkLine strokes;
    strokes.addSourceDataStore(source);
    strokes.addOutputDataStore(output);
    strokes.addNameField("NAME");
    strokes.setLinkProcessMode(DataTopologyLinkLine::kProcessStroke);
    ASSERT_TRUE(strokes.linkLine()) << LastError::text();
    const auto written = undirectedOutputs(output);
    EXPECT_EQ(written.count(undirected("LINESTRING(0 0,10 0,20 1)")), 1u);
    EXPECT_EQ(written.count(undirected("LINESTRING(0 40,10 40)")), 1u);
}

} // namespace
} // namespace CartoTopologyTests
