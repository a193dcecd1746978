/*
 * Links contour lines across cracks and writes the result to the output layers. process clones the
 * line parts of the source layers into a spatial index under their feature id and layer number,
 * and hands those with an elevation to the linker together with the partition polygons. The linker
 * then works on that index, and what the index holds afterwards is what gets written. The clones
 * are raw pointers shared by index, linker and lists, so releaseGeometries is the one place that
 * frees them, before a run, after it and on failure.
 */
#include <RefineOps/Contour/DataCrackContourLink.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/GeometryFactory.h>
#include <OverlayOps/geometry/DataGeometryOutput.h>
#include <OverlayOps/operator/OperatorFrame.h>
#include <RefineKernel/ContourLink/CrackContourLink.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <new>
#include <unordered_set>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

DataCrackContourLink* DataCrackContourLink::create()
{
    return new (std::nothrow) DataCrackContourLink();
}

void DataCrackContourLink::destroy(DataCrackContourLink*& op)
{
    delete op;
    op = nullptr;
}

DataCrackContourLink::DataCrackContourLink()
    : m_index(CartoKernel::GeometryRTree::create()), m_link(RefineKernel::CrackContourLink::create())
{
}

// The containers hold raw pointers, so the geometries have to be freed here, while the index and
// the linker still exist.
DataCrackContourLink::~DataCrackContourLink()
{
    releaseGeometries();
}

void DataCrackContourLink::reset()
{
    m_sources.clear();
    m_outputs.clear();
    m_partitionLayers.clear();
    releaseGeometries();
}

