// The entity match over SQLite layers, whose schemas keep a multipoint
// layer apart from a point layer: relating by the intersection shape, a
// point layer gives the one point nearest the entity's representative
// point, a multipoint layer every feature whose intersection holds points.

#include <CartoOps/match/DataEntityMatchRelate.h>

#include "../topology/TopologyOperatorTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace CartoTopologyTests {
namespace {

using Vel::CartoKernel::DataEntityMatchRelate;

class DataEntityMatchRelateLayerKindTest : public TopoOpsTest {};

TEST_F(DataEntityMatchRelateLayerKindTest, PointAndMultipointLayers)
{
    struct KindCase {
        const char* label;
        Geometries::GeometryType type;
        std::vector<std::string> wkts;
        // Positions in wkts, not feature ids. The ids depend on the store, so they are looked up
        // through featureIdsOf once the layer exists.
        std::vector<int> candidates;
    };
    // The points at x 9 and x 5.5 both lie inside the square, but 5.5 is 0.5 from its middle (5,
    // 5) and 9 is 4 away, so the point layer yields position 1 alone. In the multipoint layer,
    // position 1 has one point inside and one outside and still counts, while position 2 has none
    // inside.
    const KindCase cases[] = {
        {"point layer: the nearest point", Geometries::GeometryType_Point,
            {"POINT (9 5)", "POINT (5.5 5)", "POINT (30 30)"}, {1}},
        {"multipoint layer: by the intersection", Geometries::GeometryType_MultiPoint,
            {"MULTIPOINT ((9 5), (9 6))", "MULTIPOINT ((5.5 5), (30 30))", "MULTIPOINT ((30 30), (31 31))"}, {0, 1}},
    };
    int run = 0;
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string suffix = std::to_string(run++);
        DataStore* entity = layerOf(("entity" + suffix).c_str(), Geometries::GeometryType_Polygon,
            std::vector<std::string>{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"});
        DataStore* need = layerOf(("need" + suffix).c_str(), c.type, c.wkts);
        DataStore* out = resultLayer(("out" + suffix).c_str(), c.type);
        ASSERT_NE(entity, nullptr);
        ASSERT_NE(need, nullptr);
        ASSERT_NE(out, nullptr);
        // If the store reported another type here, the case would test the other kind of layer
        // without anyone noticing.
        ASSERT_EQ(need->GetFeatureSchema()->GetGeomType(), c.type);
        DataEntityMatchRelate op;
        op.setDataStore_Entity(entity);
        op.setDataStore_NeedEntity(need);
        op.setOutPutNeedEntityDataStore(out);
        op.setIntersectGeometryType(0);
        op.addEntityFieldName("name");
        op.addNeedEntityFieldName("name");
        ASSERT_TRUE(op.process());
        ASSERT_EQ(op.matchedRecords().size(), 1u);
        const std::vector<int> needIds = featureIdsOf(need);
        std::vector<int> expected;
        for (int position : c.candidates)
            expected.push_back(needIds[static_cast<size_t>(position)]);
        const auto& ids = op.matchedRecords()[0].needEntityIds;
        std::vector<int> matched(ids.begin(), ids.end());
        // The match order is not under test. The expected list is not sorted, so candidates must
        // be written in ascending order.
        std::sort(matched.begin(), matched.end());
        EXPECT_EQ(matched, expected);
        EXPECT_EQ(wktsOf(out).size(), expected.size());
    }
}

} // namespace
} // namespace CartoTopologyTests
