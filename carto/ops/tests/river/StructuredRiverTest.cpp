/*
 * Checks writing, reading and thinning of structured river layers, in which a record holds a river
 * number, a parent number, a side flag and a comma-separated list of source ids. Two inputs feed
 * the tests: a hand-built simplifier of four reaches, whose numbers are known beforehand, and a
 * seven-feature named network that the export has to number itself. Results are read back from the
 * written layer or through the import, and compared with the input or with a second run. Tests of
 * a refusal clear LastError first, so the text they inspect comes from the call under test.
 */
#include "RiverOpsTestSupport.h"

#include <CartoOps/river/RiverSimplify.h>

#include <filesystem>
#include <memory>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::RiverSimplify;
using Vel::CartoKernel::RiverSystemSimplifier;

// Releases a simplifier through its own dispose() instead of delete, for the ones made with new in
// this file. unique_ptr skips the deleter when it holds null, so dispose() is not called on a null
// pointer.
struct StructuredSimplifierDispose {
    void operator()(RiverSystemSimplifier* simplifier) const { simplifier->dispose(); }
};
typedef std::unique_ptr<RiverSystemSimplifier, StructuredSimplifierDispose> StructuredSimplifierPtr;

// A main river (1) from its mouth at (0 0) upstream to (200 0) in two
// reaches, a left branch (2) joining at (100 0) and a branch (3) of the
// branch; the last reach links 40 features.
std::vector<RiverSystemSimplifier::RiverProperties> structuredFixtureProperties()
{
    // Four-digit ids from 1000 to 1039: joined by commas they take 40 * 4 digits + 39 commas = 199
    // characters, a long list that still has to fit the usual id field.
    std::vector<int> forty;
    for (int id = 1000; id < 1040; ++id)
        forty.push_back(id);
    // Order within an entry: source ids, river number, parent number, side flag. {{11, 12, 13}, 2,
    // 1, 0} is river 2, flowing into river 1, with side flag 0; a main river has -1 for both
    // parent and side.
    return {{{7}, 1, -1, -1}, {{8, 9}, 1, -1, -1}, {{11, 12, 13}, 2, 1, 0}, {forty, 3, 2, 1}};
}

// Paired by index with structuredFixtureProperties(): entry i is the geometry of properties[i], so
// the two lists must keep the same length and order.
const char* const kStructuredFixtureLines[] = {"LINESTRING(0 0,100 0)", "LINESTRING(100 0,200 0)",
                                               "LINESTRING(100 0,150 80)", "LINESTRING(150 80,150 200)"};

StructuredSimplifierPtr structuredFixtureSimplifier()
{
    StructuredSimplifierPtr simplifier(new RiverSystemSimplifier());
    const auto properties = structuredFixtureProperties();
    for (std::size_t i = 0; i < properties.size(); ++i) {
        GeometryPtr line = wkt(kStructuredFixtureLines[i]);
        // line keeps ownership and goes out of scope at the end of the pass; the simplifier is
        // only lent the pointer. The cast would give null if the text were anything but a
        // LINESTRING.
        simplifier->addStructuredReach(dynamic_cast<Geometries::LineString*>(line.get()), properties[i], false);
    }
    // Runs once, after all four reaches are in, since a branch refers to its parent river by
    // number.
    simplifier->structureIn();
    return simplifier;
}

// River lines named by river: the Rhine from (300 0) down to its mouth at
// (0 0) in three features, two tributaries and a branch of one of them.
const std::vector<RiverOpsFeature> kStructuredNetwork = {
    {"LINESTRING(100 0,0 0)", 1, "Rhine"},        {"LINESTRING(200 0,100 0)", 2, "Rhine"},
    {"LINESTRING(300 0,200 0)", 3, "Rhine"},      {"LINESTRING(150 120,100 0)", 4, "Ill"},
    {"LINESTRING(250 -90,200 0)", 5, "Samina"},   {"LINESTRING(160 220,150 120)", 6, "Ill"},
    {"LINESTRING(60 200,150 120)", 7, "Alvier"},
};

