/*
 * Checks the entity match from the likeness of two texts up to the layers a run writes. The
 * fixture keeps an entity and a need-entity layer in a private folder; a test fills them,
 * matcher() builds an operator on them with new output layers, and process() fills the outputs and
 * the match records. outputs() then releases the result layers and reads them back from their
 * files, so it has to come after the last process() of that operator. The write-back calls work
 * from the records of the run, so they can follow outputs(), but they need the two input layers
 * still open.
 */
#include <CartoOps/match/DataEntityMatchRelate.h>

#include "MatchTestSupport.h"

#include <StoreCore/LastError.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace CartoOpsTests;
using Vel::CartoKernel::cacTextMatchRatio;
using Vel::CartoKernel::DataEntityMatchRelate;
using Vel::CartoKernel::pruneMatchesByMode;

namespace {

// Copies would share the borrowed stores and the records of a run.
static_assert(!std::is_copy_constructible_v<DataEntityMatchRelate>);
static_assert(!std::is_copy_assignable_v<DataEntityMatchRelate>);

using Names = std::multiset<std::string>;

// Operators come from create() and have to go back through destroy(), so the smart pointer must
// not fall back on a plain delete.
struct MatchOperatorDeleter {
    void operator()(DataEntityMatchRelate* object) const { DataEntityMatchRelate::destroy(object); }
};
using MatchOperatorPtr = std::unique_ptr<DataEntityMatchRelate, MatchOperatorDeleter>;

// The six result layers of one run, read back by their names.
struct MatchOutputs {
    // outputs() fills this struct by position, so the order of the members has to stay that of the
    // names listed there.
    MatchReadLayer entity, need, entityPossible, needPossible, entityNone, needNone;
};

// The operator borrows plain pointers to the layers held here. A test that releases or reopens a
// layer must do so before it calls matcher(), or after its last use of the operator.
class DataEntityMatchRelateTest : public MatchFolderTest {
protected:
    void SetUp() override
    {
        MatchFolderTest::SetUp();
        m_entity = textLayer("entity", Geometries::GeometryType_Polygon);
        m_need = textLayer("need", Geometries::GeometryType_Polygon);
        ASSERT_NE(m_entity, nullptr);
        ASSERT_NE(m_need, nullptr);
    }

    // An operator on the two layers relating the need-entity features
    // inside each entity and comparing "name", with the outputs
    // created (the possible ones only when asked).
    MatchOperatorPtr matcher(bool possibleOutputs = true)
    {
        MatchOperatorPtr op(DataEntityMatchRelate::create());
        op->setDataStore_Entity(m_entity.get());
        op->setDataStore_NeedEntity(m_need.get());
        op->setRelateRule(StoreCore::SpatialOperations_Within);
        op->addEntityFieldName("name");
        op->addNeedEntityFieldName("name");
        // Even positions take the entity schema and odd ones the need-entity schema. outputs()
        // repeats this list, and the two must stay the same, because the names are also the file
        // names.
        const char* names[] = {"outEntity", "outNeed", "outEntityPossible", "outNeedPossible", "outEntityNone",
            "outNeedNone"};
        for (int i = 0; i < 6; ++i) {
            // Tests call matcher() in a loop with the same names, so the layer of the case before
            // is released before a new one is made in its place.
            m_outputs[i].reset();
            // The skipped places stay null and are passed on as null below. This is how a test
            // leaves it to the process mode where possible matches go.
            if (!possibleOutputs && (i == 2 || i == 3))
                continue;
            m_outputs[i] = createLayer(names[i], (i % 2 == 0 ? m_entity : m_need)->GetFeatureSchema());
        }
        op->setOutPutEntityDataStore(m_outputs[0].get());
        op->setOutPutNeedEntityDataStore(m_outputs[1].get());
        op->setOutPutEntityDataStore_Possible(m_outputs[2].get());
        op->setOutPutNeedEntityDataStore_Possible(m_outputs[3].get());
        op->setOutPutEntityDataStore_NoPossible(m_outputs[4].get());
        op->setOutPutNeedEntityDataStore_NoPossible(m_outputs[5].get());
        return op;
    }
    MatchOutputs outputs()
    {
        const char* names[] = {"outEntity", "outNeed", "outEntityPossible", "outNeedPossible", "outEntityNone",
            "outNeedNone"};
        MatchReadLayer read[6];
        for (int i = 0; i < 6; ++i) {
            // An output that was not created gives an empty result with no names, so a case can
            // expect an empty set for it without a special branch.
            if (m_outputs[i] != nullptr)
                read[i] = finishLayer(m_outputs[i], names[i]);
        }
        return MatchOutputs{read[0], read[1], read[2], read[3], read[4], read[5]};
    }

