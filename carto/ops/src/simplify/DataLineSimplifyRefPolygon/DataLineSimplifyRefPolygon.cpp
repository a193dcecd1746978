#include <CartoOps/simplify/DataLineSimplifyRefPolygon.h>

#include <CartoKernel/line/LineSimplifyRefPolygon.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace CartoKernel {

namespace {
constexpr unsigned char kRefModeInPolygon = 0x01;
constexpr unsigned char kRefModeNeighbour = 0x10;
constexpr unsigned char kRefModeTopoArcs = 0x20;
} // namespace

DataLineSimplifyRefPolygon::DataLineSimplifyRefPolygon() : m_kernel(LineSimplifyRefPolygon::create())
{
    m_kernel->setSimplifyType(m_simplifyType);
    m_kernel->setFuzzyTolerance(m_fuzzyTolerance);
    m_kernel->setIntersectionEpsilon(m_intersectionEpsilon);
    m_kernel->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
}

DataLineSimplifyRefPolygon::~DataLineSimplifyRefPolygon()
{
    LineSimplifyRefPolygon::destroy(m_kernel);
    OverlayOps::DataSpatialCheck::destroy(m_spatialCheck);
}

DataLineSimplifyRefPolygon* DataLineSimplifyRefPolygon::create()
{
    return new DataLineSimplifyRefPolygon();
}

void DataLineSimplifyRefPolygon::destroy(DataLineSimplifyRefPolygon*& object)
{
    delete object;
    object = nullptr;
}

void DataLineSimplifyRefPolygon::reset()
{
    m_sourceLayers.clear();
    m_polygonLayers.clear();
    m_resultLayers.clear();
    m_layerEpsilons.clear();
    m_layerTypes.clear();
    m_kernel->reset();
}

void DataLineSimplifyRefPolygon::addSrcLineDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sourceLayers.push_back(store);
}

void DataLineSimplifyRefPolygon::addPolygonDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_polygonLayers.push_back(store);
}

void DataLineSimplifyRefPolygon::addResLineDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_resultLayers.push_back(store);
}

void DataLineSimplifyRefPolygon::addLineDataStoreSimplifyEpsilon(StoreCore::DataStore* store, double epsilon)
{
    m_layerEpsilons.emplace(store, epsilon);
}

void DataLineSimplifyRefPolygon::addLineDataStoreSimplifyType(StoreCore::DataStore* store, unsigned char type)
{
    m_layerTypes.emplace(store, type);
}

void DataLineSimplifyRefPolygon::setSimplifyEpsilon(double epsilon)
{
    m_simplifyEpsilon = epsilon;
    m_kernel->setSimplifyEpsilon(epsilon);
}

void DataLineSimplifyRefPolygon::setSimplifyType(unsigned char type)
{
    m_simplifyType = type;
    m_kernel->setSimplifyType(type);
}

void DataLineSimplifyRefPolygon::setFuzzyTolerance(double tolerance)
{
    m_fuzzyTolerance = tolerance;
    m_kernel->setFuzzyTolerance(tolerance);
}

void DataLineSimplifyRefPolygon::setIntersectionEpsilon(double epsilon)
{
    m_intersectionEpsilon = epsilon;
    m_kernel->setIntersectionEpsilon(epsilon);
}

void DataLineSimplifyRefPolygon::setRedundancyVertexTolerance(double tolerance)
{
    m_redundancyVertexTolerance = tolerance;
    m_kernel->setRedundancyVertexTolerance(tolerance);
}

void DataLineSimplifyRefPolygon::setSimplifyMode(unsigned char mode)
{
    m_kernel->setSimplifyMode(mode);
}

unsigned char DataLineSimplifyRefPolygon::getSimplifyMode() const
{
    return m_kernel->getSimplifyMode();
}

unsigned char DataLineSimplifyRefPolygon::typeOf(StoreCore::DataStore* store) const
{
    const auto found = m_layerTypes.find(store);
    return found != m_layerTypes.end() ? found->second : m_simplifyType;
}

double DataLineSimplifyRefPolygon::epsilonOf(StoreCore::DataStore* store) const
{
    const auto found = m_layerEpsilons.find(store);
    return found != m_layerEpsilons.end() ? found->second : m_simplifyEpsilon;
}

bool DataLineSimplifyRefPolygon::layersUsable(const char* mode) const
{
    const std::string subject = std::string("line simplification with reference polygons, ") + mode;
    if (m_sourceLayers.size() == 0)
        return StoreCore::LastError::fail(subject, "no source line layer");
    if (m_polygonLayers.size() == 0)
        return StoreCore::LastError::fail(subject, "no polygon layer");
    if (m_resultLayers.size() != m_sourceLayers.size())
        return StoreCore::LastError::fail(subject,
            std::to_string(m_resultLayers.size()) + " result layers for " + std::to_string(m_sourceLayers.size())
                + " source line layers");
    return true;
}

bool DataLineSimplifyRefPolygon::process()
{
    const unsigned char mode = m_kernel->getSimplifyMode();
    if ((mode & kRefModeTopoArcs) != 0)
        return processTopoArcs();
    if ((mode & kRefModeInPolygon) != 0 && (mode & kRefModeNeighbour) == 0)
        return processLineInPolygon();
    return processLineLine();
}

} // namespace CartoKernel
} // namespace Vel
