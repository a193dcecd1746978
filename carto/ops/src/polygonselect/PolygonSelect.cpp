#include <CartoOps/polygonselect/PolygonSelect.h>

#include "../support/FeatureBlocks.h"
#include "../common/TextHelpers.h"
#include "SelectionRules.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <new>
#include <string>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr double kRegionSelectEarthRadius = 6378137.0;
constexpr unsigned char kRegionSelectClosedOnly = 1;
constexpr unsigned char kRegionSelectOpenOnly = 2;
constexpr unsigned char kRegionSelectEveryLine = 3;

// Negative methods compare as "greater or equal", the default that lets
// limits of 0 pass everything; other values outside 0 to 4 pass nothing.
bool regionSelectPasses(int method, double value, double limit)
{
    return selectionPasses(method < 0 ? 4 : method, value, limit);
}

double regionSelectArea(const Geometries::Geometry* geometry, bool geographic)
{
    return geographic ? Algorithm::GeometryAlgorithm::cacGeometryAreaLonLat(geometry, kRegionSelectEarthRadius)
                      : Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
}

double regionSelectLength(const Geometries::Geometry* geometry, bool geographic)
{
    return geographic ? Algorithm::GeometryAlgorithm::cacGeometryLengthLonLat(geometry, kRegionSelectEarthRadius)
                      : Algorithm::GeometryAlgorithm::cacGeometryLength(geometry);
}

double regionLimitOf(const StoreCore::Feature& feature, int index)
{
    return std::max(0.0, fieldNumber(feature, index));
}

} // namespace

DifrentRegionPair::DifrentRegionPair(const DifrentRegionPair& other)
    : m_limitAreas(other.m_limitAreas), m_limitLengths(other.m_limitLengths)
{
    m_regions.reserve(other.m_regions.size());
    for (const Geometries::Geometry* region : other.m_regions)
        m_regions.push_back(region != nullptr ? region->clone() : nullptr);
}

DifrentRegionPair& DifrentRegionPair::operator=(const DifrentRegionPair& other)
{
    if (this != &other) {
        DifrentRegionPair copy(other);
        std::swap(m_limitAreas, copy.m_limitAreas);
        std::swap(m_limitLengths, copy.m_limitLengths);
        std::swap(m_regions, copy.m_regions);
    }
    return *this;
}

DifrentRegionPair::~DifrentRegionPair()
{
    clear();
}

void DifrentRegionPair::add(Geometries::Geometry* region, double limitArea, double limitLength)
{
    m_regions.push_back(region);
    m_limitAreas.push_back(limitArea);
    m_limitLengths.push_back(limitLength);
}

void DifrentRegionPair::clear()
{
    for (Geometries::Geometry* region : m_regions)
        Geometries::GeometryFactory::destoryGeometry(region);
    m_regions.clear();
    m_limitAreas.clear();
    m_limitLengths.clear();
}

PolygonSelect::PolygonSelect(const PolygonSelect& other)
    : m_source(other.m_source), m_destination(other.m_destination), m_sourceSelection(other.m_sourceSelection),
      m_spatialOperation(other.m_spatialOperation), m_defaultLimitArea(other.m_defaultLimitArea),
      m_defaultLimitLength(other.m_defaultLimitLength), m_method(other.m_method),
      m_distinguishMeasureStyle(other.m_distinguishMeasureStyle),
      m_distinguishLineClosed(other.m_distinguishLineClosed),
      m_regions(other.m_regions != nullptr ? new DifrentRegionPair(*other.m_regions) : nullptr)
{
}

PolygonSelect& PolygonSelect::operator=(const PolygonSelect& other)
{
    if (this == &other)
        return *this;
    m_source = other.m_source;
    m_destination = other.m_destination;
    m_sourceSelection = other.m_sourceSelection;
    m_spatialOperation = other.m_spatialOperation;
    m_defaultLimitArea = other.m_defaultLimitArea;
    m_defaultLimitLength = other.m_defaultLimitLength;
    m_method = other.m_method;
    m_distinguishMeasureStyle = other.m_distinguishMeasureStyle;
    m_distinguishLineClosed = other.m_distinguishLineClosed;
    m_regions.reset(other.m_regions != nullptr ? new DifrentRegionPair(*other.m_regions) : nullptr);
    return *this;
}