    StorePtr m_entity;
    StorePtr m_need;
    // Pairs of entity and need-entity layers: matched at 0 and 1, possible at 2 and 3, unmatched
    // at 4 and 5.
    StorePtr m_outputs[6];
};

TEST(EntityTextMatchTest, LikenessOfTexts)
{
    struct LikenessCase {
        std::string need, entity;
        double ratio;
    };
    // The ratio is the number of distinct entity bytes also found in the need text, divided by the
    // number of distinct entity bytes. "AXY" against "AB" shares A out of A and B, which gives
    // 0.5; the extra X and Y cost nothing. An empty text on either side gives 0.
    const LikenessCase cases[] = {
        {"BA", "AB", 1.0},
        {"AXY", "AB", 0.5},
        {"", "AB", 0.0},
        {"AB", "", 0.0},
        {"XY", "AB", 0.0},
        {"AAB", "ABBB", 1.0},  // distinct bytes only
        {"\xC3\xFB", "\xC3\xFB\xB3\xC6", 0.5},  // a two-byte character counts as two bytes
    };
    for (const LikenessCase& c : cases)
        EXPECT_DOUBLE_EQ(cacTextMatchRatio(c.need, c.entity), c.ratio) << c.need << " / " << c.entity;
}

TEST(EntityTextMatchTest, MatchModeKeepsTheBest)
{
    struct ModeCase {
        unsigned char mode;
        std::vector<double> scores;
        std::vector<int> kept;
    };
    // The scores belong to ids 10, 11 and 12 by position. Modes 1 and 3 keep the single best, and
    // on a tie the first one: 0.5, 0.8, 0.8 keeps 11 and not 12. Modes 2 and 4 keep all ids, and
    // so does mode 0, which is given no scores at all.
    const ModeCase cases[] = {
        {1, {0.5, 0.8, 0.8}, {11}},
        {3, {0.9, 0.8, 0.2}, {10}},
        {2, {0.5, 0.8, 0.8}, {10, 11, 12}},
        {4, {0.5, 0.8, 0.8}, {10, 11, 12}},
        {0, {}, {10, 11, 12}},
    };
    StoreCore::StoreCoreVectorT<int> ids;
    for (int id : {10, 11, 12})
        ids.push_back(id);
    for (const ModeCase& c : cases) {
        StoreCore::StoreCoreVectorT<int> kept = pruneMatchesByMode(ids, c.scores, c.mode);
        EXPECT_EQ(std::vector<int>(kept.begin(), kept.end()), c.kept) << int(c.mode);
    }
}

TEST_F(DataEntityMatchRelateTest, RefusesAnIncompleteSetupAndWritesNothing)
{
    // The two features would match, so empty outputs below come from the refusal and not from a
    // lack of matches.
    add(m_entity.get(), "A", square(0, 0, 10));
    add(m_need.get(), "A", square(1, 1, 1));
    struct RefusalCase {
        const char* label;
        bool nullNeedOutput, noEntityFields, unequalFields, nullEntityStore, nullNeedStore;
    };
    const RefusalCase cases[] = {
        {"no matched need-entity output", true, false, false, false, false},
        {"no entity field names", false, true, false, false, false},
        {"field lists of unequal length", false, false, true, false, false},
        {"no entity store", false, false, false, true, false},
        {"no need-entity store", false, false, false, false, true},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new operator for each case, so a setting left out in one case cannot carry over into
        // the next.
        MatchOperatorPtr op = matcher();
        if (c.nullNeedOutput)
            op->setOutPutNeedEntityDataStore(nullptr);
        // matcher() has already added one field pair. reset() empties both lists, which is the
        // whole of the first field case; the second then adds one entity name and two need-entity
        // names.
        if (c.noEntityFields || c.unequalFields)
            op->reset();
        if (c.unequalFields) {
            op->addEntityFieldName("name");
            op->addNeedEntityFieldName("name");
            op->addNeedEntityFieldName("name");
        }
        if (c.nullEntityStore)
            op->setDataStore_Entity(nullptr);
        if (c.nullNeedStore)
            op->setDataStore_NeedEntity(nullptr);
        EXPECT_FALSE(op->process());
        // The outputs exist and are open during the refused run, so this shows that the refusal
        // comes before anything is written.
        MatchOutputs out = outputs();
        for (const MatchReadLayer* layer : {&out.entity, &out.need, &out.entityPossible, &out.needPossible,
                 &out.entityNone, &out.needNone})
            EXPECT_TRUE(layer->names.empty());
    }
}

TEST_F(DataEntityMatchRelateTest, FiltersSelectTheFeaturesThatTakePart)
{
    const int first = add(m_entity.get(), "A", square(0, 0, 10));
    add(m_entity.get(), "B", square(20, 0, 10));
    add(m_need.get(), "A1", square(1, 1, 1));
    add(m_need.get(), "B1", square(21, 1, 1));
    // Without filter geometry or where text every feature takes part.
    {
        // The block ends the operator's life before the next matcher() replaces the output layers
        // it points to.
        MatchOperatorPtr op = matcher();
        ASSERT_TRUE(op->process());
        EXPECT_EQ(op->matchedRecords().size(), 2u);
        EXPECT_EQ(outputs().need.names, (Names{"A1", "B1"}));
    }
    // A filter given is used unchanged: the where text would pick "B".
    {
        MatchOperatorPtr op = matcher();
        StoreCore::StoreCoreVectorT<int> ids;
        ids.push_back(first);
        op->setEntityFilter(ids);
        // This text contradicts the id filter on purpose. If it were applied instead, "B" and "B1"
        // would be the matched pair; if both were combined, nothing would match.
        op->setAttributeFilter_Entity("name = 'B'");
        ASSERT_TRUE(op->process());
        MatchOutputs out = outputs();
        EXPECT_EQ(out.entity.names, (Names{"A"}));
        EXPECT_EQ(out.need.names, (Names{"A1"}));
        // A feature left out by the filter is not dropped from the results: entity "B" goes to the
        // unmatched output. "B1" follows, because the only entity around it took no part.
        EXPECT_EQ(out.entityNone.names, (Names{"B"}));
        EXPECT_EQ(out.needNone.names, (Names{"B1"}));
    }
}

TEST_F(DataEntityMatchRelateTest, ResetEmptiesTheFieldListsAndEachRunStartsAfresh)
{
    add(m_entity.get(), "A", square(0, 0, 10));
    add(m_need.get(), "A1", square(1, 1, 1));
    MatchOperatorPtr op = matcher();
    ASSERT_TRUE(op->process());
    // Both runs write to the same output layers, so this test looks at the records and not at the
    // files.
    ASSERT_TRUE(op->process());
    // The second run holds its own records only.
    EXPECT_EQ(op->matchedRecords().size(), 1u);
    // With no field names left the next run is refused. The records must be empty after it, so a
    // caller cannot mistake the matches of an earlier run for those of the refused one.
    op->reset();
    EXPECT_FALSE(op->process());
    EXPECT_TRUE(op->matchedRecords().empty());
}

TEST_F(DataEntityMatchRelateTest, RelatingAndMatching)
{
    // Entity "AB" at the origin, "" beside it; the need-entity squares
    // lie inside them or across their edges.
    add(m_entity.get(), "AB", square(0, 0, 10));
    // An entity without text has nothing to compare, so what lies inside it can become a possible
    // match but not a matched one.
    add(m_entity.get(), "", square(20, 0, 10));
    const int shares = add(m_need.get(), "XA", square(1, 1, 1));
    // Lies inside "AB" but shares no byte with it, so its likeness is 0 and it is missing from the
    // expected lists of all cases.
    add(m_need.get(), "XY", square(3, 3, 1));
    // Spans x 9.2 to 9.7: inside the entity, which ends at 10, but outside once a buffer of -1
    // pulls that edge back to 9.
    const int edge = add(m_need.get(), "AB edge", square(9.2, 4, 0.5));
    // Starts at x 10.5, beyond the edge at 10, and is reached only when a buffer of 1 moves that
    // edge to 11.
    const int outside = add(m_need.get(), "AB out", square(10.5, 4, 1));
    // Spans 7 to 13 both ways, so 3 by 3 of its 6 by 6 lies inside the entity: an area share of 9
    // / 36 = 0.25.
    const int halfIn = add(m_need.get(), "AB half", square(7, 7, 6));
    const int beside1 = add(m_need.get(), "Q", square(21, 1, 1));
    const int beside2 = add(m_need.get(), "R", square(23, 1, 1));
    struct RelateCase {
        const char* label;
        double buffer = 0.0;
        int intersectType = -1;
        double lengthRatio = 0.0, areaRatio = 0.0;
        std::vector<int> matched;
    };
    // With an area limit of 0.5 the half-inside square fails at 0.25, while squares wholly inside
    // have a share of 1. In the last case a length limit is set as well and the area limit no
    // longer counts: the overlap has an outline of 12 against 24, a share of 0.5 and well above
    // 0.1.
    const RelateCase cases[] = {
        {"buffer 0: the geometry itself", 0.0, -1, 0, 0, {shares, edge, halfIn}},
        {"buffer 1 reaches beyond the edge", 1.0, -1, 0, 0, {shares, edge, outside, halfIn}},
        {"buffer -1 stays inside the edge", -1.0, -1, 0, 0, {shares, halfIn}},
        {"area share too small", 0.0, 4, 0.0, 0.5, {shares, edge}},
        {"only the length share counts", 0.0, 4, 0.1, 0.5, {shares, edge, halfIn}},
    };
    for (const RelateCase& c : cases) {
        SCOPED_TRACE(c.label);
        MatchOperatorPtr op = matcher();
        op->setRelateRule(StoreCore::SpatialOperations_Intersects);
        op->setFilterEntityBuffer(c.buffer);
        op->setIntersectGeometryType(c.intersectType);
        op->setIntersectGeoLengthRatio(c.lengthRatio);
        op->setIntersectGeoAreaRatio(c.areaRatio);
        ASSERT_TRUE(op->process());
        ASSERT_EQ(op->matchedRecords().size(), 1u);
        const auto& ids = op->matchedRecords()[0].needEntityIds;
        std::vector<int> matched(ids.begin(), ids.end());
        // Matched ids need not come in the order of insertion, so they are sorted before the
        // comparison. The possible ids further down are compared as they come.
        std::sort(matched.begin(), matched.end());
        EXPECT_EQ(matched, c.matched);
        // The entity without text keeps every candidate as possible.
        ASSERT_EQ(op->possibleRecords().size(), 1u);
        const auto& possible = op->possibleRecords()[0].needEntityIds;
        EXPECT_EQ(std::vector<int>(possible.begin(), possible.end()), (std::vector<int>{beside1, beside2}));
        // Called to release the result layers before the next case; what it reads back is not
        // used.
        outputs();
    }
}

TEST_F(DataEntityMatchRelateTest, MissingFieldPairsAreDroppedAndTheRestStayPaired)
{
    add(m_entity.get(), "A", square(0, 0, 10));
    const int a = add(m_need.get(), "A", square(1, 1, 1));
    add(m_need.get(), "B", square(3, 3, 1));
    MatchOperatorPtr op = matcher();
    // reset() removes the field pair set by matcher() but keeps the stores and outputs, so the run
    // below still succeeds.
    op->reset();
    // The lists are paired by position. "nosuch" is not in the layer, so its partner has to go
    // with it, leaving name against name. Dropping the one name alone would leave lists of length
    // 1 and 2, a set-up that is refused.
    op->addEntityFieldName("nosuch");
    op->addNeedEntityFieldName("name");
    op->addEntityFieldName("name");
    op->addNeedEntityFieldName("name");
    ASSERT_TRUE(op->process());
    ASSERT_EQ(op->matchedRecords().size(), 1u);
    ASSERT_EQ(op->matchedRecords()[0].needEntityIds.size(), 1u);
    EXPECT_EQ(op->matchedRecords()[0].needEntityIds[0], a);
    outputs();
}

// (A shapefile layer of multipoints tells itself a point layer: the
// multipoint road is tested on SQLite layers, DataEntityMatchRelateLayerKindTest.)
TEST_F(DataEntityMatchRelateTest, PointLayerByIntersectionShape)
{
    add(m_entity.get(), "A", square(0, 0, 10));
    struct PointCase {
        const char* label;
        Geometries::GeometryType type;
        size_t candidates;
    };
    const PointCase cases[] = {
        {"a point layer gives the nearest point only", Geometries::GeometryType_Point, 1},
    };
    int run = 0;
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = "points" + std::to_string(run++);
        StorePtr points = textLayer(name, c.type);
        int nearest = -1;
        // The points lie at x 6 and x 9, which is 1 and 4 away from the middle of the square at
        // (5, 5). The nearer one is added first, so its id is the one kept. Both carry the text
        // "A", so distance alone decides.
        for (double offset : {1.0, 4.0}) {
            const int id = add(points.get(), "A", point(5 + offset, 5));
            if (nearest < 0)
                nearest = id;
        }
        MatchOperatorPtr op = matcher();
        op->setDataStore_NeedEntity(points.get());
        // The need-entity outputs made by matcher() are polygon layers, so the points get an
        // output made from their own schema.
        StorePtr pointsOut = createLayer(name + "Out", points->GetFeatureSchema());
        op->setOutPutNeedEntityDataStore(pointsOut.get());
        // The other two need-entity outputs are polygon layers too and are taken out. The run must
        // still succeed, since the matched need-entity output is the one it cannot do without.
        op->setOutPutNeedEntityDataStore_Possible(nullptr);
        op->setOutPutNeedEntityDataStore_NoPossible(nullptr);
        op->setIntersectGeometryType(0);
        ASSERT_TRUE(op->process()) << StoreCore::LastError::text();
        ASSERT_EQ(op->matchedRecords().size(), 1u);
        EXPECT_EQ(op->matchedRecords()[0].needEntityIds.size(), c.candidates);
        EXPECT_EQ(op->matchedRecords()[0].needEntityIds[0], nearest);
        EXPECT_EQ(finishLayer(pointsOut, name + "Out").names.size(), c.candidates);
        outputs();
    }
}

