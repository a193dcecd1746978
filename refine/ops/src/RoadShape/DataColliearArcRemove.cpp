/*
 * Runs one pass that reads road line layers into a topology, lets a kernel remove collinear arcs
 * and writes the roads to the result layers. The frame member owns the topology reader, and its
 * topology is the object handed from build to kernel to arc builder, so the steps in process()
 * must keep their order. Setters only forward values to the reader, and layers are collected as
 * plain pointers before process() is called. Each failing step ends the run with false.
 */
#include <RefineOps/RoadShape/DataColliearArcRemove.h>

#include "../RoadNetwork/RoadArcExport.h"
#include "RoadShapeBuild.h"

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>

#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace RefineOps {

using OverlayOps::DataSpatialCheck;
using StoreCore::DataStore;
using StoreCore::LastError;

DataColliearArcRemove::DataColliearArcRemove() : m_kernel(RefineKernel::ColliearArcRemove::create()) {}

DataColliearArcRemove::~DataColliearArcRemove() = default;

// Answers null when memory runs out, and also when the kernel or the topology reader could not be
// made. The other methods rely on this: reset() and process() use m_kernel with no null check of
// their own.
DataColliearArcRemove* DataColliearArcRemove::create()
{
    auto* op = new (std::nothrow) DataColliearArcRemove();
    if (op != nullptr && (op->m_kernel == nullptr || op->m_frame.getDataSpatialCheck() == nullptr)) {
        delete op;
        op = nullptr;
    }
    return op;
}

void DataColliearArcRemove::destroy(DataColliearArcRemove*& op)
{
    delete op;
    op = nullptr;
}

void DataColliearArcRemove::reset()
{
    m_frame.emptyReader();
    m_kernel->reset();
}

void DataColliearArcRemove::addLineSourceLayer(DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataColliearArcRemove::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

// Generates one forwarding setter per line below. The value is stored in the reader and not in
// this class, so a new setting needs a reader method of exactly the same name.
#define VEL_COLLINEAR_READER_SETTER(name, type)                                                                \
    void DataColliearArcRemove::name(type value)                                                               \
    {                                                                                                          \
        if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())                                           \
            check->name(value);                                                                                \
    }
VEL_COLLINEAR_READER_SETTER(setFuzzyTolerance, double)
VEL_COLLINEAR_READER_SETTER(setIntersectionEpsilon, double)
VEL_COLLINEAR_READER_SETTER(setRedundancyVertexTolerance, double)
VEL_COLLINEAR_READER_SETTER(setMemeoryLinkFIDs, bool)
VEL_COLLINEAR_READER_SETTER(setLinkArcStyle, unsigned char)
VEL_COLLINEAR_READER_SETTER(setTopoProcessType, std::uint64_t)
VEL_COLLINEAR_READER_SETTER(setImportTopoConnectionString, const char*)
VEL_COLLINEAR_READER_SETTER(setExportTopoConnectionString, const char*)
#undef VEL_COLLINEAR_READER_SETTER

bool DataColliearArcRemove::process()
{
    LastError::clear();
    // Checked before the build, so a bad pairing of source and result layers costs no reading.
    if (!checkArcResultLayers(m_sources, m_results))
        return false;
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (!buildRoadShapeTopology(check, m_sources))
        return LastError::fail("collinear arcs", LastError::has() ? LastError::text()
                                                                   : std::string("no topology has been built"));
    m_kernel->setLineTopology(m_frame.getTopology());
    // The kernel refuses only a buffer distance of 0 or less: nothing could
    // be measured, and writing the roads unchanged would hide that.
    if (!m_kernel->process())
        return LastError::fail("collinear arcs", "the buffer distance must be above 0");
    // Must follow the kernel run, since the topology is changed by then. The builder below takes
    // the same frame topology, so the kernel's work reaches the roads only through that shared
    // object.
    if (!writeTopologyStore(check))
        return false;
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_sources);
    builder.setResultLayers(m_results);
    builder.setTopology(m_frame.getTopology());
    builder.setIdentityWithNameID(false);
    builder.setRestuctEntity(true);
    builder.setArcEntityStyle(1);
    return runArcBuilder(builder);
}

} // namespace RefineOps
} // namespace Vel