PolygonSelect* PolygonSelect::create()
{
    return new (std::nothrow) PolygonSelect();
}

void PolygonSelect::destroy(PolygonSelect*& select)
{
    delete select;
    select = nullptr;
}

void PolygonSelect::setSourceDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_source = store;
}

void PolygonSelect::setDstDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_destination = store;
}

void PolygonSelect::setSourceSelection(const StoreCore::StoreCoreVectorT<int>& fids)
{
    for (int fid : fids)
        m_sourceSelection.push_back(fid);
}

void PolygonSelect::addDifrentRegionPair(const DifrentRegionPair* regions)
{
    if (regions == nullptr)
        return;
    if (m_regions == nullptr)
        m_regions.reset(new DifrentRegionPair());
    for (std::size_t i = 0; i < regions->size(); ++i) {
        if (regions->getRegion(i) != nullptr)
            m_regions->add(regions->getRegion(i)->clone(), regions->getLimitArea(i), regions->getLimitLength(i));
    }
}

void PolygonSelect::cacDifrentRegionPair(
    StoreCore::DataStore* regionLayer, const char* areaField, const char* lengthField)
{
    if (regionLayer == nullptr || regionLayer->GetFeatureSchema() == nullptr)
        return;
    const int areaIndex = fieldIndexOf(regionLayer, areaField != nullptr ? areaField : "");
    const int lengthIndex = fieldIndexOf(regionLayer, lengthField != nullptr ? lengthField : "");
    if (areaIndex < 0 && lengthIndex < 0)
        return;
    if (m_regions == nullptr)
        m_regions.reset(new DifrentRegionPair());
    regionLayer->ResetReading();
    while (StoreCore::Feature* feature = regionLayer->GetNextFeature()) {
        if (feature->GetGeometry() != nullptr)
            m_regions->add(feature->GetGeometry()->clone(), regionLimitOf(*feature, areaIndex),
                regionLimitOf(*feature, lengthIndex));
        StoreCore::Feature::DestroyFeature(feature);
    }
    regionLayer->ResetReading();
}

bool PolygonSelect::insertCopy(StoreCore::DataStore* target, StoreCore::Feature& copy)
{
    copy.SetFID(-1);
    if (target->InsertFeature(&copy) >= 0)
        return true;
    m_refused = true;
    StoreCore::LastError::setIfNone("polygon size selection result layer " + selectionLayerName(target),
        "refused a feature");
    return false;
}

bool PolygonSelect::selPoly(StoreCore::DataStore* target, const Geometries::Geometry* geometry,
    const StoreCore::Feature* feature, double limitArea, double limitLength, bool geographic, int method)
{
    if (target == nullptr || geometry == nullptr || feature == nullptr)
        return false;
    std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> copy(
        feature->Clone(), &StoreCore::Feature::DestroyFeature);
    copy->SetFeatureSchema(target->GetFeatureSchema());
    const auto passes = [&](const Geometries::Geometry* shape) {
        return regionSelectPasses(method, regionSelectArea(shape, geographic), limitArea)
            && regionSelectPasses(method, regionSelectLength(shape, geographic), limitLength);
    };
    bool wrote = false;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        if (passes(geometry))
            wrote = insertCopy(target, *copy);
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount() && !m_refused; ++i) {
            const Geometries::Polygon* member = multi->getPolygon(i);
            if (member != nullptr && passes(member)) {
                copy->SetGeometry(member->clone(), true);
                wrote = insertCopy(target, *copy) || wrote;
            }
        }
    }
    return wrote;
}

