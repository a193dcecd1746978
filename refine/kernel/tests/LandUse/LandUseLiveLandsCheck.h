#pragma once

// The live lands after a merge or split must tile the input: their areas
// and the areas of their parts add up to the input's, and no two lands'
// parts overlap. The local topologies snap vertices within their fuzzy
// tolerance, which can leave slivers against a land outside them; with
// sliverArea above 0 an overlap up to that area is let pass.

#include "../ArcSnap/ArcSnapGeos.h"
#include "LandUseProcessorProbe.h"
#include "LandUseTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace LandUseTest {

inline void expectLiveLandsTileInput(RefineKernel::LandUseProcessorProbe& probe, double inputArea,
                                     double relativeTolerance, double sliverArea)
{
    double liveArea = 0;
    for (const auto& live : probe.mergedIds())
        liveArea += probe.areas().at(live.first);
    EXPECT_NEAR(liveArea, inputArea, relativeTolerance * inputArea);

    RefineKernel::ArcSnapTest::GeosContext geos;
    GEOSContextHandle_t h = geos.handle();
    std::vector<GEOSGeometry*> parts;
    std::vector<std::uint64_t> owners;
    std::vector<Geometries::Envelope> boxes;
    double geometryArea = 0;
    for (const auto& live : probe.mergedIds())
        for (const Geometries::Polygon* part : polygonParts(probe.geometries().at(live.first))) {
            parts.push_back(geos.polygon(part));
            owners.push_back(live.first);
            boxes.push_back(part->getEnvelope());
            double area = 0;
            GEOSArea_r(h, parts.back(), &area);
            geometryArea += area;
        }
    EXPECT_NEAR(geometryArea, inputArea, relativeTolerance * inputArea);
    std::size_t overlaps = 0;
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (std::size_t j = i + 1; j < parts.size(); ++j) {
            if (owners[i] == owners[j] || !boxesMeet(boxes[i], boxes[j]) ||
                GEOSRelatePattern_r(h, parts[i], parts[j], "2********") != 1)
                continue;
            if (sliverArea <= 0) {
                ++overlaps;
                continue;
            }
            GEOSGeometry* common = GEOSIntersection_r(h, parts[i], parts[j]);
            double area = 0;
            if (common != nullptr)
                GEOSArea_r(h, common, &area);
            GEOSGeom_destroy_r(h, common);
            if (common == nullptr || area > sliverArea)
                ++overlaps;
        }
    EXPECT_EQ(overlaps, 0u);
    for (GEOSGeometry* part : parts)
        GEOSGeom_destroy_r(h, part);
}

} // namespace LandUseTest
} // namespace Vel
