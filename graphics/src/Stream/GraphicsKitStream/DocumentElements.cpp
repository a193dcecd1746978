// The drawing document as XML: the SymbolMap root, layers, drawing objects
// in their plain and group forms, geometries and the style block of a
// layer.

#include "StreamXml.h"

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>
#include <GraphicsKit/Document/DrawLayerFactory.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Enums/EnumNames.h>
#include <GraphicsKit/Objects/DrawGroup.h>
#include <GraphicsKit/Objects/DrawLabel.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Objects/DrawPoint.h>
#include <GraphicsKit/Stream/GraphicsKitStream/GraphicsKitStream.h>
#include <GraphicsKit/Stream/ValueText.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PatternProperties.h>
#include <GraphicsKit/Styles/PropertyFactory.h>
#include <GraphicsKit/Styles/PropertyPool.h>
#include <GraphicsKit/Tools/Tool.h>
#include <GraphicsKit/Values/CodePageText.h>

#include <Geometries/GeometryFactory.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace Vel {
namespace GraphicsKit {
namespace StreamElements {

namespace {

// Turns a graphics list into XML text and back, one level at a time: list, layers, objects, then
// geometry and styles. The writers join strings and give an empty string for a null input. The
// readers walk parsed nodes and give null for an element they cannot use, which their callers then
// skip. Both directions share the property pools of the context: with the pool on, a layer's
// styles are interned and written ahead of its objects, and read back first so that the objects
// can refer to them by id. The GraphicsKitStream methods at the end wrap this in text and file
// access.
PropertyPoolManage& docElemPools() { return *Context_Vel_Underground::getPropertyPoolManager(); }
bool docElemPoolOn() { return docElemPools().getUsePool(); }

// Only the text is escaped. The name goes into both tags as it is, so it must already be a valid
// element name.
std::string docElemTextChild(const char* name, const std::string& text)
{
    return std::string("<") + name + ">" + escapeXmlText(text) + "</" + name + ">";
}

// The object reader compares against exactly these two words, so a change here has to be made
// there as well.
const char* docElemFlag(bool value) { return value ? "true" : "false"; }

// Appends an item unless it is null or was met before, keeping the order of first appearance: A,
// B, A gives A, B. Identity is the address, so two equal but separate items both stay.
template <typename T>
void docElemKeepFirst(std::vector<T*>& list, std::unordered_set<const void*>& seen, T* item)
{
    if (item && seen.insert(item).second)
        list.push_back(item);
}

// Holds the ids of a style and its three parts while the style goes through a pool. A part that
// the style lacks stays at -1.
struct DocElemIds {
    int style = -1;
    int line = -1;
    int fill = -1;
    int pattern = -1;
};

// Copies the ids out by value, so they stay usable even if the style they came from is released
// afterwards.
DocElemIds docElemTakeIds(const GraphicsProperties& read)
{
    DocElemIds ids;
    ids.style = read.getID();
    ids.line = read.getLineProperties() ? read.getLineProperties()->getID() : -1;
    ids.fill = read.getFillProperties() ? read.getFillProperties()->getID() : -1;
    ids.pattern = read.getPatternProperties() ? read.getPatternProperties()->getID() : -1;
    return ids;
}

// Writes saved ids onto the pooled style and onto those parts it really has. The pooled style may
// be another instance than the one the ids were taken from, which is why each part is tested again
// here.
void docElemRestoreIds(GraphicsProperties* pooled, const DocElemIds& ids)
{
    pooled->setID(ids.style);
    if (pooled->getLineProperties())
        pooled->getLineProperties()->setID(ids.line);
    if (pooled->getFillProperties())
        pooled->getFillProperties()->setID(ids.fill);
    if (pooled->getPatternProperties())
        pooled->getPatternProperties()->setID(ids.pattern);
}

} // namespace

// With the pool on every written reference must name a pooled style: a
// style given while the switch was off is interned first.
void internObjectStyles(DrawObject* object)
{
    if (!object)
        return;
    // A group is only walked through: its members are interned one by one, to any depth, and the
    // group's own style is not looked at.
    if (object->getType() == DrawObjectType_Group) {
        auto* group = static_cast<DrawGroup*>(object);
        for (std::uint64_t i = 0; i < group->getChildCount(); ++i)
            internObjectStyles(group->getChild(i));
        return;
    }
    GraphicsProperties* style = object->getGraphicsProperties();
    // An index of zero or more means the pool already holds this style, so nothing has to be done.
    if (!style || getGraphicsPropertiesIndex(style) >= 0)
        return;
    // The object is given its style anew before the loose one is destroyed, so it is never handed
    // a style that is already gone. After the next line, pointers to the old style kept elsewhere
    // are no longer valid.
    object->setGraphicsProperties(style, false);
    PropertyFactory::destroyProperties(style, false);
}

// Splits the styles into their parts and writes each kind in a block of its own. A part shared by
// several styles is written once: two pattern-free styles using the same line give one stroke
// entry and two property entries.
std::string saveStyles(const std::vector<GraphicsProperties*>& entries)
{
    if (entries.empty())
        return std::string();
    // One set serves all the part lists. It holds plain addresses, so parts of different types can
    // share it.
    std::unordered_set<const void*> seen;
    std::vector<LineProperties*> lines;
    std::vector<FillProperties*> fills;
    std::vector<PatternProperties*> patterns;
    std::vector<ShadowProperties*> shadows;
    std::vector<GraphicsProperties*> labels;
    for (GraphicsProperties* entry : entries) {
        if (!entry)
            continue;
        docElemKeepFirst(lines, seen, entry->getLineProperties());
        docElemKeepFirst(fills, seen, entry->getFillProperties());
        docElemKeepFirst(patterns, seen, entry->getPatternProperties());
        // The draw property is what tells that the entry really is a shadow style, so the cast
        // depends on this test.
        if (entry->getDrawProperty() == DrawProperty_ShadowSelf)
            docElemKeepFirst(shadows, seen, static_cast<GraphicsShadowProperties*>(entry)->getShadowProperties());
        // A text style is collected as a whole, not as a part. It therefore appears under the
        // label styles and again under the property styles, which list all entries.
        if (entry->getDrawProperty() == DrawProperty_Text || entry->getDrawProperty() == DrawProperty_TextAdvance)
            docElemKeepFirst(labels, seen, entry);
    }
    std::string strokeText;
    for (const LineProperties* line : lines)
        strokeText += saveLineProperties(line);
    // The line inside a pattern is a stroke too, and is written with the others so that it can be
    // found when the pattern is read.
    for (const PatternProperties* pattern : patterns)
        strokeText += saveLineProperties(pattern->getLineProperties());
    std::string fillText, patternText, shadowText, labelText, propertyText;
    for (const FillProperties* fill : fills)
        fillText += saveFillProperties(fill);
    for (const PatternProperties* pattern : patterns)
        patternText += savePatternProperties(pattern, true);
    for (const ShadowProperties* shadow : shadows)
        shadowText += saveShadowProperties(shadow, true);
    for (const GraphicsProperties* label : labels)
        labelText += saveLabelProperties(label, true);
    for (const GraphicsProperties* entry : entries)
        propertyText += saveGraphicsProperties(entry, false, true);
    // A kind without entries leaves out its element altogether, and the reader treats a missing
    // block as an empty one. The property block does not go through this helper and is written
    // even when empty.
    const auto block = [](const char* name, const std::string& inner) {
        return inner.empty() ? std::string() : std::string("<") + name + ">" + inner + "</" + name + ">";
    };
    return "<styles>" + block("stroke_styles", strokeText) + block("fill_styles", fillText)
        + block("pattern_styles", patternText) + block("shadow_styles", shadowText) + block("label_styles", labelText)
        + "<property_styles>" + propertyText + "</property_styles></styles>";
}

std::string saveDrawObjectProperty(const std::vector<DrawObject*>& objects)
{
    if (objects.empty())
        return std::string();
    std::vector<GraphicsProperties*> collected;
    for (const DrawObject* object : objects)
        collectGraphicsProperties(object, collected);
    // Objects often share a pooled style, so the collected list is reduced to distinct addresses
    // before it is written.
    std::vector<GraphicsProperties*> distinct;
    std::unordered_set<const void*> seen;
    for (GraphicsProperties* style : collected)
        docElemKeepFirst(distinct, seen, style);
    return saveStyles(distinct);
}

std::string saveGeometryElement(const Geometries::Geometry* geometry)
{
    if (!geometry)
        return std::string();
    // The type name is stored as an attribute because the reader picks the geometry loader by it.
    const int type = geometry->getGeometryType();
    return "<geometry" + xmlAttribute("type", geometryType2String(type)) + ">" + saveGeometryToXML(geometry)
        + "</geometry>";
}


// Writes one object that is not a group. The extent and the tool type go out for information only:
// the object reader below takes neither of them back.
std::string saveSimpleDrawObject(DrawObject* object)
{
    if (!object)
        return std::string();
    const Tool* tool = object->getTool();
    // An object without a tool is written with the pointer tool type, so the attribute is present
    // either way.
    std::string text = "<DrawObject" + xmlAttribute("drawtype", drawObjectType2String(object->getType()))
        + xmlAttribute("tooltype", drawToolType2String(tool ? tool->getType() : DrawToolType_Pointer)) + ">";
    // A member of a group leaves out its unit, since the enclosing group element carries one. Only
    // an object without a parent states its own.
    if (!object->getParent())
        text += docElemTextChild("UnitType", unitType2String(object->getUnitType()));
    text += docElemTextChild("id", intToText(object->getID()));
    const Extent extent = object->getExtent();
    text += docElemTextChild("extent", realToText(extent.getMinX()) + " " + realToText(extent.getMinY()) + " "
                                           + realToText(extent.getMaxX()) + " " + realToText(extent.getMaxY()));
    text += docElemTextChild("selected", docElemFlag(object->getSelected()));
    text += docElemTextChild("locked", docElemFlag(object->getLocked()));
    text += docElemTextChild("visible", docElemFlag(object->getVisible()));
    const DrawObject::Matrix& m = object->getMatrix();
    // The cells go out row by row, and the reader depends on that order: m12, for example, is the
    // sixth number in the text and comes back as part 5, counted from zero.
    const double cells[] = {m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22};
    std::string matrix;
    for (int i = 0; i < 9; ++i)
        matrix += (i > 0 ? " " : "") + realToText(cells[i]);
    text += docElemTextChild("transform", matrix);
    text += docElemTextChild("drawscale", realToText(object->getScale()));
    text += saveGeometryElement(object->getGeometry());
    text += saveGraphicsProperties(object->getGraphicsProperties(), true, true);
    if (object->getType() == DrawObjectType_Label) {
        ConstStringContainer* lines = static_cast<DrawLabel*>(object)->getLabelContent();
        text += "<labelcontent" + xmlAttribute("encoding", stringEnCoding2String(StringCode_UTF8)) + ">";
        if (lines) {
            // The conversion works on the label's own lines, not on a copy, so saving leaves the
            // label in UTF-8. It has to come before the loop because the element already announces
            // UTF-8.
            if (lines->getStringEnCoding() == StringCode_ASCII)
                lines->convertAsciiToUTF8();
            // A null line is written as an empty element, so the number of lines and their order
            // are kept.
            for (int i = 0; i < lines->getCount(); ++i)
                text += docElemTextChild("content", lines->getString(i) ? lines->getString(i) : "");
        }
        text += "</labelcontent>";
    } else if (object->getType() == DrawObjectType_LabelPoint) {
        const auto* point = static_cast<const DrawLabelPoint*>(object);
        // Unlike a label, a label point is not changed by saving: the converted name is a local
        // string.
        const std::string name = point->getStringEnCoding() == StringCode_ASCII
            ? convertLocalStringToUtf8(point->getName())
            : std::string(point->getName());
        text += "<labelcontent" + xmlAttribute("encoding", stringEnCoding2String(StringCode_UTF8)) + ">"
            + docElemTextChild("content", name) + "</labelcontent>";
    } else if (object->getType() == DrawObjectType_Point) {
        const auto* point = static_cast<const DrawPoint*>(object);
        text += "<drawpointattr" + xmlAttribute("type", drawPointType2String(point->getDrawPointType()))
            + xmlAttribute("modelscale", realToText(point->getModelScale())) + "/>";
    }
    return text + "</DrawObject>";
}

// Writes an object of either form, calling itself for the members of a group. A group element
// holds just its type, its unit and its members, with no id, transform or style of its own.
std::string saveDrawObject(DrawObject* object)
{
    if (!object)
        return std::string();
    if (object->getType() != DrawObjectType_Group)
        return saveSimpleDrawObject(object);
    auto* group = static_cast<DrawGroup*>(object);
    std::string text = "<DrawObject" + xmlAttribute("drawtype", drawObjectType2String(DrawObjectType_Group)) + ">"
        + docElemTextChild("UnitType", unitType2String(group->getUnitType()));
    for (std::uint64_t i = 0; i < group->getChildCount(); ++i)
        text += saveDrawObject(group->getChild(i));
    return text + "</DrawObject>";
}

// A layer without objects yields no text, so empty layers are absent from the saved document. With
// the pool on, saving also changes the objects, because their loose styles are replaced by pooled
// ones.
std::string saveDrawLayer(DrawLayer* layer)
{
    if (!layer || layer->getCount() == 0)
        return std::string();
    std::vector<DrawObject*> objects;
    for (std::uint64_t i = 0; i < layer->getCount(); ++i)
        objects.push_back(layer->getObject(i));
    std::string styles;
    if (docElemPoolOn()) {
        // All objects are interned before any style is collected. Interning destroys loose styles,
        // so pointers gathered earlier could point to released memory.
        for (DrawObject* object : objects)
            internObjectStyles(object);
        styles = saveDrawObjectProperty(objects);
    }
    // The styles element is written even when there is nothing in it, because the layer reader
    // rejects a layer that lacks one.
    std::string text = "<Layer" + xmlAttribute("name", layer->getName()) + ">"
        + (styles.empty() ? std::string("<styles/>") : styles) + "<objects>";
    for (DrawObject* object : objects)
        text += saveDrawObject(object);
    return text + "</objects></Layer>";
}

std::string saveGraphicsList(GraphicsList* list)
{
    // A list without layers gives an empty string, which saveToXML takes as a failure. A list
    // whose layers are all empty still gives a document, only without Layer elements.
    if (!list || list->getLayerCount() == 0)
        return std::string();
    const Color& back = list->getBackgroundColor();
    const Extent view = list->getViewExtent();
    std::string text = "<SymbolMap><Backcolor>" + docElemTextChild("A", intToText(back.alpha()))
        + docElemTextChild("R", intToText(back.red())) + docElemTextChild("G", intToText(back.green()))
        + docElemTextChild("B", intToText(back.blue())) + "</Backcolor><ViewExtent>"
        + docElemTextChild("xmin", realToText(view.getMinX())) + docElemTextChild("ymin", realToText(view.getMinY()))
        + docElemTextChild("xmax", realToText(view.getMaxX())) + docElemTextChild("ymax", realToText(view.getMaxY()))
        + "</ViewExtent><ActiveLayer>";
    // Without an active layer the element stays in the document but has no children.
    if (const DrawLayer* active = list->getActiveLayer())
        text += docElemTextChild("LayerID", intToText(active->getID())) + docElemTextChild("LayerName", active->getName());
    text += "</ActiveLayer>";
    for (std::uint64_t i = 0; i < list->getLayerCount(); ++i)
        text += saveDrawLayer(list->getLayer(i));
    return text + "</SymbolMap>";
}

// ---- readers ----

namespace {

std::string docElemChildText(const XmlNode* node, const char* name) { return getChildText(node, name); }

Geometries::Geometry* docElemReadGeometry(const XmlNode* node)
{
    return loadGeometryByTypeFromXML(node, getAttributeText(node, "type").c_str());
}

// Builds an object from its type name and then applies whatever elements are present. A missing
// element mostly leaves the value the factory set, and a type the factory cannot make gives null.
DrawObject* docElemReadSimple(const XmlNode* node, bool byStoredId)
{
    DrawObject* object = createDrawObjectByTypeName(getAttributeText(node, "drawtype").c_str());
    if (!object)
        return nullptr;
    if (node->first_node("UnitType"))
        object->setUnitType(string2UnitType(docElemChildText(node, "UnitType").c_str()));
    // An object stored without an id gets -9999 here, so it does not keep an id from the factory.
    object->setID(node->first_node("id") ? textToInt(docElemChildText(node, "id")) : -9999);
    // Each flag reacts to one exact word only: true for selected and locked, false for visible.
    // Missing or other text leaves the flag as it was created.
    if (docElemChildText(node, "selected") == "true")
        object->setSelected(true);
    if (docElemChildText(node, "locked") == "true")
        object->setLocked(true);
    if (docElemChildText(node, "visible") == "false")
        object->setVisible(false);
    if (node->first_node("transform")) {
        const std::vector<std::string> parts = splitText(docElemChildText(node, "transform"), " ");
        // The matrix is set from the first nine numbers or not at all. With eight or fewer the
        // object keeps the matrix it was created with, and further numbers are ignored.
        if (parts.size() >= 9) {
            double c[9];
            for (int i = 0; i < 9; ++i)
                c[i] = textToReal(parts[i]);
            object->setMatrix(DrawObject::Matrix(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]));
        }
    }
    if (node->first_node("drawscale"))
        object->setScale(textToReal(docElemChildText(node, "drawscale")), UintType_Pixel, false);
    if (const XmlNode* geometryNode = node->first_node("geometry"))
        if (Geometries::Geometry* geometry = docElemReadGeometry(geometryNode))
            object->setGeometry(geometry, true);
    if (const XmlNode* styleNode = node->first_node("style")) {
        // The style loader takes text and not a node, so the element is printed back to XML first.
        const std::string styleText = printCompact(styleNode);
        if (GraphicsProperties* style =
                GraphicsKitStream::loadGraphicsPropertiesFromXML(styleText.c_str(), true, byStoredId, true))
            object->setGraphicsProperties(style, true);
    }
    const XmlNode* labelNode = node->first_node("labelcontent");
    // Label text is taken only by the two label types. On other objects the element is ignored,
    // which also keeps the casts below valid.
    if (labelNode && (object->getType() == DrawObjectType_Label || object->getType() == DrawObjectType_LabelPoint)) {
        const StringEnCoding encoding = string2StringEnCoding(getAttributeText(labelNode, "encoding").c_str());
        std::vector<std::string> lines;
        for (const XmlNode* c = labelNode->first_node("content"); c; c = c->next_sibling())
            lines.emplace_back(c->value(), c->value_size());
        if (object->getType() == DrawObjectType_Label) {
            if (ConstStringContainer* container = static_cast<DrawLabel*>(object)->getLabelContent()) {
                container->setStringEnCoding(encoding);
                for (const std::string& line : lines)
                    container->add(line.c_str());
            }
        } else {
            auto* point = static_cast<DrawLabelPoint*>(object);
            point->setStringEnCoding(encoding);
            // A label point has a single name, so the first line is used and later ones are
            // dropped. Without lines the name becomes empty.
            point->setName(lines.empty() ? "" : lines.front().c_str());
        }
    }
    if (const XmlNode* pointNode = node->first_node("drawpointattr")) {
        if (object->getType() == DrawObjectType_Point) {
            auto* point = static_cast<DrawPoint*>(object);
            point->setDrawPointType(string2DrawPointType(getAttributeText(pointNode, "type").c_str()));
            point->setModelScale(textToReal(getAttributeText(pointNode, "modelscale")));
        }
    }
    return object;
}

// Compares by length and then by bytes, so the node name needs no terminating zero. The length
// test also keeps prefixes apart: Layer has 5 characters and LayerID 7. A null node gives false,
// so callers can pass a lookup result directly.
bool docElemIsNamed(const XmlNode* node, const char* name)
{
    return node && node->name_size() == std::strlen(name) && std::memcmp(node->name(), name, node->name_size()) == 0;
}

// Reads either form of object, calling itself for group members. A member that cannot be read is
// left out while the group is kept, so a group may come back with fewer members or none.
DrawObject* docElemReadObject(const XmlNode* node, bool byStoredId)
{
    if (!docElemIsNamed(node, "DrawObject"))
        return nullptr;
    if (getAttributeText(node, "drawtype") != drawObjectType2String(DrawObjectType_Group))
        return docElemReadSimple(node, byStoredId);
    DrawGroup* group = DrawObjectFactory::createDrawGroup();
    // The walk starts at the first DrawObject, past the unit that the writer puts in front.
    // Siblings with other names come back as null and are skipped.
    for (const XmlNode* member = node->first_node("DrawObject"); member; member = member->next_sibling())
        if (DrawObject* child = docElemReadObject(member, byStoredId))
            group->addChild(child, true);
    if (node->first_node("UnitType"))
        group->setUnitType(string2UnitType(docElemChildText(node, "UnitType").c_str()));
    return group;
}

bool docElemReadStyles(const XmlNode* node)
{
    if (!docElemIsNamed(node, "styles"))
        return false;
    PropertyPoolManage& pools = docElemPools();
    // Old ids are cleared from the pools before the ids of this block are given out, so an id from
    // an earlier layer cannot be confused with the same number here. Ids are therefore valid only
    // until the next styles block is read.
    pools.setAllID(-1);
    // Runs a reader over the children of one block. A missing block has no children and is passed
    // over. The calls below go from parts to wholes: strokes come before the patterns that contain
    // them, and the property styles come last.
    const auto each = [node](const char* block, const auto& read) {
        const XmlNode* list = node->first_node(block);
        for (const XmlNode* entry = list ? list->first_node() : nullptr; entry; entry = entry->next_sibling())
            read(entry);
    };
    each("stroke_styles", [&pools](const XmlNode* entry) {
        if (LineProperties* line = readStrokeElement(entry)) {
            // The id is taken before the line goes into the pool, because the pool may answer with
            // an equal line it already had. That line must then carry the id used in this
            // document.
            const int id = line->getID();
            pools.getLinePropertiesPool()->add(line)->setID(id);
        }
    });
    each("fill_styles", [&pools](const XmlNode* entry) {
        if (FillProperties* fill = readFillElement(entry)) {
            const int id = fill->getID();
            pools.getFillPropertiesPool()->add(fill)->setID(id);
        }
    });
    each("pattern_styles", [&pools](const XmlNode* entry) {
        if (!docElemIsNamed(entry, "pattern"))
            return;
        PatternProperties* pattern = readPatternElement(entry, true, true);
        const int id = pattern->getID();
        // A pattern brings a second id, that of its line, which needs the same care as its own.
        const int lineId = pattern->getLineProperties() ? pattern->getLineProperties()->getID() : -1;
        PatternProperties* pooled = pools.getPatternPropertiesPool()->add(pattern);
        pooled->setID(id);
        if (pooled->getLineProperties())
            pooled->getLineProperties()->setID(lineId);
    });
    // Reads one composite style. The operation picks the loader and the pool, while the name is
    // the element expected; entries with another name are skipped.
    const auto graphicsEntry = [&pools](const XmlNode* entry, const char* operation, const char* name) {
        if (!docElemIsNamed(entry, name))
            return;
        const std::string text = printCompact(entry);
        GraphicsProperties* read = nullptr;
        if (std::strcmp(operation, "shadow") == 0)
            read = GraphicsKitStream::loadShadowPropertiesFromXML(text.c_str(), true, true);
        else if (std::strcmp(operation, "label") == 0)
            read = GraphicsKitStream::loadLabelPropertiesFromXML(text.c_str(), nullptr, true, true);
        else
            read = GraphicsKitStream::loadGraphicsPropertiesFromXML(text.c_str(), false, true, true);
        if (!read)
            return;
        // The ids are taken before interning: an equal pooled style may take
        // the entry's place and the entry read is then released.
        const DocElemIds ids = docElemTakeIds(*read);
        const bool isShadow = std::strcmp(operation, "shadow") == 0;
        // Shadows have a pool of their own, while label and property styles share the general one.
        GraphicsProperties* pooled = isShadow
            ? static_cast<GraphicsProperties*>(pools.getShadowPropertiesPool()->add(static_cast<ShadowProperties*>(read)))
            : pools.getGraphicsPropertiesPool()->add(read);
        docElemRestoreIds(pooled, ids);
    };
    each("shadow_styles", [&](const XmlNode* e) { graphicsEntry(e, "shadow", "shadow"); });
    each("label_styles", [&](const XmlNode* e) { graphicsEntry(e, "label", "label"); });
    each("property_styles", [&](const XmlNode* e) { graphicsEntry(e, "style", "style"); });
    return true;
}

DrawLayer* docElemReadLayer(const XmlNode* node)
{
    if (!docElemIsNamed(node, "Layer"))
        return nullptr;
    std::string name = getAttributeText(node, "name");
    // A layer without a name attribute yields a marker text, which must not end up as the name of
    // the layer.
    if (name == kMissingText)
        name.clear();
    const XmlNode* styles = node->first_node("styles");
    if (!styles)
        return nullptr;
    // The styles are read before the objects, which are loaded below by stored id. With the pool
    // off the block is not read, though the element must still be there.
    if (docElemPoolOn())
        docElemReadStyles(styles);
    const XmlNode* objects = node->first_node("objects");
    const XmlNode* first = objects ? objects->first_node() : nullptr;
    // The first child decides: if it is not a DrawObject the whole layer is refused, before
    // anything has been created that would need releasing.
    if (!docElemIsNamed(first, "DrawObject"))
        return nullptr;
    DrawLayer* layer = DrawLayerFactory::createDrawLayer();
    layer->setName(name.c_str());
    for (const XmlNode* entry = first; entry; entry = entry->next_sibling())
        if (DrawObject* object = docElemReadObject(entry, true))
            layer->add(object, true, true);
    // Objects may all fail to load. The layer is then destroyed here, since no caller has received
    // it yet.
    if (layer->getCount() == 0) {
        DrawLayerFactory::destroyDrawLayer(layer);
        return nullptr;
    }
    return layer;
}

} // namespace

// Adds the content of a SymbolMap to the list. A list passed in keeps its layers and gains the new
// ones, and a null one is created here. With any other root element the list stays untouched, null
// included.
void readGraphicsList(const XmlNode* root, GraphicsList*& list)
{
    if (!docElemIsNamed(root, "SymbolMap"))
        return;
    if (!list)
        list = GraphicsList::create();
    if (const XmlNode* back = root->first_node("Backcolor")) {
        const auto byte = [back](const char* name) {
            // Only the low byte is kept, so values outside 0 to 255 wrap around: 300 becomes 44
            // and -1 becomes 255.
            return static_cast<unsigned char>(textToInt(getChildText(back, name)) & 0xFF);
        };
        list->setBackgroundColor(Color(byte("A"), byte("R"), byte("G"), byte("B")));
    }
    if (const XmlNode* view = root->first_node("ViewExtent")) {
        list->setViewExtent(Extent(textToReal(getChildText(view, "xmin")), textToReal(getChildText(view, "ymin")),
                                   textToReal(getChildText(view, "xmax")), textToReal(getChildText(view, "ymax"))));
    }
    int wanted = 0;
    if (const XmlNode* active = root->first_node("ActiveLayer"))
        wanted = textToInt(getChildText(active, "LayerID"));
    bool madeActive = false;
    for (const XmlNode* entry = root->first_node("Layer"); entry; entry = entry->next_sibling()) {
        DrawLayer* layer = docElemReadLayer(entry);
        if (!layer)
            continue;
        if (!madeActive && layer->getID() == wanted) {
            list->setActiveLayer(layer);
            madeActive = true;
        }
        list->addLayer(layer, true);
    }
    // This applies only while the list has no active layer at all, so a list that came in with one
    // does not lose it to the first layer.
    if (!list->getActiveLayer() && list->getLayerCount() > 0)
        list->setActiveLayer(list->getLayer(0));
}

DrawObject* readDrawObjectElement(const XmlNode* node, bool byStoredId) { return docElemReadObject(node, byStoredId); }
DrawLayer* readDrawLayerElement(const XmlNode* node) { return docElemReadLayer(node); }

} // namespace StreamElements

