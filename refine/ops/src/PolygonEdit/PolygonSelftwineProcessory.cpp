/*
 * Repairs self-intersecting polygons and lines of source layers and writes them to the output
 * layer at the same position. normalize pairs the layers; normalizeLayer reads a feature, repairs
 * its geometry in place by type and inserts a copy that keeps the FID. A ring that falls into
 * several pieces keeps the first; the others are gathered during the read and inserted after it.
 * One processor for rings and one for polygons hold the tolerances and serve feature after
 * feature, so repairRing and repairPolygon end with a reset.
 */
#include <RefineOps/PolygonEdit/PolygonSelftwineProcessory.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/repair/PolygonSelftwineProcessor.h>
#include <CartoKernel/repair/RingSelftwineProcessor.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <new>
#include <string>

namespace Vel {
namespace RefineOps {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// The source feature as the output layer holds it: its FID kept.
Feature* selftwineCopyFor(const Feature& source, DataStore* output, Geometry* geometry)
{
    Feature* copy = outputCopyOf(source, output);
    copy->SetFID(source.FID());
    copy->SetGeometry(geometry, true);
    return copy;
}

} // namespace

PolygonSelftwineProcessory* PolygonSelftwineProcessory::create()
{
    auto* op = new (std::nothrow) PolygonSelftwineProcessory();
    // The constructor cannot report a processor that was not made, so it is tested here. The
    // setters, reset and the repairs use both processors without a test.
    if (op != nullptr && (op->m_ringProcessor == nullptr || op->m_polygonProcessor == nullptr)) {
        delete op;
        op = nullptr;
    }
    return op;
}

void PolygonSelftwineProcessory::destroy(PolygonSelftwineProcessory*& op)
{
    delete op;
    op = nullptr;
}

PolygonSelftwineProcessory::PolygonSelftwineProcessory()
    : m_ringProcessor(CartoKernel::RingSelftwineProcessor::create()),
      m_polygonProcessor(CartoKernel::PolygonSelftwineProcessor::create())
{
}

PolygonSelftwineProcessory::~PolygonSelftwineProcessory() = default;

// Nulls are stored too: the position in m_sources picks the output layer, and a dropped entry
// would shift the pairs behind it. normalize skips such a pair.
void PolygonSelftwineProcessory::addSourceLayer(const StoreCoreVectorT<DataStore*>& layers)
{
    for (DataStore* layer : layers)
        m_sources.push_back(layer);
}

void PolygonSelftwineProcessory::addOutputLayer(const StoreCoreVectorT<DataStore*>& layers)
{
    for (DataStore* layer : layers)
        m_outputs.push_back(layer);
}

void PolygonSelftwineProcessory::setFuzzyTolerance(double value)
{
    m_ringProcessor->setFuzzyTolerance(value);
    m_polygonProcessor->setFuzzyTolerance(value);
}

void PolygonSelftwineProcessory::setIntersectionEpsilon(double value)
{
    m_ringProcessor->setIntersectionEpsilon(value);
    m_polygonProcessor->setIntersectionEpsilon(value);
}

void PolygonSelftwineProcessory::setRedundancyVertexTolerance(double value)
{
    m_ringProcessor->setRedundancyVertexTolerance(value);
    m_polygonProcessor->setRedundancyVertexTolerance(value);
}

void PolygonSelftwineProcessory::setHoleRate(double value)
{
    m_ringProcessor->setHoleRate(value);
    m_polygonProcessor->setHoleRate(value);
}

void PolygonSelftwineProcessory::setHoleAreaEpsilon(double value)
{
    m_ringProcessor->setHoleAreaEpsilon(value);
    m_polygonProcessor->setHoleAreaEpsilon(value);
}

// Reaches polygons but no lines: the ring processor is not given this value.
void PolygonSelftwineProcessory::setModeStyle(unsigned char value) { m_polygonProcessor->setModeStyle(value); }

void PolygonSelftwineProcessory::reset()
{
    m_sources.clear();
    m_outputs.clear();
    m_ringProcessor->reset();
    m_polygonProcessor->reset();
}

// Stops at the first layer that fails and adds its index to the error. Empty lists or fewer
// outputs than sources end the run with true before anything is read. With 2 sources and 3
// outputs, pairs 0 and 1 run and output 2 is not touched.
bool PolygonSelftwineProcessory::normalize()
{
    LastError::clear();
    if (m_sources.empty() || m_outputs.empty() || m_outputs.size() < m_sources.size())
        return true;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        if (m_sources[i] == nullptr || m_outputs[i] == nullptr)
            continue;
        if (!normalizeLayer(m_sources[i], m_outputs[i])) {
            LastError::addContext("self-intersection repair", "source layer " + std::to_string(i));
            return false;
        }
    }
    return true;
}

