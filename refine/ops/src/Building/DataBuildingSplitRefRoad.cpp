/*
 * Splits building polygons along the road lines that meet them and writes the pieces as new
 * features. process pairs building and result layers by position, processLayer reads one building
 * layer block by block, splitPart cuts one polygon, and addRoadsOf feeds the kernel the roads
 * found around it. One kernel is shared by all of this, so splitPart empties it before and after
 * each polygon. Layers and settings have to be in place before process is called. A polygon that
 * no road cuts is still written, uncut.
 */
#include <RefineOps/Building/DataBuildingSplitRefRoad.h>

#include "../Frame/DataOperatorWrite.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <RefineKernel/PolygonAnalysis/BuildingSplitRefRoad.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>

#include <new>
#include <string>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

const char* const kBuildingSplitStep = "building split along roads";

// Null passes through as false, so callers can hand over a feature's geometry unchecked.
// Multi-polygons are accepted because processLayer breaks them into single polygons before the
// split.
bool buildingSplitIsPolygonal(const Geometry* geometry)
{
    return geometry != nullptr && (geometry->getGeometryType() == Geometries::GeometryType_Polygon
                                   || geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon);
}

// Lets addRoadsOf pass over points, areas and missing geometry in a road layer; multi-lines are
// broken into single lines there.
bool buildingSplitIsLinear(const Geometry* geometry)
{
    return geometry != nullptr && (geometry->getGeometryType() == Geometries::GeometryType_LineString
                                   || geometry->getGeometryType() == Geometries::GeometryType_MultiLineString);
}

} // namespace

DataBuildingSplitRefRoad::DataBuildingSplitRefRoad() : m_kernel(RefineKernel::BuildingSplitRefRoad::create()) {}

DataBuildingSplitRefRoad::~DataBuildingSplitRefRoad()
{
    reset();
}

// Returns null when there is no memory for the object. A missing kernel does not make this fail:
// the setters then skip it and process reports it.
DataBuildingSplitRefRoad* DataBuildingSplitRefRoad::create()
{
    return new (std::nothrow) DataBuildingSplitRefRoad();
}

// Takes the pointer by reference and sets it to null, so the caller is not left holding a deleted
// object; a null pointer is accepted.
void DataBuildingSplitRefRoad::destroy(DataBuildingSplitRefRoad*& op)
{
    delete op;
    op = nullptr;
}

// Drops the layer lists without deleting the stores they point to. The line width and the width
// field name are kept for the next run.
void DataBuildingSplitRefRoad::reset()
{
    m_buildingLayers.clear();
    m_roadLayers.clear();
    m_resultLayers.clear();
    if (m_kernel != nullptr)
        m_kernel->reset();
}

// A null name leaves the earlier field name in place.
void DataBuildingSplitRefRoad::setLineWidthFieldName(const char* name)
{
    if (name != nullptr)
        m_lineWidthFieldName = name;
}

void DataBuildingSplitRefRoad::setLineWidth(double width)
{
    // The width is kept here as well as in the kernel, because splitPart sets it again after each
    // kernel reset.
    m_lineWidth = width;
    if (m_kernel != nullptr)
        m_kernel->setLineWidth(width);
}

// The value goes straight to the kernel and no copy is kept in this class; without a kernel the
// call does nothing. The four setters below work the same way.
void DataBuildingSplitRefRoad::setFuzzyTolerance(double value)
{
    if (m_kernel != nullptr)
        m_kernel->setFuzzyTolerance(value);
}

void DataBuildingSplitRefRoad::setIntersectionEpsilon(double value)
{
    if (m_kernel != nullptr)
        m_kernel->setIntersectionEpsilon(value);
}

void DataBuildingSplitRefRoad::setRedundancyVertexTolerance(double value)
{
    if (m_kernel != nullptr)
        m_kernel->setRedundancyVertexTolerance(value);
}

void DataBuildingSplitRefRoad::setCutLengthEpsilon(double value)
{
    if (m_kernel != nullptr)
        m_kernel->setCutLengthEpsilon(value);
}

void DataBuildingSplitRefRoad::setCutLengthRatioEpsilon(double value)
{
    if (m_kernel != nullptr)
        m_kernel->setCutLengthRatioEpsilon(value);
}

bool DataBuildingSplitRefRoad::process()
{
    LastError::clear();
    if (m_buildingLayers.empty())
        return LastError::fail(kBuildingSplitStep, "no building layer was given");
    if (m_roadLayers.empty())
        return LastError::fail(kBuildingSplitStep, "no road layer was given");
    if (m_resultLayers.empty())
        return LastError::fail(kBuildingSplitStep, "no result layer was given");
    // Building layer i writes into result layer i, so the counts must match: 3 building layers
    // with 2 result layers stop here before anything is read.
    if (m_resultLayers.size() != m_buildingLayers.size())
        return LastError::fail(kBuildingSplitStep, std::to_string(m_resultLayers.size()) + " result layers for "
                                                       + std::to_string(m_buildingLayers.size()) + " building layers");
    if (m_kernel == nullptr)
        return LastError::fail(kBuildingSplitStep, "no memory for the kernel");
    for (std::size_t i = 0; i < m_buildingLayers.size(); ++i) {
        // A null on either side skips that pair only; the other pairs still run and the skip is
        // not an error.
        if (m_buildingLayers[i] == nullptr || m_resultLayers[i] == nullptr)
            continue;
        if (!processLayer(m_buildingLayers[i], m_resultLayers[i])) {
            // processLayer has failed by now, so this adds which building layer was being worked
            // on. The layers after it are not processed.
            LastError::addContext(kBuildingSplitStep, "building layer " + operatorLayerName(m_buildingLayers[i]));
            return false;
        }
    }
    return true;
}

