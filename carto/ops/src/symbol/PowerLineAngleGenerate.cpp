#include <CartoOps/symbol/PowerLineAngleGenerate.h>

#include "../support/FeatureBlocks.h"
#include "../support/FieldNames.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <SpatialCalc/ConstValue.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <set>
#include <sstream>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;
using StoreCore::DataStore;

namespace {

const char* const kPoleOperation = "power line angles";
// Every step of the topology build.
const std::uint64_t kPoleTopologySteps = 255;
// Inner vertices sharper than this are spikes, not joints of the line.
const double kPoleSpikeAngle = 0.01;

// The arc's vertex next to the node at the end it is taken from.
const Point& poleNeighbour(const TopoArc& arc, bool fromStart)
{
    return fromStart ? arc.getPoint(1) : arc.getPoint(arc.getPointsCount() - 2);
}

} // namespace

void PowerLineAngleGenerate::CheckRelease::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

PowerLineAngleGenerate::PowerLineAngleGenerate() : m_check(OverlayOps::DataSpatialCheck::create()) {}

PowerLineAngleGenerate::~PowerLineAngleGenerate() = default;

void PowerLineAngleGenerate::destroy(PowerLineAngleGenerate*& op)
{
    delete op;
    op = nullptr;
}

void PowerLineAngleGenerate::setSourceDataStore(DataStore* store)
{
    if (store != nullptr && m_check != nullptr)
        m_check->addOriginDataStore(store);
}

void PowerLineAngleGenerate::setDstDataStore(DataStore* store)
{
    if (store != nullptr)
        m_result = store;
}

void PowerLineAngleGenerate::setDstField(std::string name)
{
    if (!name.empty())
        m_field = std::move(name);
}

void PowerLineAngleGenerate::setFuzzyTolerance(double value)
{
    if (m_check != nullptr)
        m_check->setFuzzyTolerance(value);
}

void PowerLineAngleGenerate::setIntersectionEpsilon(double value)
{
    if (m_check != nullptr)
        m_check->setIntersectionEpsilon(value);
}

void PowerLineAngleGenerate::setRedundancyVertexTolerance(double value)
{
    if (m_check != nullptr)
        m_check->setRedundancyVertexTolerance(value);
}

void PowerLineAngleGenerate::buildTopology()
{
    if (m_check == nullptr)
        return;
    m_check->setTopoProcessType(kPoleTopologySteps);
    if (!m_check->buildTopology(nullptr, false))
        StoreCore::LastError::setIfNone(kPoleOperation, "some source features could not be read");
}

bool PowerLineAngleGenerate::exportResultData()
{
    if (m_check == nullptr || m_result == nullptr)
        return StoreCore::LastError::fail(kPoleOperation, "no topology builder or result layer");
    if (m_check->getTopology() == nullptr)
        buildTopology();
    const Algorithm::Topology* topology = m_check->getTopology();
    if (topology == nullptr)
        return StoreCore::LastError::fail(kPoleOperation, "the lines give no topology");
    int field = -1;
    if (!m_field.empty()) {
        if (!addFieldUnlessPresent(m_result, m_field.c_str(), StoreCore::DataType_String, 64))
            return false;
        field = findFieldByName(m_result, m_field.c_str());
    }
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    BulkInsert sink(m_result);
    const auto write = [&](const Point& at, double radians) {
        StoreCore::Feature feature(-1, "", m_result->GetFeatureSchema());
        feature.SetGeometry(Geometries::GeometryFactory::createPoint(at), true);
        if (field >= 0) {
            std::ostringstream text;
            text << 360.0 - radians * 180.0 / SpatialCalc::ConstValue::PI;
            feature.ChangeAttribute(field, StoreTools::DataStoreStream::getVariantValue(StoreCore::DataType_String,
                                                                                        text.str().c_str()));
        }
        return sink.insert(feature);
    };
    for (std::size_t n = 0; n < topology->getTopoNodesSize(); ++n) {
        const TopoNode* node = topology->getTopoNode(n);
        if (node == nullptr || node->getArcSpokeSize() < 2)
            continue;
        // A loop arc meets its node twice: once at its start, once at its end.
        std::set<const TopoArc*> started;
        std::vector<Point> neighbours;
        for (std::size_t s = 0; s < node->getArcSpokeSize(); ++s) {
            const TopoArc* arc = node->getSpoke(s);
            if (arc == nullptr || arc->getPointsCount() < 2)
                continue;
            const bool fromStart = arc->getStartNode() == node && started.insert(arc).second;
            neighbours.push_back(poleNeighbour(*arc, fromStart));
        }
        const Point& at = node->getPoint();
        if (neighbours.size() > 2) {
            for (const Point& neighbour : neighbours)
                if (!write(at, GeometryAlgorithm::cacOrientationAngle(neighbour, at, zero)))
                    return false;
        } else if (neighbours.size() == 2) {
            const double angle = GeometryAlgorithm::cacAngle(at, neighbours[0], neighbours[1], zero);
            if (angle < m_angle && !write(at, angle))
                return false;
        }
    }
    for (std::size_t a = 0; a < topology->getTopoArcsSize(); ++a) {
        const TopoArc* arc = topology->getTopoArc(a);
        if (arc == nullptr || arc->getPointsCount() <= 2)
            continue;
        for (std::size_t i = 1; i + 1 < arc->getPointsCount(); ++i) {
            const Point& before = arc->getPoint(i - 1);
            const Point& at = arc->getPoint(i);
            const Point& after = arc->getPoint(i + 1);
            const double angle = GeometryAlgorithm::cacAngle(at, before, after, zero);
            // The build joins two lines at a joint into one arc, so a vertex
            // passes the same strict test a joint does: a straight joint
            // stays without a pole for a limit of pi.
            if (!(angle < m_angle) || angle < kPoleSpikeAngle)
                continue;
            if (!write(at, GeometryAlgorithm::cacOrientationAngle(before, at, zero))
                || !write(at, GeometryAlgorithm::cacOrientationAngle(at, after, zero)))
                return false;
        }
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
