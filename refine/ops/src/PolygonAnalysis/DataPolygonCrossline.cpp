/*
 * Makes cross lines for the polygons of the source layers and hands each line, with the feature it
 * came from, to the paired destination layer. The setters pass tuning values to one shared kernel,
 * so they belong before process. That method walks the layers and runs the kernel on one polygon
 * at a time, between resets. The first failed write ends the run, and LastError then names the
 * source layer.
 */
#include <RefineOps/PolygonAnalysis/DataPolygonCrossline.h>

#include "PolygonAnalysisShared.h"

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Geometries/Geometry.h>
#include <Geometries/Polygon.h>
#include <RefineKernel/PolygonAnalysis/PolygonCrossline.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <new>
#include <string>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

DataPolygonCrossline* DataPolygonCrossline::create()
{
    // A failed allocation and a missing kernel both come back as null. The setters and process use
    // m_kernel without testing it, so no operator without a kernel may leave here.
    auto* op = new (std::nothrow) DataPolygonCrossline();
    if (op != nullptr && op->m_kernel == nullptr) {
        delete op;
        op = nullptr;
    }
    return op;
}

// Accepts null, and clears the caller's own pointer because it is taken by reference.
void DataPolygonCrossline::destroy(DataPolygonCrossline*& op)
{
    if (op != nullptr)
        op->reset();
    delete op;
    op = nullptr;
}

DataPolygonCrossline::DataPolygonCrossline() : m_kernel(RefineKernel::PolygonCrossline::create()) {}

DataPolygonCrossline::~DataPolygonCrossline() = default;

void DataPolygonCrossline::setDensityScale(double value) { m_kernel->setDensityScale(value); }
void DataPolygonCrossline::setDensityThreshold(double value) { m_kernel->setDensityThreshold(value); }
void DataPolygonCrossline::setCollinearAngleEpsilon(double value) { m_kernel->setCollinearAngleEpsilon(value); }
void DataPolygonCrossline::setRedundancyVertexEpsilon(double value) { m_kernel->setRedundancyVertexEpsilon(value); }
void DataPolygonCrossline::setConsiderDirectNeighbor(bool value) { m_kernel->setConsiderDirectNeighbor(value); }
void DataPolygonCrossline::setTinyAreaScale(double value) { m_kernel->setTinyAreaScale(value); }
void DataPolygonCrossline::setIsBeginByFirstPoint(bool value) { m_kernel->setIsBeginByFirstPoint(value); }

void DataPolygonCrossline::reset() { m_kernel->reset(); }

void DataPolygonCrossline::process()
{
    LastError::clear();
    if (m_sources.empty() || m_destinations.empty())
        return;
    // A single destination serves all the sources, while two or more are matched by index and the
    // shorter list ends the run. Three sources with two destinations give two passes, so the third
    // source is not read.
    const std::size_t passes =
        m_destinations.size() >= 2 ? std::min(m_sources.size(), m_destinations.size()) : m_sources.size();
    for (std::size_t i = 0; i < passes; ++i) {
        DataStore* source = m_sources[i];
        DataStore* destination = m_destinations.size() == 1 ? m_destinations[0] : m_destinations[i];
        // A shorter error list ends in its last layer rather than past it.
        DataStore* errors = m_errors.empty() ? nullptr : m_errors[std::min(i, m_errors.size() - 1)];
        if (source == nullptr || destination == nullptr)
            continue;
        // Declared inside the loop, so the frame covers the layers of one pass only.
        DataOperatorFrame writes;
        writes.beginWrite(destination);
        writes.beginWrite(errors);
        const bool ok = PolygonAnalysisShared::forEachFeature(source, [&](Feature& feature) {
            const Geometries::Geometry* shape = feature.GetGeometry();
            const bool polygonal = shape != nullptr && (shape->getGeometryType() == Geometries::GeometryType_Polygon
                                                        || shape->getGeometryType() == Geometries::GeometryType_MultiPolygon);
            // Returning true passes over a feature without a polygon shape and lets the reading go
            // on.
            if (!polygonal)
                return true;
            bool failed = false;
            bool written = true;
            for (const Geometries::Polygon* polygon : PolygonAnalysisShared::polygonsOf(shape)) {
                m_kernel->reset();
                m_kernel->setPolygon(polygon);
                m_kernel->process();
                RefineKernel::PolygonCrossline::GeometryList lines;
                m_kernel->getResultCrossline(lines);
                // Stays true once one part has given no line, even if later parts succeed.
                failed = failed || lines.empty();
                // After a failed write the && skips the remaining writes, and the check below then
                // leaves the part loop.
                for (const Geometries::Geometry* line : lines)
                    if (line != nullptr)
                        written = written && PolygonAnalysisShared::writeCopy(feature, line, destination, "cross line");
                if (!written)
                    break;
            }
            m_kernel->reset();
            // Once per feature, however many of its parts gave no line.
            if (written && failed)
                written = PolygonAnalysisShared::writeCopy(feature, nullptr, errors, "error layer");
            return written;
        });
        if (!ok) {
            LastError::addContext("cross lines of source layer " + std::to_string(i));
            return;
        }
    }
}

} // namespace RefineOps
} // namespace Vel
