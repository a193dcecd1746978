/*
 * Runs the kernel's arc feature repair on a topology built from the source layers and rebuilds the
 * repaired arcs into the result layers. Void name ids and the angle epsilon go straight to the
 * kernel, so set them before process. The order is buildTopology, process, exportResult, and the
 * export takes its topology from the kernel, not from the builder.
 */
#include <HydroOps/Wrappers/DataRepairEntityInfo.h>

#include "RiverWrapperWriting.h"

#include <HydroKernel/Identity/RepairEntityInfo.h>

#include <new>

namespace Vel {
namespace HydroOps {

DataRepairEntityInfo::DataRepairEntityInfo() : m_core(RiverTopologyBuilder::Made::withFirstSource, StoredTopologySettings())
{
}

DataRepairEntityInfo::~DataRepairEntityInfo() = default;

DataRepairEntityInfo* DataRepairEntityInfo::create() { return new (std::nothrow) DataRepairEntityInfo(); }

void DataRepairEntityInfo::destroy(DataRepairEntityInfo*& object)
{
    delete object;
    object = nullptr;
}

DataRepairEntityInfo* DataRepairEntityInfo::clone() const { return create(); }
void DataRepairEntityInfo::dispose() { delete this; }

void DataRepairEntityInfo::setVoidNameIDs(Algorithm::AlgorithmVectorT<int>& ids) { m_core.kernel()->setVoidNameIDs(ids); }
void DataRepairEntityInfo::setAngleEpsilon(double value) { m_core.kernel()->setAngleEpsilon(value); }

void DataRepairEntityInfo::process()
{
    m_core.runKernel([](HydroKernel::RepairEntityInfo& kernel) { kernel.repairArcFeature(); });
}

bool DataRepairEntityInfo::exportResult()
{
    // A null topology answers false even without result layers; with a topology and an empty
    // m_dst, riverArcRebuild answers true and writes nothing.
    RiverArcRebuild job;
    job.subject = "river entity repair";
    job.topology = m_core.kernel()->getTopology();
    job.sources = m_core.sources();
    job.results = m_dst;
    job.identityWithNameID = true;
    job.restructEntity = false;
    return riverArcRebuild(job);
}

void DataRepairEntityInfo::buildTopology()
{
    m_core.build<true>();
}

} // namespace HydroOps
} // namespace Vel
