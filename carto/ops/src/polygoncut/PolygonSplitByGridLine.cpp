#include <CartoOps/polygoncut/PolygonSplitByGridLine.h>

#include "../support/FeatureBlocks.h"

#include <CartoKernel/split/PolylineSplitPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::GeometryFactory;

PolygonSplitByGridLine* PolygonSplitByGridLine::create()
{
    return new (std::nothrow) PolygonSplitByGridLine();
}

void PolygonSplitByGridLine::destroy(PolygonSplitByGridLine*& split)
{
    delete split;
    split = nullptr;
}

void PolygonSplitByGridLine::addSourceDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void PolygonSplitByGridLine::addDstDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_destinations.push_back(store);
}

bool PolygonSplitByGridLine::generateGridLine(
    const Geometries::Envelope& envelope, int columns, int rows, Geometries::GeoVectorT<Geometry*>& lines)
{
    if (columns <= 0 || rows <= 0)
        return false;
    const double dx = std::fabs(envelope.getWidth() / columns);
    const double dy = std::fabs((envelope.getMaxY() - envelope.getMinY()) / rows);
    for (int i = 0; i <= rows; ++i) {
        Geometries::LineString* line = GeometryFactory::createLineString();
        for (int j = 0; j <= columns; ++j)
            line->appendPoint(envelope.getMinX() + j * dx, envelope.getMinY() + i * dy);
        lines.push_back(line);
    }
    for (int i = 0; i <= columns; ++i) {
        Geometries::LineString* line = GeometryFactory::createLineString();
        for (int j = 0; j <= rows; ++j)
            line->appendPoint(envelope.getMinX() + i * dx, envelope.getMinY() + j * dy);
        lines.push_back(line);
    }
    return true;
}

bool PolygonSplitByGridLine::process()
{
    if (m_sources.size() == 0 || m_destinations.size() == 0)
        return false;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        StoreCore::DataStore* source = m_sources[i];
        StoreCore::DataStore* destination = m_destinations[std::min(i, m_destinations.size() - 1)];
        StoreCore::FeatureSchema* schema = source->GetFeatureSchema();
        if (schema == nullptr || destination->GetFeatureSchema() == nullptr
            || (schema->GetGeomType() != Geometries::GeometryType_Polygon
                && schema->GetGeomType() != Geometries::GeometryType_MultiPolygon))
            continue;
        BulkInsert writer(destination);
        const bool ok = visitFeatureParts(source,
            [&](StoreCore::Feature& feature, const Geometries::GeoVectorT<const Geometry*>& parts) {
                for (const Geometry* part : parts) {
                    if (part->getGeometryType() != Geometries::GeometryType_Polygon)
                        continue;
                    Geometries::GeoVectorT<Geometry*> grid;
                    if (!generateGridLine(part->getEnvelope(), m_horize, m_vertical, grid))
                        continue;
                    PolylineSplitPolygon splitter;
                    splitter.setFuzzyTolerance(m_fuzzyTolerance);
                    splitter.setIntersectionEpsilon(m_intersectionEpsilon);
                    splitter.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
                    for (Geometry* line : grid)
                        splitter.addSplitGeometry(line, true);
                    // The part stays the feature's: the splitter's source list
                    // is emptied before it could release it.
                    splitter.addSourceGeometry(const_cast<Geometry*>(part), true, -1, -1);
                    splitter.buildTopology();
                    splitter.split();
                    splitter.getSrsGeos().clear();
                    for (Geometry*& piece : splitter.getResultGeos()) {
                        std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> copy(
                            feature.Clone(), &StoreCore::Feature::DestroyFeature);
                        copy->SetFeatureSchema(schema);
                        copy->SetFID(-1);
                        copy->SetGeometry(piece, true);
                        piece = nullptr;
                        if (!writer.insert(*copy))
                            return false;
                    }
                }
                return true;
            });
        if (!ok)
            return false;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
