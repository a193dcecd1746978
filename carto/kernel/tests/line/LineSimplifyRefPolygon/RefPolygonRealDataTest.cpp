// 20 m contours of an SRTM tile (its western third), each simplified at 30 m against its
// neighbouring contours as reference lines: no simplified contour may meet
// another input contour, where plain Douglas-Peucker at 30 m makes many
// contours cross.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include "line/LineSimplifyRefPolygon/NearLines.h"
#include "line/LineStringSimplifier/RealLines.h"

#include <CartoKernel/line/LineSimplifyRefPolygon.h>
#include <CartoKernel/line/LineStringSimplifier.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineSimplifyRefPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;

// Geometries go back to the factory that made them, not to a plain delete, so each owning pointer
// in this test carries this deleter.
struct Release {
    void operator()(Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometry, Release> Owned;

// The same distance serves for simplifying and for finding neighbours. Douglas-Peucker keeps its
// result within the tolerance of the original line, so a contour that a simplified one could meet
// comes within 30 of the input and is in its neighbour list.
constexpr double kTolerance = 30;

// The number of (line, other input line) pairs that meet.
std::size_t crossings(const std::vector<Owned>& simplified, const std::vector<Owned>& input,
                      const std::vector<std::vector<std::size_t>>& near)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < simplified.size(); ++i) {
        // A null entry is a contour that gave no result; it meets nothing and is left out of the
        // count.
        if (!simplified[i])
            continue;
        // The simplified line is prepared once and then tested against all its neighbours. The
        // prepared form has no owning pointer here, so it has to be destroyed by hand at the end
        // of each round.
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(simplified[i].get());
        for (std::size_t j : near[i])
            if (GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, input[j].get()))
                ++count;
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
    return count;
}

} // namespace

TEST(RefPolygonRealDataTest, ContoursKeepClearOfTheirNeighbours)
{
    RealLines::TempDir folder;
    const std::string layer = RealLines::makeContours(folder.path);
    if (layer.empty())
        GTEST_SKIP() << "no SRTM tile or GDAL tools";
    // The contours of the tile's western third keep the test short.
    const std::vector<RealLines::Points> parts = RealLines::readParts(layer);
    double west = HUGE_VAL;
    double east = -HUGE_VAL;
    for (const RealLines::Points& points : parts)
        for (const Geometries::Point& p : points) {
            west = std::min(west, p.getX());
            east = std::max(east, p.getX());
        }
    std::vector<Owned> contours;
    std::size_t index = 0;
    for (const RealLines::Points& points : parts) {
        // A contour counts only when it has at least two points and all of them lie in the western
        // third: with west = 0 and east = 90, a single point at x = 31 drops the whole contour
        // instead of clipping it.
        bool inside = points.size() >= 2;
        for (const Geometries::Point& p : points)
            inside = inside && p.getX() <= west + (east - west) / 3;
        if (!inside)
            continue;
#ifdef __SANITIZE_ADDRESS__
        // Every 8th contour keeps the sanitizer build fast.
        if (index++ % 8 != 0)
            continue;
#else
        ++index;
#endif
        contours.emplace_back(GeometryFactory::createLineString(points));
    }
    ASSERT_GT(contours.size(), 10u);
    std::vector<const LineString*> lines;
    for (const Owned& contour : contours)
        lines.push_back(static_cast<const LineString*>(contour.get()));
    // The set below is built from the same vector, so the positions in near[i] are valid indexes
    // into it, and into contours as well.
    const auto near = NearLines::nearLines(lines, kTolerance);

    std::vector<Owned> kept(contours.size());
    std::vector<Owned> plain(contours.size());
    std::size_t results = 0;
    // Every contour's neighbours are picked from the one set of contours;
    // every 16th contour is also run against copies of its neighbours,
    // which must give the same line.
    const LineSimplifyRefPolygon::ReferenceLineSet set(lines);
    // The set finds the same neighbours as an R-tree of segment boxes.
    EXPECT_TRUE(set.nearLines(kTolerance) == near);
    // At distance 0 the segment boxes are not grown, so this compares the two searches on boxes
    // that overlap or touch as they are.
    EXPECT_TRUE(set.nearLines(0) == NearLines::nearLines(lines, 0));
    for (std::size_t i = 0; i < contours.size(); ++i) {
        // The plain result is the yardstick: the same tolerance and simplification type as below,
        // but no references.
        plain[i].reset(CartoKernel::LineStringSimplifier::simplifyGeometryGeneral(
            contours[i].get(), kTolerance, 3, true, false, static_cast<LineString*>(contours[i].get())->isClosed(), 1e-9,
            1e-11));
        LineSimplifyRefPolygon object;
        object.setSimplifyMode(LineSimplifyRefPolygon::kLines);
        object.setSimplifyType(3);
        object.setSimplifyEpsilon(kTolerance);
        object.addOriginalLine(contours[i]->clone(), static_cast<int>(i), 0);
        object.setReferenceLines(&set, near[i]);
        ASSERT_TRUE(object.process());
        if (object.getResultLine().size() == 1) {
            // The results belong to the object, which ends with this round, so the line is cloned
            // to outlive it. Without a single result kept[i] stays null.
            kept[i].reset(object.getResultLine()[0]->clone());
            ++results;
        }
        if (i % 16 == 0) {
            LineSimplifyRefPolygon copies;
            copies.setSimplifyMode(LineSimplifyRefPolygon::kLines);
            copies.setSimplifyType(3);
            copies.setSimplifyEpsilon(kTolerance);
            copies.addOriginalLine(contours[i]->clone(), static_cast<int>(i), 0);
            Geometries::GeoVectorT<LineString*> references;
            for (std::size_t j : near[i])
                references.push_back(static_cast<LineString*>(contours[j]->clone()));
            copies.setOriginalPolygon(GeometryFactory::createMultiLineString(references, true));
            ASSERT_TRUE(copies.process());
            ASSERT_EQ(copies.getResultLine().size(), object.getResultLine().size()) << i;
            // The result counts were just found equal, so a null here leaves no pair of lines to
            // compare, and the access to the first result below is skipped.
            if (!kept[i])
                continue;
            const auto& a = static_cast<const LineString*>(kept[i].get())->getPoints();
            const auto& b = static_cast<const LineString*>(copies.getResultLine()[0])->getPoints();
            ASSERT_EQ(a.size(), b.size()) << i;
            for (std::size_t k = 0; k < a.size(); ++k)
                ASSERT_TRUE(a[k].getX() == b[k].getX() && a[k].getY() == b[k].getY()) << i;
        }
    }
    // Rings too small for the tolerance vanish.
    EXPECT_GT(results, contours.size() / 2);
    // Both counts set the simplified lines against the input contours, not against each other. A
    // pair of contours can count twice, once from either side.
    const std::size_t plainCrossings = crossings(plain, contours, near);
    const std::size_t keptCrossings = crossings(kept, contours, near);
    std::printf("contours %zu, crossings of other contours: Douglas-Peucker %zu, kept clear %zu\n", contours.size(),
                plainCrossings, keptCrossings);
    RecordProperty("plainCrossings", static_cast<int>(plainCrossings));
    RecordProperty("keptCrossings", static_cast<int>(keptCrossings));
    // Plain simplification must produce crossings on this data; otherwise the zero demanded of the
    // protected lines would prove nothing.
    EXPECT_GT(plainCrossings, 0u);
    EXPECT_EQ(keptCrossings, 0u);
}

#endif
