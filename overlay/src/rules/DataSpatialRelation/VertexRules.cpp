// The vertex checks: vertices too close to their neighbours, and vertices
// of a given turning angle written out as points.

#include "RuleSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/reshape/GeometryCheck.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <StoreCore/Connection.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>

#include <string>

namespace Vel {
namespace OverlayOps {

using Algorithm::GeometryAlgorithm;
using CartoKernel::GeometryCheck;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using namespace SpatialRules;

namespace {

// The function fills a list of lines and, in parallel, the offending vertex numbers: indexes[i]
// belongs to lines[i].
typedef std::function<void(const Geometries::Geometry*, GeometryCheck::LineList&, GeometryCheck::IndexLists&)>
    RuleVertexStatistics;

// A point layer beside the tested one, "<name>point", of its schema with
// the point type; null (reason in LastError) when none could be made.
DataStore* createRulePointLayer(DataStore* store)
{
    StoreCore::Connection* connection = store->GetConnection();
    if (connection == nullptr) {
        LastError::set("creating the vertex point layer", "the layer has no connection");
        return nullptr;
    }
    // A layer "roads" gives "roadspoint"; a layer without a name gives plain "point".
    const std::string name = std::string(store->GetLayerName() != nullptr ? store->GetLayerName() : "") + "point";
    // The type is changed on a clone, so the tested layer keeps its own geometry type. The clone
    // is destroyed here once the layer has been made.
    StoreCore::FeatureSchema* schema = store->GetFeatureSchema()->Clone();
    schema->SetGeomType(Geometries::GeometryType_Point);
    StoreCore::StoreCoreVectorT<DataStore*> made;
    StoreTools::DataStoreSetup::createConnectionAndDataStores(store, name.c_str(), connection->GetDatastoreType(), 1,
                                                             made, true, false, schema);
    StoreCore::FeatureSchema::DestroyFeatureSchema(schema);
    if (made.empty()) {
        // setIfNone keeps a reason already recorded during creation and supplies this one when
        // there is none.
        LastError::setIfNone("creating the vertex point layer " + name, "no layer was made");
        return nullptr;
    }
    return made[0];
}

// Both angle rules run through here and differ in the statistics function alone. The result lists
// offending features and features without geometry, in reading order; the points layer receives
// one point for each offending vertex.
FidList ruleVertexAngles(DataStore* store, DataStore*& points, const RuleVertexStatistics& statistics)
{
    // Old errors are cleared first, so that the has() test further down speaks of this run.
    LastError::clear();
    if (store == nullptr || store->GetFeatureSchema() == nullptr)
        return FidList();
    // A layer made here is handed back through the reference parameter. If none can be made,
    // points stays null and the check goes on, giving the list without written points.
    if (points == nullptr)
        points = createRulePointLayer(store);
    // The spatial index is not updated during the many insertions; it is switched on again after
    // the reading.
    if (points != nullptr)
        points->SetUpdateSpatialIndex(false);
    std::vector<int> found;
    bool refused = false;
    readLayer(store, false, true, [&](Feature& feature) {
        if (feature.GetGeometry() == nullptr) {
            found.push_back(feature.FID());
            return;
        }
        GeometryCheck::LineList lines;
        GeometryCheck::IndexLists indexes;
        statistics(feature.GetGeometry(), lines, indexes);
        // The outer list may have an entry for a line without offenders, so its size says nothing.
        // One non-empty inner list is enough.
        bool listed = false;
        for (const auto& list : indexes)
            listed = listed || !list.empty();
        if (!listed)
            return;
        // The ID is saved now because the feature is reused below to carry the points, and its FID
        // is overwritten with -1.
        const int fid = feature.FID();
        found.push_back(fid);
        if (points == nullptr || refused)
            return;
        // The lines point into the feature's geometry, which the points
        // replace: the vertices are copied out first.
        std::vector<Geometries::Point> vertices;
        std::vector<unsigned long long> numbers;
        // Both sizes bound the loop, and a vertex number past the end of its line is skipped.
        // numbers grows with vertices, so numbers[i] names the vertex in an error text.
        for (size_t part = 0; part < lines.size() && part < indexes.size(); ++part) {
            for (unsigned long long vertex : indexes[part]) {
                if (lines[part] != nullptr && vertex < lines[part]->getPointsCount()) {
                    vertices.push_back(lines[part]->getPoint(static_cast<size_t>(vertex)));
                    numbers.push_back(vertex);
                }
            }
        }
        // From here the feature is a carrier: it takes the point layer's schema, then a new
        // geometry for each vertex. It was read with its fields ignored, so it brings no attribute
        // values along.
        feature.SetFeatureSchema(points->GetFeatureSchema());
        for (size_t i = 0; i < vertices.size(); ++i) {
            feature.SetGeometry(vertices[i].clone(), true);
            // Set again before each insertion, so that no point goes in under the tested feature's
            // ID or one left from the insertion before.
            feature.SetFID(-1);
            if (points->InsertFeature(&feature) < 0) {
                // Nothing more is written once the layer refused a point;
                // the list goes on to name every offender.
                refused = true;
                const std::string what
                    = "writing vertex " + std::to_string(numbers[i]) + " of feature " + std::to_string(fid);
                // A reason left by the store is kept and extended with the vertex and feature;
                // otherwise a general one is set.
                if (LastError::has())
                    LastError::addContext(what);
                else
                    LastError::set(what, "the point layer refused it");
                // This ends the current feature's points; refused keeps later features from
                // writing. Points already written stay.
                break;
            }
        }
    });
    if (points != nullptr) {
        points->SetUpdateSpatialIndex(true);
        points->ResetReading();
    }
    return toFidList(found);
}

} // namespace

FidList DataSpatialRelation::checkVertexRedundancy(DataStore* store, double tolerance)
{
    if (store == nullptr || store->GetFeatureSchema() == nullptr)
        return FidList();
    std::vector<int> found;
    readLayer(store, false, true, [&](Feature& feature) {
        if (feature.GetGeometry() == nullptr) {
            found.push_back(feature.FID());
            return;
        }
        GeometryAlgorithm::IndexVector codes;
        Geometries::GeoVectorT<const Geometries::LineString*> lines;
        Algorithm::AlgorithmVectorT<GeometryAlgorithm::IndexVector> indices;
        GeometryAlgorithm::checkVertex(feature.GetGeometry(), tolerance, codes, lines, indices);
        // One code above zero marks the feature; the break keeps it from being listed twice.
        for (size_t code : codes) {
            if (code > 0) {
                found.push_back(feature.FID());
                break;
            }
        }
    });
    return toFidList(found);
}

// The type of the last argument alone separates the two overloads: 5.0 selects this one with a
// tolerance, true or false the one with a limit and a side.
FidList DataSpatialRelation::checkVertexAngle(DataStore* store, DataStore*& points, double angle, double tolerance)
{
    return ruleVertexAngles(store, points,
                        [=](const Geometries::Geometry* geometry, GeometryCheck::LineList& lines,
                            GeometryCheck::IndexLists& indexes) {
                            GeometryCheck::statisticsGeometryVertex(geometry, angle, tolerance, lines, indexes);
                        });
}

FidList DataSpatialRelation::checkVertexAngle(DataStore* store, DataStore*& points, double limit, bool above)
{
    return ruleVertexAngles(store, points,
                        [=](const Geometries::Geometry* geometry, GeometryCheck::LineList& lines,
                            GeometryCheck::IndexLists& indexes) {
                            GeometryCheck::statisticsGeometryVertex(geometry, limit, above, lines, indexes);
                        });
}

} // namespace OverlayOps
} // namespace Vel
