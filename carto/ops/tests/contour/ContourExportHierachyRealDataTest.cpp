// The closed contours of real contours sorted into extremum and simple
// groups: a window of srtm1.tif (3" cells in degrees) traced every 10 m (at
// the half metres) by the landed tracer. Every innermost closed contour,
// one around no other, is written exactly once, into the extremum group
// when it lies inside another closed contour and into the simple group when
// it lies inside none; a closed contour around another is in neither, and
// nothing is written that is not a closed input contour of its height.

#include "ContourTestSupport.h"

#include <CartoOps/contour/ContourExportHierachy.h>
#include <CartoOps/contour/GetContourFromDem.h>

#include <cmath>
#include <cstdio>
#include <map>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_HIERACHY_REAL_SANITIZED 1
#endif
#endif

namespace CartoOpsTests {
namespace {

using Vel::CartoKernel::ContourExportHierachy;
using Vel::CartoKernel::GetContourFromDem;

#ifdef VEL_HIERACHY_REAL_SANITIZED
constexpr int kHierachyWindow = 80;
#else
constexpr int kHierachyWindow = 200;
#endif

// The node snapping of the topology, and more, in degrees.
constexpr double kHierachySnap = 1e-6;

class ContourExportHierachyRealDataTest : public ContourFolderTest {
protected:
    std::string window()
    {
        const std::string full = copyDem("srtm1.tif");
        if (full.empty())
            return full;
        const std::string cut = path("window.tif");
        cutDemWindow(full, cut, kHierachyWindow);
        return cut;
    }
};

TEST_F(ContourExportHierachyRealDataTest, InnermostClosedContoursAreWrittenOnceIntoOneGroup)
{
    const std::string dem = window();
    SKIP_WITHOUT(dem);
    {
        // Levels half a metre off the whole metres of the samples, so that no
        // sample lies on a level and no two contours touch.
        double range[2] = {0, 0};
        GDALDatasetH raster = GDALOpen(dem.c_str(), GA_ReadOnly);
        ASSERT_NE(raster, nullptr);
        GDALComputeRasterMinMax(GDALGetRasterBand(raster, 1), FALSE, range);
        GDALClose(raster);
        GetContourFromDem* tracer = GetContourFromDem::create();
        tracer->setIsUseCustomContour(true);
        for (double level = std::floor(range[0] / 10) * 10 + 5.5; level < range[1]; level += 10)
            tracer->addCoutourVal(level);
        ASSERT_TRUE(tracer->setDemFile(dem.c_str()));
        ASSERT_TRUE(tracer->setUpDataStore(path("traced.shp").c_str()));
        ASSERT_TRUE(tracer->process());
        GetContourFromDem::destroy(tracer);
    }
    const std::vector<ReadLine> traced = readLines(path("traced.shp"));
    {
        StorePtr source(OverlayOps::DataStoreImport::importDataStore(path("traced.shp").c_str(), "traced",
            Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_ASCII, false));
        ASSERT_NE(source, nullptr);
        StorePtr groups[3] = {createLayer("extremum", source->GetFeatureSchema()),
            createLayer("simple", source->GetFeatureSchema()), createLayer("boundary", source->GetFeatureSchema())};
        ContourExportHierachy* exporter = ContourExportHierachy::create();
        // Degrees: tolerances far below the 3" cells.
        exporter->setFuzzyTolerance(1e-7);
        exporter->setIntersectionEpsilon(1e-12);
        exporter->setRedundancyVertexTolerance(1e-9);
        exporter->addSourceLayer(source.get());
        exporter->addResultLayer0(groups[0].get());
        exporter->addResultLayer1(groups[1].get());
        exporter->addResultLayer2(groups[2].get());
        EXPECT_TRUE(exporter->buildTopology());
        exporter->process();
        EXPECT_TRUE(exporter->exportResultData());
        ContourExportHierachy::destroy(exporter);
    }

    // The closed input contours, their rings as polygons, and which of them
    // lie inside another or hold another.
    std::vector<const ReadLine*> closed;
    for (const ReadLine& line : traced)
        if (line.closed())
            closed.push_back(&line);
    ASSERT_GT(closed.size(), 2u);
    std::vector<OGRGeometryH> rings;
    std::vector<OGREnvelope> boxes;
    for (const ReadLine* line : closed) {
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        for (const auto& p : line->points)
            OGR_G_AddPoint_2D(ring, p.first, p.second);
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        OGR_G_AddGeometryDirectly(polygon, ring);
        OGREnvelope box;
        OGR_G_GetEnvelope(polygon, &box);
        rings.push_back(polygon);
        boxes.push_back(box);
    }
    std::vector<bool> inside(closed.size(), false);
    std::vector<bool> holds(closed.size(), false);
    for (size_t i = 0; i < closed.size(); ++i)
        for (size_t j = 0; j < closed.size(); ++j) {
            if (i == j || !boxes[j].Contains(boxes[i]))
                continue;
            OGRGeometryH first = OGR_G_CreateGeometry(wkbPoint);
            OGR_G_SetPoint_2D(first, 0, closed[i]->points.front().first, closed[i]->points.front().second);
            if (OGR_G_Contains(rings[j], first)) {
                inside[i] = true;
                holds[j] = true;
            }
            OGR_G_DestroyGeometry(first);
        }
    for (OGRGeometryH ring : rings)
        OGR_G_DestroyGeometry(ring);

    // A written ring is the closed input contour of its height with the
    // same envelope, up to the node snapping, whose vertices hold every one
    // of its own (the topology drops collinear vertices).
    auto original = [&](const ReadLine& line) -> long {
        if (!line.closed())
            return -1;
        OGREnvelope box;
        for (const auto& p : line.points)
            box.Merge(p.first, p.second);
        for (size_t i = 0; i < closed.size(); ++i) {
            if (closed[i]->height != line.height || std::fabs(boxes[i].MinX - box.MinX) > kHierachySnap
                || std::fabs(boxes[i].MaxX - box.MaxX) > kHierachySnap
                || std::fabs(boxes[i].MinY - box.MinY) > kHierachySnap
                || std::fabs(boxes[i].MaxY - box.MaxY) > kHierachySnap)
                continue;
            bool all = true;
            for (const auto& p : line.points) {
                bool near = false;
                for (const auto& q : closed[i]->points)
                    near = near || std::hypot(p.first - q.first, p.second - q.second) <= kHierachySnap;
                all = all && near;
            }
            if (all)
                return static_cast<long>(i);
        }
        return -1;
    };
    std::map<size_t, int> writtenIn[2];
    size_t foreign = 0;
    for (int group = 0; group < 2; ++group)
        for (const ReadLine& line : readLines(path(group == 0 ? "extremum.shp" : "simple.shp"))) {
            const long found = original(line);
            if (found < 0)
                ++foreign;
            else
                ++writtenIn[group][static_cast<size_t>(found)];
        }
    EXPECT_EQ(foreign, 0u);
    size_t innermost = 0;
    size_t wrong = 0;
    for (size_t i = 0; i < closed.size(); ++i) {
        const int extremum = writtenIn[0].count(i) != 0 ? writtenIn[0][i] : 0;
        const int simple = writtenIn[1].count(i) != 0 ? writtenIn[1][i] : 0;
        if (holds[i]) {
            wrong += extremum + simple != 0 ? 1 : 0;
            continue;
        }
        ++innermost;
        wrong += (inside[i] ? extremum == 1 && simple == 0 : extremum == 0 && simple == 1) ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(writtenIn[0].size(), 0u);
    EXPECT_GT(writtenIn[1].size(), 0u);
    std::printf("%zu contours, %zu closed, %zu innermost: %zu extremum, %zu simple\n", traced.size(),
        closed.size(), innermost, writtenIn[0].size(), writtenIn[1].size());
}

} // namespace
} // namespace CartoOpsTests
