/*
 * Remakes the lines of the operate layers against a topology built from the standard layers, and
 * writes the outcome to the result operate layers. Standard layers and tolerances go to the
 * topology builder as they are set, while the remake options go to the kernel. process() checks
 * the setup, builds the standard topology once and calls processLayer() for each operate and
 * result pair, matched by position. The layer copies are collected in memory and inserted only
 * after the reading has ended.
 */
#include <RefineOps/LineEdit/DataLineStringRemake.h>

#include "../Frame/DataOperatorWrite.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <RefineKernel/LineShape/LineStringRemake.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <string>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::LineString;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

const char* const kRemakeStep = "line remake on a standard network";

} // namespace

DataLineStringRemake::DataLineStringRemake()
    : m_check(OverlayOps::DataSpatialCheck::create()), m_kernel(RefineKernel::LineStringRemake::create())
{
}

DataLineStringRemake::~DataLineStringRemake() = default;

DataLineStringRemake* DataLineStringRemake::create()
{
    return new DataLineStringRemake();
}

void DataLineStringRemake::destroy(DataLineStringRemake*& op)
{
    delete op;
    op = nullptr;
}

// Empties the layer lists and resets the kernel and the builder. The buffer distance kept in
// m_bufferDistance stays as it was.
void DataLineStringRemake::reset()
{
    m_standardLayers.clear();
    m_operateLayers.clear();
    m_resultStandardLayers.clear();
    m_resultOperateLayers.clear();
    if (m_kernel != nullptr)
        m_kernel->reset();
    if (m_check != nullptr)
        m_check->reset(false);
}

// Creates the builder if it is not there yet, so a caller that needs one gets another attempt
// after a failed creation. False means that there is still none; the setters then ignore their
// value, and process() reports it.
bool DataLineStringRemake::ensureBuilder()
{
    if (m_check == nullptr)
        m_check.reset(OverlayOps::DataSpatialCheck::create());
    return m_check != nullptr;
}

void DataLineStringRemake::addStandardDataStore(DataStore* store)
{
    if (store == nullptr)
        return;
    // The list tells process() that a standard layer was given; the topology itself is built from
    // the stores registered with the builder.
    m_standardLayers.push_back(store);
    if (ensureBuilder())
        m_check->addOriginDataStore(store);
}

void DataLineStringRemake::setStandardDataStores(const LayerList& stores)
{
    m_standardLayers = stores;
    // An empty list clears the recorded layers without creating a builder for them.
    if (stores.empty() || !ensureBuilder())
        return;
    for (DataStore* store : stores)
        if (store != nullptr)
            m_check->addOriginDataStore(store);
}

void DataLineStringRemake::addOperateDataStore(DataStore* store)
{
    if (store != nullptr)
        m_operateLayers.push_back(store);
}

void DataLineStringRemake::addResStandardDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultStandardLayers.push_back(store);
}

void DataLineStringRemake::addResOperateDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultOperateLayers.push_back(store);
}

void DataLineStringRemake::setBufferDis(double value)
{
    // Kept here as well as in the kernel, because process() checks the value before it starts.
    m_bufferDistance = value;
    if (m_kernel != nullptr)
        m_kernel->setBufferDis(value);
}

void DataLineStringRemake::setChangeTopo(bool value)
{
    if (m_kernel != nullptr)
        m_kernel->setChangeTopo(value);
}

void DataLineStringRemake::setProcessMode(char value)
{
    if (m_kernel != nullptr)
        m_kernel->setProcessMode(value);
}

void DataLineStringRemake::setFuzzyTolerance_Source(double value)
{
    if (ensureBuilder())
        m_check->setFuzzyTolerance(value);
}

void DataLineStringRemake::setIntersectionEpsilon_Source(double value)
{
    if (ensureBuilder())
        m_check->setIntersectionEpsilon(value);
}

void DataLineStringRemake::setRedundancyVertexTolerance_Source(double value)
{
    if (ensureBuilder())
        m_check->setRedundancyVertexTolerance(value);
}

