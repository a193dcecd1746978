#pragma once

// Rectangles (kind 1): four corners of an axis-parallel box in the object's
// own frame, (min x, min y), (max x, min y), (max x, max y), (min x, max y),
// with any turn carried by the matrix. Eight handles edit it: the corners
// 0-3 and the edge midpoints 4-7 (edge 0-1, 1-2, 2-3, 3-0).

#include <GraphicsKit/Objects/DrawObject.h>

namespace Vel {
namespace GraphicsKit {

class DrawObjectFactory;

class DrawRectangle : public DrawObject {
public:
    bool isValid(const Geometry* geometry) const override;
    using DrawObject::isValid;
    int getType() const override { return DrawObjectType_Rectangle; }
    DrawObject* clone() const override;
    // The handle hit, or -1.
    int hitTest(DrawObject*& hitObject, int& ringIndex, int& partIndex, const Location& location, double tolerance,
                bool reverse, bool firstHit) override;
    int hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                   int& ringIndex, int& partIndex, double tolerance, bool reverse, bool firstHit) override;
    // Answers the handle; -1 for a handle outside 0 to 7 or nothing addressed.
    int movePoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                  std::int32_t partIndex) override;
    int removePoint(std::int32_t pointIndex, std::int32_t ringIndex, std::int32_t partIndex) override;
    int insertPoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                    std::int32_t partIndex, bool after) override;
    ~DrawRectangle() override = default;
    virtual void init(const Point& p1, const Point& p2);
    // Handles 4 to 7 answer the edge midpoints.
    virtual Location getPoint(std::int32_t handle, std::int32_t ringIndex, std::int32_t partIndex, bool transformed);
    using DrawObject::getPoint;
    // With copy, a corner set dragged out of order is handed out normalised.
    virtual bool getGeometryTransform(Geometry*& geometry, bool copy, bool forward);
    using DrawObject::getGeometryTransform;

protected:
    friend class DrawObjectFactory;
    DrawRectangle() = default;
    DrawRectangle(const Point& p1, const Point& p2);
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
    void drawTracker(Context_Vel* context, Geometry* geometry) override;
    Geometry* getDrawGeometry() const override;
};

} // namespace GraphicsKit
} // namespace Vel
