#include <CartoOps/polygoncut/PolygonSplitByOffsetXY.h>

#include "../support/FeatureBlocks.h"

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::GeometryFactory;

namespace {

constexpr const char* kOffsetGridOperation = "grid lines by offset";

// The grid positions along one axis: the first and last reach the offset
// beyond the envelope, the others lie on the aligned spacing.
std::vector<double> offsetGridPositions(double minimum, double maximum, double offset, double increment, double origin)
{
    const long long step = static_cast<long long>(increment);
    const double start = minimum - static_cast<double>(static_cast<long long>(minimum - origin) % step);
    const long long count = static_cast<long long>((maximum - start) / increment) + 2;
    std::vector<double> positions;
    for (long long j = 0; j < count; ++j) {
        if (j == 0)
            positions.push_back(minimum - offset);
        else if (j == count - 1)
            positions.push_back(maximum + offset);
        else
            positions.push_back(start + static_cast<double>(j) * increment);
    }
    return positions;
}

} // namespace

PolygonSplitByOffsetXY* PolygonSplitByOffsetXY::create()
{
    return new (std::nothrow) PolygonSplitByOffsetXY();
}

void PolygonSplitByOffsetXY::destroy(PolygonSplitByOffsetXY*& split)
{
    delete split;
    split = nullptr;
}

void PolygonSplitByOffsetXY::addSourceDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void PolygonSplitByOffsetXY::setDstDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_destination = store;
}

bool PolygonSplitByOffsetXY::generateGridLine(
    const Geometries::Envelope& envelope, Geometries::GeoVectorT<Geometry*>& lines) const
{
    if (m_incrementX == 0.0 && m_incrementY == 0.0)
        return false;
    if (envelope.getMinX() < m_originX || envelope.getMinY() < m_originY)
        return false;
    const std::vector<double> xs =
        offsetGridPositions(envelope.getMinX(), envelope.getMaxX(), m_offsetX, m_incrementX, m_originX);
    const std::vector<double> ys =
        offsetGridPositions(envelope.getMinY(), envelope.getMaxY(), m_offsetY, m_incrementY, m_originY);
    for (double y : ys) {
        Geometries::LineString* line = GeometryFactory::createLineString();
        for (double x : xs)
            line->appendPoint(x, y);
        lines.push_back(line);
    }
    for (double x : xs) {
        Geometries::LineString* line = GeometryFactory::createLineString();
        for (double y : ys)
            line->appendPoint(x, y);
        lines.push_back(line);
    }
    return true;
}

bool PolygonSplitByOffsetXY::process(const Geometries::Envelope& envelope)
{
    if (m_destination == nullptr)
        return StoreCore::LastError::fail(kOffsetGridOperation, "needs a destination layer");
    if (m_incrementX == 0.0 && m_incrementY == 0.0)
        return StoreCore::LastError::fail(kOffsetGridOperation, "needs an increment");
    // The grid is aligned by whole remainders: a spacing below 1 has none.
    if (!(m_incrementX >= 1.0) || !(m_incrementY >= 1.0))
        return StoreCore::LastError::fail(kOffsetGridOperation, "increments below 1 give no aligned grid");
    Geometries::GeoVectorT<Geometry*> lines;
    if (!generateGridLine(envelope, lines))
        return StoreCore::LastError::fail(kOffsetGridOperation, "the envelope starts left of or below the origin");
    bool ok = true;
    {
        BulkInsert writer(m_destination);
        for (Geometry* line : lines) {
            if (!ok)
                break;
            std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> feature(
                StoreCore::Feature::CreateFeature(-1, ""), &StoreCore::Feature::DestroyFeature);
            feature->SetFeatureSchema(m_destination->GetFeatureSchema());
            feature->SetGeometry(line->clone(), true);
            ok = writer.insert(*feature);
        }
    }
    for (Geometry* line : lines)
        GeometryFactory::destoryGeometry(line);
    return ok;
}

} // namespace CartoKernel
} // namespace Vel