// Entity "X" holds need-entity "X1"; entity "" (no text) holds "X1" and
// "Q" as possible matches; "far" lies apart; "bare" has no geometry.
TEST_F(DataEntityMatchRelateTest, EachFeatureWrittenOnceOnItsSide)
{
    add(m_entity.get(), "", square(0, 0, 10));
    add(m_entity.get(), "X", square(0, 0, 5));
    add(m_entity.get(), "lone", square(50, 50, 5));
    add(m_need.get(), "X1", square(1, 1, 1));
    add(m_need.get(), "Q", square(7, 7, 1));
    add(m_need.get(), "far", square(30, 30, 1));
    // Has no geometry and cannot be related to anything. It is expected in none of the outputs
    // below, not even among the unmatched.
    add(m_need.get(), "bare", nullptr);
    struct ResultCase {
        const char* label;
        bool possibleOutputs;
        unsigned char processMode;
        Names entity, need, entityPossible, needPossible, entityNone, needNone;
    };
    // "X1" is a match of "X" and also a possible match of the entity without text. The match wins,
    // so "X1" stands once among the matched and "Q" alone is left as possible. The process mode
    // decides where possible features go when they have no outputs of their own; in the first case
    // mode 1 moves nothing, because those outputs are set.
    const ResultCase cases[] = {
        {"possible outputs set", true, 1, {"X"}, {"X1"}, {""}, {"Q"}, {"lone"}, {"far"}},
        {"mode 1: possibles with the matches", false, 1, {"X", ""}, {"X1", "Q"}, {}, {}, {"lone"}, {"far"}},
        {"mode 2: possibles with the unmatched", false, 2, {"X"}, {"X1"}, {}, {}, {"", "lone"}, {"Q", "far"}},
        {"mode 0: possibles nowhere", false, 0, {"X"}, {"X1"}, {}, {}, {"lone"}, {"far"}},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.label);
        MatchOperatorPtr op = matcher(c.possibleOutputs);
        op->setProcessMode(c.processMode);
        ASSERT_TRUE(op->process());
        MatchOutputs out = outputs();
        EXPECT_EQ(out.entity.names, c.entity);
        EXPECT_EQ(out.need.names, c.need);
        EXPECT_EQ(out.entityPossible.names, c.entityPossible);
        EXPECT_EQ(out.needPossible.names, c.needPossible);
        EXPECT_EQ(out.entityNone.names, c.entityNone);
        EXPECT_EQ(out.needNone.names, c.needNone);
    }
}

