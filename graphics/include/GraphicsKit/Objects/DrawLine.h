#pragma once

// Open polylines (kind 7) and axis-parallel connectors (kind 17). A link
// line holds an odd number of vertices: corners at the even indices, the
// midpoint handle of each segment at the odd ones.

#include <GraphicsKit/Objects/DrawObject.h>

#include <Geometries/LineString.h>

namespace Vel {
namespace GraphicsKit {

class DrawObjectFactory;

class DrawLine : public DrawObject {
public:
    Extent getExtent() const override;
    bool isValid(const Geometry* geometry) const override;
    using DrawObject::isValid;
    int getType() const override { return DrawObjectType_Polyline; }
    DrawObject* clone() const override;
    ~DrawLine() override = default;
    virtual void init(const Point& from, const Point& to);

protected:
    friend class DrawObjectFactory;
    DrawLine() = default;
    DrawLine(double x1, double y1, double x2, double y2);
    DrawLine(const Point& from, const Point& to);
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
    Geometry* getDrawGeometry() const override;
};

class DrawLinkLine : public DrawLine {
public:
    int getType() const override { return DrawObjectType_LinkLine; }
    DrawObject* clone() const override;
    // The index of the dragged point afterwards, or -1.
    int movePoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                  std::int32_t partIndex) override;
    // Never removes: a connector keeps its corners.
    int removePoint(std::int32_t pointIndex, std::int32_t ringIndex, std::int32_t partIndex) override;
    void init(const Point& from, const Point& to) override;
    // A new connector from -> to (vertical, horizontal, vertical) that the
    // caller owns.
    void initGeometry(const Point& from, const Point& to, Geometry*& out) const;
    ~DrawLinkLine() override = default;

protected:
    friend class DrawObjectFactory;
    DrawLinkLine() = default;
    DrawLinkLine(const Point& from, const Point& to);
    Geometry* getDrawGeometry() const override;

private:
    void replacePoint(std::uint64_t index, const Point& p, Geometries::LineString*& line) const;
};

} // namespace GraphicsKit
} // namespace Vel
