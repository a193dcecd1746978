// A document holding every drawing-object kind, some sharing a style and
// some with styles of their own, renders pixel for pixel the same after a
// round trip through the XML text, an XML file and a SQLite database.

#include "StreamTestSupport.h"

#include "../../Document/DocumentTestSupport.h"
#include "../../Paint/PaintTestSupport.h"
#include "../../RenderCheck.h"

#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>
#include <GraphicsKit/Document/DrawLayerFactory.h>
#include <GraphicsKit/Objects/DrawArc.h>
#include <GraphicsKit/Objects/DrawBalloon.h>
#include <GraphicsKit/Objects/DrawCircle.h>
#include <GraphicsKit/Objects/DrawCurve.h>
#include <GraphicsKit/Objects/DrawEllipse.h>
#include <GraphicsKit/Objects/DrawGroup.h>
#include <GraphicsKit/Objects/DrawLabel.h>
#include <GraphicsKit/Objects/DrawLine.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Objects/DrawPoint.h>
#include <GraphicsKit/Objects/DrawPolygon.h>
#include <GraphicsKit/Objects/DrawRectangle.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>

using namespace StreamCheck;
using Vel::Geometries::Point;
using RenderCheck::ContextPtr;

namespace {

// Builds one document and draws it, and every list read back from it, through the same render().
// With equal drawing conditions, a differing pixel points to something the stream changed.
class DocumentRenderRoundTripTest : public StreamFixture {
protected:
    // A null fill gives a style with a line only. Both parts are passed as pooled regardless of
    // the switch, so the styles made here are meant for a run with the pool on. The caller has to
    // release the style or give it away with true.
    static GraphicsProperties* renderStyle(const Color& line, double width, const Color* fill)
    {
        GraphicsProperties* style = PropertyFactory::createGraphicsProperties();
        LineProperties* l = PropertyFactory::createLineProperties();
        l->setWidth(width);
        l->setColor(line);
        l->setUnitType(UintType_Pixel);
        style->setLineProperties(l, true, true);
        if (fill) {
            SolidFillProperties* f = PropertyFactory::createSolidFillProperties();
            f->setColor(*fill);
            style->setFillProperties(f, true, true);
        }
        return style;
    }

    // Fills the list's own default layer instead of adding one, so the document has exactly one
    // layer, the count the test expects after each reading.
    static GraphicsList* renderDocument()
    {
        GraphicsList* list = GraphicsList::create();
        DrawLayer* layer = list->getLayer(0);
        // Named copies, because renderStyle takes the fill colour by address to let null stand for
        // no fill.
        const Color blue = PaintCheck::kBlue;
        const Color green = PaintCheck::kGreen;
        GraphicsProperties* shared = renderStyle(PaintCheck::kRed, 2, &blue);
        GraphicsProperties* outline = renderStyle(Color(255, 0, 0, 0), 1, nullptr);
        // A null style marks an object that is to get one of its own: the ellipse and the polygon.
        // The coordinates spread the kinds in rows over the 100 by 100 canvas that render() uses.
        std::vector<std::pair<DrawObject*, GraphicsProperties*>> objects = {
            {DrawObjectFactory::createDrawRectangle(Point(5, 5), Point(30, 25)), shared},
            {DrawObjectFactory::createDrawCircle(50, 20, 60, 20), shared},
            {DrawObjectFactory::createDrawEllipse(Point(70, 5), Point(95, 25)), nullptr},
            {DrawObjectFactory::createDrawArc(Point(15, 35), Point(25, 35), Point(15, 45)), outline},
            {DrawObjectFactory::createDrawArch(Point(45, 35), Point(55, 35), Point(45, 45)), shared},
            {DrawObjectFactory::createDrawPie(Point(75, 35), Point(85, 35), Point(75, 45)), shared},
            {DrawObjectFactory::createDrawLine(5, 50, 30, 68), outline},
            {DrawObjectFactory::createDrawLinkLine(Point(35, 50), Point(55, 68)), outline},
            {DrawObjectFactory::createDrawPolygon(Point(60, 50), Point(95, 50), Point(80, 68)), nullptr},
            {DrawObjectFactory::createDrawCurve(5, 72, 40, 88), outline},
            {DrawObjectFactory::createDrawCurveClosed(Point(50, 72), Point(90, 75), Point(70, 88)), shared},
            {DrawObjectFactory::createDrawPoint(Point(10, 94)), shared},
        };
        for (auto& [object, style] : objects) {
            // Shared styles go in with false and are released once at the end of the function. The
            // style made in the other branch has no other holder, so it is given away with true.
            if (style)
                object->setGraphicsProperties(style, false);
            else
                object->setGraphicsProperties(renderStyle(green, 3, &green), true);
            layer->add(object, true, true);
        }
        // The members reuse the two shared styles, so the document also refers to them from inside
        // a group and not just from the layer's direct objects.
        DrawGroup* group = DrawObjectFactory::createDrawGroup();
        DrawObject* member = DrawObjectFactory::createDrawRectangle(Point(30, 90), Point(45, 98));
        member->setGraphicsProperties(shared, false);
        group->addChild(member, true);
        member = DrawObjectFactory::createDrawLine(50, 90, 95, 98);
        member->setGraphicsProperties(outline, false);
        group->addChild(member, true);
        layer->add(group, true, true);
        // The text kinds, over a label style of the pinned font.
        LabelProperties* text = PropertyFactory::createLabelProperties();
        text->setFontName("DejaVu Sans");
        text->setFontSize(4);
        text->setFontColor(Color(255, 0, 0, 0));
        DrawLabel* label = DrawObjectFactory::createDrawLabel(Point(60, 82), Point(95, 88));
        label->getLabelContent()->add("Ab");
        label->setGraphicsProperties(text, false);
        // Both text objects go to the front, the label point last and therefore first: it ends at
        // index 0, the label at 1 and the rectangle at 2. With the twelve shapes and the group the
        // layer holds 15 objects.
        layer->addFirst(label, true, true);
        DrawLabelPoint* named = DrawObjectFactory::createDrawLabelPoint(Point(20, 80));
        named->setName("x");
        named->setGraphicsProperties(text, false);
        layer->addFirst(named, true, true);
        // The three shared styles are released only here, after the last object has been given
        // them.
        PropertyFactory::destroyProperties(text, true);
        PropertyFactory::destroyProperties(shared, true);
        PropertyFactory::destroyProperties(outline, true);
        return list;
    }