using namespace StreamElements;

Geometries::Geometry* GraphicsKitStream::loadGeometryFromXML(const char* text)
{
    // The parsed document is local, and the node found belongs to it. The reading has to finish
    // before this method returns, and no node may be kept.
    ParsedXml xml;
    const XmlNode* node = firstElementNamed(xml, text, "geometry", "loadGeometryFromXML");
    return node ? docElemReadGeometry(node) : nullptr;
}

char* GraphicsKitStream::saveGeometryToXML(Geometries::Geometry* geometry)
{
    // The text is built in a temporary string, so it is copied out: the returned pointer has to
    // outlive it.
    return copyToNewString(saveGeometryElement(geometry));
}

DrawObject* GraphicsKitStream::loadDrawObjectFromXML(const char* text, bool byStoredId)
{
    ParsedXml xml;
    const XmlNode* node = firstElementNamed(xml, text, "DrawObject", "loadDrawObjectGeneralFromXML");
    return node ? docElemReadObject(node, byStoredId) : nullptr;
}

char* GraphicsKitStream::saveDrawObjectToXML(DrawObject* object) { return copyToNewString(saveDrawObject(object)); }

bool GraphicsKitStream::loadStylesFromXML(const char* text)
{
    ParsedXml xml;
    const XmlNode* node = firstElementNamed(xml, text, "styles", "loadStylesFromXML");
    // The result tells only whether a styles element was found and walked through. Single entries
    // that could not be read do not make it false.
    return node && docElemReadStyles(node);
}

