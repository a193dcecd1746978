#pragma once

// Removes small bends from one line. The line is split into runs of left
// turns and runs of right turns; each run is measured as a bend (squared
// chord, squared height, length along the line, area). The bends, which
// alternate along the line, are grouped three at a time and judged against
// the width, height, length and area limits; by how many bends of a triple
// fail, one, two or three of them are removed. A removed bend loses its
// interior vertices, or in deal mode is replaced by one corner point. The
// passes repeat until nothing changes; a self-intersection left at the end
// is repaired.
//
// Use: create, set the limits and modes, addSourceLineString (a copy is
// kept), process, take the returned line over (release it with
// GeometryFactory::destoryGeometry). A copy that process has not handed out
// is released by the object (when another line is added, or with the
// object). The object is not copied.

#include <Geometries/Point.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace CartoKernel {

class LineStringCurves {
public:
    // One turning run: vertex indexes of the working line.
    struct Bend {
        std::uint64_t startIndex = 0;
        std::uint64_t endIndex = 0;
    };
    // A run with its measures; an empty slot has start and end 0.
    struct BasicBend {
        std::uint64_t startIndex = 0;
        std::uint64_t endIndex = 0;
        double length = 0;      // along the line
        double chordLength = 0; // squared distance of the end vertices
        double height = 0;      // largest squared distance from the chord's line
        double area = 0;        // unsigned area of the run closed by its chord
        std::uint64_t order = 0;
        std::uint64_t isDeleted = 0;
    };
    struct TripleBends {
        BasicBend bends[3];
    };
    // Deal mode: a new point inserted before insertIndex in place of the
    // vertices of removeIndexes (ascending).
    struct NewCurvePoint {
        std::uint64_t insertIndex = 0;
        Geometries::Point point;
        std::vector<std::uint64_t> removeIndexes;
    };

    LineStringCurves() = default;
    LineStringCurves(const LineStringCurves&) = delete;
    LineStringCurves& operator=(const LineStringCurves&) = delete;
    ~LineStringCurves();

    static LineStringCurves* create();
    static void destroy(LineStringCurves*& object);

    // Keeps a copy of a non-null line as the working line.
    void addSourceLineString(const Geometries::LineString* line);
    // The width and height limits are lengths; they are stored squared.
    void setWidthEpsilon(double value) { m_widthEpsilon = value * value; }
    void setHeightEpsilon(double value) { m_heightEpsilon = value * value; }
    void setLengthEpsilon(double value) { m_lengthEpsilon = value; }
    void setAreaEpsilon(double value) { m_areaEpsilon = value; }
    void setAnyOneCondition(bool value) { m_anyOneCondition = value; }
    void setDealMode(bool value) { m_dealMode = value; }

    // Empties the working bend lists and the removal list; the working line,
    // the settings and the replacement points stay.
    void reset();

    // The working line after the bend removal, now the caller's; null when no
    // line was added.
    Geometries::LineString* process();

private:
    void getLeftBands(std::vector<Bend>& bands) const;
    void getRightBands(std::vector<Bend>& bands) const;
    void getBands(std::vector<Bend>& bands, bool left) const;
    void getBasicBands(const std::vector<Bend>& bands, std::vector<BasicBend>& out) const;
    void getTripleBends(std::vector<TripleBends>& out);
    void judgeBendByEpsilon(BasicBend& bend) const;
    bool deleteBend(std::vector<TripleBends>& triples);
    void deleteSingleBend(const BasicBend& bend);
    void dealTwoBends(const BasicBend& b1, const BasicBend& b2, const BasicBend& b3);
    void dealThreeBends(const BasicBend& b1, const BasicBend& b2, const BasicBend& b3);
    void getNewPtOnCurve(std::uint64_t start, std::uint64_t end);
    void addJointPoint(std::uint64_t start, std::uint64_t end);
    bool deletePtsOnLine();
    void dealSelfIntersection();
    void releaseUnhandedLine();

    Geometries::LineString* m_sourceLine = nullptr;
    // True once process has handed the working line to the caller.
    bool m_handedOut = false;
    double m_widthEpsilon = 0;
    double m_heightEpsilon = 0;
    double m_lengthEpsilon = 0;
    double m_areaEpsilon = 0;
    bool m_anyOneCondition = false;
    bool m_dealMode = false;
    std::vector<BasicBend> m_leftBasicBends;
    std::vector<BasicBend> m_rightBasicBends;
    std::vector<std::uint64_t> m_deleteIndexes;
    std::vector<NewCurvePoint> m_newCurvePoints;
};

} // namespace CartoKernel
} // namespace Vel
