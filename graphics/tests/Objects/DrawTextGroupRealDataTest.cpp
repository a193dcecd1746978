// The Liechtenstein road names as point labels at their lines' midpoints and
// the landuse areas as one group per landuse class: every label's extent
// covers its anchor, every drawn label shows ink at its anchor, and every
// group's extent is the union of its members'.

#if defined(VEL_TEST_HAVE_SHAPELIB)

#include "ObjectTestSupport.h"

#include "support/ShapeLayerReader.h"

#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/View/MapViewer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace ObjectCheck;
using Vel::Geometries::Envelope;
using Vel::Geometries::LineString;
using Vel::KernelTest::ShapeLayerReader;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Every fourth name keeps the sanitizer run short.
const int kTextRealStep = 4;
#else
const int kTextRealStep = 1;
#endif
// Used for the map view and the images alike, so client coordinates from the view are pixel
// positions in the image.
const int kTextRealSize = 1024;

// Objects made by the factory go back through the factory, so unique_ptr needs this in place of
// its default delete.
struct TextRealRelease {
    void operator()(DrawObject* object) const { DrawObjectFactory::destroyDrawObject(object); }
};
using TextRealOwned = std::unique_ptr<DrawObject, TextRealRelease>;

// The point half way along the line.
Point textRealMidpoint(const LineString& line)
{
    // First adds up the length, then walks the segments again until half of it is used up. For (0,
    // 0), (10, 0), (10, 20) the total is 30 and left is 15: the first segment takes 10, and the
    // remaining 5 of 20 gives (10, 5).
    double total = 0.0;
    for (std::uint64_t i = 1; i < line.getPointsCount(); ++i)
        total += std::hypot(line.getPoint(i).getX() - line.getPoint(i - 1).getX(),
                            line.getPoint(i).getY() - line.getPoint(i - 1).getY());
    double left = total * 0.5;
    for (std::uint64_t i = 1; i < line.getPointsCount(); ++i) {
        const Point& a = line.getPoint(i - 1);
        const Point& b = line.getPoint(i);
        const double step = std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
        // Repeated points make a step of zero, which must not reach the division by step.
        if (step > 0.0 && left <= step)
            return Point(a.getX() + (b.getX() - a.getX()) * left / step,
                         a.getY() + (b.getY() - a.getY()) * left / step);
        left -= step;
    }
    // Reached when the line has no length, as when its points all coincide.
    return line.getStart();
}

class DrawTextGroupRealDataTest : public ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        poolOff();
        // A skip in SetUp() also keeps the test body from running, so the checks on label ink are
        // made only with the expected font.
        if (!PaintCheck::pinnedFontReady())
            GTEST_SKIP() << "no DejaVuSans.ttf beside the program (fonts-dejavu-core)";
    }
};

