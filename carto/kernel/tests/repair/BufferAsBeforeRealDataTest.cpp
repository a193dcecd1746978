// The buffers of the Liechtenstein roads at 1, 5 and 20 m, made as the
// parallel strokes (the plain buffer of 30 segments a quadrant) and the
// auxiliary roads (16 segments, square ends, round joins) make them, are
// vertex for vertex the ones recorded before the buffer maker dropped the
// inverted holes of closed lines contracted through themselves: the open
// lines' buffers whole, the closed lines' by their outlines and their
// part count (where the holes went, on purpose). The sanitizer build takes
// every eighth road.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>

#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "RepairTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::GeometryUtilBufferNormalize;
using Geometries::Geometry;
using KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;
using RepairTest::GeometryPtr;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kBufferEqStride = 8;
#else
constexpr std::size_t kBufferEqStride = 1;
#endif

// FNV-1a over the words given, in order.
class BufferEqDigest {
public:
    void add(std::uint64_t word)
    {
        for (int b = 0; b < 8; ++b) {
            m_hash ^= (word >> (8 * b)) & 0xffu;
            m_hash *= 1099511628211ull;
        }
    }
    void add(double value)
    {
        std::uint64_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        add(word);
    }
    void addLine(const Geometries::LineString* line)
    {
        add(static_cast<std::uint64_t>(line == nullptr ? 0 : line->getPointsCount()));
        for (std::uint64_t k = 0; line != nullptr && k < line->getPointsCount(); ++k) {
            add(line->getPoint(k).getX());
            add(line->getPoint(k).getY());
        }
    }
    void addPolygon(const Geometries::Polygon* polygon, bool holes)
    {
        addLine(polygon->getExteriorRing());
        if (!holes)
            return;
        add(static_cast<std::uint64_t>(polygon->getInteriorRingsCount()));
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            addLine(polygon->getInteriorRing(i));
    }
    // A missing buffer, a polygon or the parts of a multipolygon.
    void addBuffer(const Geometry* buffer, bool holes)
    {
        if (buffer == nullptr) {
            add(~std::uint64_t(0));
            return;
        }
        add(static_cast<std::uint64_t>(buffer->getGeometryType()));
        if (buffer->getGeometryType() == Geometries::GeometryType_Polygon) {
            addPolygon(static_cast<const Geometries::Polygon*>(buffer), holes);
        } else if (buffer->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
            const auto* multi = static_cast<const Geometries::MultiPolygon*>(buffer);
            add(static_cast<std::uint64_t>(multi->getCount()));
            for (std::uint64_t i = 0; i < multi->getCount(); ++i)
                addPolygon(multi->getPolygon(i), holes);
        }
    }
    std::string text() const
    {
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(m_hash));
        return buffer;
    }

private:
    std::uint64_t m_hash = 1469598103934665603ull;
};

bool bufferEqClosed(const Geometry* geometry)
{
    if (geometry->getGeometryType() != Geometries::GeometryType_LineString)
        return false;
    const auto* line = static_cast<const Geometries::LineString*>(geometry);
    const std::uint64_t n = line->getPointsCount();
    return n > 2 && line->getPoint(0).getX() == line->getPoint(n - 1).getX()
           && line->getPoint(0).getY() == line->getPoint(n - 1).getY();
}

TEST(BufferAsBeforeRealDataTest, RoadBuffersOfParallelStrokesAndAuxiliaryRoadsAsBefore)
{
    const std::string roads = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/roads";
    if (!std::filesystem::exists(roads + ".shp"))
        GTEST_SKIP() << "no " << roads << ".shp";
    ShapeLayerReader layer(roads);
    ASSERT_TRUE(layer.isOpen());
    const std::vector<OwnedGeometry> lines = layer.lines();
    ASSERT_GT(lines.size(), 2000u);
    GeometryUtilBufferNormalize::GeometryList inputs;
    for (std::size_t i = 0; i < lines.size(); i += kBufferEqStride)
        inputs.push_back(lines[i].get());

    struct BufferEqCase {
        std::string caller;
        int quadrantSegments, endCap, join;
        double distance;
        // Every road, then every eighth.
        std::string digests[2];
    };
    const BufferEqCase cases[] = {
        {"parallel strokes", 0, 1, 1, 1.0, {"e93a8a1002c15147", "a7804518441eb2b8"}},
        {"parallel strokes", 0, 1, 1, 5.0, {"64d24a0ffd932018", "8539e3d4adb9e9b6"}},
        {"parallel strokes", 0, 1, 1, 20.0, {"170140bfab24a2e2", "a1d86671dc20d657"}},
        {"auxiliary roads", 16, 3, 1, 1.0, {"35da1fb74d8c5a69", "6beecd847d6f9b21"}},
        {"auxiliary roads", 16, 3, 1, 5.0, {"05b421fa5926a6a6", "4612ed96550d686f"}},
        {"auxiliary roads", 16, 3, 1, 20.0, {"f8a9bb1d7cafeb31", "ac10ad841d21d425"}},
    };
    for (const BufferEqCase& tc : cases) {
        SCOPED_TRACE(tc.caller + " at " + std::to_string(tc.distance) + " m");
        GeometryUtilBufferNormalize maker;
        // Both callers hand on their topology's tolerances: a topology's
        // defaults here.
        maker.setFuzzyTolerance(0.0);
        maker.setIntersectionEpsilon(1e-10);
        maker.setRedundancyVertexTolerance(0.0);
        if (tc.quadrantSegments != 0)
            maker.setQuadrantSegments(tc.quadrantSegments);
        maker.setEndCapStyle(tc.endCap);
        maker.setJoinStyle(tc.join);
        BufferEqDigest digest;
        for (const Geometry* line : inputs) {
            const GeometryPtr buffer(maker.getBuffer(line, tc.distance));
            digest.addBuffer(buffer.get(), !bufferEqClosed(line));
        }
        EXPECT_EQ(digest.text(), tc.digests[kBufferEqStride == 1 ? 0 : 1]);
    }
}

} // namespace

#endif