class StructuredRiverTest : public RiverOpsTest {
protected:
    // Creates an empty structured shapefile in the test's folder and enters it in m_stores, so the
    // tests do not release it. Returns null on failure, which callers have to check before use.
    DataStore* structuredLayer(const char* name)
    {
        DataStore* store = nullptr;
        // EXPECT and not ASSERT: an ASSERT returns without a value, which does not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(RiverSimplify::createStructuredRiverDataStore((m_folder + "/" + name + ".shp").c_str(), name,
            DatastoreType_SHP, Encoding_ASCII, true, false, "", SpatialReferenceType_ESRI, store))
            << LastError::text();
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // Flattens the id lists in reach order. Comparing two results checks the ids and their order
    // but not where one reach ends: {7}, {8, 9} and {7, 8}, {9} both give 7, 8, 9.
    static std::vector<int> allIds(const std::vector<RiverSystemSimplifier::StructuredReach>& reaches)
    {
        std::vector<int> ids;
        for (const auto& reach : reaches)
            ids.insert(ids.end(), reach.properties.reachIds.begin(), reach.properties.reachIds.end());
        return ids;
    }

    // Takes the reaches out by index, so the order is the simplifier's own and a test can compare
    // position by position.
    static std::vector<RiverSystemSimplifier::StructuredReach> reachesOf(const RiverSystemSimplifier& simplifier)
    {
        std::vector<RiverSystemSimplifier::StructuredReach> reaches;
        for (std::size_t i = 0; i < simplifier.getStructuredReachCount(); ++i)
            reaches.push_back(simplifier.getStructuredReach(i));
        return reaches;
    }
};

// Round trip of the known fixture: simplifier to layer, layer to a second simplifier, then field
// by field against the properties the first one was built from.
TEST_F(StructuredRiverTest, ImportHandsTheKernelExactlyWhatTheExportWrote)
{
    // GTEST_SKIP returns from the test body, so nothing below runs without the provider.
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    StructuredSimplifierPtr written = structuredFixtureSimplifier();
    DataStore* layer = structuredLayer("roundTrip");
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(RiverSimplify::structuredRiverExport(written.get(), layer)) << LastError::text();

    const std::vector<RiverOpsRecord> records = structuredRecords(layer);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].ids, "7") << "one id, no comma";
    // Four digits and a comma for each id, less the comma the last one does not have: 40 * 5 - 1 =
    // 199. A shorter text would mean the field cut the list.
    EXPECT_EQ(records[3].ids.size(), 40u * 5 - 1) << "forty ids kept whole";

    RiverSystemSimplifier read;
    // The checks below look at read itself, so the import has to fill the object it is pointed at;
    // putting a new one into the pointer would leave read empty and fail the size check.
    RiverSystemSimplifier* into = &read;
    ASSERT_TRUE(RiverSimplify::structuredRiverImport(layer, into)) << LastError::text();
    const auto expected = structuredFixtureProperties();
    const auto reaches = reachesOf(read);
    // ASSERT, because the loop indexes reaches with the positions of expected.
    ASSERT_EQ(reaches.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reaches[i].properties.riverName, expected[i].riverName) << i;
        EXPECT_EQ(reaches[i].properties.parentName, expected[i].parentName) << i;
        EXPECT_EQ(reaches[i].properties.sideFlag, expected[i].sideFlag) << i;
        EXPECT_EQ(reaches[i].properties.reachIds, expected[i].reachIds) << i;
    }
}

// Id lists that do not fit the field: the write is refused whole, naming
// the river, in a layer of the usual width and in an old one of width 20.
TEST_F(StructuredRiverTest, AnIdListWiderThanTheFieldRefusesTheWrite)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    struct Case {
        const char* what;
        int firstId;
        int count;
        int width; // 0: the layer as created
    };
    // First case: 60 * 5 digits + 59 commas = 359 characters, against the 199 that the round trip
    // fits into the same kind of layer. Second case: ids 10 to 17 take 8 * 2 + 7 = 23 characters,
    // three more than the width of 20.
    const Case cases[] = {
        {"sixty five-digit ids in the usual width", 10000, 60, 0},
        {"eight two-digit ids in an old layer of width 20", 10, 8, 20},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::vector<int> ids;
        for (int i = 0; i < c.count; ++i)
            ids.push_back(c.firstId + i);
        RiverSystemSimplifier simplifier;
        GeometryPtr first = wkt("LINESTRING(0 0,10 0)");
        // River 1 has a short list and comes first. It would fit on its own, so the empty layer
        // expected below shows that nothing is written ahead of the refusal of river 2.
        simplifier.addStructuredReach(dynamic_cast<Geometries::LineString*>(first.get()), {{1}, 1, -1, -1}, false);
        simplifier.addStructuredReach(dynamic_cast<Geometries::LineString*>(first.get()), {ids, 2, 1, 0}, false);
        DataStore* layer = nullptr;
        if (c.width == 0) {
            layer = structuredLayer(("wide" + std::to_string(n)).c_str());
        } else {
            // The old layer is built by hand with the same vl_ fields but a chosen width for
            // vl_rid. The schema stays owned here and is freed at the end of this branch, after
            // the layer has been created from it.
            std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
            schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
            schema->SetFIDColumn("FEA_UID");
            // The three number fields take keys 1 to 3, between FEA_UID at 0 and the fixed keys 4
            // and 5 below; another name in this list would collide with key 4.
            int key = 1;
            for (const char* name : {"vl_rname", "vl_bname", "vl_sFlag"})
                schema->AddField(key++, Field::CreateField(name, "", DataType_Int32, 10, 0, ""), true);
            schema->AddField(4, Field::CreateField("vl_rid", "", DataType_String, c.width, 0, ""), true);
            schema->AddField(5, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
            schema->SetGeometryColumn("GEOMETRY");
            schema->SetGeomType(Geometries::GeometryType_LineString);
            layer = sqliteLayer(("narrow" + std::to_string(n)).c_str(), schema.get(), "", SpatialReferenceType_Uknown,
                                false);
        }
        // Keeps the layer names of the cases apart: wide0, then narrow1.
        ++n;
        ASSERT_NE(layer, nullptr) << c.what;
        LastError::clear();
        EXPECT_FALSE(RiverSimplify::structuredRiverExport(&simplifier, layer)) << c.what;
        // The error has to name the river whose list is too long, not merely report a failure.
        EXPECT_NE(LastError::text().find("river 2"), std::string::npos) << c.what << ": " << LastError::text();
        EXPECT_EQ(featureCountOf(layer), 0u) << c.what;
    }
}