// All checks come before the build, so a wrong setup fails without reading a layer. Layers are
// then handled in order, and the first one that fails ends the run; results already written for
// earlier layers stay.
bool DataLineStringRemake::process()
{
    LastError::clear();
    if (m_standardLayers.empty())
        return LastError::fail(kRemakeStep, "no standard layer was given");
    if (m_operateLayers.empty())
        return LastError::fail(kRemakeStep, "no operate layer was given");
    // The lists are paired by index, operate layer 2 with result layer 2, so a difference in
    // length would leave a layer without its partner.
    if (m_resultOperateLayers.size() != m_operateLayers.size())
        return LastError::fail(kRemakeStep, std::to_string(m_resultOperateLayers.size())
                                                + " result operate layers for " + std::to_string(m_operateLayers.size())
                                                + " operate layers");
    // The kernel remakes nothing without a search distance: a run would
    // write nothing and look successful.
    if (!(m_bufferDistance > 0))
        return LastError::fail(kRemakeStep, "the buffer distance " + numberText(m_bufferDistance)
                                                + " is not above 0");
    if (m_kernel == nullptr || !ensureBuilder())
        return LastError::fail(kRemakeStep, "no memory for the kernel or the topology builder");
    // The clear at the top of the method makes LastError::has() refer to this run, so the
    // builder's own message is preferred and the general text is used only when it left none.
    if (!m_check->buildTopology(nullptr, false) || m_check->getTopology() == nullptr)
        return LastError::fail(kRemakeStep, LastError::has() ? LastError::text()
                                                             : std::string("the standard topology cannot be built"));
    for (std::size_t i = 0; i < m_operateLayers.size(); ++i) {
        if (m_operateLayers[i] == nullptr || m_resultOperateLayers[i] == nullptr)
            continue;
        if (!processLayer(m_operateLayers[i], m_resultOperateLayers[i])) {
            LastError::addContext(kRemakeStep, "operate layer " + operatorLayerName(m_operateLayers[i]));
            return false;
        }
    }
    return true;
}

// Copies each feature of the operate layer into the result schema with its remade lines. Every
// feature read gives one output feature, whatever the kernel makes of it. It needs the topology
// that process() has built.
bool DataLineStringRemake::processLayer(DataStore* operate, DataStore* result)
{
    // Holds the copies of the whole layer until the insertion, so memory use grows with the
    // layer's size.
    StoreCore::StoreCoreVectorT<Feature*> collected;
    operate->ResetReading();
    while (Feature* read = operate->GetNextFeature()) {
        std::unique_ptr<Feature, void (*)(Feature*)> feature(read, Feature::DestroyFeature);
        // Reset for each feature, so that the lines of one do not mix with those of the next; the
        // topology is set again after it and before the kernel runs.
        m_kernel->reset();
        m_kernel->setTopology(m_check->getTopology());
        Geometries::GeoVectorT<LineString*> lines;
        // A feature without geometry adds no lines but still goes through, so its attributes are
        // not lost from the result.
        if (feature->GetGeometry() != nullptr)
            Algorithm::GeometryAlgorithm::geometry2LineStringAry(feature->GetGeometry(), lines);
        for (LineString* line : lines)
            m_kernel->addOutLine(line);
        m_kernel->process();
        // A reference to the kernel's own list, so it has to be used up before the next reset.
        const RefineKernel::LineStringRemake::LineList& remade = m_kernel->getResLines();
        Feature* copy = outputCopyOf(*feature, result);
        // A feature the kernel cannot remake keeps its own lines.
        Geometry* geometry = nullptr;
        // One line stays a plain line string and several become a multi-line: 1 result line gives
        // a line string, 3 give one multi-line of 3 parts. The single line is cloned because the
        // original is the kernel's.
        if (remade.size() == 1)
            geometry = remade[0]->clone();
        else if (!remade.empty())
            geometry = Geometries::GeometryFactory::createMultiLineString(remade, false);
        else if (feature->GetGeometry() != nullptr)
            geometry = feature->GetGeometry()->clone();
        // Stays null only when nothing was remade and the source had no geometry; the copy is then
        // collected without a geometry being set.
        if (geometry != nullptr)
            copy->SetGeometry(geometry, true);
        collected.push_back(copy);
    }
    // The last feature's lines were handed to the kernel, so it is cleared before the writing
    // starts.
    m_kernel->reset();
    operate->ResetReading();
    // Writing is opened only now, after the reading is over, and the frame stays alive until the
    // insertion has returned.
    DataOperatorFrame frame;
    frame.beginWrite(result);
    return insertAndRelease(result, collected);
}

} // namespace RefineOps
} // namespace Vel
