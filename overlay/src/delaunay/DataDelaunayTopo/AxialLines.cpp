#include <OverlayOps/delaunay/DataDelaunayTopo.h>

#include "DelaunayStoreFrame.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <IO/StringConvert.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {

using Algorithm::DelaunayTopology;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::MultiLineString;
using Geometries::Polygon;
using GeosBridge::GeometryPreparedAlgo;
using GeosBridge::PreparedGeometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using DelaunayStoreFrame::FeaturePtr;
using DelaunayStoreFrame::GeometryPtr;
using DelaunayStoreFrame::ResultWriter;
using DelaunayStoreFrame::layerType;
using DelaunayStoreFrame::storeLabel;

namespace {

const char* const kAxialOperation = "extractAxialSkeletonLines";

struct AxialPreparedDeleter {
    void operator()(PreparedGeometry* prepared) const { GeometryPreparedAlgo::destroy(prepared); }
};
typedef std::unique_ptr<PreparedGeometry, AxialPreparedDeleter> AxialPreparedPtr;

// Densification around the gaps: the spacing is half the width; the
// factors and mode are the ones the gap triangles are tuned to.
const double kDensityMinFactor = 1.2;
const double kDensityMaxFactor = 2.0;
const char kDensityMode = 127;

// One triangulation of the polygons of a run, from which the gap triangles
// between them are read.
class AxialRun {
public:
    explicit AxialRun(double width) : m_half(width / 2) {}

    // Adds a copy (densified when the width bounds the gaps); its running
    // number is the attribute of its vertices.
    void add(const Geometry* geometry)
    {
        GeometryPtr copy(m_half > 0 ? Algorithm::GeometryAlgorithm::densityGeometry(
                                          geometry, m_half, kDensityMinFactor, kDensityMaxFactor, kDensityMode)
                                    : geometry->clone());
        if (copy == nullptr)
            return;
        m_topology.addGeometry(copy.get(), static_cast<double>(m_copies.size()), true, false);
        m_copies.push_back(std::move(copy));
    }

    // The lines through the gap triangles; null when there are none.
    MultiLineString* lines()
    {
        if (m_copies.empty())
            return nullptr;
        m_topology.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true, nullptr);
        unflagInside();
        m_copies.clear();
        if (m_half > 0)
            m_topology.setTriangleFlagMore(m_half, true, false, 0, true);
        m_topology.setTriangleFlagBridge(false, true, false);
        // One tree per connected group of gap triangles: a single tree from
        // the extractor's default start would give the lines of one gap
        // only. No trimming and no extension to the outlines either way.
        return Algorithm::PolygonSkeletonExtractor::extractSkeletonLines(&m_topology, false, true);
    }

private:
    // The triangles whose centre lies inside a polygon lose their flag: the
    // polygons whose envelopes hold the centre, from an R-tree, each tested
    // as its prepared form would test it, so that each triangle meets only
    // the polygons around it.
    void unflagInside()
    {
        std::vector<const Polygon*> polygons;
        for (const GeometryPtr& copy : m_copies)
            collectPolygons(copy.get(), polygons);
        Algorithm::RTree<unsigned long long, double, 2, double, 8, 4> index;
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            const Geometries::Envelope box = polygons[i]->getEnvelope();
            const double low[2] = {box.getMinX(), box.getMinY()};
            const double high[2] = {box.getMaxX(), box.getMaxY()};
            index.insertRect(low, high, i);
        }
        std::vector<AxialPreparedPtr> prepared(polygons.size());
        std::vector<unsigned long long> near;
        for (TriTopoPolygon* triangle : m_topology.getTriTopoPolygons()) {
            if (triangle == nullptr || !triangle->getFlag())
                continue;
            const Geometries::Point centre = triangle->getCenter();
            const double at[2] = {centre.getX(), centre.getY()};
            near.clear();
            index.searchRect(at, at, near);
            std::sort(near.begin(), near.end());
            for (unsigned long long i : near) {
                if (contains(polygons[i], prepared[i], centre)) {
                    triangle->setFlag(false);
                    break;
                }
            }
        }
    }

    static bool contains(const Polygon* polygon, AxialPreparedPtr& prepared, const Geometries::Point& centre)
    {
        const int answer = GeometryPreparedAlgo::polygonContainsPoint(polygon, centre);
        if (answer >= 0)
            return answer == 1;
        if (prepared == nullptr)
            prepared.reset(GeometryPreparedAlgo::create(polygon));
        GeometryPtr point(GeometryFactory::createPoint(centre));
        return prepared != nullptr && GeometryPreparedAlgo::preparedcontains(prepared.get(), point.get());
    }

    static void collectPolygons(const Geometry* geometry, std::vector<const Polygon*>& polygons)
    {
        if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
            polygons.push_back(static_cast<const Polygon*>(geometry));
        } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
            const Geometries::MultiPolygon* members = static_cast<const Geometries::MultiPolygon*>(geometry);
            for (std::uint64_t i = 0; i < members->getCount(); ++i) {
                if (members->getPolygon(i) != nullptr)
                    polygons.push_back(members->getPolygon(i));
            }
        }
    }

    double m_half;
    DelaunayTopology m_topology;
    std::vector<GeometryPtr> m_copies;
};

