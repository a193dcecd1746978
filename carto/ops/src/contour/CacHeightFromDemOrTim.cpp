/*
 * Copies line layers into paired result layers and turns each line part so that it does not start
 * lower than it ends. process checks the pairs, prepares one source of heights, then copies layer
 * after layer. The heights come from the DEM file when one is named, otherwise from a
 * triangulation of the height-point layer, and the same source serves all pairs. The first failure
 * ends the run with a reason in LastError, and the layers copied before it stay written.
 */
#include <CartoOps/contour/CacHeightFromDemOrTim.h>

#include <CartoOps/contour/GetContourFromDem.h>

#include "../common/LayerName.h"
#include "../common/SchemaText.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

namespace Vel {
namespace CartoKernel {

using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

constexpr const char* kDownhillOperation = "lines turned downhill";

struct DownhillFeatureRelease {
    void operator()(Feature* feature) const { Feature::DestroyFeature(feature); }
};

// A height text as a number; false for a text that is not one.
bool downhillParse(const char* text, double& value)
{
    if (text == nullptr || text[0] == '\0')
        return false;
    char* end = nullptr;
    // Cleared first because strtod reports overflow only through errno and leaves an old value
    // standing.
    errno = 0;
    value = std::strtod(text, &end);
    // Text after the number is accepted, so "12.5m" reads as 12.5. strtod also reads "inf" and
    // "nan" without a range error, which is why the finite test is needed.
    return end != text && errno == 0 && std::isfinite(value);
}

// The inverse-distance mean of the triangle's corners at the point; a point
// on a corner takes that corner's height, where the mean is undefined.
double downhillTriangleHeight(const Algorithm::TriTopoPolygon& triangle, const Point& point)
{
    double weighted = 0.0;
    double weights = 0.0;
    for (unsigned long long i = 0; i < triangle.getNodesSize(); ++i) {
        const Algorithm::TriTopoNode* node = triangle.getNode(i);
        const double d = std::hypot(node->getPoint().getX() - point.getX(), node->getPoint().getY() - point.getY());
        if (d == 0.0)
            return node->getAttribute();
        weighted += node->getAttribute() / d;
        weights += 1.0 / d;
    }
    // Corners of height 10, 20 and 30 at distances 1, 2 and 2 give (10 + 10 + 15) / (1 + 0.5 +
    // 0.5) = 17.5, so the nearest corner pulls hardest.
    return weighted / weights;
}

// The heights the run reads at line ends.
class DownhillHeights {
public:
    bool openDem(const std::string& path)
    {
        // The object is created, given its file and read ahead in that order, and the first step
        // that fails skips the rest. Once m_dem is set, at() asks the DEM alone.
        m_dem.reset(GetContourFromDem::create());
        if (m_dem == nullptr || !m_dem->setDemFile(path.c_str()) || !m_dem->preReadDem()) {
            LastError::setIfNone(path, "the DEM cannot be read");
            return false;
        }
        return true;
    }

    bool buildTin(DataStore* points, const std::string& fieldName)
    {
        const StoreCore::FeatureSchema* schema = points->GetFeatureSchema();
        // The field name arrives in UTF-8 and has to be brought into the schema's code page before
        // the lookup. A layer without a schema ends in the same failure as a missing field.
        const int field = schema != nullptr
            ? schema->GetFieldIndex(toSchemaText(fieldName, schema->GetStringEncoding()).c_str())
            : -1;
        if (field < 0)
            return LastError::fail("height-point layer " + storeLayerName(points), "has no field " + fieldName);
        m_tin.reset(TriangleGenerate::create());
        StoreTools::DataStoreRead reader;
        reader.reset();
        reader.setDataStore(points);
        reader.resetReading(false);
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<Feature*> block;
        std::size_t added = 0;
        while (reader.getNextBlock(fids, block)) {
            for (Feature* feature : block) {
                if (feature == nullptr || feature->GetGeometry() == nullptr || !feature->Attributemap().find(field))
                    continue;
                char* text = StoreTools::DataStoreStream::getVariantString(feature->Attributemap().at(field));
                double height = 0.0;
                // A point whose height is not a number gives no height.
                const bool parsed = downhillParse(text, height);
                // Freed before the parse result is tested, so that the skip below does not leak
                // the text.
                StoreTools::DataStoreStream::freeString(text);
                if (!parsed)
                    continue;
                Geometries::GeoVectorT<const Point*> vertices;
                Algorithm::GeometryUtil::getPoint(static_cast<const Geometries::Geometry*>(feature->GetGeometry()),
                    vertices, false);
                // Every point the geometry yields takes the feature's single height, so a feature
                // of several points adds several equal heights.
                for (const Point* vertex : vertices) {
                    std::unique_ptr<Point> point(Geometries::GeometryFactory::createPoint(*vertex));
                    m_tin->addSourceGeometry(point.get(), height);
                    ++added;
                }
            }
        }
        points->ResetReading();
        // With no usable height there is nothing to triangulate. The build is skipped and the call
        // still succeeds; at() copes with an absent topology by answering false.
        if (added > 0)
            m_tin->buildDelaunayTopo(false, false, false, 2, true, false);
        return true;
    }

