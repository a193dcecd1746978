/*
 * Checks how a viewer turns a requested map extent into the view it really shows, and how the
 * transform made from that view carries points both ways. A helper sets device size, resize mode
 * and extent and then computes the transform, so a test starts from a known view with an empty
 * history. From there zoom, pan and scale calls change the view, the transform follows it, and
 * logged changes fill a back and forward history of limited length.
 */
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/View/MapViewer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using Vel::Geometries::Envelope;
using Vel::GraphicsKit::MapViewer;

namespace {

std::unique_ptr<MapViewer> mapViewerOn(double width, double height, MapViewer::ResizeBehavior mode,
                                       const Envelope& extent)
{
    std::unique_ptr<MapViewer> viewer(MapViewer::create());
    viewer->setMapWidth(width);
    viewer->setMapHeight(height);
    viewer->setResizeBehavior(mode);
    viewer->setViewExtent(extent);
    // Comes last, as it works from the size, mode and extent set above. The false keeps this first
    // fit out of the history.
    viewer->cacMapTransform(extent, false);
    return viewer;
}

void mapViewerExpectExtent(const Envelope& expected, const Envelope& actual, const std::string& what)
{
    EXPECT_NEAR(expected.getMinX(), actual.getMinX(), 1e-9) << what;
    EXPECT_NEAR(expected.getMinY(), actual.getMinY(), 1e-9) << what;
    EXPECT_NEAR(expected.getMaxX(), actual.getMaxX(), 1e-9) << what;
    EXPECT_NEAR(expected.getMaxY(), actual.getMaxY(), 1e-9) << what;
}

} // namespace

TEST(MapViewerTest, FitsTheRequestByEachMode)
{
    struct Case {
        MapViewer::ResizeBehavior mode;
        Envelope request;
        Envelope view;
        double pixelWidth;
        double pixelHeight;
    };
    // 100 units over 600 pixels need 1/6 unit per pixel, and 800 such pixels show 133.33 units, a
    // third more than asked for. Classic spreads the surplus over both sides, Modern puts it all
    // on the right, Warp keeps the request and gets unequal pixels.
    const double third = 100.0 / 3.0;
    // Classic takes the larger of the two ratios: 400 by 350 needs 0.5 across and 7/12 down, so
    // 7/12 wins and the width grows to 466.67.
    const std::vector<Case> cases = {
        {MapViewer::Classic, {0, 0, 100, 100}, {-third / 2, 0, 100 + third / 2, 100}, 1.0 / 6, 1.0 / 6},
        {MapViewer::Modern, {0, 0, 100, 100}, {0, 0, 100 + third, 100}, 1.0 / 6, 1.0 / 6},
        {MapViewer::Warp, {0, 0, 100, 100}, {0, 0, 100, 100}, 0.125, 1.0 / 6},
        {MapViewer::Intuitive, {0, 0, 100, 100}, {-third / 2, 0, 100 + third / 2, 100}, 1.0 / 6, 1.0 / 6},
        // Wider than high: Intuitive keeps the width and crops the height.
        {MapViewer::Intuitive, {0, 0, 400, 350}, {0, 25, 400, 325}, 0.5, 0.5},
        {MapViewer::Classic, {0, 0, 400, 350}, {-33.33333333333333, 0, 433.3333333333333, 350}, 7.0 / 12, 7.0 / 12},
        {MapViewer::Classic, {0, 0, 400, 100}, {0, -100, 400, 200}, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.mode) + " " + std::to_string(c.request.getMaxX());
        auto viewer = mapViewerOn(800, 600, c.mode, c.request);
        mapViewerExpectExtent(c.view, viewer->ViewExtent(), what);
        const auto* t = viewer->getMapTransform();
        ASSERT_NE(nullptr, t);
        EXPECT_NEAR(c.pixelWidth, t->getPixelWidth(), 1e-12) << what;
        EXPECT_NEAR(c.pixelHeight, t->getPixelHeight(), 1e-12) << what;
        EXPECT_NEAR(1.0 / c.pixelWidth, t->getReversePixelWidth(), 1e-9) << what;
        double x = 0, y = 0;
        // Client y runs downwards: pixel 0, 0 is the view's left and upper edge, 800, 600 its
        // right and lower one.
        t->transClientToMap(0, 0, x, y);
        EXPECT_DOUBLE_EQ(viewer->ViewExtent().getMinX(), x) << what;
        EXPECT_DOUBLE_EQ(viewer->ViewExtent().getMaxY(), y) << what;
        double cx = 0, cy = 0;
        t->transMapToClient(viewer->ViewExtent().getMaxX(), viewer->ViewExtent().getMinY(), cx, cy);
        EXPECT_NEAR(800, cx, 1e-9) << what;
        EXPECT_NEAR(600, cy, 1e-9) << what;
    }
}

