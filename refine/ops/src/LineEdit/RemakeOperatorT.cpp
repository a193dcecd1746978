/*
 * Remakes the lines or points of operate layers on a standard network, with one template body for
 * both kernels. The standard layers go into a spatial checker, which builds one topology per
 * process() call; each operate feature is then handed to the kernel together with that topology,
 * and the remade geometry goes to the result layer with the same index. Layers, tolerances and a
 * buffer distance above 0 have to be set before process(). Only remadeGeometry() is written
 * separately for each kernel. Failures are reported through LastError and a false return.
 */
#include <RefineOps/LineEdit/DataLineStringRemake.h>
#include <RefineOps/LineEdit/DataPointRemake.h>

#include "../Frame/DataOperatorWrite.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <RefineKernel/LineShape/LineStringRemake.h>
#include <RefineKernel/PointAnalysis/PointRemake.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <string>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

const char* const kRemakeStep = "remake on a standard network";

} // namespace

template <class Kernel>
RemakeOperatorT<Kernel>::RemakeOperatorT()
    : m_check(OverlayOps::DataSpatialCheck::create()), m_kernel(Kernel::create())
{
}

template <class Kernel>
RemakeOperatorT<Kernel>::~RemakeOperatorT() = default;

// The stores are only forgotten here, not destroyed. m_bufferDistance keeps its value, so a later
// process() passes its distance check without a new setBufferDis().
template <class Kernel>
void RemakeOperatorT<Kernel>::reset()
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

template <class Kernel>
bool RemakeOperatorT<Kernel>::ensureBuilder()
{
    if (m_check == nullptr)
        m_check.reset(OverlayOps::DataSpatialCheck::create());
    return m_check != nullptr;
}

template <class Kernel>
void RemakeOperatorT<Kernel>::addStandardDataStore(DataStore* store)
{
    if (store == nullptr)
        return;
    m_standardLayers.push_back(store);
    if (ensureBuilder())
        m_check->addOriginDataStore(store);
}

template <class Kernel>
void RemakeOperatorT<Kernel>::setStandardDataStores(const LayerList& stores)
{
    m_standardLayers = stores;
    if (stores.empty() || !ensureBuilder())
        return;
    for (DataStore* store : stores)
        if (store != nullptr)
            m_check->addOriginDataStore(store);
}

template <class Kernel>
void RemakeOperatorT<Kernel>::addOperateDataStore(DataStore* store)
{
    if (store != nullptr)
        m_operateLayers.push_back(store);
}

template <class Kernel>
void RemakeOperatorT<Kernel>::addResStandardDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultStandardLayers.push_back(store);
}

template <class Kernel>
void RemakeOperatorT<Kernel>::addResOperateDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultOperateLayers.push_back(store);
}

// The distance is kept twice: the kernel gets its own value, and process() tests m_bufferDistance.
// processLayer() resets the kernel for each feature without passing the distance again, so the
// kernel has to hold it across reset().
template <class Kernel>
void RemakeOperatorT<Kernel>::setBufferDis(double value)
{
    m_bufferDistance = value;
    if (m_kernel != nullptr)
        m_kernel->setBufferDis(value);
}

template <class Kernel>
void RemakeOperatorT<Kernel>::setChangeTopo(bool value)
{
    if (m_kernel != nullptr)
        m_kernel->setChangeTopo(value);
}

template <class Kernel>
void RemakeOperatorT<Kernel>::setProcessMode(char value)
{
    if (m_kernel != nullptr)
        m_kernel->setProcessMode(value);
}

template <class Kernel>
void RemakeOperatorT<Kernel>::setFuzzyTolerance_Source(double value)
{
    if (ensureBuilder())
        m_check->setFuzzyTolerance(value);
}

template <class Kernel>
void RemakeOperatorT<Kernel>::setIntersectionEpsilon_Source(double value)
{
    if (ensureBuilder())
        m_check->setIntersectionEpsilon(value);
}

template <class Kernel>
void RemakeOperatorT<Kernel>::setRedundancyVertexTolerance_Source(double value)
{
    if (ensureBuilder())
        m_check->setRedundancyVertexTolerance(value);
}

template <class Kernel>
bool RemakeOperatorT<Kernel>::process()
{
    LastError::clear();
    if (m_standardLayers.empty())
        return LastError::fail(kRemakeStep, "no standard layer was given");
    if (m_operateLayers.empty())
        return LastError::fail(kRemakeStep, "no operate layer was given");
    // Operate and result layers are paired by index, so the counts have to match before the loop
    // below indexes both lists. Two results for three operate layers stop here, before anything is
    // written.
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
    // One topology serves all operate layers. When the build has left its own message in
    // LastError, that text is passed on as the reason, so the cause is not replaced by the general
    // wording.
    if (!m_check->buildTopology(nullptr, false) || m_check->getTopology() == nullptr)
        return LastError::fail(kRemakeStep, LastError::has() ? LastError::text()
                                                             : std::string("the standard topology cannot be built"));
    for (std::size_t i = 0; i < m_operateLayers.size(); ++i) {
        if (m_operateLayers[i] == nullptr || m_resultOperateLayers[i] == nullptr)
            continue;
        // The first failing layer ends the run. Results already written for earlier layers stay in
        // their stores, as nothing here takes them back.
        if (!processLayer(m_operateLayers[i], m_resultOperateLayers[i])) {
            LastError::addContext(kRemakeStep, "operate layer " + operatorLayerName(m_operateLayers[i]));
            return false;
        }
    }
    return true;
}

