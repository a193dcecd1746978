#pragma once

// Callouts (kind 18): a rectangle, ellipse or cloud body and a pointer to a
// tip. The geometry is five points: the body's corners (min x, min y),
// (max x, min y), (max x, max y), (min x, max y), then the tip.

#include <GraphicsKit/Objects/DrawLine.h>

namespace Vel {
namespace GraphicsKit {

class DrawObjectFactory;

class DrawBalloon : public DrawLine {
public:
    using BalloonType = GraphicsKit::BalloonType;

    bool isValid(const Geometry* geometry) const override;
    using DrawObject::isValid;
    int getType() const override { return DrawObjectType_Balloon; }
    DrawObject* clone() const override;
    int hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                   int& ringIndex, int& partIndex, double tolerance, bool reverse, bool firstHit) override;
    // Only the tip moves; answers the index as passed.
    int movePoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                  std::int32_t partIndex) override;
    int removePoint(std::int32_t pointIndex, std::int32_t ringIndex, std::int32_t partIndex) override;
    int insertPoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                    std::int32_t partIndex, bool after) override;
    ~DrawBalloon() override = default;

    using DrawLine::init;
    void init(const Point& p1, const Point& p2, BalloonType type, double rectRound, double gapRate);
    // A new five-point line the caller owns; the tip sits above corner
    // (min x, max y) by half the body's height.
    void initGeometry(const Point& p1, const Point& p2, Geometry*& out, BalloonType type, double rectRound,
                      double gapRate) const;
    BalloonType getBalloonType() const { return m_balloonType; }
    void setBalloonType(BalloonType type) { m_balloonType = type; }
    double getRectRound() const { return m_rectRound; }
    void setRectRound(double round) { m_rectRound = round; }
    double getGapRate() const { return m_gapRate; }
    void setGapRate(double rate) { m_gapRate = rate; }
    // The pointer's base a, b on the body of the geometry given: the
    // half-side index of a rectangle body, the tip's direction angle for the
    // other bodies; 0 for a missing or short geometry.
    double getGapPoint(Point& a, Point& b, const Geometry* geometry) const;

protected:
    friend class DrawObjectFactory;
    DrawBalloon() = default;
    DrawBalloon(const Point& p1, const Point& p2, BalloonType type, double rectRound, double gapRate);
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
    void drawTracker(Context_Vel* context, Geometry* geometry) override;
    Geometry* getDrawGeometry() const override;

private:
    // As getGapPoint; found tells whether a rectangle side holds the pointer.
    double gapPoints(Point& a, Point& b, const Geometry* geometry, bool& found) const;
    void drwaFlattenArc(Context_Vel* context, double start, double end, double radius, double ratio,
                        const Point& centre) const;

    BalloonType m_balloonType = BalloonType_Rect;
    double m_rectRound = 0.0;
    double m_gapRate = 0.2;
};

} // namespace GraphicsKit
} // namespace Vel