char* GraphicsKitStream::saveStylesToXML(GraphicsKitVector<GraphicsProperties*>& styles)
{
    return copyToNewString(saveStyles(std::vector<GraphicsProperties*>(styles.begin(), styles.end())));
}

char* GraphicsKitStream::saveDrawObjectPropertyToXML(GraphicsKitVector<DrawObject*>& objects)
{
    return copyToNewString(saveDrawObjectProperty(std::vector<DrawObject*>(objects.begin(), objects.end())));
}

void GraphicsKitStream::loadGraphicsListFromXML(const char* text, GraphicsList*& list)
{
    ParsedXml xml;
    const XmlNode* node = firstElementNamed(xml, text, "SymbolMap", "loadGraphicsListFromXML");
    // When no SymbolMap element is found the list is left exactly as passed in, so a null list
    // stays null.
    if (node)
        readGraphicsList(node, list);
}

char* GraphicsKitStream::saveGraphicsListToXML(GraphicsList* list) { return copyToNewString(saveGraphicsList(list)); }

void GraphicsKitStream::loadFromXML(const char* path, GraphicsList*& list)
{
    std::string text;
    // An unreadable file ends the call before the list is touched. As nothing is returned, a
    // caller that passed null can tell this by the list still being null.
    if (!readStreamFile(path, text))
        return;
    loadGraphicsListFromXML(text.c_str(), list);
}

bool GraphicsKitStream::saveToXML(const char* path, GraphicsList* list)
{
    const std::string text = saveGraphicsList(list);
    // A null list or one without layers stops here, before the path is used, so an existing file
    // at that path is left alone.
    if (text.empty())
        return false;
    ParsedXml xml;
    // The text is parsed again because the file is written from the parsed document. Text that
    // does not parse is logged and never reaches the file.
    if (!xml.parse(text.c_str())) {
        writeErrorLog(parseFailureMessage("saveToXML"));
        return false;
    }
    return writeParsedXml(xml.document(), path);
}

} // namespace GraphicsKit
} // namespace Vel
