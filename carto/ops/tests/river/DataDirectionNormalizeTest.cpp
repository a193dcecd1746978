/*
 * Checks which lines the direction operator turns round and which it flags, for its different
 * process modes. Source lines carry a CODE that survives into the results, so a written line can
 * be matched with the WKT it came from and its first point compared with the ends of that source.
 * The main test builds sources, an optional reference layer and the results from a table row, runs
 * the operator and compares the outcomes by CODE. The other test feeds in settings that must be
 * refused and expects an error, an empty result and no topology.
 */
#include "RiverOpsTestSupport.h"
#include "../../src/support/StoreHelpers.h"

#include <CartoOps/river/DataDirectionNormalize.h>

#include <Geometries/LineString.h>

#include <map>
#include <type_traits>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::DataDirectionNormalize;

static_assert(!std::is_copy_constructible<DataDirectionNormalize>::value, "the topology builder has one owner");
static_assert(!std::is_copy_assignable<DataDirectionNormalize>::value, "the topology builder has one owner");

// The two answers are kept apart because they can differ: mode 2 flags an arc of a river even when
// that arc already runs the right way and is left unturned.
struct DirectionOutcome {
    bool reversed;
    bool flagged;
};

class DataDirectionNormalizeTest : public RiverOpsTest {
protected:
    // A shapefile result of CODE and NAME, with a FLAG text between them
    // when asked (fields are added to shapefiles, not to the shared SQLite
    // file, whose other layers hold it open).
    DataStore* shapefileResult(const std::string& name, bool withFlag)
    {
        // FEA_UID takes index 0 and key counts on from there. With the flag the order is CODE 1,
        // FLAG 2, NAME 3, GEOMETRY 4; without it NAME is 2 and GEOMETRY 3. Two results built with
        // different withFlag values therefore disagree on the index of NAME, which catches an
        // index taken from one layer and used on the other.
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        int key = 1;
        schema->AddField(key++, Field::CreateField("CODE", "", DataType_Int32, 10, 0, ""), true);
        if (withFlag)
            schema->AddField(key++, Field::CreateField("FLAG", "", DataType_String, 16, 0, ""), true);
        schema->AddField(key++, Field::CreateField("NAME", "", DataType_String, 20, 0, ""), true);
        schema->AddField(key, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_LineString);
        const std::string path = m_folder + "/" + name + ".shp";
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, path.c_str(), name.c_str(), schema.get(), "", SpatialReferenceType_Uknown, true, false);
        // A store that could not be created goes back to the caller as null and is not added to
        // m_stores.
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // Per CODE of the results: whether the line runs from the source's last
    // point and whether its FLAG reads "1".
    static std::map<int, DirectionOutcome> outcomesOf(const std::vector<DataStore*>& results,
                                                      const std::map<int, std::string>& sources)
    {
        // Keyed by CODE, so codes must be unique within a table row: a second feature with the
        // same code would overwrite the first. A feature without a CODE value lands under -1,
        // which no row expects, and so shows up in the size comparison.
        std::map<int, DirectionOutcome> outcomes;
        for (DataStore* result : results) {
            // The indices are looked up for each result afresh, because the layers need not hold
            // FLAG at the same place. An index below 0 means that the layer has no such field, and
            // its lines then count as unflagged.
            const FeatureSchema* schema = result->GetFeatureSchema();
            const int code = schema->GetFieldIndex("CODE");
            const int flag = schema->GetFieldIndex("FLAG");
            result->ResetReading();
            while (Feature* feature = result->GetNextFeature()) {
                const AttributeMap& values = feature->Attributemap();
                const int value = values.find(code) ? values.at(code).toInt32() : -1;
                const auto* line = dynamic_cast<const Geometries::LineString*>(feature->GetGeometry());
                // The parsed source must outlive sourceLine, which points into it; both last until
                // the end of this pass of the loop.
                GeometryPtr source = sources.count(value) ? wkt(sources.at(value)) : nullptr;
                const auto* sourceLine = dynamic_cast<const Geometries::LineString*>(source.get());
                // A line counts as reversed when it starts at the source's last point and not at
                // its first. The second condition matters for a closed line, whose two ends
                // coincide: it is reported as not reversed. A missing line or an unknown code also
                // leaves this false.
                bool reversed = false;
                if (line != nullptr && sourceLine != nullptr)
                    reversed = line->getPoint(0) == sourceLine->getPoint(sourceLine->getPointsCount() - 1)
                               && !(line->getPoint(0) == sourceLine->getPoint(0));
                const bool flagged =
                    flag >= 0 && values.find(flag) && Vel::CartoKernel::variantToText(values.at(flag)) == "1";
                outcomes[value] = {reversed, flagged};
                Feature::DestroyFeature(feature);
            }
            result->ResetReading();
        }
        return outcomes;
    }
};

