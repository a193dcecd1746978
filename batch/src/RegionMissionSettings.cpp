/*
 * Selects features by buffered regions and matches edges between stores, as two separate entry
 * points. buildBufferRegion grows each region named in the filter element by one distance and
 * hands them all together to the id filter. runEdgeMatching fills a match object with sources,
 * edges, tolerances and fields, then runs and exports it. Both read their numbers through
 * childNumber, where a missing element counts as 0, and hold the stores they open in an
 * OpenedStore, which releases them on return.
 */
#include <TaskRunner/RegionMissionSettings.h>

#include <TaskRunner/CodePages.h>
#include <TaskRunner/MissionParameterReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/topology/DataEdgeMatch.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace Vel {
namespace TaskRunner {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::StoreCoreVectorT;

namespace {

// The circle's step stands as the mission format defines it, not as 2*pi.
constexpr double kCircleTurn = 6.2831852;
constexpr int kCirclePoints = 200;

// Geometries go back through their factory and not through delete, so a GeometryHolder is needed
// wherever one is owned.
struct GeometryDeleter {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
using GeometryHolder = std::unique_ptr<Geometry, GeometryDeleter>;

struct FeatureDeleter {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};

struct MatchDeleter {
    void operator()(OverlayOps::DataEdgeMatch* match) const { OverlayOps::DataEdgeMatch::destroy(match); }
};

// A store this file opened, released on every path.
struct OpenedStore {
    DataStore* store = nullptr;
    OpenedStore() = default;
    // Two copies would release the same store twice.
    OpenedStore(const OpenedStore&) = delete;
    OpenedStore& operator=(const OpenedStore&) = delete;
    ~OpenedStore()
    {
        if (store != nullptr)
            OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
};

bool isNamed(const MissionElement* element, const char* name)
{
    return std::strcmp(element->name(), name) == 0;
}

// Texts that hold no number read as stringToDouble reads them; a missing or
// empty element gives 0.
double childNumber(const MissionElement* parent, const char* name)
{
    std::string text;
    return readChildText(parent, name, text) ? stringToDouble(text) : 0.0;
}

bool childFlag(const MissionElement* parent, const char* name)
{
    std::string text;
    return readChildText(parent, name, text) && stringToBool(text);
}

// A missing or empty attribute gives 0.
double attributeNumber(const MissionElement* element, const char* name)
{
    const std::string text = getAttributeText(element, name);
    return text == kMissingText ? 0.0 : stringToDouble(text);
}

// The regions grown by the buffer distance, kept in order.
class RegionBuffers {
public:
    // Keeps a reference to the buffer object, which therefore has to outlive this one;
    // buildBufferRegion declares it first.
    RegionBuffers(CartoKernel::GeometryUtilBufferNormalize& buffer, double distance)
        : m_buffer(buffer), m_distance(distance)
    {
    }

    void add(const Geometry* region)
    {
        // The region passed in stays with the caller; only the grown geometry is kept. One that
        // cannot be grown is left out, so there may be fewer regions than calls of add.
        Geometry* grown = m_buffer.getBuffer(region, m_distance);
        if (grown == nullptr)
            return;
        m_owned.emplace_back(grown);
        m_regions.push_back(grown);
    }

