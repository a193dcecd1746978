#pragma once

// The base of every retained drawing object: a geometry in map coordinates
// in the object's own frame, a style, a 3 x 3 matrix applied on top of the
// geometry and the view's transform applied after it. The canvas, the
// document storage and the tools reach every kind through these virtual
// operations. Editing answers 0 (done) or -1 (refused), hit tests -1 for no
// hit; nothing throws. Objects are never copied by value: clone is the copy.

#include <GraphicsKit/Color.h>
#include <GraphicsKit/Enums/DrawEnums.h>
#include <GraphicsKit/Values/Extent.h>
#include <GraphicsKit/Values/Location.h>

#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Mathematics/Matrix3T.h>

#include <cstdint>

namespace Vel {
namespace GraphicsKit {

struct Context_Vel;
class DrawLayer;
class GraphicsProperties;
class LineProperties;
class Tool;
class TransformClientImpl;

class DrawObject {
public:
    using DrawObjectType = GraphicsKit::DrawObjectType;
    using Geometry = Geometries::Geometry;
    using Point = Geometries::Point;
    using Matrix = Mathematics::Matrix3T<double>;

    DrawObject(const DrawObject&) = delete;
    DrawObject& operator=(const DrawObject&) = delete;

    virtual void setSelected(bool selected) { m_selected = selected; }
    virtual void setLocked(bool locked) { m_locked = locked; }
    virtual void setVisible(bool visible) { m_visible = visible; }
    virtual void setTransformClientImpl(TransformClientImpl* client) { m_transformClientImpl = client; }
    virtual void setContext(Context_Vel* context) { m_context = context; }
    virtual DrawObject* getParent() const { return m_parent; }
    virtual void setParent(DrawObject* parent) { m_parent = parent; }
    virtual void setUnitType(UnitType unitType) { m_unitType = unitType; }
    virtual Extent getExtent() const;
    virtual bool isValid(const Geometry* geometry) const;
    virtual bool isValid() const;
    virtual int getType() const { return DrawObjectType_Unknown; }
    // Null for a kind that cannot be copied.
    virtual DrawObject* clone() const { return nullptr; }

protected:
    virtual void draw(Context_Vel* context, Geometry* geometry);

public:
    virtual void draw(Context_Vel* back, Context_Vel* front);
    virtual void draw(Context_Vel* context);

protected:
    virtual bool makePath(Context_Vel* context, Geometry* geometry) const;

public:
    virtual void makePath(Context_Vel* context);
    // Mask 1 line, 2 fill, 4 pattern line, 8 font, 0x10 the shadow as well.
    virtual void replaceColor(const Color& from, const Color& to, char mask);
    virtual void transform(const Matrix& matrix, bool toGeometry);
    virtual void setMatrix(const Matrix& matrix);
    virtual const Matrix& getMatrix() const { return *m_matrix; }
    virtual void identityMatrix();
    virtual double getScale() const { return m_scale; }
    virtual void setScale(double scale, UnitType unit, bool apply);
    virtual bool getIsRectangleTransform() const;
    virtual void normalize() {}
    virtual bool intersectsWith(const Extent& extent) const;
    // The hit vertex index, or -1.
    virtual int hitTest(DrawObject*& hitObject, int& ringIndex, int& partIndex, const Location& location,
                        double tolerance, bool reverse, bool firstHit);
    virtual int hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                           int& ringIndex, int& partIndex, double tolerance, bool reverse, bool firstHit);
    virtual bool pointInObject(DrawObject*& hitObject, int& index, const Location& location, double tolerance);
    virtual int movePoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                          std::int32_t partIndex);
    virtual int removePoint(std::int32_t pointIndex, std::int32_t ringIndex, std::int32_t partIndex);
    virtual int insertPoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                            std::int32_t partIndex, bool after);
    // (-999999, -999999) when nothing is addressed.
    virtual Location getPoint(std::int32_t pointIndex, std::int32_t ringIndex, std::int32_t partIndex,
                              bool transformed) const;