    static ContextPtr render(GraphicsList* list, const std::string& suffix)
    {
        // The view lives on this function's stack and the list gets just its address. It is taken
        // out again before returning, since the list is drawn or destroyed later, when the view no
        // longer exists.
        ObjectCheck::FlipView view;
        list->setTransformClientImpl(&view);
        ContextPtr ctx = PaintCheck::sharpContext(100, 100);
        // The white ground has to be laid before drawing, so that pixels no object touches are
        // equal in all images.
        RenderCheck::fill(ctx.get(), Color(255, 255, 255, 255));
        list->draw(ctx.get());
        RenderCheck::keepRender(ctx.get(), suffix);
        list->setTransformClientImpl(nullptr);
        return ctx;
    }
};

// Draws the source once and compares that image with a render of each of the three lists read
// back.
TEST_F(DocumentRenderRoundTripTest, RendersTheSameAfterEveryForm)
{
    // Without the pinned font the text objects could not be drawn in a known way, so the test is
    // skipped instead of failing.
    if (!PaintCheck::pinnedFontReady())
        GTEST_SKIP() << "no DejaVuSans.ttf beside the program (fonts-dejavu-core)";
    StreamList list(renderDocument());
    ContextPtr before = render(list.get(), "before");
    // Two blank images would also be equal. These lower limits prove that the red and the green
    // styles really reached the canvas before anything is compared.
    EXPECT_GT(RenderCheck::colourCount(before.get(), PaintCheck::kRed, 0, 0, 100, 100), 100);
    EXPECT_GT(RenderCheck::colourCount(before.get(), PaintCheck::kGreen, 0, 0, 100, 100), 300);

    // A list is created and cleared first so that the loader adds to an empty one. Loading through
    // a null pointer would leave a default layer in front, and the single layer would not be at
    // index 0.
    GraphicsList* fromText = GraphicsList::create();
    fromText->clearLayers();
    GraphicsKitStream::loadGraphicsListFromXML(streamText(GraphicsKitStream::saveGraphicsListToXML(list.get())).c_str(),
                                               fromText);
    // The loader takes the pointer by reference and may set it, so the holder is given the list
    // only after the call.
    StreamList ownedText(fromText);

    const std::string xml = scratchPath("render.xml");
    ASSERT_TRUE(GraphicsKitStream::saveToXML(xml.c_str(), list.get()));
    GraphicsList* fromFile = GraphicsList::create();
    fromFile->clearLayers();
    GraphicsKitStream::loadFromXML(xml.c_str(), fromFile);
    StreamList ownedFile(fromFile);

    const std::string db = scratchPath("render.sqlite");
    ASSERT_TRUE(GraphicsKitStream::saveGraphicsListToSqlite(db.c_str(), list.get()));
    GraphicsList* fromDb = GraphicsList::create();
    fromDb->clearLayers();
    GraphicsKitStream::loadGraphicsListFromSqlite(db.c_str(), fromDb);
    StreamList ownedDb(fromDb);

    for (auto [read, suffix] : {std::pair{fromText, "text"}, std::pair{fromFile, "file"}, std::pair{fromDb, "sqlite"}}) {
        SCOPED_TRACE(suffix);
        // Layer and object counts are checked before the pixels, so that a lost object shows as a
        // count and not just as a differing image. SCOPED_TRACE names the form that failed.
        ASSERT_EQ(read->getLayerCount(), 1u);
        ASSERT_EQ(read->getLayer(0)->getCount(), list->getLayer(0)->getCount());
        ContextPtr after = render(read, suffix);
        EXPECT_TRUE(DocumentCheck::sameImage(before.get(), after.get()));
    }
}

} // namespace