// Returns a geometry the caller owns, or nullptr when the feature has none. A single remade line
// is cloned because the list belongs to the kernel, which is reset before the next feature;
// several become one multi line. Both specialisations have to be declared before processLayer() is
// instantiated, as the language requires.
template <>
Geometry* RemakeOperatorT<RefineKernel::LineStringRemake>::remadeGeometry(const Feature& feature)
{
    Geometries::GeoVectorT<LineString*> lines;
    if (feature.GetGeometry() != nullptr)
        Algorithm::GeometryAlgorithm::geometry2LineStringAry(const_cast<Geometry*>(feature.GetGeometry()), lines);
    for (LineString* line : lines)
        m_kernel->addOutLine(line);
    m_kernel->process();
    const RefineKernel::LineStringRemake::LineList& remade = m_kernel->getResLines();
    if (remade.size() == 1)
        return remade[0]->clone();
    if (!remade.empty())
        return Geometries::GeometryFactory::createMultiLineString(remade, false);
    // A line the kernel cannot remake keeps its own course.
    return feature.GetGeometry() != nullptr ? feature.GetGeometry()->clone() : nullptr;
}

// Returns nullptr for a feature without points and for one with a point the kernel has no target
// for; processLayer() then writes nothing for that feature. With three points of which the third
// has no target, the two targets already found are discarded. Otherwise one target gives a point
// and several give a multi point.
template <>
Geometry* RemakeOperatorT<RefineKernel::PointRemake>::remadeGeometry(const Feature& feature)
{
    if (feature.GetGeometry() == nullptr)
        return nullptr;
    Geometries::GeoVectorT<Point*> points;
    Algorithm::GeometryAlgorithm::geometry2PointAry(const_cast<Geometry*>(feature.GetGeometry()), points, false);
    if (points.empty())
        return nullptr;
    for (Point* point : points)
        m_kernel->addOutPoint(*point);
    m_kernel->process();
    Geometries::GeoVectorT<Point> remade;
    for (Point* point : points) {
        Point target;
        // A feature is moved whole or not at all: a part left where it was
        // would tear it from the network it is drawn on.
        if (!m_kernel->getResPoints(*point, target))
            return nullptr;
        remade.push_back(target);
    }
    if (remade.size() == 1)
        return Geometries::GeometryFactory::createPoint(remade[0]);
    return Geometries::GeometryFactory::createMultiPoint(remade);
}

// Reads the whole operate layer first and writes afterwards, so no insert happens while the layer
// is being read. The remade copies of one layer are therefore all held in memory at the same time.
template <class Kernel>
bool RemakeOperatorT<Kernel>::processLayer(DataStore* operate, DataStore* result)
{
    StoreCore::StoreCoreVectorT<Feature*> collected;
    // Reading starts at the layer's beginning whatever read it last.
    operate->ResetReading();
    while (Feature* read = operate->GetNextFeature()) {
        std::unique_ptr<Feature, void (*)(Feature*)> feature(read, Feature::DestroyFeature);
        // The reset clears what the feature before left in the kernel, and the topology is set
        // after it; in the other order the reset could drop the topology again.
        m_kernel->reset();
        m_kernel->setTopology(m_check->getTopology());
        Geometry* geometry = remadeGeometry(*feature);
        if (geometry == nullptr)
            continue;
        Feature* copy = outputCopyOf(*feature, result);
        copy->SetGeometry(geometry, true);
        collected.push_back(copy);
    }
    m_kernel->reset();
    operate->ResetReading();
    DataOperatorFrame frame;
    frame.beginWrite(result);
    return insertAndRelease(result, collected);
}

// The member bodies live in this source file, so a kernel type can be linked from elsewhere only
// if it is instantiated here, after the definitions.
template class RemakeOperatorT<RefineKernel::LineStringRemake>;
template class RemakeOperatorT<RefineKernel::PointRemake>;

DataLineStringRemake* DataLineStringRemake::create()
{
    return new DataLineStringRemake();
}

void DataLineStringRemake::destroy(DataLineStringRemake*& op)
{
    delete op;
    op = nullptr;
}

DataPointRemake* DataPointRemake::create()
{
    return new DataPointRemake();
}

void DataPointRemake::destroy(DataPointRemake*& op)
{
    delete op;
    op = nullptr;
}

} // namespace RefineOps
} // namespace Vel