protected:
    virtual void drawOnce(Context_Vel* context, Geometry* geometry, GraphicsProperties* properties);
    virtual void drawTracker(Context_Vel* context, Geometry* geometry);
    // A new geometry the caller destroys; null in the base.
    virtual Geometry* getDrawGeometry() const { return nullptr; }
    // True when geometry now points at a new geometry the caller destroys.
    virtual bool getGeometryMapClient(Geometry*& geometry, bool copy, bool forward) const;
    virtual bool getGeometryTransform(Geometry*& geometry, bool copy, bool forward) const;
    virtual void setDrawTransform(Context_Vel* context) { (void)context; }

public:
    virtual ~DrawObject();

    bool getLocked() const { return m_locked; }
    bool getSelected() const { return m_selected; }
    bool getVisible() const { return m_visible; }
    std::int32_t getID() const { return m_id; }
    void setID(std::int32_t id) { m_id = id; }
    Geometry* getGeometry() const { return m_geometry; }
    GraphicsProperties* getGraphicsProperties() const { return m_graphicsProperties; }
    Tool* getTool() const { return m_tool; }
    void setTool(Tool* tool) { m_tool = tool; }
    TransformClientImpl* getTransformClientImpl() const { return m_transformClientImpl; }
    Context_Vel* getContext() const { return m_context; }
    DrawLayer* getDrawLayer() const { return m_drawLayer; }
    void setDrawLayer(DrawLayer* layer) { m_drawLayer = layer; }
    UnitType getUnitType() const { return m_unitType; }

    // Leaves the object without geometry (and without its own style while
    // the pool is off), with the identity matrix.
    void clear();
    // Adopt true stores the geometry itself, false a clone; the object's own
    // geometry given back is kept as it is.
    void setGeometry(Geometry* geometry, bool adopt);
    void setGraphicsProperties(GraphicsProperties* properties, bool adopt);
    void move(double dx, double dy, bool toGeometry);
    void scale(double sx, double sy, bool toGeometry);
    void rotate(double angle, bool toGeometry);
    void shear(double shx, double shy, bool toGeometry);
    // From drawn coordinates (client ones when fromClient) into the object's
    // own frame.
    void transformToNoMatrix(Point& point, bool fromClient) const;
    static void transform(const Matrix& matrix, Geometry* geometry);

protected:
    DrawObject();
    // For styles that already are pool instances.
    void setGraphicsProperties2(GraphicsProperties* properties, bool adopt);
    void fillDrawObjectFields(DrawObject* target) const;
    bool shadowDraw(GraphicsProperties* properties, GraphicsProperties*& shadow) const;
    bool matrixIsIdentity() const;
    // The scale the style is painted with: the object's times its list's.
    double drawScale() const;
    // The mouse location of the attached tool in map coordinates.
    Point toolMapLocation() const;
    // The new geometry replaces the current one; the current one given back
    // is kept.
    void replaceGeometry(Geometry* geometry);
    // False for a null context or geometry; otherwise the context's matrix
    // is reset, as every kind builds its path in device units.
    static bool pathContextReady(Context_Vel* context, const Geometry* geometry);
    // Whether the geometry has lines (its rings for polygons) and every one
    // passes the test.
    static bool everyLineString(const Geometry* geometry, bool (*test)(const Geometries::LineString* line));
    // Starts an outline test: this object hit, at (-1, -1), no indices.
    void startOutlineHit(DrawObject*& hitObject, Location& hitLocation, int& pointIndex, int& ringIndex,
                         int& partIndex);
    // A hit point found in client coordinates, as a map location.
    Location clientHitToMap(const Point& hit) const;

private:
    bool m_locked = false;
    bool m_selected = false;
    bool m_visible = true;
    std::int32_t m_id = 0;
    Geometry* m_geometry = nullptr;
    GraphicsProperties* m_graphicsProperties = nullptr;
    Tool* m_tool = nullptr;
    TransformClientImpl* m_transformClientImpl = nullptr;
    Context_Vel* m_context = nullptr;
    DrawLayer* m_drawLayer = nullptr;
    DrawObject* m_parent = nullptr;
    Matrix* m_matrix = nullptr;
    double m_scale = 1.0;
    UnitType m_unitType = UintType_Uknown;
};

// Same kind, lock, matrix and extent, and for every kind but a group,
// geometries of equal type and envelope and equal styles.
bool operator==(const DrawObject& a, const DrawObject& b);
inline bool operator!=(const DrawObject& a, const DrawObject& b) { return !(a == b); }

} // namespace GraphicsKit
} // namespace Vel
