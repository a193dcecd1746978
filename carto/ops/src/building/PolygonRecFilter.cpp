/*
 * Copies polygons whose minimum bounding rectangle meets a width and a length condition from one
 * layer to another. select reads the source in blocks and asks beginFilter about each feature,
 * which measures the parts one by one through filterMinBox. A single-part feature is passed on as
 * it is, while a multi-part one is broken up and its passing parts become features of their own.
 * Both layers must be set before select, which otherwise returns without doing anything.
 */
#include <CartoOps/building/PolygonRecFilter.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/geom/MinBox.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>

namespace Vel {
namespace CartoKernel {

namespace {

// Equal is an exact comparison of doubles without tolerance. An unknown method lets nothing pass.
bool recFilterPasses(int method, double measured, double value)
{
    switch (method) {
    case PolygonRecFilter::FilterMethod_Less: return measured < value;
    case PolygonRecFilter::FilterMethod_Equal: return measured == value;
    case PolygonRecFilter::FilterMethod_Greater: return measured > value;
    case PolygonRecFilter::FilterMethod_LessEqual: return measured <= value;
    case PolygonRecFilter::FilterMethod_GreaterEqual: return measured >= value;
    default: return false;
    }
}

double recFilterDistance(const Geometries::Point& a, const Geometries::Point& b)
{
    return std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
}

} // namespace

// Returns null when memory runs out instead of throwing, so callers have to test the result.
PolygonRecFilter* PolygonRecFilter::create()
{
    return new (std::nothrow) PolygonRecFilter();
}

void PolygonRecFilter::destroy(PolygonRecFilter*& filter)
{
    delete filter;
    filter = nullptr;
}

// Null is ignored and the earlier store stays; reset is the way to clear it.
void PolygonRecFilter::setSrcDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_source = store;
}

void PolygonRecFilter::setDstDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_destination = store;
}

// Forgets the two layers and leaves the width and length conditions as they are.
void PolygonRecFilter::reset()
{
    m_source = nullptr;
    m_destination = nullptr;
}

bool PolygonRecFilter::filterMinBox(const Geometries::Polygon* box) const
{
    const Geometries::LinearRing* ring = box != nullptr ? box->getExteriorRing() : nullptr;
    if (ring == nullptr || ring->getPointsCount() < 4)
        return false;
    // The two sides that meet at the box's second corner.
    const double first = recFilterDistance(ring->getPoint(0), ring->getPoint(1));
    const double second = recFilterDistance(ring->getPoint(1), ring->getPoint(2));
    // The shorter side is the width, however the box is turned: sides of 12 and 5 are tested as
    // width 5 and length 12. Both conditions must hold.
    return recFilterPasses(m_widthMethod, std::min(first, second), m_widthValue)
        && recFilterPasses(m_lengthMethod, std::max(first, second), m_lengthValue);
}

// Returns 0 when the feature cannot be judged, 1 when its single part fails, 2 when that part
// passes, and 3 for any other part count. Only code 3 goes with clones in out, possibly none, and
// the caller owns them.
std::uint8_t PolygonRecFilter::beginFilter(const StoreCore::Feature* feature,
    Geometries::GeoVectorT<Geometries::Polygon*>& out)
{
    if (m_destination == nullptr || feature == nullptr || feature->GetGeometry() == nullptr)
        return 0;
    const Geometries::Geometry* geometry = feature->GetGeometry();
    const Geometries::GeometryType type = geometry->getGeometryType();
    if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon)
        return 0;
    Geometries::GeoVectorT<const Geometries::Geometry*> parts;
    Algorithm::GeometryUtil::getSingleGeometry(geometry, parts);
    std::vector<bool> passing(parts.size(), false);
    for (std::uint64_t i = 0; i < parts.size(); ++i) {
        const Geometries::Box box = Algorithm::MinBox(parts[i]);
        // A part without a valid box keeps its false entry and so fails.
        if (!box.isValid())
            continue;
        std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> rectangle(box.toPolygon());
        passing[i] = filterMinBox(rectangle.get());
    }
    // A multipolygon with one part also lands here, and its feature is kept whole without cloning.
    if (parts.size() == 1)
        return passing[0] ? 2 : 1;
    for (std::uint64_t i = 0; i < parts.size(); ++i) {
        if (passing[i] && parts[i]->getGeometryType() == Geometries::GeometryType_Polygon)
            out.push_back(static_cast<Geometries::Polygon*>(parts[i]->clone()));
    }
    return 3;
}

void PolygonRecFilter::select()
{
    if (m_source == nullptr || m_destination == nullptr || m_source->GetFeatureSchema() == nullptr)
        return;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(m_source);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    while (reader.getNextBlock(fids, features)) {
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> unchanged;
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> split;
        for (StoreCore::Feature* feature : features) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            Geometries::GeoVectorT<Geometries::Polygon*> parts;
            const std::uint8_t code = beginFilter(feature, parts);
            if (code == 2) {
                // These pointers belong to the block just read, so they are inserted before the
                // next block is fetched and are not destroyed here.
                unchanged.push_back(feature);
            } else if (code == 3) {
                for (Geometries::Polygon* part : parts) {
                    StoreCore::Feature* copy = feature->Clone();
                    // The copy takes over the part, so destroying the copy later frees both.
                    copy->SetGeometry(part, true);
                    split.push_back(copy);
                }
            }
        }
        const bool keptUnchanged = unchanged.empty() || m_destination->InsertFeature(unchanged);
        // A separate statement, so the split features are still offered when the unchanged ones
        // were refused.
        const bool keptSplit = split.empty() || m_destination->InsertFeature(split);
        for (StoreCore::Feature* copy : split)
            StoreCore::Feature::DestroyFeature(copy);
        if (!keptUnchanged || !keptSplit) {
            const char* name = m_destination->GetLayerName();
            // Reading goes on after a refused block. As select returns nothing, LastError is where
            // a caller learns of it, and an earlier reason is not overwritten.
            StoreCore::LastError::setIfNone(std::string("rectangle filter result layer ") + (name != nullptr ? name : ""),
                "refused a block of " + std::to_string(unchanged.size() + split.size()) + " features");
        }
    }
    m_destination->ResetReading();
}

} // namespace CartoKernel
} // namespace Vel
