#pragma once

// Circular arcs (kind 3): a line string of the centre, the start and the
// end, running from the start's direction to the end's through increasing
// angles with the start's distance as radius.

#include <GraphicsKit/Objects/DrawObject.h>

namespace Vel {
namespace GraphicsKit {

class DrawObjectFactory;

class DrawArc : public DrawObject {
public:
    Extent getExtent() const override;
    bool isValid(const Geometry* geometry) const override;
    using DrawObject::isValid;
    int getType() const override { return DrawObjectType_Arc; }
    DrawObject* clone() const override;
    // Hits anywhere near the full circle, whatever the arc covers.
    int hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                   int& ringIndex, int& partIndex, double tolerance, bool reverse, bool firstHit) override;
    // The start and end keep the radius; moving the centre brings the end
    // onto the circle through the start.
    int movePoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                  std::int32_t partIndex) override;
    int removePoint(std::int32_t pointIndex, std::int32_t ringIndex, std::int32_t partIndex) override;
    int insertPoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                    std::int32_t partIndex, bool after) override;
    ~DrawArc() override = default;
    // The extent of every arc of the geometry (with its centre when asked);
    // true when one had three vertices.
    static bool getCircleArcExtent(const Geometry* geometry, Extent& extent, bool withCentres);

protected:
    friend class DrawObjectFactory;
    DrawArc() = default;
    DrawArc(const Point& centre, const Point& start, const Point& end);
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
    Geometry* getDrawGeometry() const override;
    // Vertex target becomes vertex reference turned to the direction of p
    // about the centre (vertex 0 itself becomes p).
    void replacePoint(Geometry* geometry, const Point& p, int target, int& reference) const;
    Extent arcExtent(bool withCentres) const;
    // The arc test the arch and the pie start with.
    int arcHitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                      int& ringIndex, int& partIndex, double tolerance, bool firstHit);
    // The straight edges of the arch (chord) or the pie (two radii).
    int edgeHitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                       int& ringIndex, int& partIndex, double tolerance, bool reverse, bool firstHit, bool pie);
};

// The arc closed by its chord (kind 5).
class DrawArch : public DrawArc {
public:
    int getType() const override { return DrawObjectType_Arch; }
    DrawObject* clone() const override;
    int hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                   int& ringIndex, int& partIndex, double tolerance, bool reverse, bool firstHit) override;
    ~DrawArch() override = default;

protected:
    friend class DrawObjectFactory;
    DrawArch() = default;
    DrawArch(const Point& centre, const Point& start, const Point& end) : DrawArc(centre, start, end) {}
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
};

// The arc closed through its centre (kind 4).
class DrawPie : public DrawArc {
public:
    Extent getExtent() const override;
    int getType() const override { return DrawObjectType_Pie; }
    DrawObject* clone() const override;
    int hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                   int& ringIndex, int& partIndex, double tolerance, bool reverse, bool firstHit) override;
    ~DrawPie() override = default;

protected:
    friend class DrawObjectFactory;
    DrawPie() = default;
    DrawPie(const Point& centre, const Point& start, const Point& end) : DrawArc(centre, start, end) {}
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
};

} // namespace GraphicsKit
} // namespace Vel
