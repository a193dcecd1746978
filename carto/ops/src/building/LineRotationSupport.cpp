/*
 * Supports turning lines parallel to a reference segment and storing the result. The measuring
 * functions reduce a line and a segment to three angles, derive one rotation from them and apply
 * it vertex by vertex. The writer sends whole features to the result layer at once but holds parts
 * of multi-part features, with one source copy per FID, until flush writes them. A caller must
 * therefore call flush after its last part, since destruction alone restores the layer's state and
 * drops what is still held.
 */
#include "LineRotationSupport.h"

#include <CartoOps/building/LineRotate.h>
#include <CartoOps/support/QuadrantAngle.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <cmath>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;

// The pointers are tested before the schema is read through them, and each failure leaves its own
// reason in LastError.
bool LineTurnLayers::check(const char* operation) const
{
    if (lines == nullptr || reference == nullptr || result == nullptr)
        return StoreCore::LastError::fail(operation, "the line, reference or result layer is not set");
    const StoreCore::FeatureSchema* schema = lines->GetFeatureSchema();
    if (schema == nullptr)
        return StoreCore::LastError::fail(operation, "the line layer has no schema");
    if (schema->GetGeomType() != Geometries::GeometryType_LineString
        && schema->GetGeomType() != Geometries::GeometryType_MultiLineString) {
        const char* name = lines->GetLayerName();
        return StoreCore::LastError::fail(operation,
            std::string("layer ") + (name != nullptr ? name : "") + " holds no lines");
    }
    return true;
}

LineTurn lineTurnAgainst(const Geometries::Point& m, const Geometries::Point& h, const Geometries::Point& p,
    const Geometries::Point& q)
{
    LineTurn turn;
    turn.c = GeometryAlgorithm::cacAngle(h, m, q, p, GeometryAlgorithm::GeoALG_ZERO);
    // Two undirected lines differ by at most a right angle, so an obtuse angle is folded back: 150
    // degrees becomes 30.
    if (turn.c > M_PI / 2.0)
        turn.c = std::fabs(turn.c - M_PI);
    turn.a = GeometryAlgorithm::cacOrientationAngle(m, h, GeometryAlgorithm::GeoALG_ZERO);
    turn.b = GeometryAlgorithm::cacOrientationAngle(p, q, GeometryAlgorithm::GeoALG_ZERO);
    return turn;
}

double parallelRotation(const LineTurn& turn)
{
    double theta = 0.0;
    resolveQuadrantAngle(turn.a, turn.b, turn.c, &theta);
    return theta;
}

void rotateLine(Geometries::LineString& line, const Geometries::Point& centre, double theta)
{
    // Equal vertices get equal results, so a closed line stays closed after the turn.
    for (Geometries::Point& vertex : line.getPoints()) {
        double x = 0.0;
        double y = 0.0;
        GeometryAlgorithm::transformGeometry(vertex.getX(), vertex.getY(), centre.getX(), centre.getY(), theta, 1.0,
            1.0, x, y);
        vertex = Geometries::Point(x, y);
    }
}

void LineTurnWriter::FeatureDeleter::operator()(StoreCore::Feature* feature) const
{
    StoreCore::Feature::DestroyFeature(feature);
}

void LineTurnWriter::LineDeleter::operator()(Geometries::LineString* line) const
{
    Geometries::GeometryFactory::destoryGeometry(line);
}

LineTurnWriter::LineTurnWriter(StoreCore::DataStore* result, StoreCore::FeatureSchema* sourceSchema)
    : m_result(result), m_schema(sourceSchema)
{
    m_result->SetUpdateSpatialIndex(false);
}

LineTurnWriter::~LineTurnWriter()
{
    if (!m_flushed) {
        m_result->SetUpdateSpatialIndex(true);
        m_result->ResetReading();
    }
}

bool LineTurnWriter::insert(StoreCore::Feature& feature)
{
    // Read before the FID is overwritten, so that a refusal can name the source feature. Callers
    // pass a clone because this function changes the feature.
    const int fid = feature.FID();
    // The store numbers what it receives: the parts of one source share its
    // FID, which a store keyed by FID would refuse.
    feature.SetFID(-1);
    if (m_result->InsertFeature(&feature) >= 0)
        return true;
    const char* name = m_result->GetLayerName();
    return StoreCore::LastError::fail(std::string("result layer ") + (name != nullptr ? name : ""),
        "refused the line of feature " + std::to_string(fid));
}

bool LineTurnWriter::writeWhole(const StoreCore::Feature& source)
{
    FeaturePtr copy(source.Clone());
    return insert(*copy);
}

void LineTurnWriter::addPart(const StoreCore::Feature& source, std::size_t partIndex, Geometries::LineString* line)
{
    // Ownership is taken first, so the line is freed even if cloning the source throws. A second
    // line for the same FID and part index replaces the first.
    LinePtr owned(line);
    if (m_sources.find(source.FID()) == m_sources.end())
        m_sources.emplace(source.FID(), FeaturePtr(source.Clone()));
    m_parts[std::make_pair(source.FID(), partIndex)] = std::move(owned);
}

bool LineTurnWriter::keepPart(const StoreCore::Feature& source, std::size_t partIndex, std::size_t partCount,
    const Geometries::LineString& line)
{
    if (partCount <= 1)
        return writeWhole(source);
    addPart(source, partIndex, line.clone());
    return true;
}

bool LineTurnWriter::flush()
{
    bool written = true;
    for (auto& part : m_parts) {
        // The first refusal ends the writing; the remaining parts are discarded below, and index
        // upkeep is still switched back on.
        if (!written)
            break;
        FeaturePtr copy(m_sources.at(part.first.first)->Clone());
        copy->SetFeatureSchema(m_schema);
        // release gives the line up to the copy, so the map entry no longer frees it.
        copy->SetGeometry(part.second.release(), true);
        written = insert(*copy);
    }
    m_parts.clear();
    m_sources.clear();
    m_result->SetUpdateSpatialIndex(true);
    m_result->ResetReading();
    m_flushed = true;
    return written;
}

} // namespace CartoKernel
} // namespace Vel