// A network structured from an outlet at the Rhine's mouth, store to store.
TEST_F(StructuredRiverTest, NetworkFromItsOutletNumbersEveryRiverAndListsEverySourceOnce)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    DataStore* rivers = namedLayer("srNetwork", Geometries::GeometryType_LineString, kStructuredNetwork);
    DataStore* outlets = namedLayer("srOutlet", Geometries::GeometryType_Point, {{"POINT(0 0)", 0, "mouth"}});
    DataStore* emptyOutlets = namedLayer("srNoOutlet", Geometries::GeometryType_Point, {});
    DataStore* fresh = structuredLayer("srFresh");
    DataStore* afterRead = structuredLayer("srAfterRead");
    DataStore* withoutOutlet = structuredLayer("srWithout");
    ASSERT_TRUE(rivers && outlets && emptyOutlets && fresh && afterRead && withoutOutlet);

    ASSERT_TRUE(RiverSimplify::structuredRiverExport(rivers, "NAME", outlets, fresh, 1.0)) << LastError::text();
    const std::vector<RiverOpsRecord> records = structuredRecords(fresh);
    expectSoundSystem(records, featureIdsOf(rivers), "network");
    // A parent number of -1 marks a main river. At least one is needed, or every river would claim
    // to flow into another.
    int mains = 0;
    for (const RiverOpsRecord& record : records)
        mains += record.parentNumber == -1 ? 1 : 0;
    EXPECT_GE(mains, 1);

    // An outlet at the upstream end turns the reaches towards it. The
    // caller read that outlet layer to its end before: it is still used.
    DataStore* upstream = namedLayer("srUpstream", Geometries::GeometryType_Point, {{"POINT(300 0)", 0, "top"}});
    DataStore* turned = structuredLayer("srTurned");
    ASSERT_TRUE(upstream && turned);
    // Leaves the layer's read position at its end. An export that read on from there would find no
    // outlet.
    while (Feature* feature = upstream->GetNextFeature())
        Feature::DestroyFeature(feature);
    ASSERT_TRUE(RiverSimplify::structuredRiverExport(rivers, "NAME", upstream, afterRead, 1.0));
    ASSERT_TRUE(RiverSimplify::structuredRiverExport(rivers, "NAME", upstream, turned, 1.0));
    ASSERT_TRUE(RiverSimplify::structuredRiverExport(rivers, "NAME", emptyOutlets, withoutOutlet, 1.0));
    // Equality alone would also hold if both runs had missed the outlet. The next check rules that
    // out, because a run without an outlet has to give different lines.
    EXPECT_EQ(wktsOf(afterRead), wktsOf(turned));
    EXPECT_NE(wktsOf(turned), wktsOf(withoutOutlet)) << "the outlet decides the direction of the reaches";
    expectSoundSystem(structuredRecords(afterRead), featureIdsOf(rivers), "from the upstream outlet");
}

