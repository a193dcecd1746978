#pragma once

// Small tagged layers for the containment and isolation operators: a TAG
// text field and a geometry per row; outputs read back in their order.

#include "../match/MatchTestSupport.h"

#include <OverlayOps/operator/OperatorFrame.h>

#include <string>
#include <utility>
#include <vector>

namespace OverlayOpsTests {

typedef std::vector<std::pair<const char*, std::string> > RelateRows;

inline std::string relateRect(double x0, double y0, double x1, double y1)
{
    auto n = [](double v) { return std::to_string(v); };
    return "POLYGON ((" + n(x0) + " " + n(y0) + ", " + n(x1) + " " + n(y0) + ", " + n(x1) + " " + n(y1) + ", "
        + n(x0) + " " + n(y1) + ", " + n(x0) + " " + n(y0) + "))";
}

class RelateLayerTest : public MatchLayerTest {
protected:
    DataStore* layer(const std::string& name, const RelateRows& rows,
                     Geometries::GeometryType type = Geometries::GeometryType_Polygon)
    {
        std::vector<MatchLayerRow> table;
        for (const auto& row : rows)
            table.push_back({{row.first}, row.second.c_str()});
        return matchTextLayer(name.c_str(), type, {"TAG"}, table);
    }

    // The TAG values in the layer's reading order.
    static std::vector<std::string> tagsInOrder(DataStore* store)
    {
        std::vector<std::string> tags;
        EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
            const char* text = feature.Attributemap().find(1) ? feature.Attributemap().at(1).toString() : nullptr;
            tags.push_back(text != nullptr ? text : "");
            return true;
        }));
        return tags;
    }
};

} // namespace OverlayOpsTests