// Writes one copy per source feature that has a geometry, repaired or not; types other than
// polygons and lines go through unchanged. Features without geometry are not written.
bool PolygonSelftwineProcessory::normalizeLayer(DataStore* source, DataStore* output)
{
    DataOperatorFrame writes;
    writes.beginWrite(output);
    StoreCoreVectorT<Feature*> rings;
    bool ok = true;
    source->ResetReading();
    while (Feature* read = source->GetNextFeature()) {
        std::unique_ptr<Feature, void (*)(Feature*)> feature(read, Feature::DestroyFeature);
        const Geometry* geometry = feature->GetGeometry();
        if (geometry == nullptr)
            continue;
        switch (geometry->getGeometryType()) {
        case Geometries::GeometryType_Polygon:
        case Geometries::GeometryType_MultiPolygon:
            repairPolygon(*feature);
            break;
        case Geometries::GeometryType_LineString:
        case Geometries::GeometryType_MultiLineString:
            repairLines(*feature, rings);
            break;
        default:
            break;
        }
        StoreCoreVectorT<Feature*> one;
        one.push_back(selftwineCopyFor(*feature, output, feature->GetGeometry()->clone()));
        if (!insertAndRelease(output, one)) {
            ok = false;
            break;
        }
    }
    source->ResetReading();
    StoreCoreVectorT<Feature*> pieces;
    // Runs after a failure as well, because the gathered features belong to this method and have
    // to be destroyed; copies are made while ok still holds.
    for (Feature* ring : rings) {
        if (ok)
            pieces.push_back(selftwineCopyFor(*ring, output, ring->GetGeometry()->clone()));
        Feature::DestroyFeature(ring);
    }
    return ok && insertAndRelease(output, pieces);
}

// Replaces the feature's geometry when the processor finds a self-intersection and has a result.
// The result is cloned before the reset, since it is still the processor's own.
void PolygonSelftwineProcessory::repairPolygon(Feature& feature)
{
    m_polygonProcessor->setSourcePolygon(feature.GetGeometry());
    if (m_polygonProcessor->isSelftwine()) {
        m_polygonProcessor->normalize();
        // A repair that gives nothing leaves the polygon as it was read.
        if (const Geometry* result = m_polygonProcessor->getResultGeometry())
            feature.SetGeometry(result->clone(), true);
    }
    m_polygonProcessor->reset();
}

void PolygonSelftwineProcessory::repairLines(Feature& feature, StoreCoreVectorT<Feature*>& rings)
{
    Geometry* geometry = feature.GetGeometry();
    if (geometry->getGeometryType() == Geometries::GeometryType_LineString) {
        auto* line = static_cast<LineString*>(geometry);
        // A ring needs four points with the first repeated at the end: A B C A passes, while the
        // closed A B A goes to repairOpenLine.
        if (line->isClosed() && line->getPointsCount() >= 4)
            repairRing(feature, *line, rings);
        else
            repairOpenLine(*line);
        return;
    }
    auto* lines = static_cast<Geometries::MultiLineString*>(geometry);
    for (std::uint64_t k = 0; k < lines->getCount(); ++k) {
        LineString* line = lines->getLineString(k);
        if (line == nullptr || line->getPointsCount() < 2)
            continue;
        if (line->isClosed() && line->getPointsCount() >= 4)
            repairRing(feature, *line, rings);
        else
            repairOpenLine(*line);
    }
    // Members without points carry nothing: they leave the collection, the
    // feature stays when one remains.
    for (std::uint64_t k = lines->getCount(); k-- > 0;) {
        // Walking backwards, a removal does not shift members still to be looked at. With three
        // empty members, 2 and 1 go and 0 stays, as the count is down to 1 by then. A member with
        // a single point is not repaired, but it is not empty either and is kept.
        const LineString* line = lines->getLineString(k);
        if ((line == nullptr || line->isEmpty()) && lines->getCount() > 1)
            lines->removeGeometry(k, true);
    }
}

// Keeps the first piece in the ring object itself, so a ring inside a multi line string stays a
// member of it, and turns further pieces into features of their own. Three pieces give the changed
// ring and two new features. Holes of a piece are not carried over, as the exterior ring alone is
// read.
void PolygonSelftwineProcessory::repairRing(const Feature& feature, LineString& ring,
                                            StoreCoreVectorT<Feature*>& rings)
{
    m_ringProcessor->reset();
    m_ringProcessor->setSourceRing(&ring);
    if (m_ringProcessor->isSelftwine()) {
        m_ringProcessor->dealRingSelftwine();
        Geometries::GeoVectorT<Geometries::Polygon*>& pieces = m_ringProcessor->getResultPolygons();
        // No piece: the ring stays as it was read.
        if (!pieces.empty() && pieces[0] != nullptr && pieces[0]->getExteriorRing() != nullptr) {
            ring.getPoints() = pieces[0]->getExteriorRing()->getPoints();
            for (std::size_t k = 1; k < pieces.size(); ++k) {
                if (pieces[k] == nullptr || pieces[k]->getExteriorRing() == nullptr)
                    continue;
                Feature* extra = feature.Clone();
                // With -1 the piece does not claim the source FID, which the repaired feature
                // keeps in the output.
                extra->SetFID(-1);
                extra->SetGeometry(GeometryFactory::createLineString(pieces[k]->getExteriorRing()->getPoints()), true);
                rings.push_back(extra);
            }
        }
    }
    m_ringProcessor->reset();
}

// Changes the line in place under the tolerances held by the polygon processor; closed lines with
// too few points for a ring arrive here too.
void PolygonSelftwineProcessory::repairOpenLine(LineString& line) const
{
    const double fuzzy = m_polygonProcessor->getFuzzyTolerance();
    const double epsilon = m_polygonProcessor->getIntersectionEpsilon();
    if (!GeometryAlgorithm::isLineStringSelfIntersect(&line, fuzzy, epsilon, 4, GeometryAlgorithm::GeoALG_ZERO))
        return;
    std::unique_ptr<LineString, void (*)(const Geometry*)> repaired(
        GeometryAlgorithm::removeLineSelfIntersection(&line, fuzzy, epsilon), GeometryFactory::destoryGeometry);
    // A repair that gives no line leaves the line as it was read.
    if (repaired != nullptr && repaired->getPointsCount() >= 2)
        line.getPoints() = repaired->getPoints();
}

} // namespace RefineOps
} // namespace Vel
