/*
 * Writes a Delaunay triangulation to an output layer as triangles, corner points or edges, either
 * from a topology the caller supplies or from one built out of the input layers. Both entry points
 * check the output before writing and share one routine that walks the topology and selects by
 * flag. When building, the source features are read in turn and triangulated one by one or all
 * together. If a write is refused, the writer is told to abandon its work before the call returns
 * false.
 */
#include <OverlayOps/delaunay/DataDelaunayTopo.h>

#include "DelaunayStoreFrame.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <unordered_set>

namespace Vel {
namespace OverlayOps {

using Algorithm::DelaunayTopology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::GeometryFactory;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using DelaunayStoreFrame::FeaturePtr;
using DelaunayStoreFrame::GeometryPtr;
using DelaunayStoreFrame::ResultWriter;
using DelaunayStoreFrame::storeLabel;

namespace {

const char* const kExportOperation = "exportDelaunayTiangles";
const char* const kBuildOperation = "buildDelaunayTiangles";

bool triangleOutputWritable(const char* operation, DataStore* output)
{
    // The order matters: the connection can be asked for only once the layer is known to exist,
    // and its update access only once there is a connection.
    if (output == nullptr)
        return LastError::fail(operation, "no output layer");
    const StoreCore::Connection* connection = output->GetConnection();
    if (connection == nullptr)
        return LastError::fail(std::string(operation) + ": " + storeLabel("output layer", output), "no connection");
    if (!connection->GetAccessUpdate())
        return LastError::fail(std::string(operation) + ": " + storeLabel("output layer", output),
                               "not open for update");
    return true;
}

bool isExportedTriangle(const TriTopoPolygon* triangle, bool flag)
{
    // The node count is tested because the code that follows reads nodes 0, 1 and 2 without
    // checking the range.
    return triangle != nullptr && triangle->getNodesSize() == 3 && triangle->getFlag() == flag;
}

Geometries::Geometry* trianglePolygon(const TriTopoPolygon* triangle)
{
    Geometries::GeoVectorT<Point> ring;
    for (unsigned long long k = 0; k < 3; ++k)
        ring.push_back(triangle->getNode(k)->getPoint());
    // The first corner is repeated to close the ring, so a triangle gives four points.
    ring.push_back(triangle->getNode(0)->getPoint());
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(ring)), true);
}

// The writing of exportDelaunayTiangles, through a writer the caller may
// share over several exports.
bool writeTriangulation(ResultWriter& writer, DataStore* output, const DelaunayTopology& topology,
                        Geometries::GeometryType type, bool flag)
{
    // A single carrier serves the whole export: its attributes are filled once from the output's
    // schema, and each write only gives it another geometry.
    FeaturePtr carrier(Feature::CreateFeature(-1, ""));
    carrier->SetFeatureSchema(output->GetFeatureSchema());
    carrier->FillDefault();
    switch (type) {
    case Geometries::GeometryType_Polygon:
        for (const TriTopoPolygon* triangle : topology.getTriTopoPolygons()) {
            if (isExportedTriangle(triangle, flag) && !writer.write(carrier.get(), trianglePolygon(triangle), true))
                return false;
        }
        break;
    case Geometries::GeometryType_Point: {
        // Corners are told apart by node address, not by coordinates. Two triangles that share an
        // edge present six corners but only four nodes, so four points are written. The set lasts
        // for one call, so separate exports do not know each other's points.
        std::unordered_set<const TriTopoNode*> met;
        for (const TriTopoPolygon* triangle : topology.getTriTopoPolygons()) {
            if (!isExportedTriangle(triangle, flag))
                continue;
            for (unsigned long long k = 0; k < 3; ++k) {
                const TriTopoNode* node = triangle->getNode(k);
                if (!met.insert(node).second)
                    continue;
                if (!writer.write(carrier.get(), GeometryFactory::createPoint(node->getPoint()), true))
                    return false;
            }
        }
        break;
    }
    case Geometries::GeometryType_LineString:
        // Edges come from the topology's own arc list, so one shared by two triangles is not met
        // twice through them, and the triangles' flags play no part. The lowest bit of the arc
        // type is compared with flag: type 3 is written when flag is true, type 2 when it is
        // false.
        for (const TriTopoArc* arc : topology.getTriTopoArcs()) {
            if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr
                || ((arc->getType() & 0x1) != 0) != flag)
                continue;
            Geometries::GeoVectorT<Point> ends;
            ends.push_back(arc->getStartNode()->getPoint());
            ends.push_back(arc->getEndNode()->getPoint());
            if (!writer.write(carrier.get(), GeometryFactory::createLineString(std::move(ends)), true))
                return false;
        }
        break;
    // For a different type nothing is written, and the call still succeeds.
    default:
        break;
    }
    return true;
}

