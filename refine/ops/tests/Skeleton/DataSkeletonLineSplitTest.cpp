#include <RefineOps/Skeleton/DataSkeletonLineSplit.h>

#include "SkeletonTestSupport.h"


#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <cmath>

using namespace SkeletonTestSupport;
using Vel::RefineOps::DataSkeletonLineSplit;

namespace {

struct SplitOpDeleter {
    void operator()(DataSkeletonLineSplit* op) const { DataSkeletonLineSplit::destroy(op); }
};
using SplitOpPtr = std::unique_ptr<DataSkeletonLineSplit, SplitOpDeleter>;

// A polyline from the origin by legs of (length, degrees).
std::string splitLegs(const std::vector<std::pair<double, double>>& legs)
{
    double x = 0, y = 0;
    std::string text = "LINESTRING (0 0";
    for (const auto& leg : legs) {
        const double r = leg.second * 3.14159265358979323846 / 180;
        x += leg.first * std::cos(r);
        y += leg.first * std::sin(r);
        text += ", " + numberText(x) + " " + numberText(y);
    }
    return text + ")";
}

// The classes ("H" or "V") and vertex counts of the pieces of a line.
std::vector<std::string> splitClasses(const std::string& line, double lengthEpsilon, double* totalLength = nullptr)
{
    GeometryPtr geometry = wkt(line);
    std::vector<std::string> out;
    double total = 0;
    for (const DataSkeletonLineSplit::Piece& piece :
         DataSkeletonLineSplit::splitLine(*static_cast<const Geometries::LineString*>(geometry.get()), lengthEpsilon)) {
        out.push_back(std::string(piece.horizontal ? "H" : "V") + std::to_string(piece.line->getPointsCount()));
        total += piece.line->getLength();
        Geometries::GeometryFactory::destoryGeometry(piece.line);
    }
    if (totalLength != nullptr)
        *totalLength = total;
    return out;
}

TEST(DataSkeletonLineSplitPieces, PiecesFollowTheLineTurnedOntoItsLongestSegment)
{
    struct Row {
        const char* name;
        std::string line;
        double lengthEpsilon;
        std::vector<std::string> pieces;
    };
    const Row rows[] = {
        {"two points at 30 degrees", splitLegs({{10, 30}}), -1, {"H2"}},
        {"two points at 60 degrees", splitLegs({{10, 60}}), -1, {"V2"}},
        {"two points at exactly 45 degrees", "LINESTRING (0 0, 10 10)", -1, {"V2"}},
        {"an L at 10 and 100 degrees", splitLegs({{100, 10}, {30, 100}}), -1, {"H2", "V2"}},
        // 55 degrees alone is north-south; turned by -10 it is not.
        {"legs judged after the turn", splitLegs({{100, 10}, {30, 50}}), -1, {"H3"}},
        {"three runs, no merging", splitLegs({{100, 0}, {5, 90}, {100, 0}}), -1, {"H2", "V2", "H2"}},
        {"a short middle merged into the outer class", splitLegs({{100, 0}, {5, 90}, {100, 0}}), 10, {"H4"}},
        {"a short end merged into its neighbour", splitLegs({{100, 0}, {50, 90}, {4, 0}}), 10, {"H2", "V3"}},
        {"pieces not below the tolerance stay", splitLegs({{100, 0}, {50, 90}, {20, 0}}), 10, {"H2", "V2", "H2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double total = 0;
        EXPECT_EQ(splitClasses(row.line, row.lengthEpsilon, &total), row.pieces);
        EXPECT_NEAR(total, static_cast<const Geometries::LineString*>(wkt(row.line).get())->getLength(), 1e-9);
    }
}

class DataSkeletonLineSplitTest : public SkeletonLayersTest {
public:
    DataSkeletonLineSplitTest() : SkeletonLayersTest("vel-skeletonsplit") {}
};

// Pieces go to their layers with the NAME of their line; without either
// result layer nothing is written and the run fails.
TEST_F(DataSkeletonLineSplitTest, PiecesGoToTheirLayersWithTheirLinesValues)
{
    DataStore* source = lines("s", {{splitLegs({{100, 10}, {30, 100}}), "ell"}, {splitLegs({{10, 80}}), "up"}});
    DataStore* horizontal = empty("h", Geometries::GeometryType_LineString);
    DataStore* vertical = empty("v", Geometries::GeometryType_LineString);
    ASSERT_TRUE(source && horizontal && vertical);
    {
        SplitOpPtr op(DataSkeletonLineSplit::create());
        op->setSourceDataStore(source);
        op->setHorizontalDataStore(horizontal);
        EXPECT_FALSE(op->extract());
        EXPECT_TRUE(LastError::has());
        EXPECT_EQ(horizontal->GetFeatureCount(true), 0);
        op->reset();
        EXPECT_FALSE(op->extract());
    }
    SplitOpPtr op(DataSkeletonLineSplit::create());
    op->setSourceDataStore(source);
    op->setHorizontalDataStore(horizontal);
    op->setVerticalDataStore(vertical);
    op->setVerticalDataStore(nullptr);
    ASSERT_TRUE(op->extract()) << LastError::text();
    std::multiset<std::string> h, v;
    for (const NamedGeometry& g : namedGeometriesOf(horizontal))
        h.insert(g.name);
    for (const NamedGeometry& g : namedGeometriesOf(vertical))
        v.insert(g.name);
    EXPECT_EQ(h, (std::multiset<std::string>{"ell"}));
    EXPECT_EQ(v, (std::multiset<std::string>{"ell", "up"}));
    EXPECT_TRUE(horizontal->GetUpdateSpatialIndex());
}

} // namespace
