#pragma once

// Text objects: a point label (kind 14), one string anchored at a point, and
// a label (kind 13), text lines laid out in a rectangle. Both draw only with
// label styles and lay their texts out in UTF-8: a name in the local code
// page is converted for every layout, and for good by normalize.

#include <GraphicsKit/Objects/DrawRectangle.h>
#include <GraphicsKit/Values/ConstStringContainer.h>

#include <string>

namespace Vel {
namespace GraphicsKit {

class DrawObjectFactory;
class LabelProperties;

class DrawLabelPoint : public DrawObject {
public:
    // The box of the laid-out text; empty without a context or label style.
    Extent getExtent() const override;
    bool isValid(const Geometry* geometry) const override { return geometry != nullptr; }
    using DrawObject::isValid;
    int getType() const override { return DrawObjectType_LabelPoint; }
    DrawObject* clone() const override;
    void normalize() override;
    // Answers only on a line geometry, never on the anchor point.
    int hitTest(DrawObject*& hitObject, int& ringIndex, int& partIndex, const Location& location, double tolerance,
                bool reverse, bool firstHit) override;
    bool pointInObject(DrawObject*& hitObject, int& index, const Location& location, double tolerance) override;
    ~DrawLabelPoint() override = default;

    const char* getName() const { return m_name.c_str(); }
    // Null stores the empty name; the encoding stays.
    void setName(const char* name) { m_name = name ? name : ""; }
    StringEnCoding getStringEnCoding() const { return m_stringEncoding; }
    void setStringEnCoding(StringEnCoding encoding) { m_stringEncoding = encoding; }

protected:
    friend class DrawObjectFactory;
    DrawLabelPoint() = default;
    explicit DrawLabelPoint(const Point& anchor);
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
    void drawOnce(Context_Vel* context, Geometry* geometry, GraphicsProperties* properties) override;
    void drawTracker(Context_Vel* context, Geometry* geometry) override
    {
        (void)context;
        (void)geometry;
    }
    Geometry* getDrawGeometry() const override { return getGeometry() ? getGeometry()->clone() : nullptr; }

private:
    bool makePath2(Context_Vel* context, const Geometry* geometry, Geometry*& outline, bool background) const;
    std::string utf8Name() const;

    std::string m_name;
    StringEnCoding m_stringEncoding = StringCode_UTF8;
};

class DrawLabel : public DrawRectangle {
public:
    int getType() const override { return DrawObjectType_Label; }
    DrawObject* clone() const override;
    // In the background box when the style has one, else on the glyphs.
    bool pointInObject(DrawObject*& hitObject, int& index, const Location& location, double tolerance) override;
    ~DrawLabel() override;

    // Edited in place by the caller; owned by the label.
    ConstStringContainer* getLabelContent() const { return m_content; }

protected:
    friend class DrawObjectFactory;
    DrawLabel();
    DrawLabel(const Point& p1, const Point& p2);
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
    void drawOnce(Context_Vel* context, Geometry* geometry, GraphicsProperties* properties) override;

private:
    ConstStringContainer* m_content;
};

} // namespace GraphicsKit
} // namespace Vel
