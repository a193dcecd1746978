#pragma once

// Small tagged layers for the clip family: what a result layer holds, as
// (TAG, area) in reading order or sorted.

#include "../relate/RelateTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Geometry.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace OverlayOpsTests {

typedef std::vector<std::pair<std::string, double> > ClipPieces;
typedef Vel::StoreCore::StoreCoreVectorT<int> ClipFids;

inline ClipFids clipFids(const std::vector<int>& fids)
{
    ClipFids out;
    for (int fid : fids)
        out.push_back(fid);
    return out;
}

class ClipLayerTest : public RelateLayerTest {
protected:
    // (TAG, area) of every feature in reading order.
    static ClipPieces clipPiecesOf(DataStore* store)
    {
        ClipPieces pieces;
        EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
            const char* text = feature.Attributemap().find(1) ? feature.Attributemap().at(1).toString() : nullptr;
            pieces.emplace_back(text != nullptr ? text : "",
                Vel::Algorithm::GeometryAlgorithm::cacGeometryArea(feature.GetGeometry()));
            return true;
        }));
        return pieces;
    }

    static size_t clipCount(DataStore* store) { return clipPiecesOf(store).size(); }

    static ClipPieces clipSorted(ClipPieces pieces)
    {
        std::sort(pieces.begin(), pieces.end());
        return pieces;
    }

    // Same tags in the same order, areas within 1e-6 relative.
    static void expectClipPieces(const ClipPieces& actual, const ClipPieces& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].first, expected[i].first) << i;
            EXPECT_NEAR(actual[i].second, expected[i].second, 1e-6 * std::max(1.0, expected[i].second))
                << actual[i].first;
        }
    }
};

} // namespace OverlayOpsTests