// Extracts the run's lines and writes them through the template; nothing
// is left written when a write fails.
bool writeAxialRun(AxialRun& run, Feature* carrier, DataStore* output)
{
    if (carrier == nullptr)
        return LastError::fail(kAxialOperation, "no feature to take the attribute values from");
    GeometryPtr lines(run.lines());
    MultiLineString* members = static_cast<MultiLineString*>(lines.get());
    if (members == nullptr || members->getCount() == 0)
        return LastError::fail(kAxialOperation, "the gaps between the polygons give no axial line");
    ResultWriter writer(kAxialOperation, output);
    DelaunayStoreFrame::IndexUpkeepOff upkeep(output);
    for (std::uint64_t i = 0; i < members->getCount(); ++i) {
        Geometries::LineString* line = members->getLineString(i);
        if (line != nullptr && !writer.write(carrier, line, false)) {
            writer.abandon();
            return false;
        }
    }
    return true;
}

bool axialCheckLayers(DataStore* input, DataStore* output)
{
    if (input == nullptr)
        return LastError::fail(kAxialOperation, "no input layer");
    if (output == nullptr)
        return LastError::fail(kAxialOperation, "no output layer");
    if (layerType(input) != Geometries::GeometryType_Polygon)
        return LastError::fail(std::string(kAxialOperation) + ": " + storeLabel("input layer", input),
                               "not a polygon layer");
    if (layerType(output) != Geometries::GeometryType_LineString)
        return LastError::fail(std::string(kAxialOperation) + ": " + storeLabel("output layer", output),
                               "not a line layer");
    return true;
}

// Whether the schema has the field under its UTF-8 name or, for a schema
// in the data code page, under the converted one.
bool axialHasField(const StoreCore::FeatureSchema* schema, const char* fieldName)
{
    if (schema->GetStringEncoding() == StoreCore::Encoding_UTF8)
        return schema->GetFieldIndex(fieldName) >= 0;
    char* converted = IO::StringConvert::convertUTF8_To_Ascii(fieldName);
    const bool found = schema->GetFieldIndex(converted != nullptr ? converted : "") >= 0;
    IO::StringConvert::freeString(converted);
    return found;
}

StoreCore::StoreCoreVectorT<int> axialGroupFids(const char* text)
{
    StoreCore::StoreCoreVectorT<int> fids;
    std::string digits;
    for (const char* c = text;; ++c) {
        if (*c == ',' || *c == '\0') {
            if (!digits.empty())
                fids.push_back(std::atoi(digits.c_str()));
            digits.clear();
            if (*c == '\0')
                break;
        } else {
            digits += *c;
        }
    }
    return fids;
}

} // namespace