// What answers true with an empty result, and what answers false with the
// reason.
TEST_F(StructuredRiverTest, EmptyInputsGiveEmptyLayersAndMissingFieldsAnswerFalse)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    DataStore* noRivers = namedLayer("srNone", Geometries::GeometryType_LineString, {});
    DataStore* rivers = namedLayer("srSome", Geometries::GeometryType_LineString, kStructuredNetwork);
    DataStore* outlets = namedLayer("srMouth", Geometries::GeometryType_Point, {{"POINT(0 0)", 0, "mouth"}});
    DataStore* empty = structuredLayer("srEmpty");
    ASSERT_TRUE(RiverSimplify::structuredRiverExport(noRivers, "NAME", outlets, empty, 1.0)) << LastError::text();
    EXPECT_EQ(featureCountOf(empty), 0u);

    DataStore* full = structuredLayer("srFull");
    ASSERT_TRUE(RiverSimplify::structuredRiverExport(rivers, "NAME", outlets, full, 1.0));
    DataStore* thinned = structuredLayer("srThinned");
    // The longest river here, the Rhine, measures 300, so a minimum of 1e6 removes all of them;
    // the call still answers true, with an empty layer.
    ASSERT_TRUE(RiverSimplify::structuredRiverSimplify(full, thinned, 1e6)) << LastError::text();
    EXPECT_EQ(featureCountOf(thinned), 0u) << "every river not longer than the minimum";
    DataStore* kept = structuredLayer("srKept");
    // The other end of the range: with a minimum of 0 every river is longer than it, and the
    // feature count must not change.
    ASSERT_TRUE(RiverSimplify::structuredRiverSimplify(full, kept, 0.0));
    EXPECT_EQ(featureCountOf(kept), featureCountOf(full));

    DataStore* missing = structuredLayer("srMissing");
    LastError::clear();
    // The network's name field is NAME. Asking for another one must fail, name the missing field
    // in the error and leave the target layer empty.
    EXPECT_FALSE(RiverSimplify::structuredRiverExport(rivers, "GNIS_NAME", outlets, missing, 1.0));
    EXPECT_NE(LastError::text().find("GNIS_NAME"), std::string::npos) << LastError::text();
    EXPECT_EQ(featureCountOf(missing), 0u);

    RiverSystemSimplifier simplifier;
    RiverSystemSimplifier* into = &simplifier;
    LastError::clear();
    EXPECT_FALSE(RiverSimplify::structuredRiverImport(rivers, into)) << "a river layer is no structured layer";
    EXPECT_NE(LastError::text().find("vl_rname"), std::string::npos) << LastError::text();
    DataStore* out = structuredLayer("srOut");
    LastError::clear();
    EXPECT_FALSE(RiverSimplify::structuredRiverSimplify(rivers, out, 10.0));
    EXPECT_TRUE(LastError::has());
}

// The path forms with either separator, written in place only when done.
TEST_F(StructuredRiverTest, PathFormsTakeEitherSeparator)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    std::filesystem::create_directories(m_folder + "/out");
    const std::string riverPath = namedShapefile("rivers", Geometries::GeometryType_LineString, kStructuredNetwork);
    const std::string outletPath =
        namedShapefile("outlets", Geometries::GeometryType_Point, {{"POINT(0 0)", 0, "mouth"}});
    // On POSIX systems a backslash is an ordinary character in a file name, so the operators have
    // to treat it as a separator themselves. Unconverted, the second pass would write a file
    // called "out\structured.shp" next to the out folder.
    for (const char* separator : {"/", "\\"}) {
        const std::string structured = m_folder + "/out" + separator + "structured.shp";
        const std::string simplified = m_folder + "/out" + separator + "simplified.shp";
        LastError::clear();
        ASSERT_TRUE(RiverSimplify::structuredRiverExport(riverPath.c_str(), "NAME", outletPath.c_str(),
                                                         structured.c_str(), 1.0))
            << separator << ": " << LastError::text();
        // Looked up with a forward slash in both passes, so it holds only if the file really
        // landed inside out.
        ASSERT_TRUE(std::filesystem::exists(m_folder + "/out/structured.shp")) << separator;
        EXPECT_EQ(ogrFeatureCount(m_folder + "/out/structured.shp"), 7) << separator;
        // Reads the file just written, through the same separator; with a minimum of 0 the seven
        // features have to come through again.
        ASSERT_TRUE(RiverSimplify::structuredRiverSimplify(structured.c_str(), simplified.c_str(), 0.0))
            << separator << ": " << LastError::text();
        EXPECT_EQ(ogrFeatureCount(m_folder + "/out/simplified.shp"), 7) << separator;

        StructuredSimplifierPtr simplifier = structuredFixtureSimplifier();
        const std::string exported = m_folder + "/out" + separator + "exported.shp";
        ASSERT_TRUE(RiverSimplify::structuredRiverExport(simplifier.get(), exported.c_str())) << LastError::text();
        RiverSystemSimplifier read;
        RiverSystemSimplifier* into = &read;
        ASSERT_TRUE(RiverSimplify::structuredRiverImport(exported.c_str(), into)) << LastError::text();
        EXPECT_EQ(allIds(reachesOf(read)), allIds(reachesOf(*simplifier))) << separator;
        // Clears the .shp files so that the existence check of the second pass cannot be met by a
        // file left from the first.
        for (const char* name : {"structured", "simplified", "exported"})
            std::filesystem::remove(m_folder + "/out/" + name + ".shp");
    }
    LastError::clear();
    EXPECT_FALSE(RiverSimplify::structuredRiverExport(riverPath.c_str(), "NAME", outletPath.c_str(), "", 1.0));
    EXPECT_TRUE(LastError::has());
}

} // namespace
} // namespace CartoOperatorTests
