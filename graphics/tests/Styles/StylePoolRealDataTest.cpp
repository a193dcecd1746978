/*
 * Interns a style for every record of two real map layers and checks that records of one class
 * share one style object while different classes never do. Class names are numbered in order of
 * first appearance, and that number sets the line width and, for landuse, the fill colour. Roads
 * are interned before landuse, and the pool counts checked in between depend on that order.
 * Without shapelib the helpers are left out and the test reports itself as skipped.
 */
#include "StyleTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#ifdef VEL_TEST_HAVE_SHAPELIB
#include "support/ShapeLayerReader.h"
#endif

using namespace StyleCheck;

namespace {

class StylePoolRealDataTest : public StyleCheck::StyleFixture {};

#ifdef VEL_TEST_HAVE_SHAPELIB

// The class of every record of a layer: the first non-empty of the fields.
std::vector<std::string> realDataClasses(const char* layer, std::vector<const char*> fields)
{
    Vel::KernelTest::ShapeLayerReader reader(Vel::KernelTest::sharedDataFolder("liechtenstein"), layer);
    std::vector<std::string> classes;
    // A layer that cannot be opened gives an empty list, which the record counts asserted in the
    // test turn into a failure.
    if (!reader.isOpen())
        return classes;
    for (int i = 0; i < reader.count(); ++i) {
        // The fields are tried in the order given, so for landuse the natural field counts only
        // where landuse is empty. A record with neither falls into the class none, which keeps the
        // list in step with the record numbers.
        std::string value;
        for (const char* field : fields)
            if (value.empty())
                value = reader.text(i, field);
        classes.push_back(value.empty() ? "none" : value);
    }
    return classes;
}

// Every record's style, interned as a drawing object interns its own: the
// line (and fill) given with the pool flag, then the graphics style itself.
std::vector<GraphicsProperties*> realDataStyles(const std::vector<std::string>& classes, bool withFill,
                                                std::map<std::string, int>& classIndex)
{
    std::vector<GraphicsProperties*> holders;
    for (const std::string& name : classes) {
        // emplace inserts only a new name and otherwise answers the existing entry, so a class
        // keeps its first number. The size is taken before the insertion: the first class gets 0,
        // the next new one 1.
        const int index = classIndex.emplace(name, static_cast<int>(classIndex.size())).first->second;
        GraphicsProperties* graphics = PropertyFactory::createGraphicsProperties();
        LineProperties* line = PropertyFactory::createLineProperties();
        // Class 0 is 0.1 wide and class 3 is 0.1 + 0.05 * 3, about 0.25. The same number gives
        // exactly the same double, which matters because widths are compared without a tolerance.
        line->setWidth(0.1 + 0.05 * index);
        graphics->setLineProperties(line, true, true);
        if (withFill) {
            SolidFillProperties* fill = PropertyFactory::createSolidFillProperties();
            // Only the first component varies with the class: class 2 gives 40 + 7 * 2 = 54. Class
            // 30 gives 250, the last that fits the byte.
            fill->setColor(Color(static_cast<unsigned char>(40 + 7 * index), 200, 120));
            graphics->setFillProperties(fill, false, true);
            PropertyFactory::destroyProperties(fill);
        }
        // For a class seen before, the new graphics style is released and the earlier pointer is
        // stored, so the list repeats pointers that the pool owns.
        holders.push_back(pools().getGraphicsPropertiesPool()->add(graphics));
    }
    return holders;
}

#endif

} // namespace

TEST_F(StylePoolRealDataTest, EveryObjectOfAClassHoldsThePoolsOneStyleOfThatClass)
{
#ifndef VEL_TEST_HAVE_SHAPELIB
    GTEST_SKIP() << "built without shapelib";
#else
    const std::vector<std::string> roads = realDataClasses("roads", {"highway"});
    const std::vector<std::string> landuse = realDataClasses("landuse", {"landuse", "natural"});
    ASSERT_EQ(2751u, roads.size());
    ASSERT_EQ(180u, landuse.size());

    // Separate maps make both layers count from 0, which is why their line widths coincide.
    std::map<std::string, int> roadClasses, landuseClasses;
    const std::vector<GraphicsProperties*> roadStyles = realDataStyles(roads, false, roadClasses);
    // Read before landuse is interned, since that can add lines of its own.
    const int roadLines = pools().getLinePropertiesPool()->getCount();
    const std::vector<GraphicsProperties*> landuseStyles = realDataStyles(landuse, true, landuseClasses);

    ASSERT_GT(roadClasses.size(), 5u);
    ASSERT_GT(landuseClasses.size(), 3u);
    EXPECT_EQ(static_cast<int>(roadClasses.size()), roadLines);
    // Landuse widths reuse the road widths of the same class numbers.
    EXPECT_EQ(static_cast<int>(std::max(roadClasses.size(), landuseClasses.size())),
              pools().getLinePropertiesPool()->getCount());
    EXPECT_EQ(static_cast<int>(landuseClasses.size()), pools().getFillPropertiesPool()->getCount());
    // The two numbers add up because a landuse style also has a fill and so never equals the road
    // style with the same line.
    EXPECT_EQ(static_cast<int>(roadClasses.size() + landuseClasses.size()),
              pools().getGraphicsPropertiesPool()->getCount());
    RecordProperty("roadClasses", static_cast<int>(roadClasses.size()));
    RecordProperty("landuseClasses", static_cast<int>(landuseClasses.size()));

    struct Layer {
        const std::vector<std::string>& classes;
        const std::vector<GraphicsProperties*>& styles;
    };
    for (const Layer& layer : {Layer{roads, roadStyles}, Layer{landuse, landuseStyles}}) {
        // The two maps check opposite directions: first finds a class with two styles, classOf a
        // style with two classes. A single style shared by everything would pass the first check
        // alone.
        std::map<std::string, const GraphicsProperties*> first;
        std::map<const GraphicsProperties*, std::string> classOf;
        for (size_t i = 0; i < layer.classes.size(); ++i) {
            const GraphicsProperties* style = layer.styles[i];
            const auto it = first.emplace(layer.classes[i], style).first;
            EXPECT_EQ(it->second, style) << layer.classes[i];
            EXPECT_EQ(it->second->getLineProperties(), style->getLineProperties());
            const auto owner = classOf.emplace(style, layer.classes[i]).first;
            EXPECT_EQ(owner->second, layer.classes[i]) << "two classes share one style";
        }
    }
    // Written ids are pool positions: every position answers its member.
    const PropertyPool<GraphicsProperties>& graphicsPool = *pools().getGraphicsPropertiesPool();
    for (int i = 0; i < graphicsPool.getCount(); ++i)
        EXPECT_EQ(i, graphicsPool.indexOf(graphicsPool.get(i)));
#endif
}