TEST(MapViewerTest, DegenerateExtentsAndDevices)
{
    // A transform without an extent leaves its outputs alone.
    std::unique_ptr<Vel::GraphicsKit::MapTransform, void (*)(Vel::GraphicsKit::MapTransform*)> bare(
        Vel::GraphicsKit::MapTransform::create(), &Vel::GraphicsKit::MapTransform::destroy);
    double ux = 3, uy = 4;
    bare->transMapToClient(1, 2, ux, uy);
    bare->transClientToMap(1, 2, ux, uy);
    EXPECT_EQ(3, ux);
    EXPECT_EQ(4, uy);

    std::unique_ptr<MapViewer> fresh(MapViewer::create());
    // Neither a device size nor a view extent has been set, so there is no transform to ask for.
    fresh->cacMapTransform(Envelope(0, 0, 1, 1), false);
    EXPECT_EQ(nullptr, fresh->getMapTransform());
    EXPECT_FALSE(fresh->ViewExtent().isValid());

    // A width of 0 gives 0 for the reciprocal as well, not infinity; the height is still measured,
    // 10 units on 600 pixels.
    auto flat = mapViewerOn(800, 600, MapViewer::Warp, Envelope(5, 0, 5, 10));
    EXPECT_EQ(0.0, flat->getMapTransform()->getPixelWidth());
    EXPECT_EQ(0.0, flat->getMapTransform()->getReversePixelWidth());
    EXPECT_NEAR(10.0 / 600, flat->getMapTransform()->getPixelHeight(), 1e-15);

    // No device size: no NaN view, the view stays and the sizes are 0.
    for (auto size : {std::pair<double, double>(0, 600), std::pair<double, double>(800, 0)}) {
        auto viewer = mapViewerOn(size.first, size.second, MapViewer::Classic, Envelope(0, 0, 100, 100));
        mapViewerExpectExtent(Envelope(0, 0, 100, 100), viewer->ViewExtent(), "no device");
        ASSERT_NE(nullptr, viewer->getMapTransform());
        EXPECT_EQ(0.0, viewer->getMapTransform()->getPixelWidth());
        EXPECT_EQ(0.0, viewer->getMapTransform()->getReversePixelHeight());
    }

    auto viewer = mapViewerOn(800, 600, MapViewer::Warp, Envelope(0, 0, 100, 100));
    viewer->zoomToScale(0);
    mapViewerExpectExtent(Envelope(0, 0, 100, 100), viewer->ViewExtent(), "scale 0");
    EXPECT_EQ(0u, viewer->getPrevExtentCount());
    // Zooming in by f scales both sides by 1 - f, so 1 shrinks the view to its centre.
    viewer->zoom(1, true);
    mapViewerExpectExtent(Envelope(50, 50, 50, 50), viewer->ViewExtent(), "zoom 1");
    EXPECT_EQ(0.0, viewer->getMapTransform()->getPixelWidth());
    EXPECT_EQ(0.0, viewer->getMapTransform()->getPixelHeight());
}