TEST_F(DrawTextGroupRealDataTest, RoadNamesAndLanduseGroups)
{
    const std::string folder = Vel::KernelTest::sharedDataFolder("liechtenstein");
    ShapeLayerReader roads(folder, "roads"), landuse(folder, "landuse");
    ASSERT_TRUE(roads.isOpen() && landuse.isOpen());

    MapViewer viewer;
    // About 13,336 by 27,980 map units, shown on a square image. The labels hold this viewer's
    // transform, so the viewer is declared before them and outlives them.
    const Envelope extent(535755.070506, 5208282.173200, 549091.498649, 5236262.271635);
    viewer.setMapWidth(kTextRealSize);
    viewer.setMapHeight(kTextRealSize);
    viewer.setResizeBehavior(MapViewer::Classic);
    viewer.setViewExtent(extent);
    viewer.cacMapTransform(extent, false);
    ContextPtr image = PaintCheck::sharpContext(kTextRealSize, kTextRealSize);
    ContextPtr scratch = PaintCheck::sharpContext(kTextRealSize, kTextRealSize);

    LabelAdvanceProperties* style = PropertyFactory::createLabelAdvanceProperties();
    // The labels share this one style and are passed false with it, so it is freed here. Being
    // declared before the labels, it is destroyed after them.
    StyleCheck::OwnedGraphicsPtr<LabelAdvanceProperties> owned(style);
    style->setFontName("DejaVu Sans");
    style->setFontSize(2.0f);
    style->setFontColor(PaintCheck::kInk);

    std::vector<TextRealOwned> labels;
    bool umlaut = false;
    int named = 0;
    for (int i = 0; i < roads.count(); ++i) {
        const std::string name = roads.text(i, "name");
        // The counter advances only for roads that have a name, so a step of 4 keeps names 0, 4, 8
        // and so on, however many unnamed roads lie between.
        if (name.empty() || named++ % kTextRealStep != 0)
            continue;
        std::vector<Vel::KernelTest::OwnedGeometry> parts = roads.linesOf(i);
        if (parts.empty())
            continue;
        // A road of several parts gets one label, on its first part.
        DrawLabelPoint* label = DrawObjectFactory::createDrawLabelPoint(
            textRealMidpoint(*static_cast<const LineString*>(parts.front().get())));
        label->setName(name.c_str());
        label->setGraphicsProperties(style, false);
        label->setTransformClientImpl(viewer.getMapTransform());
        label->setContext(scratch.get());
        // These byte pairs are ü, ä and ö in UTF-8. One name containing any of them is enough.
        umlaut = umlaut || name.find("\xC3\xBC") != std::string::npos || name.find("\xC3\xA4") != std::string::npos
                 || name.find("\xC3\xB6") != std::string::npos;
        labels.emplace_back(label);
    }
    // The limit shrinks with the step, to 25 for every fourth name. It also keeps the zero counts
    // below from passing on an empty list.
    ASSERT_GT(labels.size(), 100u / kTextRealStep);
    // The layer is UTF-8 (its .cpg says so) and keeps its umlauts.
    EXPECT_TRUE(umlaut);

    int uncovered = 0, blank = 0;
    for (const TextRealOwned& label : labels) {
        const auto* point = static_cast<const Point*>(label->getGeometry());
        if (!label->getExtent().contain(Location(point->getX(), point->getY())))
            ++uncovered;
        // A fresh image per label, so that ink from a neighbouring name cannot hide a blank one.
        ContextPtr one = PaintCheck::sharpContext(kTextRealSize, kTextRealSize);
        label->draw(one.get());
        double cx = 0.0, cy = 0.0;
        viewer.getMapTransform()->transMapToClient(point->getX(), point->getY(), cx, cy);
        const int x = static_cast<int>(cx), y = static_cast<int>(cy);
        // The window reaches further right and up from the anchor than left and down, and is cut
        // off at the image border: an anchor at x = 1 is searched from 0 to 13.
        if (RenderCheck::inkCount(one.get(), std::max(0, x - 2), std::max(0, y - 12), std::min(kTextRealSize, x + 12),
                                  std::min(kTextRealSize, y + 4), 1)
            == 0)
            ++blank;
        label->draw(image.get());
    }
    RenderCheck::keepRender(image.get(), "names");
    EXPECT_EQ(0, uncovered);
    EXPECT_EQ(0, blank);

    // One group per landuse class.
    std::map<std::string, TextRealOwned> groups;
    std::map<std::string, std::vector<Extent>> members;
    for (int i = 0; i < landuse.count(); ++i) {
        Vel::KernelTest::OwnedGeometry g = landuse.polygon(i);
        if (!g)
            continue;
        const std::string kind = landuse.text(i, "landuse");
        // Looking up a new class adds an empty entry, which is filled just below. Areas without a
        // polygon were skipped before this, so no group stays empty.
        TextRealOwned& group = groups[kind];
        if (!group)
            group.reset(DrawObjectFactory::createDrawGroup());
        DrawPolygon* area = DrawObjectFactory::createDrawPolygon();
        // Ownership moves in two steps, the polygon to the area here and the area to its group
        // below, so neither is released by hand. The extent is noted once the geometry is set.
        area->setGeometry(g.release(), true);
        members[kind].push_back(area->getExtent());
        static_cast<DrawGroup*>(group.get())->addChild(area, true);
    }
    ASSERT_GT(groups.size(), 2u);
    for (const auto& entry : groups) {
        // The expected union is built from the noted extents, independently of the group's own
        // calculation.
        Extent all;
        for (const Extent& e : members[entry.first])
            all.expandToInclude(e);
        const Extent e = entry.second->getExtent();
        EXPECT_TRUE(Extent::equal(all, e)) << entry.first;
        // The count shows a lost or doubled child even where the union would stay the same.
        EXPECT_EQ(members[entry.first].size(), static_cast<DrawGroup*>(entry.second.get())->getChildCount());
    }
}

} // namespace

#endif
