// The clean-up and the full repair sequence over every Liechtenstein road,
// every building ring (building settings) and the 20 m contours of an SRTM
// tile: every call ends, no open line is emptied, and the building rings
// that GEOS finds invalid afterwards are counted by GEOS's reason.

#if defined(VEL_TEST_HAVE_SHAPELIB_GEOS)

#include <SpatialCalc/LineStringRepairClass.h>

#include <SpatialCalc/ConstValue.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>

#include "line/LineStringSimplifier/RealLines.h"

#include <gtest/gtest.h>

#include <geos_c.h>

#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace SpatialCalcTest {
namespace {

typedef Geometries::GeoVectorT<Geometries::Point> Points;
typedef SpatialCalc::LineStringRepairClass Repair;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build runs unoptimised: every eighth line.
constexpr std::size_t kStride = 8;
#else
constexpr std::size_t kStride = 1;
#endif

// Building outlines in metres: right-angle stairs, pockets and bumps of a
// few square metres, slivers of acute corners.
Repair buildingSettings(double bendArea = 5, double cut = 0.5)
{
    Repair repair;
    repair.nearPointDistanceLimit = 0.05;
    repair.smoothAngleLimit = 0.03;
    repair.uSunkunLimitArea = bendArea;
    repair.uConvaxLimitArea = bendArea;
    repair.vSunkunLimitArea = bendArea;
    repair.vConvaxLimitArea = bendArea;
    repair.acuteAngleLimit = 0.3;
    repair.acuteCutLenLimit = cut;
    repair.arcAngleLimit = 2.5;
    repair.ratio = 2;
    repair.difference = 0.2;
    repair.rightAngleLimit = SpatialCalc::ConstValue::PI / 2;
    repair.ratioRightAngle = 1.5;
    return repair;
}

struct Owned {
    explicit Owned(Geometries::LineString* line) : line(line) {}
    ~Owned() { Geometries::GeometryFactory::destoryGeometry(line); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Geometries::LineString* line;
};

// Runs the clean-up on one copy and the full sequence on another; the
// sizes left by each.
std::pair<std::size_t, std::size_t> repairOpen(const Repair& repair, const Points& p)
{
    Owned cleaned(Geometries::GeometryFactory::createLineString(p));
    Owned all(Geometries::GeometryFactory::createLineString(p));
    repair.PreDealLineString(cleaned.line);
    repair.DealAll(all.line, false);
    return {cleaned.line->getPointsCount(), all.line->getPointsCount()};
}

bool sameList(const Points& a, const Points& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!(a[k] == b[k]))
            return false;
    return true;
}

class Geos {
public:
    Geos() : m_context(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(m_context); }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    // GEOS's reason when the ring as a polygon shell is invalid, "" when valid.
    std::string invalidReason(const Points& p) const
    {
        if (p.size() < 4)
            return "fewer than 4 points";
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(m_context, static_cast<unsigned>(p.size()), 2);
        for (std::size_t i = 0; i < p.size(); ++i)
            GEOSCoordSeq_setXY_r(m_context, sequence, static_cast<unsigned>(i), p[i].getX(), p[i].getY());
        GEOSGeometry* shell = GEOSGeom_createLinearRing_r(m_context, sequence);
        if (shell == nullptr)
            return "not a ring";
        GEOSGeometry* polygon = GEOSGeom_createPolygon_r(m_context, shell, nullptr, 0);
        std::string reason;
        if (GEOSisValid_r(m_context, polygon) != 1) {
            char* text = GEOSisValidReason_r(m_context, polygon);
            reason = text == nullptr ? "invalid" : std::string(text);
            GEOSFree_r(m_context, text);
            // The reason names a location; the kind is the text before it.
            const std::size_t bracket = reason.find('[');
            if (bracket != std::string::npos)
                reason = reason.substr(0, bracket);
        }
        GEOSGeom_destroy_r(m_context, polygon);
        return reason;
    }

private:
    GEOSContextHandle_t m_context;
};

TEST(RepairRealDataTest, RoadsAndContoursEndAndKeepEveryLine)
{
    RealLines::TempDir folder;
    const std::string roads = RealLines::copyLayer(RealLines::dataDir() + "/liechtenstein", "roads", folder.path);
    if (roads.empty())
        GTEST_SKIP() << "no shared data";
    const std::vector<Points> roadLines = RealLines::readParts(roads);
    EXPECT_EQ(2751u, roadLines.size());
    const std::string contours = RealLines::makeContours(folder.path);
    const std::vector<Points> contourLines = contours.empty() ? std::vector<Points>() : RealLines::readParts(contours);

    const Repair defaults;
    const Repair building = buildingSettings();
    // Near distance 5 m reduces every road shorter than that to its ends.
    Repair coarseSettings = building;
    coarseSettings.nearPointDistanceLimit = 5;
    const Repair& coarse = coarseSettings;
    std::size_t lines = 0, shortened = 0;
    for (const std::vector<Points>* set : {&roadLines, &contourLines})
        for (std::size_t k = 0; k < set->size(); k += kStride) {
            const Points& p = (*set)[k];
            if (p.size() < 2)
                continue;
            ++lines;
            for (const Repair* repair : {&defaults, &building, &coarse}) {
                const std::pair<std::size_t, std::size_t> left = repairOpen(*repair, p);
                EXPECT_GE(left.first, 2u) << "line " << k << " of " << p.size() << " points";
                EXPECT_GE(left.second, 2u) << "line " << k << " of " << p.size() << " points";
                shortened += left.second < p.size();
            }
        }
    EXPECT_GT(shortened, 0u);
    RecordProperty("lines", static_cast<int>(lines));
    RecordProperty("shortened", static_cast<int>(shortened));
}

TEST(RepairRealDataTest, BuildingRingsEndAndInvalidOnesAreCounted)
{
    RealLines::TempDir folder;
    const std::string buildings =
        RealLines::copyLayer(RealLines::dataDir() + "/liechtenstein", "buildings", folder.path);
    if (buildings.empty())
        GTEST_SKIP() << "no shared data";
    const std::vector<Points> rings = RealLines::readParts(buildings);
    ASSERT_GE(rings.size(), 3723u);
    Geos geos;
    // The check itself tells a crossing ring.
    Points bowtie;
    for (const Geometries::Point& p : {Geometries::Point(0, 0), Geometries::Point(10, 10), Geometries::Point(10, 0),
                                       Geometries::Point(0, 10), Geometries::Point(0, 0)})
        bowtie.push_back(p);
    ASSERT_EQ("Self-intersection", geos.invalidReason(bowtie));
    std::map<std::string, int> before, after;
    std::size_t changed = 0, tested = 0;
    // The building settings, and bend limits far above a building's own
    // area with a long cut: the bends can cut a building down to a sliver
    // triangle whose tip the cut would then erase.
    const std::pair<double, double> settings[] = {{2, 0.5}, {5, 0.5}, {500, 5}};
    for (const std::pair<double, double>& bendAndCut : settings) {
        const Repair repair = buildingSettings(bendAndCut.first, bendAndCut.second);
        for (std::size_t k = 0; k < rings.size(); k += kStride) {
            const Points& p = rings[k];
            ++tested;
            // Shapefile holes run counter-clockwise.
            const bool hole = Geometries::LinearRing::isCounterclockwise(p);
            Owned ring(Geometries::GeometryFactory::createLinearRing(p));
            repair.DealAll(ring.line, hole);
            ASSERT_EQ(Geometries::GeometryType_LinearRing, ring.line->getGeometryType());
            const Points& result = ring.line->getPoints();
            changed += !sameList(result, p);
            const std::string was = geos.invalidReason(p);
            const std::string is = geos.invalidReason(result);
            if (!was.empty())
                ++before[was];
            if (!is.empty() && was.empty())
                ++after[is];
        }
    }
    EXPECT_GT(changed, 0u);
    int invalid = 0;
    for (const auto& kind : after) {
        invalid += kind.second;
        RecordProperty("invalid after: " + kind.first, kind.second);
    }
    for (const auto& kind : before)
        RecordProperty("invalid before: " + kind.first, kind.second);
    RecordProperty("rings", static_cast<int>(tested));
    RecordProperty("changed", static_cast<int>(changed));
    RecordProperty("made invalid", invalid);
    // No pass leaves a ring without area: a sliver that a cut would take to
    // two corners keeps its shape (one ring under the oversized limits).
    EXPECT_EQ(0, invalid);
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel

#endif