TEST_F(DataEntityMatchRelateTest, FlagsWriteThePartnersIds)
{
    // Entity 17 (the last of 18) holds need-entity features 3 and 8 of ten.
    int entityId = -1;
    // The squares named "other" start at x 100 and stand 20 apart, clear of entity 17 at the
    // origin.
    for (int i = 0; i < 18; ++i)
        entityId = add(m_entity.get(), i == 17 ? "N" : "other", square(i == 17 ? 0 : 100 + 20 * i, 0, 10));
    // The expected flags contain the id as text, so the test depends on ids counting from 0.
    ASSERT_EQ(entityId, 17);
    // Features 3 and 8 start at x 1.5 and 4, inside entity 17. Some of the rest lie inside an
    // "other" square, such as N1 at 305 in the one from 300 to 310, but "N1" and "other" share no
    // byte, so they stay unmatched and get no flag.
    for (int i = 0; i < 10; ++i)
        add(m_need.get(), "N" + std::to_string(i), square(i == 3 || i == 8 ? i * 0.5 : 300 + 5 * i, 1, 0.5));
    struct FlagCase {
        const char* label;
        const char* prefix;
        std::string needFlag, entityFlag;
    };
    // The ids of several partners are joined by commas. A prefix is set once in front of the whole
    // list with an underscore, not before each id.
    const FlagCase cases[] = {
        {"no prefix", "", "17", "3,8"},
        {"prefix", "P", "P_17", "P_3,8"},
    };
    int run = 0;
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.label);
        MatchOperatorPtr op = matcher();
        ASSERT_TRUE(op->process());
        // The result layers are released before the flags are written, which shows that flagging
        // needs the records and the input layers but not the outputs.
        outputs();
        // A new field for each case, so flags left in the layer by the first case cannot pass for
        // those of the second.
        const std::string field = "flag" + std::to_string(run++);
        // The default process mode flags without touching the shapes.
        op->flagEntityResult(field.c_str(), c.prefix);
        op->flagEntityResult_Entity(field.c_str(), c.prefix);
        MatchReadLayer need = finishLayer(m_need, "need", field.c_str());
        MatchReadLayer entity = finishLayer(m_entity, "entity", field.c_str());
        for (const auto& [name, flag] : need.fieldByName)
            EXPECT_EQ(flag, name == "N3" || name == "N8" ? c.needFlag : "") << name;
        // An area of 0.25 is the 0.5 square as it was added, so flagging left the shape alone.
        for (const auto& [name, area] : need.areaByName)
            EXPECT_DOUBLE_EQ(area, 0.25) << name;
        for (const auto& [name, flag] : entity.fieldByName)
            EXPECT_EQ(flag, name == "N" ? c.entityFlag : "") << name;
        // finishLayer() released both inputs to read them. They are opened again for writing,
        // because the next case flags the same files.
        m_entity = reopen("entity", true);
        m_need = reopen("need", true);
    }
}