// Copies are collected per block and inserted before the next block is read, so memory grows with
// the block and not with the layer. Features without polygon geometry get no output at all.
bool DataBuildingSplitRefRoad::processLayer(DataStore* buildings, DataStore* result)
{
    DataOperatorFrame frame;
    frame.beginWrite(result);
    StoreCoreVectorT<int> fids;
    StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(buildings);
    reader.resetReading(false);
    while (reader.getNextBlock(fids, features)) {
        StoreCoreVectorT<Feature*> out;
        for (Feature* feature : features) {
            if (feature == nullptr || !buildingSplitIsPolygonal(feature->GetGeometry()))
                continue;
            Geometries::GeoVectorT<const Geometry*> parts;
            // Each polygon of a multi-polygon is split on its own and becomes at least one
            // feature. A building of 3 polygons where one is cut in 2 and the others are untouched
            // gives 2 + 1 + 1 = 4 output features.
            Algorithm::GeometryUtil::getPureGeometry(feature->GetGeometry(), Geometries::GeometryType_Polygon, parts);
            for (const Geometry* part : parts)
                splitPart(*feature, static_cast<const Geometries::Polygon*>(part), result, out);
        }
        // Every insert is checked: a building lost in a refused write would
        // leave a hole in the map that the run reported as done.
        if (!insertAndRelease(result, out))
            return false;
    }
    return true;
}

// Appends one output feature per piece to out, which the caller inserts and releases. Needs a
// kernel, which process has checked.
void DataBuildingSplitRefRoad::splitPart(const Feature& building, const Geometries::Polygon* part,
                                         DataStore* result, StoreCoreVectorT<Feature*>& out)
{
    // The reset removes the lines and results of the previous polygon, which would otherwise cut
    // this one too. The default width must be set before addRoadsOf adds lines that rely on it.
    m_kernel->reset();
    m_kernel->setLineWidth(m_lineWidth);
    bool anyRoad = false;
    for (DataStore* roads : m_roadLayers)
        if (roads != nullptr && addRoadsOf(roads, part))
            anyRoad = true;
    StoreCoreVectorT<const Geometry*> pieces;
    // With no road found the kernel is not run at all, and the part goes on to the fallback below.
    if (anyRoad) {
        m_kernel->setPolygon(part);
        if (m_kernel->dealSplit())
            for (Geometries::Polygon* piece : m_kernel->getResPolygons())
                if (piece != nullptr)
                    pieces.push_back(piece);
    }
    // Covers no roads, a failed split and a split without results alike: the uncut part becomes
    // the only piece, so the building is not lost from the result.
    if (pieces.empty())
        pieces.push_back(part);
    for (const Geometry* piece : pieces) {
        // The building's values by field name, so a result made with
        // other field positions keeps them.
        Feature* copy = outputCopyOf(building, result);
        // The piece belongs to the kernel or to the source building, so the output feature gets
        // its own clone.
        copy->SetGeometry(piece->clone(), true);
        out.push_back(copy);
    }
    // Must stay after the copy loop, since the pieces are the kernel's own result polygons.
    m_kernel->reset();
}

// True means that the query found features meeting the part, even if none of them turns out to be
// a line. The split may then yield nothing, which splitPart handles by keeping the part whole.
bool DataBuildingSplitRefRoad::addRoadsOf(DataStore* roads, const Geometries::Polygon* part)
{
    StoreCoreVectorT<int> fids =
        StoreTools::DataStoreFilter::spatialFilterQuery(roads, part, StoreCore::SpatialOperations_Intersects, false);
    if (fids.empty())
        return false;
    // Looked up for each road layer, as the same field can sit at another position in the next
    // one.
    const int widthField = findFieldIndex(roads, m_lineWidthFieldName.c_str());
    OperatorFetchedFeatures fetched;
    roads->GetFeature(fids, fetched.list);
    for (Feature* road : fetched.list) {
        if (road == nullptr || !buildingSplitIsLinear(road->GetGeometry()))
            continue;
        // A road without a number in its field (none, 0, below 0 or a text
        // that reads as no number) is cut at the default width.
        double width = -1;
        if (!fieldNumber(*road, widthField, width, true))
            width = -1;
        Geometries::GeoVectorT<const Geometry*> lines;
        Algorithm::GeometryUtil::getPureGeometry(road->GetGeometry(), Geometries::GeometryType_LineString, lines);
        for (const Geometry* line : lines) {
            // A road with 12 in its field is added with width 12, while one with 0 goes in without
            // a width of its own and takes the one from setLineWidth. Both kinds can be mixed in
            // one split.
            if (width > 0)
                m_kernel->addLine(static_cast<const Geometries::LineString*>(line), width);
            else
                m_kernel->addLine(static_cast<const Geometries::LineString*>(line));
        }
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
