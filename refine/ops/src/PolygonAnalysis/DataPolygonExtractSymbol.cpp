/*
 * Extracts symbol points, and on request face polygons, from the polygons of the source layers.
 * Layers are registered first, then process pairs each source with a point layer and perhaps a
 * face layer, and feeds the kernel one polygon at a time. Results live in the kernel until its
 * reset, so they are written out before that call. A failed write stops the run and leaves the
 * source index in LastError.
 */
#include <RefineOps/PolygonAnalysis/DataPolygonExtractSymbol.h>

#include "PolygonAnalysisShared.h"

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <RefineKernel/PolygonSymbol/PolygonExtractSymbol.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <new>
#include <string>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

DataPolygonExtractSymbol* DataPolygonExtractSymbol::create()
{
    auto* op = new (std::nothrow) DataPolygonExtractSymbol();
    // The constructor cannot report a missing kernel, so it is detected here and turned into a
    // null result.
    if (op != nullptr && op->m_kernel == nullptr) {
        delete op;
        op = nullptr;
    }
    return op;
}

void DataPolygonExtractSymbol::destroy(DataPolygonExtractSymbol*& op)
{
    delete op;
    op = nullptr;
}

DataPolygonExtractSymbol::DataPolygonExtractSymbol() : m_kernel(RefineKernel::PolygonExtractSymbol::create()) {}

// The test is needed because create deletes an operator whose kernel is null, and reset would
// dereference it.
DataPolygonExtractSymbol::~DataPolygonExtractSymbol()
{
    if (m_kernel != nullptr)
        reset();
}

// Null stores are dropped without taking up a place, which matters because process pairs layers by
// position. Adding A, null and B puts B at index 1, not 2.
void DataPolygonExtractSymbol::addSourceLayer(DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataPolygonExtractSymbol::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

void DataPolygonExtractSymbol::addPolygonOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_polygonOutputs.push_back(store);
}

void DataPolygonExtractSymbol::setSymbolSize(double value) { m_kernel->setSymbolSize(value); }
void DataPolygonExtractSymbol::setSeparationX(double value) { m_kernel->setSeparationX(value); }
void DataPolygonExtractSymbol::setSeparationY(double value) { m_kernel->setSeparationY(value); }
void DataPolygonExtractSymbol::setOffset(double value) { m_kernel->setOffset(value); }
void DataPolygonExtractSymbol::setBranchAreaEpsilon(double value) { m_kernel->setBranchAreaEpsilon(value); }
void DataPolygonExtractSymbol::setBranchLengthEpsilon(double value) { m_kernel->setBranchLengthEpsilon(value); }
void DataPolygonExtractSymbol::setCollinearAngleEpsilon(double value) { m_kernel->setCollinearAngleEpsilon(value); }
void DataPolygonExtractSymbol::setRedundancyVertexEpsilon(double value) { m_kernel->setRedundancyVertexEpsilon(value); }
void DataPolygonExtractSymbol::setFuzzyTolerance(double value) { m_kernel->setFuzzyTolerance(value); }
void DataPolygonExtractSymbol::setIntersectionEpsilon(double value) { m_kernel->setIntersectionEpsilon(value); }
void DataPolygonExtractSymbol::setRedundancyVertexTolerance(double value) { m_kernel->setRedundancyVertexTolerance(value); }
void DataPolygonExtractSymbol::setSymbolStyle(unsigned char value) { m_kernel->setSymbolStyle(value); }
void DataPolygonExtractSymbol::setModeStyle(unsigned char value) { m_kernel->setModeStyle(value); }

// Forgets the registered layers as well as the kernel's state, so layers must be added again
// before the next process, which otherwise returns at once.
void DataPolygonExtractSymbol::reset()
{
    m_sources.clear();
    m_outputs.clear();
    m_polygonOutputs.clear();
    m_kernel->reset();
}

void DataPolygonExtractSymbol::process()
{
    LastError::clear();
    // Polygon outputs are not tested here because they are optional. The early return sets no
    // error.
    if (m_sources.empty() || m_outputs.empty() || m_kernel == nullptr)
        return;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        DataStore* source = m_sources[i];
        DataStore* points = pairedLayer(LayerPairing::clamped, i, m_sources.size(), m_outputs);
        DataStore* faces = pairedLayer(LayerPairing::clamped, i, m_sources.size(), m_polygonOutputs);
        DataOperatorFrame writes;
        writes.beginWrite(points);
        writes.beginWrite(faces);
        const bool ok = PolygonAnalysisShared::forEachFeature(source, [&](Feature& feature) {
            Geometries::GeoVectorT<const Geometry*> polygons;
            // Only polygons are asked for, which is what the static_cast below relies on.
            Algorithm::GeometryUtil::getPureGeometry(feature.GetGeometry(), Geometries::GeometryType_Polygon, polygons);
            bool written = true;
            for (const Geometry* polygon : polygons) {
                m_kernel->setPolygon(static_cast<const Geometries::Polygon*>(polygon));
                m_kernel->process();
                // Both point lists go to the same layer, those without a face first.
                for (auto* list : {&m_kernel->getNoFaceSymbolPoints(), &m_kernel->getFaceSymbolPoints()})
                    for (const Geometries::Point& at : *list) {
                        // The temporary point is freed in the same turn, also when an earlier
                        // failure has made && skip the write.
                        Geometries::Point* point = Geometries::GeometryFactory::createPoint(at);
                        written = written && PolygonAnalysisShared::writeCopy(feature, point, points, "symbol point");
                        Geometries::GeometryFactory::destoryGeometry(point);
                    }
                if (faces != nullptr) {
                    // Must stay a reference: the faces are destroyed here, and clearing a copy
                    // would leave the kernel's own list full of dangling pointers.
                    auto& made = m_kernel->getFacePolygons();
                    for (Geometries::Polygon* face : made) {
                        written = written && PolygonAnalysisShared::writeCopy(feature, face, faces, "face polygon");
                        // Runs for each face whether or not it was written, so a failed write does
                        // not leak the rest.
                        Geometries::GeometryFactory::destoryGeometry(face);
                    }
                    // Has to come before the kernel's reset, which must not meet the faces freed
                    // above.
                    made.clear();
                }
                // Placed ahead of the failure check so that the kernel is also emptied when the
                // loop is left early.
                m_kernel->reset();
                if (!written)
                    break;
            }
            return written;
        });
        if (!ok) {
            LastError::addContext("symbol points of source layer " + std::to_string(i));
            return;
        }
    }
}

} // namespace RefineOps
} // namespace Vel