TEST_F(DataEntityMatchRelateTest, WriteBackCopiesValuesAndShapes)
{
    add(m_entity.get(), "X", square(0, 0, 10));
    // The far square is added first and so has the lower id. This lets the order check below tell
    // sorting by distance from sorting by id.
    const int far = add(m_need.get(), "X far", square(8, 8, 1));
    const int near = add(m_need.get(), "X near", square(4.5, 4.5, 1));
    {
        MatchOperatorPtr op = matcher();
        ASSERT_TRUE(op->process());
        outputs();
        StoreCore::StoreCoreVectorT<const char*> needFields;
        StoreCore::StoreCoreVectorT<const char*> entityFields;
        // The layer has no field "ename", so the call has to add it before it can copy the
        // entity's "name" into it.
        needFields.push_back("ename");
        entityFields.push_back("name");
        op->needEntityUpdateEntity(needFields, entityFields);
        StoreCore::StoreCoreVectorT<int> entityIds;
        StoreCore::StoreCoreVectorT<StoreCore::StoreCoreVectorT<int>> needIds;
        op->getEntityResult(entityIds, needIds);
        ASSERT_EQ(needIds.size(), 1u);
        // The ids are not sorted here because their order is the point: the square centred on (5,
        // 5) comes before the one at (8.5, 8.5), although both texts are equally like "X".
        EXPECT_EQ(std::vector<int>(needIds[0].begin(), needIds[0].end()), (std::vector<int>{near, far}));
        op->replaceGeometry();
    }
    MatchReadLayer need = finishLayer(m_need, "need", "ename");
    ASSERT_TRUE(need.hasField);
    for (const auto& [name, value] : need.fieldByName)
        EXPECT_EQ(value, "X") << name;
    // The squares had an area of 1. Now both have the 10 by 10 shape of the entity, so several
    // partners of one entity all receive its geometry.
    for (const auto& [name, area] : need.areaByName)
        EXPECT_DOUBLE_EQ(area, 100.0) << name;
}

