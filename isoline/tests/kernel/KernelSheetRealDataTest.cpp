// The first contour steps on the real contour sheet (20 m contours of a
// window of srtm1.tif): every open contour cut into three pieces, then the
// frame, single-part and connection steps give the sheet back; the
// orientation then puts higher terrain on the left of the open contours and
// of the rings around summits, checked against the DEM itself. The rings
// around pits are reported: the orientation turns every closed contour
// counter-clockwise, so those keep lower terrain on their left.

#include "support/ContourSheet.h"
#include "support/KernelLayers.h"

#if defined(VEL_TEST_CONTOUR_SHEET) && defined(VEL_TEST_CONTOUR_DEM_XYZ) && defined(VEL_SHAPESTORE_PATH)

#include <cmath>
#include <map>
#include <array>

namespace VelIsolineTests {
namespace {

using Kernel = Vel::IsolineKernel::IsolineKernel;

double length(const Points& points)
{
    double sum = 0.0;
    for (std::size_t k = 1; k < points.size(); ++k)
        sum += Point::Distance(points[k - 1], points[k], true);
    return sum;
}

double signedArea(const Points& ring)
{
    double sum = 0.0;
    for (std::size_t k = 1; k < ring.size(); ++k)
        sum += (ring[k - 1].getX() - ring[0].getX()) * (ring[k].getY() - ring[0].getY())
            - (ring[k].getX() - ring[0].getX()) * (ring[k - 1].getY() - ring[0].getY());
    return sum / 2.0;
}

bool inside(const Points& ring, double x, double y)
{
    bool in = false;
    for (std::size_t k = 1; k < ring.size(); ++k) {
        const Point& a = ring[k - 1];
        const Point& b = ring[k];
        if ((a.getY() > y) != (b.getY() > y)
            && x < a.getX() + (y - a.getY()) * (b.getX() - a.getX()) / (b.getY() - a.getY()))
            in = !in;
    }
    return in;
}

// The DEM window: heights at cell centres, rows from north to south.
struct Dem {
    std::vector<double> xs, ys;
    std::vector<double> heights;

    bool read(const std::string& path)
    {
        std::ifstream in(path);
        double x, y, z;
        std::map<double, int> columns, rows;
        std::vector<std::array<double, 3>> cells;
        while (in >> x >> y >> z) {
            columns.emplace(x, 0);
            rows.emplace(y, 0);
            cells.push_back({x, y, z});
        }
        for (const auto& c : columns)
            xs.push_back(c.first);
        for (const auto& r : rows)
            ys.push_back(r.first);
        if (xs.size() < 2 || ys.size() < 2 || cells.size() != xs.size() * ys.size())
            return false;
        heights.assign(cells.size(), 0.0);
        for (const auto& c : cells) {
            const std::size_t i = static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.end(), c[0]) - xs.begin());
            const std::size_t j = static_cast<std::size_t>(std::lower_bound(ys.begin(), ys.end(), c[1]) - ys.begin());
            heights[j * xs.size() + i] = c[2];
        }
        return true;
    }

    double cellSize() const { return (xs.back() - xs.front()) / static_cast<double>(xs.size() - 1); }

    // Whether the cell centres inside the ring lie above the elevation (a
    // summit) rather than below it (a pit).
    bool summitInside(const Points& ring, double elevation) const
    {
        double minX = ring[0].getX(), maxX = minX, minY = ring[0].getY(), maxY = minY;
        for (const Point& p : ring) {
            minX = std::min(minX, p.getX());
            maxX = std::max(maxX, p.getX());
            minY = std::min(minY, p.getY());
            maxY = std::max(maxY, p.getY());
        }
        int above = 0, below = 0;
        for (std::size_t j = 0; j < ys.size(); ++j) {
            if (ys[j] < minY || ys[j] > maxY)
                continue;
            for (std::size_t i = 0; i < xs.size(); ++i) {
                if (xs[i] < minX || xs[i] > maxX || !inside(ring, xs[i], ys[j]))
                    continue;
                (heights[j * xs.size() + i] > elevation ? above : below) += 1;
            }
        }
        return above > below;
    }