TEST(MapViewerTest, ZoomPanAndHistory)
{
    auto viewer = mapViewerOn(800, 600, MapViewer::Warp, Envelope(0, 0, 100, 100));
    viewer->zoom(0.5, true);
    mapViewerExpectExtent(Envelope(25, 25, 75, 75), viewer->ViewExtent(), "in");
    // Zooming out by f scales by 1 + f: 50 wide becomes 75, around the same centre.
    viewer->zoom(0.5, false);
    mapViewerExpectExtent(Envelope(12.5, 12.5, 87.5, 87.5), viewer->ViewExtent(), "out");
    // Moves by half the view's width: 12.5 - 37.5 is -25. The call with two doubles moves by map
    // units instead.
    viewer->pan(1, false);
    mapViewerExpectExtent(Envelope(-25, 12.5, 50, 87.5), viewer->ViewExtent(), "west");
    viewer->pan(10.0, -2.5);
    mapViewerExpectExtent(Envelope(-15, 10, 60, 85), viewer->ViewExtent(), "by");
    double x = 0, y = 0;
    viewer->getMapTransform()->transClientToMap(0, 0, x, y);
    EXPECT_DOUBLE_EQ(-15, x);
    EXPECT_DOUBLE_EQ(85, y);

    auto history = mapViewerOn(800, 600, MapViewer::Warp, Envelope(0, 0, 100, 100));
    // Each logged call stores the view being left. Call 1 stores the start and call 21 the view
    // from call 20, so the limit of 20 leaves views 1 to 20 behind the current one.
    for (int i = 1; i <= 21; ++i)
        history->cacMapTransform(Envelope(i, 0, i + 100, 100), true);
    EXPECT_EQ(20u, history->getPrevExtentCount());
    EXPECT_EQ(19u, history->zoomToPrev());
    mapViewerExpectExtent(Envelope(20, 0, 120, 100), history->ViewExtent(), "back");
    EXPECT_EQ(0u, history->zoomToLast());
    mapViewerExpectExtent(Envelope(21, 0, 121, 100), history->ViewExtent(), "forward");
    history->zoomToPrev();
    // A new view after going back clears the way forward.
    history->zoom(0.5, true);
    EXPECT_EQ(0u, history->getNextExtentCount());
    for (int i = 0; i < 25; ++i)
        history->zoomToPrev();
    // The starting view went with the twenty-first log: the oldest kept
    // is the first request.
    mapViewerExpectExtent(Envelope(1, 0, 101, 100), history->ViewExtent(), "oldest kept");

    auto none = mapViewerOn(800, 600, MapViewer::Warp, Envelope(0, 0, 100, 100));
    none->setExtentHistorySize(0);
    none->zoom(0.5, true);
    EXPECT_EQ(0u, none->zoomToPrev());
    mapViewerExpectExtent(Envelope(25, 25, 75, 75), none->ViewExtent(), "history 0");

    // A copy has its own extent, and its transform points at it.
    MapViewer copy(*viewer);
    // Panning takes the original's left edge to 85; a copy that shared its extent would answer 85
    // below instead of -15.
    viewer->pan(100.0, 0.0);
    copy.getMapTransform()->transClientToMap(0, 0, x, y);
    EXPECT_DOUBLE_EQ(-15, x);
    EXPECT_EQ(copy.getViewExtent(), copy.getMapTransform()->getMapExtent());

    // Scale: only the height and the unit's display factor count.
    auto scaled = mapViewerOn(800, 600, MapViewer::Warp, Envelope(0, 0, 100, 100));
    scaled->setMapUnitType(Vel::GraphicsKit::UnitType_Meter);
    // 600 units on 600 pixels; the device width of 0 and the extent's width of 100 play no part.
    // An extent with its y values reversed gives 0.
    const double scale = scaled->cacMapScale(Envelope(0, 0, 100, 600), 0, 600);
    EXPECT_NEAR(3779.5296, scale, 1e-6);
    EXPECT_EQ(0.0, scaled->cacMapScale(Envelope(0, 10, 100, 0), 0, 600));
    // Going to that scale is the inverse: one unit per pixel again, so the view becomes 800 by 600
    // units around the old centre.
    scaled->zoomToScale(scale);
    EXPECT_NEAR(600, scaled->ViewExtent().getHeight(), 1e-9);
    EXPECT_NEAR(800, scaled->ViewExtent().getWidth(), 1e-9);
    EXPECT_NEAR(50, scaled->ViewExtent().getMinY() + scaled->ViewExtent().getHeight() / 2, 1e-9);
}

TEST(MapViewerTest, GeometriesTravelBetweenMapAndClient)
{
    using GA = Vel::GraphicsKit::Geometry_Algorithm;
    auto viewer = mapViewerOn(800, 600, MapViewer::Warp, Envelope(0, 0, 100, 100));
    const auto* t = viewer->getMapTransform();
    // The scale follows x, 800 / 100, while a bare length goes by y, 600 / 100, and keeps its
    // sign: -10 becomes -60.
    EXPECT_DOUBLE_EQ(8.0, GA::getTransformScale(t, true));
    EXPECT_DOUBLE_EQ(0.125, GA::getTransformScale(t, false));
    double length = -10;
    GA::translateGeometry(length, t, true);
    EXPECT_DOUBLE_EQ(-60, length);
}