TEST_F(DataEntityMatchRelateTest, WriteBackLeavesAReadOnlyLayerAlone)
{
    add(m_entity.get(), "X", square(0, 0, 10));
    add(m_need.get(), "X1", square(1, 1, 1));
    // Released first, so that the new feature is in the file and the file is closed before it is
    // opened again without update.
    m_need.reset();
    m_need = reopen("need", false);
    ASSERT_NE(m_need, nullptr);
    MatchOperatorPtr op = matcher();
    // Matching itself only reads the need-entity layer, so the run succeeds and leaves records for
    // the write-back calls to work on.
    ASSERT_TRUE(op->process());
    outputs();
    op->flagEntityResult("flag", "");
    op->replaceGeometry();
    StoreCore::StoreCoreVectorT<const char*> fields;
    fields.push_back("name");
    op->needEntityUpdateEntity(fields, fields);
    MatchReadLayer need = finishLayer(m_need, "need", "flag");
    // None of the three write-back calls may leave a trace: no field "flag" was added, and the
    // area is still 1 and not the 100 of the entity.
    EXPECT_FALSE(need.hasField);
    ASSERT_EQ(need.areaByName.size(), 1u);
    EXPECT_DOUBLE_EQ(need.areaByName[0].second, 1.0);
}

} // namespace