    // Bilinear between the four cell centres around the point; NaN outside.
    double sample(const Point& p) const
    {
        const double fx = (p.getX() - xs.front()) / cellSize();
        const double fy = (p.getY() - ys.front()) / ((ys.back() - ys.front()) / static_cast<double>(ys.size() - 1));
        if (fx < 0.0 || fy < 0.0 || fx > static_cast<double>(xs.size() - 1) || fy > static_cast<double>(ys.size() - 1))
            return std::nan("");
        const std::size_t i = std::min(static_cast<std::size_t>(fx), xs.size() - 2);
        const std::size_t j = std::min(static_cast<std::size_t>(fy), ys.size() - 2);
        const double u = fx - static_cast<double>(i), v = fy - static_cast<double>(j);
        auto h = [&](std::size_t a, std::size_t b) { return heights[b * xs.size() + a]; };
        return (1 - u) * (1 - v) * h(i, j) + u * (1 - v) * h(i + 1, j) + (1 - u) * v * h(i, j + 1) + u * v * h(i + 1, j + 1);
    }
};

// The point a tenth of a cell to the left of the middle (by length) of the
// line.
Point leftOfMiddle(const Points& points, double offset)
{
    const double half = length(points) / 2.0;
    double walked = 0.0;
    for (std::size_t k = 1; k < points.size(); ++k) {
        const double step = Point::Distance(points[k - 1], points[k], true);
        if (step > 0.0 && walked + step >= half) {
            const double t = (half - walked) / step;
            const double dx = points[k].getX() - points[k - 1].getX(), dy = points[k].getY() - points[k - 1].getY();
            return Point(points[k - 1].getX() + t * dx - dy / step * offset, points[k - 1].getY() + t * dy + dx / step * offset);
        }
        walked += step;
    }
    return points.front();
}

class KernelSheetRealDataTest : public KernelLayerTest {};