TEST_F(DataDirectionNormalizeTest, LinesTurnByReferenceOrAxisAndRiversRunHeadToTail)
{
    // The offsets are about 76.6 and 64.3. The first line therefore points 40 degrees from the x
    // axis and keeps its direction, while the second runs from (0, 300) to about (-64.3, 376.6),
    // which is 130 degrees, and must be turned. Adding 300 keeps the two lines apart.
    const double c40 = 100 * std::cos(40 * M_PI / 180), s40 = 100 * std::sin(40 * M_PI / 180);
    const std::string at40 = "LINESTRING(0 0," + std::to_string(c40) + " " + std::to_string(s40) + ")";
    const std::string at130 = "LINESTRING(0 300," + std::to_string(-s40) + " " + std::to_string(300 + c40) + ")";
    struct Case {
        const char* what;
        unsigned char mode;
        std::vector<std::vector<RiverOpsFeature> > sources;
        std::vector<std::string> references;
        // With one result and two sources, the lines of both sources are expected in that single
        // layer.
        std::size_t results;
        bool shapefiles; // results as shapefiles, the first with a FLAG field between CODE and NAME
        double width;
        // What process() must return. False does not imply empty results here: mode 1 with width 0
        // still copies the lines, unturned and unflagged.
        bool answer;
        std::map<int, DirectionOutcome> expected;
    };
    // Two arcs of one river, joined by the shared name A and the point (100, 0), but running
    // against each other: the first ends there and so does the second. One of them has to turn
    // before the river runs head to tail.
    const std::vector<RiverOpsFeature> twoReaches = {{"LINESTRING(0 0,100 0)", 1, "A"},
                                                     {"LINESTRING(200 0,100 0)", 2, "A"}};
    const Case cases[] = {
        {"mode 0 by the axes alone",
         0,
         {{{"LINESTRING(100 -300,0 -300)", 1, "west"}, {at40, 2, "forty"}, {at130, 3, "one thirty"}}},
         {},
         1,
         false,
         0,
         true,
         {{1, {true, false}}, {2, {false, false}}, {3, {true, false}}}},
        {"mode 1 with buffer width 0 copies and answers false",
         1,
         {{{"LINESTRING(100 0,0 0)", 1, "a"}}, {{"LINESTRING(100 50,0 50)", 2, "b"}}},
         {"LINESTRING(10 1,90 1)"},
         2,
         false,
         0,
         false,
         {{1, {false, false}}, {2, {false, false}}}},
        {"mode 1 with one result for two sources",
         1,
         {{{"LINESTRING(100 0,0 0)", 1, "a"}}, {{"LINESTRING(100 50,0 50)", 2, "b"}}},
         {"LINESTRING(10 1,90 1)", "LINESTRING(10 51,90 51)"},
         1,
         false,
         5,
         true,
         {{1, {true, true}}, {2, {true, true}}}},
        {"an agreeing line is unflagged, a disagreeing one turned and flagged",
         1,
         {{{"LINESTRING(0 0,100 0)", 1, "a"}, {"LINESTRING(0 50,100 50)", 2, "b"}, {"LINESTRING(0 90,9 90)", 3, "c"}}},
         {"LINESTRING(10 1,90 1)", "LINESTRING(90 51,10 51)"},
         1,
         false,
         5,
         true,
         {{1, {false, false}}, {2, {true, true}}, {3, {false, false}}}},
        {"reference ends on one segment of a line running the other way, or on one point",
         1,
         {{{"LINESTRING(0 0,50 0,100 0)", 1, "a"}, {"LINESTRING(0 50,100 50)", 2, "b"}}},
         {"LINESTRING(45 1,5 1)", "LINESTRING(40 51,60 52,40 51)"},
         1,
         false,
         5,
         true,
         {{1, {true, true}}, {2, {true, true}}}},
        {"mode 4 leaves a river whose seed agrees", 4, {twoReaches}, {"LINESTRING(10 1,90 1)"}, 1, false, 5, true,
         {{1, {false, false}}, {2, {false, false}}}},
        {"mode 2 orients the river's other arcs from its seed", 2, {twoReaches}, {"LINESTRING(10 1,90 1)"}, 1, false,
         5, true, {{1, {false, true}}, {2, {true, true}}}},
        {"mode 2 turns a disagreeing seed and its river", 2, {twoReaches}, {"LINESTRING(90 1,10 1)"}, 1, false, 5,
         true, {{1, {true, true}}, {2, {false, true}}}},
        {"two result layers with their flag fields in different places",
         1,
         {{{"LINESTRING(100 0,0 0)", 1, "a"}}, {{"LINESTRING(100 50,0 50)", 2, "b"}}},
         {"LINESTRING(10 1,90 1)", "LINESTRING(10 51,90 51)"},
         2,
         true,
         5,
         true,
         {{1, {true, true}}, {2, {true, true}}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        // The row number was already taken, so skipping a row does not shift the layer names of
        // the rows after it.
        if (c.shapefiles && !m_haveShapefiles)
            continue;
        DataDirectionNormalize* op = DataDirectionNormalize::create();
        ASSERT_NE(op, nullptr);
        std::map<int, std::string> sourceWkts;
        std::vector<DataStore*> sources;
        for (std::size_t s = 0; s < c.sources.size(); ++s) {
            sources.push_back(namedLayer(("ddnSource" + tag + "_" + std::to_string(s)).c_str(),
                                         Geometries::GeometryType_LineString, c.sources[s]));
            op->addSrcLineDataStore(sources.back());
            // Remembers the WKT by code; outcomesOf parses it again to find the original first and
            // last points.
            for (const RiverOpsFeature& feature : c.sources[s])
                sourceWkts[feature.code] = feature.wkt;
        }
        if (!c.references.empty())
            op->addRestrictDataStore(layerOf(("ddnReference" + tag).c_str(), Geometries::GeometryType_LineString,
                                             c.references));
        // For shapefiles the first result is created with FLAG and the second without. Since the
        // row expects both lines to be flagged, the second layer must have gained the field during
        // the run.
        for (std::size_t r = 0; r < c.results; ++r)
            op->addResLineDataStore(
                c.shapefiles ? shapefileResult("ddnResult" + tag + "_" + std::to_string(r), r == 0)
                             : resultLayer(("ddnResult" + tag + "_" + std::to_string(r)).c_str(),
                                           Geometries::GeometryType_LineString));
        op->setProcessMode(c.mode);
        op->setBufferWidth(c.width);
        op->setFlagField("FLAG");
        op->addNameFields("NAME");
        // Cleared first, so that the text printed on a failure belongs to this run.
        LastError::clear();
        EXPECT_EQ(op->process(), c.answer) << c.what << ": " << LastError::text();
        // Gathered and read while the operator still exists, as the list comes from it.
        std::vector<DataStore*> results;
        for (DataStore* result : op->getResultDataStores())
            results.push_back(result);
        const std::map<int, DirectionOutcome> outcomes = outcomesOf(results, sourceWkts);
        // Equal sizes together with the lookup of each expected code below prove that the two sets
        // of codes are the same, with none extra and none missing.
        EXPECT_EQ(outcomes.size(), c.expected.size()) << c.what;
        for (const auto& expected : c.expected) {
            auto found = outcomes.find(expected.first);
            ASSERT_NE(found, outcomes.end()) << c.what << ": code " << expected.first;
            EXPECT_EQ(found->second.reversed, expected.second.reversed) << c.what << ": code " << expected.first;
            EXPECT_EQ(found->second.flagged, expected.second.flagged) << c.what << ": code " << expected.first;
        }
        // Outcomes are merged over the layers, so they cannot tell where a line was written. Here
        // each source holds one line, and a count of 1 in both results shows that the lines were
        // not put into the same layer.
        if (c.results == 2 && c.answer) {
            for (DataStore* result : results)
                EXPECT_EQ(featureCountOf(result), 1u) << c.what;
        }
        // destroy also sets the caller's pointer to null, which the next line checks.
        DataDirectionNormalize::destroy(op);
        EXPECT_EQ(op, nullptr);
    }
}

// Modes 2 and 4 refuse, before anything is written, what mode 1 refuses;
// mode 0 needs one result per source and restrict layer.
TEST_F(DataDirectionNormalizeTest, RefusalsWriteNothing)
{
    struct Case {
        const char* what;
        unsigned char mode;
        double width;
        bool pointReference;
        std::size_t results;
    };
    // Each row spoils one setting and keeps the others usable. The last one has a valid width and
    // a line reference, but one source and one restrict layer call for two results and it supplies
    // one.
    const Case cases[] = {
        {"mode 2 with buffer width 0", 2, 0, false, 1},
        {"mode 4 with a negative buffer width", 4, -1, false, 1},
        {"mode 2 with a point restrict layer", 2, 5, true, 1},
        {"mode 0 with too few results", 0, 5, false, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataDirectionNormalize op;
        // This line runs from 9 to 0 against a reference from 1 to 8, so a run that was not
        // refused would have a line to write.
        op.addSrcLineDataStore(
            namedLayer(("ddnBad" + tag).c_str(), Geometries::GeometryType_LineString, {{"LINESTRING(9 0,0 0)", 1, "a"}}));
        op.addRestrictDataStore(c.pointReference ? layerOf(("ddnBadRef" + tag).c_str(),
                                                           Geometries::GeometryType_Point, {"POINT(5 1)"})
                                                 : layerOf(("ddnBadRef" + tag).c_str(),
                                                           Geometries::GeometryType_LineString,
                                                           {"LINESTRING(1 1,8 1)"}));
        DataStore* result = resultLayer(("ddnBadOut" + tag).c_str(), Geometries::GeometryType_LineString);
        op.addResLineDataStore(result);
        op.setProcessMode(c.mode);
        op.setBufferWidth(c.width);
        LastError::clear();
        EXPECT_FALSE(op.process()) << c.what;
        EXPECT_TRUE(LastError::has()) << c.what;
        EXPECT_EQ(featureCountOf(result), 0u) << c.what;
        // No topology may be left behind, which shows that the refusal came before one was built.
        EXPECT_EQ(op.getTopology(), nullptr) << c.what;
    }
}

} // namespace
} // namespace CartoOperatorTests