    // These are plain pointers into what m_owned holds, valid only as long as this object lives.
    const Geometries::GeoVectorT<Geometry*>& regions() const { return m_regions; }

private:
    CartoKernel::GeometryUtilBufferNormalize& m_buffer;
    double m_distance;
    std::vector<GeometryHolder> m_owned;
    Geometries::GeoVectorT<Geometry*> m_regions;
};

// Adds the geometry of each selected feature of one store. A store that does not open adds
// nothing, and the other regions of the filter still count.
void addStoreRegions(const MissionElement* element, const std::string& base, RegionBuffers& regions)
{
    OpenedStore opened;
    openMissionInputStore(element, opened.store, base);
    if (opened.store == nullptr)
        return;
    const std::string text = getAttributeText(element, "SQL");
    // The condition reaches the store only through its own bound, read-only
    // condition query; one that the store's code page cannot hold selects
    // nothing, its reason left.
    if (text != kMissingText && !text.empty()) {
        // A missing or empty SQL attribute sets no filter, so the whole store is read. A condition
        // that fails to convert must not end up the same way, hence the return before any feature
        // is read.
        std::string condition;
        if (!conditionForStore(text, opened.store, condition))
            return;
        opened.store->SetAttributeFilter(condition.c_str());
    }
    // Reading starts from the first feature once the filter is in place.
    opened.store->ResetReading();
    while (StoreCore::Feature* next = opened.store->GetNextFeature()) {
        // The holder destroys the feature at the end of each round, after add has grown its
        // geometry. Features without a geometry are passed over.
        std::unique_ptr<StoreCore::Feature, FeatureDeleter> feature(next);
        if (const Geometry* geometry = feature->GetGeometry())
            regions.add(geometry);
    }
}

void addBoxRegion(const MissionElement* element, RegionBuffers& regions)
{
    const std::vector<double> box = readEnvelopePoints(element);
    // Anything but four numbers makes the box count as absent.
    if (box.size() != 4)
        return;
    GeometryHolder rectangle(Geometries::Envelope(box[0], box[1], box[2], box[3]).toPolygon());
    regions.add(rectangle.get());
}

void addCircleRegion(const MissionElement* element, RegionBuffers& regions)
{
    const double r = attributeNumber(element, "r");
    // Written as a negation so that a radius that is not a number is refused along with 0 and
    // negative ones.
    if (!(r > 0))
        return;
    const double x = attributeNumber(element, "x");
    const double y = attributeNumber(element, "y");
    Geometries::GeoVectorT<Geometries::Point> ring;
    for (int i = 0; i < kCirclePoints; ++i) {
        // The step is 6.2831852 / 200 = 0.031415926. Point 0 lies at (x + r, y), and point 50, at
        // an angle of about 1.5708, lies at the top near (x, y + r).
        const double angle = i * (kCircleTurn / kCirclePoints);
        ring.push_back(Geometries::Point(x + r * std::cos(angle), y + r * std::sin(angle)));
    }
    // A ring has to end exactly where it starts. Copying the first point, which makes 201, avoids
    // the small gap that a computed last point would leave.
    ring.push_back(ring[0]);
    GeometryHolder circle(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(ring)), true));
    regions.add(circle.get());
}

} // namespace

// Returns the ids of the store's features that the filter's regions select. A null filter or store
// gives an empty list, and so does a filter without a usable region.
StoreCoreVectorT<int> buildBufferRegion(const MissionElement* filter, DataStore* store, const std::string& kind,
                                        const std::string& base)
{
    if (filter == nullptr || store == nullptr)
        return {};
    const double lengthRatio = childNumber(filter, "LengthEpsilon");
    const double areaRatio = childNumber(filter, "AreaEpsilon");
    const double distance = childNumber(filter, "BufferDis");
    const bool repair = childFlag(filter, "BufferGeoProcessSelfIntersect");
    const double fuzzy = childNumber(filter, "FuzzyTolerance");
    const double epsilon = childNumber(filter, "IntersectionEpsilon");
    const double redundancy = childNumber(filter, "RedundancyVertexTolerance");
    const bool absolute = childFlag(filter, "IsAbsoluteValue");

    // The buffer object has to be fully set up before the loop below, because add grows each
    // region at once with the settings in force.
    CartoKernel::GeometryUtilBufferNormalize buffer;
    buffer.setFuzzyTolerance(fuzzy);
    buffer.setIntersectionEpsilon(epsilon);
    buffer.setRedundancyVertexTolerance(redundancy);
    buffer.setProcessPolygonSelftwine(repair);
    RegionBuffers regions(buffer, distance);

    // Children are taken in document order, and each kind may occur several times. Text and
    // comment nodes are skipped, and names have to match in case.
    for (const MissionElement* child = filter->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        if (isNamed(child, "FilePath"))
            addStoreRegions(child, base, regions);
        else if (isNamed(child, "BoundingBox"))
            addBoxRegion(child, regions);
        else if (isNamed(child, "Circle"))
            addCircleRegion(child, regions);
    }
    if (regions.regions().size() == 0)
        return {};
    const int filterKind = stringToInt(kind);
    // The area ratio goes before the length ratio, the reverse of the order they are read in; both
    // are doubles, so a swap would compile unnoticed. The regions live until the filter has
    // returned.
    return absolute ? filterIdsByGeometries2(store, regions.regions(), filterKind, areaRatio, lengthRatio)
                    : filterIdsByGeometries(store, regions.regions(), filterKind, areaRatio, lengthRatio);
}

namespace {

// The extent rectangles of the sources, as match edges. A source whose
// extent is a single point still counts when it holds features.
void addExtentEdges(const DataStoreList& sources, OverlayOps::DataEdgeMatch& match)
{
    for (DataStore* source : sources) {
        if (source == nullptr)
            continue;
        const Geometries::Envelope extent = source->GetExtent(false);
        // A source without a valid extent gives no edge, but it remains one of the sources being
        // matched.
        if (!extent.isValid())
            continue;
        // The features are counted only when the extent is a single point, since the second test
        // is not reached otherwise.
        if (Geometries::Point::Equal(extent.getMin(), extent.getMax(), 0) && source->GetFeatureCount(true) == 0)
            continue;
        match.addMatchEdgeGeometry(extent.toPolygon(), true);
    }
}

// A negative value counts as 0.
double atLeastZero(double value)
{
    return value < 0 ? 0.0 : value;
}

} // namespace

// Matches the sources along their edges and writes the result to output. Without sources or an
// output it returns false before anything is created.
bool runEdgeMatching(const MissionElement* paraIn, const DataStoreList& sources, DataStore*& output,
                     const std::string& base)
{
    if (sources.size() == 0 || output == nullptr)
        return false;
    std::unique_ptr<OverlayOps::DataEdgeMatch, MatchDeleter> match(OverlayOps::DataEdgeMatch::create());
    if (!match)
        return false;
    for (DataStore* source : sources)
        match->addOriginDataStore(source);

    // Stays open until the function returns, so the edge store is there for both the matching and
    // the export.
    OpenedStore edges;
    if (const MissionElement* edgeElement = firstChildElement(paraIn, "MatchEdgeFilePath"))
        openMissionInputStore(edgeElement, edges.store, base);
    // The extents stand in both when MatchEdgeFilePath is missing and when its store does not
    // open.
    if (edges.store != nullptr)
        match->setMatchEdgeDataStore(edges.store);
    else
        addExtentEdges(sources, *match);

    match->setMatchEdgeBuffer(atLeastZero(childNumber(paraIn, "MatchEdgeBuffer")));
    match->setPointTolerance(atLeastZero(childNumber(paraIn, "Tolerance")));
    std::string fields;
    // One element can name several fields, separated by commas, and each is added on its own.
    // Without it no identity field is set.
    if (readChildText(paraIn, "IdentityField", fields))
        for (const std::string& field : splitByComma(fields))
            match->addIdentityField(field.c_str());

    // All sources, edges, tolerances and fields have to be set by now, and the export needs the
    // finished match. The result returned is that of the export.
    match->dealMatchEdge();
    return match->exportMatchResult(output, 1);
}

} // namespace TaskRunner
} // namespace Vel