TEST_F(KernelSheetRealDataTest, CutContoursComeBackAndHigherTerrainLiesOnTheLeft)
{
    ContourSheet sheet;
    ASSERT_TRUE(readContourSheet(VEL_TEST_CONTOUR_SHEET, m_folder, sheet));
    Dem dem;
    ASSERT_TRUE(dem.read(VEL_TEST_CONTOUR_DEM_XYZ));
    double sheetLength = 0.0;
    std::map<std::pair<double, double>, Points> closed;
    std::size_t cut = 0;
    for (const Contour& contour : sheet.contours) {
        sheetLength += length(contour.points);
        if (contour.points.front() == contour.points.back())
            closed[{contour.points.front().getX(), contour.points.front().getY()}] = contour.points;
    }
    const Geometries::Envelope& f = sheet.frame;
    sheetLength += 2.0 * (f.getWidth() + f.getHeight());

#ifdef __SANITIZE_ADDRESS__
    // One elevation type under the sanitizers keeps the run short.
    const std::vector<StoreCore::DataType> types = {StoreCore::DataType_Double};
#else
    const std::vector<StoreCore::DataType> types = {StoreCore::DataType_Double, StoreCore::DataType_Int32};
#endif
    for (StoreCore::DataType type : types) {
        const std::string tag = type == StoreCore::DataType_Double ? "real" : "integer";
        SCOPED_TRACE(tag + " ELEV");
        // The contours without their frame sides, each open one in three
        // pieces cut at two of its vertices.
        const std::string pieces = m_folder + "/" + tag + "_pieces.shp";
        {
            std::unique_ptr<StoreCore::FeatureSchema> layerSchema(schema(type));
            StoreCore::DataStore* store = StoreTools::DataStoreSetup::createConnectionAndDataStore(
                StoreCore::DatastoreType_SHP, pieces.c_str(), (tag + "_pieces").c_str(), layerSchema.get(), "",
                StoreCore::SpatialReferenceType_Uknown, true, false);
            ASSERT_NE(store, nullptr);
            cut = 0;
            for (const Contour& contour : sheet.contours) {
                const Points& p = contour.points;
                const StoreCore::Variant elevation = elevationValue(contour, type);
                if (p.front() == p.back() || p.size() < 4) {
                    insertLine(store, p, elevation);
                    continue;
                }
                const std::size_t a = p.size() / 3, b = 2 * p.size() / 3;
                insertLine(store, Points(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(a) + 1), elevation);
                insertLine(store, Points(p.begin() + static_cast<std::ptrdiff_t>(a), p.begin() + static_cast<std::ptrdiff_t>(b) + 1), elevation);
                insertLine(store, Points(p.begin() + static_cast<std::ptrdiff_t>(b), p.end()), elevation);
                ++cut;
            }
            release(store);
        }
        ASSERT_GT(cut, 10u);

        Kernel kernel;
        StoreCore::DataStore* editable = StoreTools::DataStoreImport::importDataStore(
            pieces.c_str(), nullptr, StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, true);
        ASSERT_NE(editable, nullptr);
        ASSERT_TRUE(kernel.insertFrame(editable));
        release(editable);
        const std::string single = m_folder + "/" + tag + "_single.shp", connect = m_folder + "/" + tag + "_connect.shp";
        StoreCore::DataStore* input = StoreTools::DataStoreImport::importDataStore(
            pieces.c_str(), nullptr, StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, false);
        ASSERT_NE(input, nullptr);
        ASSERT_TRUE(kernel.singleContours(input, single.c_str()));
        release(input);
        ASSERT_TRUE(kernel.connnectContoursUsingTopo(single.c_str(), connect.c_str()));

        const ReadLayer connected = readLayer(connect);
        ASSERT_EQ(connected.features.size(), sheet.contours.size() + 4);
        double total = 0.0;
        std::map<std::pair<double, double>, std::vector<const Points*>> outputByStart;
        for (const ReadFeature& feature : connected.features) {
            total += length(feature.points);
            outputByStart[{feature.points.front().getX(), feature.points.front().getY()}].push_back(&feature.points);
        }
        // Every closed contour comes back unchanged.
        std::size_t closedFound = 0;
        for (const auto& ring : closed) {
            const auto it = outputByStart.find(ring.first);
            bool found = false;
            for (std::size_t k = 0; it != outputByStart.end() && k < it->second.size() && !found; ++k)
                found = *it->second[k] == ring.second;
            closedFound += found ? 1 : 0;
        }
        EXPECT_EQ(closedFound, closed.size());
        EXPECT_NEAR(total, sheetLength, 1e-9 * sheetLength);

        // Orientation: the DEM a tenth of a cell left of each contour's
        // middle lies above the contour.
        const std::string reverse = m_folder + "/" + tag + "_reverse.shp";
        Kernel orienting;
        orienting.setElevationFieldName("ELEV");
        orienting.setContourInterval(20.0);
        testing::internal::CaptureStdout();
        const bool oriented = orienting.adjustContoursOrientation(connect.c_str(), reverse.c_str());
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(oriented) << orienting.getLastError();
        const ReadLayer result = readLayer(reverse);
        ASSERT_EQ(result.features.size(), connected.features.size());
        // Open contours: the DEM a tenth of a cell left of the middle. Closed
        // contours: higher terrain on the left means counter-clockwise around
        // a summit (cell centres inside above the contour) and clockwise
        // around a pit; the small rings of a 30 m grid are too narrow for a
        // sample a tenth of a cell off the line to tell the sides apart.
        std::size_t undecided = 0, open = 0, openRight = 0, summits = 0, summitsRight = 0, pits = 0, pitsRight = 0;
        for (std::size_t k = 0; k + 4 < result.features.size(); ++k) {
            const Points& points = result.features[k].points;
            const double elevation = result.features[k].elevation;
            if (points.front() == points.back()) {
                const bool counterClockwise = signedArea(points) > 0.0;
                if (dem.summitInside(points, elevation)) {
                    ++summits;
                    summitsRight += counterClockwise ? 1 : 0;
                } else {
                    ++pits;
                    pitsRight += counterClockwise ? 0 : 1;
                }
                continue;
            }
            const double height = dem.sample(leftOfMiddle(points, 0.1 * dem.cellSize()));
            const double opposite = dem.sample(leftOfMiddle(points, -0.1 * dem.cellSize()));
            if (std::isnan(height) || std::isnan(opposite))
                continue;
            // Where both samples lie on one side of the contour the bilinear
            // surface and the drawn line disagree there: no verdict.
            if ((height > elevation) == (opposite > elevation)) {
                ++undecided;
                continue;
            }
            ++open;
            openRight += height > elevation ? 1 : 0;
        }
        ASSERT_GT(open, 10u);
        ASSERT_GT(summits, 10u);
        const double all = static_cast<double>(openRight + summitsRight + pitsRight) / static_cast<double>(open + summits + pits);
        const double openShare = static_cast<double>(openRight) / static_cast<double>(open);
        const double summitShare = static_cast<double>(summitsRight) / static_cast<double>(summits);
        RecordProperty(tag + "_higher_on_left_share", std::to_string(all));
        std::printf("[ %s ELEV ] higher terrain on the left: open %zu of %zu (%.4f), summit rings %zu of %zu (%.4f), "
                    "pit rings %zu of %zu, all %.4f; %zu open undecided\n",
                    tag.c_str(), openRight, open, openShare, summitsRight, summits, summitShare, pitsRight, pits, all,
                    undecided);
        EXPECT_GE(openShare, 0.98);
        EXPECT_GE(summitShare, 0.98);
    }
}

} // namespace
} // namespace VelIsolineTests

#endif