// Every feature of the layers, each read from its current position; visit
// sees each one with a geometry, and every feature read is destroyed.
template <typename Visit>
bool readTriangleSources(StoreCore::StoreCoreVectorT<DataStore*>& inputs, Visit visit)
{
    for (DataStore* input : inputs) {
        if (input == nullptr)
            continue;
        while (Feature* read = input->GetNextFeature()) {
            // Ownership is taken at once, so the feature is also destroyed when visit refuses and
            // the function returns early.
            FeaturePtr feature(read);
            if (feature->GetGeometry() != nullptr && !visit(feature->GetGeometry()))
                return false;
        }
    }
    return true;
}

} // namespace

bool DataDelaunayTopo::exportDelaunayTiangles(DataStore* output, const DelaunayTopology* topology,
                                              Geometries::GeometryType type, bool flag, bool indexHandling)
{
    if (!triangleOutputWritable(kExportOperation, output))
        return false;
    if (topology == nullptr)
        return LastError::fail(kExportOperation, "no triangulation");
    ResultWriter writer(kExportOperation, output);
    // Held by a pointer because the switch-off is optional. It lives until the function returns,
    // so abandon still runs while it is in force.
    std::unique_ptr<DelaunayStoreFrame::IndexUpkeepOff> upkeep;
    if (indexHandling)
        upkeep.reset(new DelaunayStoreFrame::IndexUpkeepOff(output));
    if (writeTriangulation(writer, output, *topology, type, flag))
        return true;
    writer.abandon();
    return false;
}

bool DataDelaunayTopo::buildDelaunayTiangles(StoreCore::StoreCoreVectorT<DataStore*>& inputs, DataStore* output,
                                             const StoreCore::StoreCoreVectorT<double>& settings,
                                             const StoreCore::StoreCoreVectorT<char>& switches,
                                             Geometries::GeometryType type)
{
    if (inputs.empty())
        return LastError::fail(kBuildOperation, "no input layers");
    if (output == nullptr)
        return LastError::fail(kBuildOperation, "no output layer");
    // Three of each are read; a shorter list would be read past its end.
    if (settings.size() < 3)
        return LastError::fail(kBuildOperation, "three settings are needed, " + std::to_string(settings.size())
                                                    + " given");
    if (switches.size() < 3)
        return LastError::fail(kBuildOperation, "three switches are needed, " + std::to_string(switches.size())
                                                    + " given");
    // Checked before any feature is read, so that a refused output leaves
    // the inputs' reading positions alone.
    if (!triangleOutputWritable(kBuildOperation, output))
        return false;

    // Any nonzero character counts as on: switches 0, 1, 1 mean triangles start unflagged, those
    // inside are flagged, and each feature is triangulated alone.
    const bool initialFlag = switches[0] != 0;
    const bool insideFlag = switches[1] != 0;
    const bool perFeature = switches[2] != 0;
    CartoKernel::TriangleGenerate generate;
    generate.setDensityScale(settings[0]);
    generate.setDensityThreshold(settings[1]);
    generate.setCollinearAngleEpsilon(settings[2]);

    ResultWriter writer(kBuildOperation, output);
    auto triangulateAndWrite = [&]() {
        generate.buildDelaunayTopo(initialFlag, insideFlag, false, 2, true, false);
        // The topology is fetched from the generator and written before any reset. A missing one
        // counts as success with nothing written, so a feature that cannot be triangulated does
        // not stop the others. Only items flagged true are exported.
        const DelaunayTopology* topology = generate.getDelaunayTopology();
        return topology == nullptr || writeTriangulation(writer, output, *topology, type, true);
    };

    bool done = false;
    {
        // The inner block ends the index switch-off before the function returns, yet after
        // abandon, so a failed run is taken back under the same conditions as it was written.
        DelaunayStoreFrame::IndexUpkeepOff upkeep(output);
        if (perFeature) {
            done = readTriangleSources(inputs, [&](const Geometries::Geometry* geometry) {
                generate.addSourceGeometry(geometry, CartoKernel::TriangleGenerate::kNoAttribute);
                const bool written = triangulateAndWrite();
                // Needed to keep features apart: without it each triangulation would also include
                // the features read before. Since each feature is a separate export, a point
                // common to two features is written once for each.
                generate.reset();
                return written;
            });
        } else {
            done = readTriangleSources(inputs, [&](const Geometries::Geometry* geometry) {
                generate.addSourceGeometry(geometry, CartoKernel::TriangleGenerate::kNoAttribute);
                return true;
            });
            // Here the sources pile up over all layers and are triangulated once, so triangles can
            // span neighbouring features.
            done = done && triangulateAndWrite();
        }
        if (!done)
            writer.abandon();
    }
    return done;
}

} // namespace OverlayOps
} // namespace Vel
