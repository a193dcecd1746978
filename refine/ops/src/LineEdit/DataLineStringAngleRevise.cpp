/*
 * Revises the angles of line features layer by layer and writes the revised copies to the paired
 * result layers. The setters pass their values to one shared kernel, which process() then uses for
 * the features of each layer pair through processSource(). The kernel is given the feature's own
 * geometry, and that same geometry is written afterwards, so the revision has to happen in place.
 * Settings must be given before process(), and a missing kernel is reported there and not by the
 * setters.
 */
#include <RefineOps/LineEdit/DataLineStringAngleRevise.h>

#include "../Frame/DataOperatorWrite.h"

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <RefineKernel/LineShape/LineStringAngleRevise.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <string>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

const char* const kAngleReviseStep = "line angle revision";

} // namespace

DataLineStringAngleRevise::DataLineStringAngleRevise() : m_kernel(RefineKernel::LineStringAngleRevise::create())
{
}

DataLineStringAngleRevise::~DataLineStringAngleRevise()
{
    if (m_kernel != nullptr)
        m_kernel->reset();
}

DataLineStringAngleRevise* DataLineStringAngleRevise::create()
{
    return new DataLineStringAngleRevise();
}

void DataLineStringAngleRevise::destroy(DataLineStringAngleRevise*& op)
{
    delete op;
    op = nullptr;
}

void DataLineStringAngleRevise::reset()
{
    if (m_kernel != nullptr)
        m_kernel->reset();
}

// Defines a setter that forwards to the kernel method of the same name, so a name listed below
// must exist in both classes with a matching type. Without a kernel the value is dropped silently,
// and process() reports the missing kernel later.
#define VEL_ANGLE_REVISE_SETTER(name, type)                                                                            \
    void DataLineStringAngleRevise::name(type value)                                                                   \
    {                                                                                                                  \
        if (m_kernel != nullptr)                                                                                       \
            m_kernel->name(value);                                                                                     \
    }
VEL_ANGLE_REVISE_SETTER(setAngleReference, double)
VEL_ANGLE_REVISE_SETTER(setAngleEpsilon, double)
VEL_ANGLE_REVISE_SETTER(setCollinearAngleEpsilon, double)
VEL_ANGLE_REVISE_SETTER(setLengthEpsilon, double)
VEL_ANGLE_REVISE_SETTER(setLengthRestrictStyle, unsigned char)
VEL_ANGLE_REVISE_SETTER(setRedundancyVertexEpsilon, double)
VEL_ANGLE_REVISE_SETTER(setPreProcessWithLengthEpsilon, bool)
VEL_ANGLE_REVISE_SETTER(setModeStyle, unsigned char)
#undef VEL_ANGLE_REVISE_SETTER

bool DataLineStringAngleRevise::process()
{
    LastError::clear();
    // With no source or no result layer there is nothing to do, which counts as success and leaves
    // no error.
    if (m_sourceLayers.empty() || m_resultLayers.empty())
        return true;
    if (m_kernel == nullptr)
        return LastError::fail(kAngleReviseStep, "no memory for the revision kernel");
    for (std::size_t i = 0; i < m_sourceLayers.size(); ++i) {
        const int at = pairedResultIndex(LayerPairing::limited, i, m_sourceLayers.size(), m_resultLayers.size());
        // A negative index ends the whole run and not just this pair, so later source layers are
        // not read either.
        if (at < 0)
            break;
        DataStore* source = m_sourceLayers[i];
        DataStore* result = m_resultLayers[static_cast<std::size_t>(at)];
        // A null store on either side skips only this pair; the loop goes on with the next one.
        if (source == nullptr || result == nullptr)
            continue;
        // The frame lives for one pass, so each layer pair has its own write scope, which closes
        // before the next pair and also on the early return below.
        DataOperatorFrame frame;
        frame.beginWrite(result);
        // Error layers are optional: the list may be shorter than the result list, and one is
        // opened only when the index reaches it.
        if (static_cast<std::size_t>(at) < m_errorLayers.size())
            frame.beginWrite(m_errorLayers[static_cast<std::size_t>(at)]);
        if (!processSource(source, result)) {
            LastError::addContext(kAngleReviseStep, "source layer " + operatorLayerName(source));
            return false;
        }
    }
    return true;
}

// Reads the source from its beginning and writes one feature for each line or multi-line feature.
// Features without geometry or of another geometry type are skipped and do not appear in the
// result. Returns false at the first failed write.
bool DataLineStringAngleRevise::processSource(DataStore* source, DataStore* result)
{
    source->ResetReading();
    while (Feature* read = source->GetNextFeature()) {
        // The feature is released through DestroyFeature on every way out of the pass, including
        // continue and the failing return. The geometry pointer below is borrowed from it and must
        // not be used later.
        std::unique_ptr<Feature, void (*)(Feature*)> feature(read, Feature::DestroyFeature);
        Geometry* geometry = feature->GetGeometry();
        if (geometry == nullptr)
            continue;
        const Geometries::GeometryType type = geometry->getGeometryType();
        if (type == Geometries::GeometryType_LineString) {
            m_kernel->reset();
            m_kernel->setOriginalLine(static_cast<Geometries::LineString*>(geometry));
            m_kernel->process();
        } else if (type == Geometries::GeometryType_MultiLineString) {
            auto* lines = static_cast<Geometries::MultiLineString*>(geometry);
            // The parts are revised one at a time, each from a fresh kernel state. A multi-line of
            // 3 parts runs the kernel 3 times but is still written as one feature.
            for (std::uint64_t k = 0; k < lines->getCount(); ++k) {
                m_kernel->reset();
                m_kernel->setOriginalLine(lines->getLineString(k));
                m_kernel->process();
            }
        } else {
            continue;
        }
        // The kernel was handed lines that belong to this feature, so it is reset before the
        // feature is destroyed at the end of the pass.
        m_kernel->reset();
        if (!writeFeatureCopy(result, *feature, geometry, kAngleReviseStep))
            return false;
    }
    source->ResetReading();
    return true;
}

} // namespace RefineOps
} // namespace Vel
