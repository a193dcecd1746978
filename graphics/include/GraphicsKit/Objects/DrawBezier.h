#pragma once

// Cubic Bezier chains (kind 9) and their closed form (kind 10). The chain is
// one line string: anchors at the indices 3k, the two control points of the
// segment from anchor 3k at 3k + 1 and 3k + 2. An outline hit splits the hit
// segment so that insertPoint can add an anchor without changing the shape.

#include <GraphicsKit/Objects/DrawObject.h>

namespace Vel {
namespace GraphicsKit {

class DrawObjectFactory;

class DrawBezier : public DrawObject {
public:
    bool isValid(const Geometry* geometry) const override;
    using DrawObject::isValid;
    int getType() const override { return DrawObjectType_Bezier; }
    DrawObject* clone() const override;
    int hitTest(DrawObject*& hitObject, int& ringIndex, int& partIndex, const Location& location, double tolerance,
                bool reverse, bool firstHit) override;
    // Only sampled curve points count; the first hit in visiting order wins.
    int hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                   int& ringIndex, int& partIndex, double tolerance, bool reverse, bool firstHit) override;
    int movePoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                  std::int32_t partIndex) override;
    int removePoint(std::int32_t pointIndex, std::int32_t ringIndex, std::int32_t partIndex) override;
    // Adds the anchor of the last outline hit; x, y and after are not used.
    int insertPoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                    std::int32_t partIndex, bool after) override;
    ~DrawBezier() override = default;

    int getHitPointIndex() const { return m_hitPointIndex; }
    void setHitPointIndex(int index) { m_hitPointIndex = index; }
    int getHitRingIndex() const { return m_hitRingIndex; }
    void setHitRingIndex(int index) { m_hitRingIndex = index; }
    int getHitGeometryIndex() const { return m_hitGeometryIndex; }
    void setHitGeometryIndex(int index) { m_hitGeometryIndex = index; }

protected:
    friend class DrawObjectFactory;
    DrawBezier() = default;
    explicit DrawBezier(const Point& first);
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
    void drawTracker(Context_Vel* context, Geometry* geometry) override;
    Geometry* getDrawGeometry() const override;
    // A clone of this kind with the base fields copied.
    DrawObject* cloneAs(DrawBezier* copy) const;

private:
    bool isClosed() const { return getType() == DrawObjectType_BezierClosed; }

    std::int32_t m_hitPointIndex = -1;
    std::int32_t m_hitRingIndex = -1;
    std::int32_t m_hitGeometryIndex = -1;
    Location m_splitPoints[5];
    // The segment the split points belong to; insertPoint refuses any other.
    bool m_splitSet = false;
    std::int32_t m_splitPointIndex = -1;
    std::int32_t m_splitRingIndex = -1;
    std::int32_t m_splitPartIndex = -1;
};

class DrawBezierClosed : public DrawBezier {
public:
    int getType() const override { return DrawObjectType_BezierClosed; }
    DrawObject* clone() const override;
    ~DrawBezierClosed() override = default;

protected:
    friend class DrawObjectFactory;
    DrawBezierClosed() = default;
    explicit DrawBezierClosed(const Point& first);
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
};

} // namespace GraphicsKit
} // namespace Vel