// Null stores are dropped, so process can use each entry unchecked. Positions count accepted
// stores: after A, null, B, the layer number of B is 1.
void DataCrackContourLink::addSourceDataStore(DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataCrackContourLink::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

void DataCrackContourLink::addRestrictDataStore(DataStore* store)
{
    if (store != nullptr)
        m_partitionLayers.push_back(store);
}

// Like the other setters below, this does nothing when the linker could not be made; process then
// reports that failure.
void DataCrackContourLink::setProcessMode(unsigned char mode)
{
    if (m_link != nullptr)
        m_link->setProcessMode(mode);
}

void DataCrackContourLink::setContourInterval(double value)
{
    if (m_link != nullptr)
        m_link->setContourInterval(value);
}

void DataCrackContourLink::setBufferDistance(double value)
{
    if (m_link != nullptr)
        m_link->setBufferDistance(value);
}

void DataCrackContourLink::setPartitionBuffer(double value)
{
    if (m_link != nullptr)
        m_link->setPartitionBuffer(value);
}

void DataCrackContourLink::setFuzzyTolerance(double value)
{
    if (m_link != nullptr)
        m_link->setFuzzyTolerance(value);
}

void DataCrackContourLink::setIntersectionEpsilon(double value)
{
    if (m_link != nullptr)
        m_link->setIntersectionEpsilon(value);
}

void DataCrackContourLink::setRedundancyVertexTolerance(double value)
{
    if (m_link != nullptr)
        m_link->setRedundancyVertexTolerance(value);
}

void DataCrackContourLink::releaseGeometries()
{
    // The linker first lets go of what it took out of the index; what the
    // index still holds (copies left in place, joined lines) is released
    // once each, whoever made it.
    if (m_link != nullptr)
        m_link->reset();
    // The set is shared by both loops, so a partition polygon that is also in the index is not
    // freed a second time.
    std::unordered_set<Geometry*> released;
    if (m_index != nullptr) {
        CartoKernel::GeometryRTree::GeometryList indexed;
        // The pointers are fetched before the index is cleared, since afterwards it could no
        // longer list them, and the index is emptied before they are freed so that it holds no
        // dangling entries.
        m_index->search(indexed);
        m_index->clear();
        for (Geometry* g : indexed)
            if (released.insert(g).second)
                GeometryFactory::destoryGeometry(g);
    }
    // Copies never indexed are the run's alone.
    m_contours.clear();
    for (Geometry* g : m_partitions)
        if (released.insert(g).second)
            GeometryFactory::destoryGeometry(g);
    m_partitions.clear();
}

bool DataCrackContourLink::process()
{
    LastError::clear();
    if (m_sources.empty())
        return LastError::fail("crack-contour linking", "no contour layer was given");
    if (m_outputs.empty())
        return LastError::fail("crack-contour linking", "no output layer was given");
    if (m_index == nullptr || m_link == nullptr)
        return LastError::fail("crack-contour linking", "the index or the linker could not be made");
    // Without an elevation field the layers are copied unchanged, yet the run still ends through
    // LastError::fail: the caller gets a message even though the outputs were filled. The layers
    // are paired with the outputs in the same way as for a linked run.
    if (m_elevationField.empty()) {
        for (std::size_t i = 0; i < m_sources.size(); ++i)
            if (!copyWholeLayer(m_sources[i], pairedLayer(LayerPairing::clamped, i, m_sources.size(), m_outputs)))
                return false;
        return LastError::fail("crack-contour linking", "no elevation field was given: the contours were copied");
    }
    releaseGeometries();

    for (std::size_t i = 0; i < m_sources.size(); ++i)
        if (!collectContours(m_sources[i], static_cast<int>(i))) {
            releaseGeometries();
            return false;
        }
    if (m_contours.empty()) {
        releaseGeometries();
        return LastError::fail("crack-contour linking", "no contour line with the elevation field was found");
    }
    for (DataStore* layer : m_partitionLayers) {
        const bool read = OverlayOps::readBlocks(layer, nullptr, [&](int, Feature& feature) {
            // The clone goes into m_partitions first, which owns it; the linker receives the same
            // pointer and must let go of it before it is freed.
            m_partitions.push_back(feature.GetGeometry()->clone());
            m_link->addPartitionPolygon(m_partitions.back());
            return true;
        });
        if (!read) {
            releaseGeometries();
            return false;
        }
    }
    m_link->setGeometryRTree(m_index.get());
    m_link->process();

    OverlayOps::DataGeometryOutput output;
    output.setSourceLayers(m_sources);
    output.setResultLayers(pairedLayerList(LayerPairing::clamped, m_sources.size(), m_outputs));
    CartoKernel::GeometryRTree::GeometryList found;
    m_index->search(found);
    // Entries without a feature id and layer of 0 or more are not written, but are still released
    // below.
    for (Geometry* g : found) {
        int fid = -1;
        int layer = -1;
        if (m_index->search(g, fid, layer) && fid >= 0 && layer >= 0)
            output.addGeometry(g, fid, layer);
    }
    // An index left empty counts as success without calling the writer.
    const bool written = found.empty() || output.outPutGeometry();
    // The output was handed the raw pointers, so it is reset before they are freed.
    output.reset();
    releaseGeometries();
    return written;
}

// Layers without a schema, a line type or the elevation field are skipped with true, not treated
// as errors. If that leaves no contour at all, process fails on the empty list. A false result
// comes from readBlocks alone.
bool DataCrackContourLink::collectContours(DataStore* source, int layerIndex)
{
    const StoreCore::FeatureSchema* schema = source->GetFeatureSchema();
    if (schema == nullptr)
        return true;
    const Geometries::GeometryType type = schema->GetGeomType();
    if (type != Geometries::GeometryType_LineString && type != Geometries::GeometryType_MultiLineString)
        return true;
    const int field = findFieldIndex(source, m_elevationField.c_str());
    if (field < 0)
        return true;
    return OverlayOps::readBlocks(source, nullptr, [&](int fid, Feature& feature) {
        double elevation = 0;
        // A contour without a readable elevation is indexed, and so written
        // back, but never linked.
        const bool hasElevation = fieldNumber(feature, field, elevation, true);
        // Parts are indexed one by one under the feature's id: a feature 7 with three lines in
        // layer 0 gives three entries, each with id 7 and layer 0. The elevation is read once and
        // shared by them.
        Geometries::GeoVectorT<const Geometry*> parts;
        Algorithm::GeometryUtil::getSingleGeometry(feature.GetGeometry(), parts);
        for (const Geometry* part : parts) {
            if (part == nullptr || part->getGeometryType() != Geometries::GeometryType_LineString)
                continue;
            Geometry* copy = part->clone();
            m_contours.push_back(copy);
            // The layer number is the source's position in m_sources, the same order in which
            // process passes the source and result layers to the output.
            m_index->insert(copy, fid, layerIndex);
            if (hasElevation)
                m_link->addGeometryElevation(copy, elevation);
        }
        return true;
    });
}

} // namespace RefineOps
} // namespace Vel
