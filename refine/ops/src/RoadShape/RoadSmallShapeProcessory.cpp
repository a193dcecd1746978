/*
 * Runs a small-shape kernel over a road topology, either to process the shapes or to classify
 * strokes, and exports the outcome. The layer holder owns the reader and the topology, while this
 * class keeps the kernel, the restrict stores and the flag field names. process() builds, resets
 * and feeds the kernel, runs it in the chosen mode and ends in exportResultData(). Restrict stores
 * are turned into layer ids both for the kernel and for the export, so the two agree.
 */
#include <RefineOps/RoadShape/RoadSmallShapeProcessory.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <StoreCore/LastError.h>

#include <cstdint>
#include <new>

namespace Vel {
namespace RefineOps {

using OverlayOps::DataSpatialCheck;
using StoreCore::LastError;

RoadSmallShapeProcessory::RoadSmallShapeProcessory() : m_kernel(RefineKernel::RoadSmallShapeProcessor::create()) {}

RoadSmallShapeProcessory::~RoadSmallShapeProcessory()
{
    reset();
}

// An operator lacking its kernel or topology reader is deleted again, so callers need to test only
// for null.
RoadSmallShapeProcessory* RoadSmallShapeProcessory::create()
{
    auto* op = new (std::nothrow) RoadSmallShapeProcessory();
    if (op != nullptr && (op->m_kernel == nullptr || op->m_layers.getDataSpatialCheck() == nullptr)) {
        delete op;
        op = nullptr;
    }
    return op;
}

void RoadSmallShapeProcessory::destroy(RoadSmallShapeProcessory*& op)
{
    delete op;
    op = nullptr;
}

// Clears layers, kernel state, flag fields and restrict stores, so the operator must be given its
// layers again before another run. The mode and the other settings held here are not touched.
void RoadSmallShapeProcessory::reset()
{
    m_layers.clear();
    if (m_kernel != nullptr)
        m_kernel->reset();
    m_flagFields.clear();
    m_restrictStores.clear();
}

// Each generated setter passes its value to the layer holder's reader. The third macro argument is
// the expression passed on, which lets setTopoProcessType widen its int to the type the reader
// takes.
#define VEL_SMALL_SHAPE_READER_SETTER(name, type, argument)                                                    \
    void RoadSmallShapeProcessory::name(type value)                                                            \
    {                                                                                                          \
        if (DataSpatialCheck* check = m_layers.getDataSpatialCheck())                                          \
            check->name(argument);                                                                             \
    }
VEL_SMALL_SHAPE_READER_SETTER(addNameFields, const char*, value)
VEL_SMALL_SHAPE_READER_SETTER(setImportTopoConnectionString, const char*, value)
VEL_SMALL_SHAPE_READER_SETTER(setExportTopoConnectionString, const char*, value)
VEL_SMALL_SHAPE_READER_SETTER(setMemeoryLinkFIDs, bool, value)
VEL_SMALL_SHAPE_READER_SETTER(setLinkArcStyle, unsigned char, value)
VEL_SMALL_SHAPE_READER_SETTER(setTopoProcessType, int, static_cast<std::uint64_t>(value))
#undef VEL_SMALL_SHAPE_READER_SETTER

void RoadSmallShapeProcessory::addFlagField(const char* name)
{
    // Null and empty names are dropped, so each name kept here counts as one field when the flag
    // texts are made.
    if (name != nullptr && *name != '\0')
        m_flagFields.emplace_back(name);
}

bool RoadSmallShapeProcessory::process()
{
    LastError::clear();
    if (!m_layers.build())
        return false;
    if (m_kernel == nullptr)
        m_kernel.reset(RefineKernel::RoadSmallShapeProcessor::create());
    if (m_kernel == nullptr)
        return LastError::fail("road small shapes", "the kernel cannot be made");
    // The kernel is reset before it runs again: its arc index may hold arcs
    // of the topology the build replaced. The restrict ids are told below.
    m_kernel->reset();
    m_kernel->setTopology(m_layers.getTopology());
    // The ids are worked out at each run from the current layer positions, so they stay right when
    // layers were added after a store was marked.
    for (int id : m_layers.layerIDsOf(m_restrictStores))
        m_kernel->addRistrictLayerID(id);
    const bool ran = m_classifyStroke ? m_kernel->classifyStroke() : m_kernel->process();
    if (!ran)
        return LastError::fail("road small shapes", "the kernel refused to run on the topology");
    return exportResultData();
}

// Checks what is needed for writing in order, so the error names the first thing missing. The last
// check matters because exportRoads() would report success with nothing written if all line layers
// were restricted.
bool RoadSmallShapeProcessory::exportResultData()
{
    if (m_layers.getLineLayers().empty())
        return LastError::fail("road layers", "no line layer was given");
    if (m_layers.getOutputLayers().empty())
        return LastError::fail("road layers", "no output layer was given");
    const std::set<int> restrictIds = m_layers.layerIDsOf(m_restrictStores);
    if (!m_layers.hasRoadsToWrite(restrictIds))
        return LastError::fail("road layers", "every line layer is a restrict layer");
    // The topology comes from the kernel, and a null one is refused by exportRoads(). Flag fields
    // are passed only in stroke mode; a null pointer there means a plain export.
    return m_layers.exportRoads(m_kernel != nullptr ? m_kernel->getTopology() : nullptr, restrictIds,
                                m_restructEntity, m_classifyStroke ? &m_flagFields : nullptr);
}

} // namespace RefineOps
} // namespace Vel
