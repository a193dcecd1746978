/*
 * Checks the support routines beneath the drawing code: splitting paths, starting and stopping the
 * library, collecting polygon parts, computing curve tangents and ordering list entries. Most are
 * plain functions compared with fixed results, but starting and stopping changes state for the
 * whole process, and that test ends with the library started.
 */
#include "../../Geometry/GeometryFixture.h"

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Paint/Library/LibrarySupport.h>
#include <GraphicsKit/Symbols/SymbolResource.h>
#include <GraphicsKit/TrueType/TrueTypeFaceCache.h>

#include <DisplayHost/Screen.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Vel::GraphicsKit;
using namespace GeometryFixture;

TEST(LibrarySupportTest, FolderRoutinesSplitAtEitherSeparator)
{
    struct Case {
        const char* path;
        const char* parent;
        const char* root;
    };
    // A parent comes without its closing separator, while a root keeps it. A root has an empty
    // parent, and "D:data" has neither because it contains no separator.
    const std::vector<Case> cases = {
        {"C:\\", "", "C:\\"},
        {"C:\\Apps\\", "C:\\Apps", "C:\\"},
        {"C:\\Apps\\host.exe", "C:\\Apps", "C:\\"},
        {"host.exe", "", ""},
        {"\\data", "", "\\"},
        {"D:data", "", ""},
        {"/", "", "/"},
        {"/opt/map/bin/host", "/opt/map/bin", "/"},
        {"/opt/map/", "/opt/map", "/"},
        {"C:/Apps/host.exe", "C:/Apps", "C:/"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.parent, getParentFolder(c.path));
        EXPECT_EQ(c.root, getPathRoot(c.path));
    }
    // On Linux this link names the running program, which gives an answer independent of the
    // routine under test.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/self/exe").parent_path().string(), getExecutableFolder());
}

TEST(LibrarySupportTest, StartingSetsTheDrawingStateAndStoppingReleasesIt)
{
    // Stopping first gives a known state whatever ran earlier; the lookups must then return null,
    // not stale geometry.
    stopGraphicsLibrary();
    EXPECT_EQ(nullptr, Context_Vel_Underground::getArrowCapGeometry(1));
    EXPECT_EQ(nullptr, SymbolResource::getSimpleSymbolGeometry(DrawPointType_Circle));
    EXPECT_EQ("", getTrueTypeFontFolder());

    startGraphicsLibrary();
    // Despite the name, the value is in pixels per millimetre, not per inch.
    EXPECT_EQ(DisplayHost::Screen::pixelsPerMillimetre(), Context_Vel_Underground::getCartoDpi());
    EXPECT_NE(nullptr, Context_Vel_Underground::getArrowCapGeometry(1));
    EXPECT_NE(nullptr, Context_Vel_Underground::getArrowCapGeometry(2));
    EXPECT_NE(nullptr, SymbolResource::getSimpleSymbolGeometry(DrawPointType_Circle));
    EXPECT_EQ(getExecutableFolder() + "/TrueType", getTrueTypeFontFolder());
}

TEST(LibrarySupportTest, PolygonPartsRingsAndCurveTangents)
{
    auto holed = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{1, 1}, {2, 1}, {2, 2}}, {{5, 5}, {6, 5}, {6, 6}}});
    const std::vector<const LinearRing*> rings = collectPolygonRings(holed.get());
    ASSERT_EQ(3u, rings.size());
    // The exterior ring comes first, then the holes in order. The pointers refer to the polygon's
    // own rings, so it must outlive the list.
    EXPECT_EQ(holed->getExteriorRing(), rings[0]);
    EXPECT_EQ(holed->getInteriorRing(1), rings[2]);
    auto open = line({{0, 0}, {1, 1}});
    // Another kind of geometry, or null, gives an empty list.
    EXPECT_TRUE(collectPolygonRings(open.get()).empty());
    EXPECT_TRUE(collectMultiPolygonParts(open.get()).empty());
    EXPECT_TRUE(collectMultiPolygonParts(nullptr).empty());
    Owned<MultiPolygon> multi(GeometryFactory::createMultiPolygon());
    multi->addPolygon(rawPolygon({{0, 0}, {1, 0}, {1, 1}}), true);
    multi->addPolygon(rawPolygon({{5, 0}, {6, 0}, {6, 1}}), true);
    const std::vector<const Polygon*> parts = collectMultiPolygonParts(multi.get());
    ASSERT_EQ(2u, parts.size());
    EXPECT_EQ(multi->getPolygon(1), parts[1]);

    const Point three[3] = {Point(0, 0), Point(1, 0), Point(2, 0)};
    // The caller owns the array. An inner tangent is the span between both neighbours times
    // tension / 3, here 2 * 0.5 / 3 = 1/3; an end uses its single neighbour, 1 * 0.5 / 3 = 1/6.
    std::unique_ptr<Point[]> tangents(computeCurveControlPoints(three, 3, 0.5f));
    EXPECT_NEAR(1.0 / 6.0, tangents[0].getX(), 1e-7);
    EXPECT_NEAR(1.0 / 3.0, tangents[1].getX(), 1e-7);
    EXPECT_NEAR(1.0 / 6.0, tangents[2].getX(), 1e-7);
    EXPECT_EQ(0.0, tangents[1].getY());
    // Two points have no inner point, and both tangents stay zero.
    std::unique_ptr<Point[]> two(computeCurveControlPoints(three, 2, 0.5f));
    EXPECT_EQ(Point(0, 0), two[0]);
    EXPECT_EQ(Point(0, 0), two[1]);
}

TEST(LibrarySupportTest, ListPositionsOrderByPositionAlone)
{
    int a = 0, b = 0;
    using Entry = std::pair<std::uint64_t, int*>;
    EXPECT_TRUE(compareListPositions(Entry(3, &a), Entry(5, &b)));
    EXPECT_FALSE(compareListPositions(Entry(5, &a), Entry(3, &b)));
    // Equal positions must compare false both ways, as std::sort requires; the pointers don't
    // break the tie.
    EXPECT_FALSE(compareListPositions(Entry(4, &a), Entry(4, &b)));
    EXPECT_FALSE(compareListPositions(Entry(4, &b), Entry(4, &a)));
    // The largest unsigned value would count as -1 in a signed comparison and sort first.
    EXPECT_TRUE(compareListPositions(Entry(1, &a), Entry(~std::uint64_t(0), &b)));
    std::vector<Entry> moved = {{7, &a}, {2, &b}, {5, &a}};
    std::sort(moved.begin(), moved.end(), compareListPositions<int>);
    EXPECT_EQ(2u, moved.front().first);
    EXPECT_EQ(7u, moved.back().first);
}