bool PolygonSelect::selLine(StoreCore::DataStore* target, const Geometries::Geometry* geometry,
    const StoreCore::Feature* feature, double limitLength, bool geographic, int method)
{
    if (target == nullptr || geometry == nullptr || feature == nullptr)
        return false;
    const unsigned char closedRule = m_distinguishLineClosed;
    const auto kept = [closedRule](const Geometries::LineString* line) {
        if (closedRule == kRegionSelectEveryLine)
            return true;
        if ((closedRule & kRegionSelectClosedOnly) != 0 && !line->isClosed())
            return false;
        if ((closedRule & kRegionSelectOpenOnly) != 0 && line->isClosed())
            return false;
        return true;
    };
    std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> copy(
        feature->Clone(), &StoreCore::Feature::DestroyFeature);
    copy->SetFeatureSchema(target->GetFeatureSchema());
    const Geometries::GeometryType type = geometry->getGeometryType();
    bool wrote = false;
    if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing) {
        const auto* line = static_cast<const Geometries::LineString*>(geometry);
        if (kept(line) && regionSelectPasses(method, regionSelectLength(line, geographic), limitLength))
            wrote = insertCopy(target, *copy);
    } else if (type == Geometries::GeometryType_MultiLineString) {
        const auto* multi = static_cast<const Geometries::MultiLineString*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount() && !m_refused; ++i) {
            const Geometries::LineString* member = multi->getLineString(i);
            if (member != nullptr && kept(member)
                && regionSelectPasses(method, regionSelectLength(member, geographic), limitLength)) {
                copy->SetGeometry(member->clone(), true);
                wrote = insertCopy(target, *copy) || wrote;
            }
        }
    }
    return wrote;
}

bool PolygonSelect::judgeListed(const StoreCore::StoreCoreVectorT<int>& fids, bool isPolygon, double limitArea,
    double limitLength, bool geographic, std::set<int>& written)
{
    return visitFeatureBlocks(m_source, fids, [&](StoreCore::Feature& feature) {
        if (feature.GetGeometry() == nullptr || written.count(feature.FID()) != 0)
            return true;
        const bool wrote = isPolygon
            ? selPoly(m_destination, feature.GetGeometry(), &feature, limitArea, limitLength, geographic, m_method)
            : selLine(m_destination, feature.GetGeometry(), &feature, limitLength, geographic, m_method);
        if (wrote)
            written.insert(feature.FID());
        return !m_refused;
    });
}

bool PolygonSelect::selectPolygon(bool isPolygon)
{
    if (m_sourceSelection.size() == 0 || m_source == nullptr || m_destination == nullptr)
        return StoreCore::LastError::fail("polygon size selection", "no source selection, source or destination");
    m_refused = false;
    BulkInsert bulk(m_destination);
    const bool geographic =
        m_distinguishMeasureStyle && StoreTools::DataStoreSetup::isDataStoreGeographic(m_source);

    StoreCore::StoreCoreVectorT<int> handled;
    std::set<int> handledSet;
    // A feature under several regions is written once: under the first
    // region (in record order) whose limits it passes.
    std::set<int> written;
    if (m_regions != nullptr) {
        for (std::size_t i = 0; i < m_regions->size(); ++i) {
            const Geometries::Geometry* region = m_regions->getRegion(i);
            if (region == nullptr)
                continue;
            StoreCore::StoreCoreVectorT<int> hits =
                StoreTools::DataStoreFilter::spatialFilterQuery(m_source, region, m_spatialOperation, true);
            if (hits.size() == 0)
                continue;
            StoreCore::StoreCoreVectorT<int> selected;
            StoreTools::DataStoreFilter::aggregateOperate(
                m_sourceSelection, hits, selected, StoreTools::AggregateType_Intersection);
            if (selected.size() == 0)
                continue;
            for (int fid : selected)
                if (handledSet.insert(fid).second)
                    handled.push_back(fid);
            if (!judgeListed(selected, isPolygon, m_regions->getLimitArea(i), m_regions->getLimitLength(i),
                    geographic, written))
                return false;
        }
    }
    StoreCore::StoreCoreVectorT<int> remaining;
    if (handled.size() == 0)
        remaining = m_sourceSelection;
    else
        StoreTools::DataStoreFilter::aggregateOperate(
            m_sourceSelection, handled, remaining, StoreTools::AggregateType_Difference);
    return judgeListed(remaining, isPolygon, m_defaultLimitArea, m_defaultLimitLength, geographic, written);
}

bool PolygonSelect::exportDataStore(StoreCore::DataStore* target, const StoreCore::StoreCoreVectorT<int>& fids)
{
    if (target == nullptr || fids.size() == 0 || m_source == nullptr)
        return false;
    BulkInsert bulk(target);
    return visitFeatureBlocks(m_source, fids, [&](StoreCore::Feature& feature) { return bulk.insert(feature); });
}

} // namespace CartoKernel
} // namespace Vel