bool DataDelaunayTopo::extractAxialSkeletonLines(DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                                 DataStore* output, double width)
{
    if (!axialCheckLayers(input, output))
        return false;
    StoreCore::StoreCoreVectorT<int> selection;
    if (!DelaunayStoreFrame::makeSelection(kAxialOperation, input, fids, selection))
        return false;
    AxialRun run(width);
    // The template is the selection's first feature, not the layer's.
    FeaturePtr carrier;
    DelaunayStoreFrame::readSelection(input, selection, [&](Feature* feature) {
        if (carrier == nullptr)
            carrier.reset(feature->CloneWithoutGeometry());
        if (feature->GetGeometry() != nullptr)
            run.add(feature->GetGeometry());
        return true;
    });
    return writeAxialRun(run, carrier.get(), output);
}

bool DataDelaunayTopo::extractAxialSkeletonLines(DataStore* input, const char* fieldName, DataStore* output,
                                                 double width)
{
    if (input == nullptr || fieldName == nullptr || output == nullptr)
        return LastError::fail(kAxialOperation, "no input layer, field name or output layer");
    if (input->GetConnection() == nullptr)
        return LastError::fail(std::string(kAxialOperation) + ": " + storeLabel("input layer", input),
                               "no connection");
    if (output->GetConnection() == nullptr || !output->GetConnection()->GetAccessUpdate())
        return LastError::fail(std::string(kAxialOperation) + ": " + storeLabel("output layer", output),
                               "not open for update");
    const StoreCore::FeatureSchema* schema = input->GetFeatureSchema();
    if (schema == nullptr)
        return LastError::fail(std::string(kAxialOperation) + ": " + storeLabel("input layer", input), "no schema");
    if (!axialHasField(schema, fieldName))
        return extractAxialSkeletonLines(input, StoreCore::StoreCoreVectorT<int>(), output, width);

    StoreCore::StoreCoreVectorT<int> counts;
    StoreCore::StoreCoreVectorT<char*> fidTexts;
    StoreCore::StoreCoreVectorT<char*> values =
        StoreTools::DataStoreFilter::classifyField(input, fieldName, counts, fidTexts, -1);
    bool allDone = true;
    std::string firstReason;
    for (char* text : fidTexts) {
        const StoreCore::StoreCoreVectorT<int> group = axialGroupFids(text != nullptr ? text : "");
        if (group.empty())
            continue;
        // Every group runs; the answer tells whether one failed, with the
        // first failure's reason.
        if (!extractAxialSkeletonLines(input, group, output, width) && allDone) {
            allDone = false;
            firstReason = LastError::text();
        }
    }
    for (char* text : values)
        StoreTools::DataStoreFilter::freeString(text);
    for (char* text : fidTexts)
        StoreTools::DataStoreFilter::freeString(text);
    if (!allDone)
        LastError::set(firstReason);
    return allDone;
}

bool DataDelaunayTopo::extractAxialSkeletonLines(StoreCore::StoreCoreVectorT<DataStore*>& inputs, DataStore* output,
                                                 double width)
{
    if (inputs.empty())
        return LastError::fail(kAxialOperation, "no input layers");
    for (DataStore* input : inputs) {
        if (input == nullptr)
            return LastError::fail(kAxialOperation, "a null input layer");
        if (!axialCheckLayers(input, output))
            return false;
    }
    if (output == nullptr)
        return LastError::fail(kAxialOperation, "no output layer");
    AxialRun run(width);
    for (DataStore* input : inputs) {
        const int count = input->GetFeatureCount(true);
        // A null ends the layer: a store may start a new pass on the call
        // after it, which would read features a second time.
        for (int i = 0; i < count; ++i) {
            FeaturePtr feature(input->GetNextFeature());
            if (feature == nullptr)
                break;
            if (feature->GetGeometry() != nullptr)
                run.add(feature->GetGeometry());
        }
    }
    inputs[0]->ResetReading();
    FeaturePtr carrier(inputs[0]->GetNextFeature());
    return writeAxialRun(run, carrier.get(), output);
}

} // namespace OverlayOps
} // namespace Vel