    bool at(const Point& point, double& height)
    {
        // False means that no height is known at the point, which callers must tell apart from a
        // height of 0.
        if (m_dem != nullptr)
            return m_dem->getPointHeight(point, height);
        Algorithm::DelaunayTopology* topology = m_tin != nullptr ? m_tin->getDelaunayTopology() : nullptr;
        if (topology == nullptr)
            return false;
        // Both corners of the box are the point itself, so the topology is asked only about
        // triangles at that one spot.
        const Geometries::Envelope box(point.getX(), point.getY(), point.getX(), point.getY());
        const auto triangles = topology->getTriTopoPolygons(box);
        // A point on a corner lies on the border of its triangles, which the
        // interior test may refuse.
        for (const Algorithm::TriTopoPolygon* triangle : triangles) {
            // The null test sits in the loop condition, so a null triangle is passed over before
            // getNode is called on it.
            for (unsigned long long i = 0; triangle != nullptr && i < triangle->getNodesSize(); ++i) {
                if (triangle->getNode(i)->getPoint() == point) {
                    height = triangle->getNode(i)->getAttribute();
                    return true;
                }
            }
        }
        for (const Algorithm::TriTopoPolygon* triangle : triangles) {
            // Only true triangles are interpolated, and the first one that contains the point
            // decides.
            if (triangle != nullptr && triangle->getNodesSize() == 3 && triangle->isInteriorPoint(point)) {
                height = downhillTriangleHeight(*triangle, point);
                return true;
            }
        }
        return false;
    }

private:
    struct DemRelease {
        void operator()(GetContourFromDem* dem) const { GetContourFromDem::destroy(dem); }
    };
    struct TinRelease {
        void operator()(TriangleGenerate* tin) const { TriangleGenerate::destroy(tin); }
    };
    // A run fills only one of these two, because process calls either openDem or buildTin. Each is
    // released through the destroy function of its own class instead of plain delete.
    std::unique_ptr<GetContourFromDem, DemRelease> m_dem;
    std::unique_ptr<TriangleGenerate, TinRelease> m_tin;
};

// Reverses every part of the geometry whose start lies lower than its end.
void downhillTurn(Geometries::Geometry* geometry, DownhillHeights& heights)
{
    Geometries::GeoVectorT<Geometries::LineString*> parts;
    // The parts point into the geometry itself, so reversing one changes the feature that is about
    // to be inserted.
    Algorithm::GeometryUtil::getLineString(geometry, parts);
    for (Geometries::LineString* part : parts) {
        if (part == nullptr || part->getPointsCount() < 2)
            continue;
        double start = 0.0;
        double end = 0.0;
        // Both ends need a known height. A part from 100 to 120 is reversed, while one from 120 to
        // 100, a level one, or one with an end outside the height data keeps its direction.
        if (heights.at(part->getStart(), start) && heights.at(part->getEnd(), end) && start < end)
            part->reverse();
    }
}

bool downhillCopy(DataStore* source, DataStore* result, DownhillHeights& heights)
{
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(source);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<Feature*> block;
    bool written = true;
    // Index updates are off during the bulk insert. The loop ends through the written flag and not
    // through a return, so that the lines after it switch them on again after a refusal too.
    result->SetUpdateSpatialIndex(false);
    while (written && reader.getNextBlock(fids, block)) {
        for (Feature* feature : block) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            // Turning works in place, so it is done on a clone and the source layer keeps its own
            // direction.
            std::unique_ptr<Feature, DownhillFeatureRelease> copy(feature->Clone());
            downhillTurn(copy->GetGeometry(), heights);
            // The clone still carries the id and schema of the source layer. Both are replaced
            // before the insert, since the id may already be taken in the result layer.
            copy->SetFID(-1);
            copy->SetFeatureSchema(result->GetFeatureSchema());
            if (result->InsertFeature(copy.get()) < 0) {
                written = false;
                // This leaves only the block; the written flag then ends the outer loop.
                break;
            }
        }
    }
    result->SetUpdateSpatialIndex(true);
    result->ResetReading();
    source->ResetReading();
    if (!written)
        return LastError::fail("result layer " + storeLayerName(result), "refused a turned line");
    return true;
}

} // namespace

CacHeightFromDemOrTim* CacHeightFromDemOrTim::create()
{
    // Gives null instead of throwing when memory runs out, so callers have to test the result.
    return new (std::nothrow) CacHeightFromDemOrTim();
}

void CacHeightFromDemOrTim::destroy(CacHeightFromDemOrTim*& operation)
{
    delete operation;
    // The caller's pointer is cleared through the reference, which makes a second destroy a
    // harmless delete of null.
    operation = nullptr;
}

void CacHeightFromDemOrTim::reset()
{
    // Only the pointers are dropped; no layer is deleted here. process fails after this until
    // layers are set again.
    m_sources.clear();
    m_results.clear();
    m_demFile.clear();
    m_heightField.clear();
    m_points = nullptr;
}

bool CacHeightFromDemOrTim::process()
{
    // Sources and results are matched by position, so lists of different length cannot be paired.
    if (m_sources.empty() || m_sources.size() != m_results.size())
        return LastError::fail(kDownhillOperation, "needs source and result layers in pairs");
    DownhillHeights heights;
    // A DEM file takes precedence: when one is named, the height points are not read even if they
    // are set.
    if (!m_demFile.empty()) {
        if (!heights.openDem(m_demFile))
            return false;
    } else {
        if (m_points == nullptr)
            return LastError::fail(kDownhillOperation, "needs a DEM file or a height-point layer");
        if (!heights.buildTin(m_points, m_heightField))
            return false;
    }
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        // A null source skips its pair, whereas a source without a result layer is an error.
        if (m_sources[i] == nullptr)
            continue;
        if (m_results[i] == nullptr)
            return LastError::fail(kDownhillOperation, "a source layer has no result layer");
        if (!downhillCopy(m_sources[i], m_results[i], heights))
            return false;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
