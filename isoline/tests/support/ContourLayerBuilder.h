/*
 * Each test gets its own folder and registry in SetUp, and layer() then writes contours into a new
 * store there and records the store in m_stores. group() wraps such a store in a ContourGroup kept
 * in m_groups, so the fixture holds both and tests work with plain pointers and references.
 * TearDown takes these down in reverse, groups before stores and stores before the folder. The
 * free functions build input rings and ID lists, and answer simple questions about the polygons
 * that come back.
 */
#pragma once

// Contour layers for the tests: a private folder with a provider registry
// (the SQLite provider and, when built, the shapefile provider), layers of
// contour lines with an elevation field of a chosen type followed by the
// four sides of a rectangular map frame, written through StoreTools as the
// system writes them.

#include <IsolineKernel/contour/ContourGroup.h>

#include <StoreTools/DataStoreImport.h>
#include <StoreTools/DataStoreSetup.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureAccessManager.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/RegistryUtility.h>
#include <StoreCore/Variant.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace VelIsolineTests {

using namespace Vel;
using namespace Vel::IsolineKernel;
using Geometries::Point;

using Points = std::vector<Point>;

struct Contour {
    // Lets a test write {ring, 400}; the text matters only for a layer whose elevation field is a
    // String.
    Contour(Points points, double elevation, std::string text = std::string())
        : points(std::move(points)), elevation(elevation), text(std::move(text))
    {
    }

    Points points;
    double elevation = 0.0;
    // For a String field; empty writes the elevation as text.
    std::string text;
};

// Hands the polygon back to the geometry factory instead of using delete, so a PolygonPtr can hold
// factory-made polygons.
struct PolygonDeleter {
    void operator()(Geometries::Polygon* polygon) const { Geometries::GeometryFactory::destoryGeometry(polygon); }
};
using PolygonPtr = std::unique_ptr<Geometries::Polygon, PolygonDeleter>;

// Copies the exterior ring; a null polygon or a missing ring gives an empty list, so hasVertex()
// is then false and cornerCount() is 0.
inline Points ringPoints(const Geometries::Polygon* polygon)
{
    Points points;
    if (polygon != nullptr && polygon->getExteriorRing() != nullptr) {
        for (const Point& p : *polygon->getExteriorRing())
            points.push_back(p);
    }
    return points;
}

inline bool hasVertex(const Geometries::Polygon* polygon, const Point& vertex)
{
    for (const Point& p : ringPoints(polygon)) {
        if (p == vertex)
            return true;
    }
    return false;
}

// Counts corners that are vertices of the ring, from 0 to 4. For a frame from (0, 0) to (10, 10),
// a ring through (0, 0), (10, 0) and (5, 5) gives 2. A corner that merely lies on an edge is not
// counted.
inline int cornerCount(const Geometries::Polygon* polygon, const Geometries::Envelope& frame)
{
    int count = 0;
    for (const Point& corner : {Point(frame.getMinX(), frame.getMinY()), Point(frame.getMaxX(), frame.getMinY()),
                                Point(frame.getMaxX(), frame.getMaxY()), Point(frame.getMinX(), frame.getMaxY())})
        count += hasVertex(polygon, corner) ? 1 : 0;
    return count;
}

inline std::vector<int> ids(const Algorithm::AlgorithmVectorT<int>& list) { return std::vector<int>(list.begin(), list.end()); }

// Order and duplicates are kept, so results can be compared with the input position by position.
inline Algorithm::AlgorithmVectorT<int> idList(const std::vector<int>& list)
{
    Algorithm::AlgorithmVectorT<int> result;
    for (int id : list)
        result.push_back(id);
    return result;
}

// A square ring, counter-clockwise unless clockwise is set.
inline Points square(double x0, double y0, double x1, double y1, bool clockwise = false)
{
    // The first point is repeated at the end, so the ring stays closed when reversed: (0, 0, 2, 1)
    // clockwise runs (0,0), (0,1), (2,1), (2,0), (0,0). The stated direction holds only for x0 <
    // x1 and y0 < y1.
    Points ring{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    if (clockwise)
        std::reverse(ring.begin(), ring.end());
    return ring;
}

// A plain view of a layer: the store is released by the fixture's TearDown, not by the holder. It
// is null when the layer could not be created.
struct Layer {
    StoreCore::DataStore* store = nullptr;
    // The feature ids of the contours, in the order given.
    std::vector<int> ids;
};

class ContourLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string;
        // afterwards pattern holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "isoline-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_folder = pattern;
        std::string entries = registryEntry("StoreCore.Sqlite.1.0", VEL_DBSTORE_PATH);
#ifdef VEL_SHAPESTORE_PATH
        entries += registryEntry("StoreCore.SHP.1.0", VEL_SHAPESTORE_PATH);
#endif
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the registry is pointed at it.
        std::ofstream(m_folder + "/dataproviders.xml") << "<FeatureProviderRegistry>\n" << entries
                                                       << "</FeatureProviderRegistry>\n";
        StoreCore::FeatureAccessManager::Reset();
        StoreCore::RegistryUtility::SetFileName((m_folder + "/dataproviders.xml").c_str());
    }

    void TearDown() override
    {
        // Each group was given a raw store pointer, so the groups must go before the stores are
        // released.
        m_groups.clear();
        for (StoreCore::DataStore*& store : m_stores)
            StoreTools::DataStoreImport::releaseDataStoreAndConnection(store, true);
        StoreCore::FeatureAccessManager::Reset();
        StoreCore::RegistryUtility::SetFileName(nullptr);
        std::filesystem::remove_all(m_folder);
    }

    static std::string registryEntry(const std::string& name, const std::string& path)
    {
        return "\t<FeatureProvider>\n\t\t<Name>" + name + "</Name>\n\t\t<LibraryPath>" + path
            + "</LibraryPath>\n\t</FeatureProvider>\n";
    }

    // FEA_UID, ELEV of the type, GEOMETRY (line strings).
    static StoreCore::FeatureSchema* schema(StoreCore::DataType elevationType)
    {
        using namespace StoreCore;
        FeatureSchema* result = FeatureSchema::CreateFeatureSchema("");
        result->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        result->SetFIDColumn("FEA_UID");
        // Width and decimals by type: 18 and 6 for a Double, 20 and 0 for a String, 10 and 0
        // otherwise. Text from std::to_string has six decimals, so 400 needs ten characters
        // ("400.000000").
        const int length = elevationType == DataType_Double ? 18 : (elevationType == DataType_String ? 20 : 10);
        const int precision = elevationType == DataType_Double ? 6 : 0;
        result->AddField(1, Field::CreateField("ELEV", "", elevationType, length, precision, ""), true);
        result->AddField(2, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        result->SetGeometryColumn("GEOMETRY");
        result->SetGeomType(Geometries::GeometryType_LineString);
        return result;
    }

    // Key 1 is the ELEV field in schema(); the two must change together. The returned value is the
    // ID that layer() collects.
    static int insertLine(StoreCore::DataStore* store, const Points& points, const StoreCore::Variant& elevation)
    {
        StoreCore::Feature feature(-1, "", store->GetFeatureSchema());
        feature.AddAttribute(1, elevation);
        Geometries::GeoVectorT<Point> vertices;
        for (const Point& p : points)
            vertices.push_back(p);
        feature.SetGeometry(Geometries::GeometryFactory::createLineString(vertices), true);
        return store->InsertFeature(&feature);
    }

    static StoreCore::Variant elevationValue(const Contour& contour, StoreCore::DataType type)
    {
        using namespace StoreCore;
        switch (type) {
        case DataType_Int32:
            // The cast drops the fraction towards zero: 300.7 is written as 300 and -100.5 as
            // -100.
            return Variant(static_cast<int>(contour.elevation));
        case DataType_String:
            // The temporary string from std::to_string lives until the end of the return
            // statement, so its characters are valid while the Variant is constructed.
            return Variant(contour.text.empty() ? std::to_string(contour.elevation).c_str() : contour.text.c_str());
        default:
            return Variant(contour.elevation);
        }
    }

    // The contours, then the four frame sides (bottom, right, top, left),
    // in a new SQLite layer (a shapefile with type 25).
    Layer layer(const std::vector<Contour>& contours, const Geometries::Envelope& frame,
                StoreCore::DataType elevationType = StoreCore::DataType_Double,
                StoreCore::DatastoreType storeType = StoreCore::DatastoreType_Sqlite)
    {
        Layer result;
        // Numbered by the stores made so far (contours0, contours1), so one test can create
        // several layers in its folder.
        const std::string name = "contours" + std::to_string(m_stores.size());
        const std::string path = m_folder + "/" + name + (storeType == StoreCore::DatastoreType_SHP ? ".shp" : ".db");
        std::unique_ptr<StoreCore::FeatureSchema> layerSchema(schema(elevationType));
        result.store = StoreTools::DataStoreSetup::createConnectionAndDataStore(storeType, path.c_str(), name.c_str(),
            layerSchema.get(), "", StoreCore::SpatialReferenceType_Uknown, true, false);
        // The failure is recorded but does not stop the test; the caller gets a null store and no
        // IDs.
        if (result.store == nullptr) {
            ADD_FAILURE() << "no layer at " << path;
            return result;
        }
        // Recorded before anything is inserted, so TearDown releases the store even if a later
        // step throws.
        m_stores.push_back(result.store);
        for (const Contour& contour : contours)
            result.ids.push_back(insertLine(result.store, contour.points, elevationValue(contour, elevationType)));
        appendFrameSides(result.store, frame);
        return result;
    }

    // The sides are four separate two-point lines, running head to tail counter-clockwise. Their
    // elevation is an integer 0 whatever the field's type, so they read higher than contours below
    // zero. Their IDs are not returned, which keeps Layer::ids to the contours.
    static void appendFrameSides(StoreCore::DataStore* store, const Geometries::Envelope& frame)
    {
        const Point c0(frame.getMinX(), frame.getMinY()), c1(frame.getMaxX(), frame.getMinY()),
            c2(frame.getMaxX(), frame.getMaxY()), c3(frame.getMinX(), frame.getMaxY());
        for (const Points& side : {Points{c0, c1}, Points{c1, c2}, Points{c2, c3}, Points{c3, c0}})
            insertLine(store, side, StoreCore::Variant(0));
        store->GetExtent(true);
        store->ResetReading();
    }

    // A group read from the layer with the ELEV field.
    ContourGroup& group(const Layer& source, double interval = 0.0)
    {
        // Held by pointer so that references returned earlier stay valid when the vector grows.
        m_groups.push_back(std::make_unique<ContourGroup>());
        ContourGroup& result = *m_groups.back();
        result.setDataStore(source.store);
        result.setElevationFieldName("ELEV");
        result.setContourInterval(interval);
        // The store, field name and interval are set before initialize(). A failure here is
        // recorded, and the group is still returned.
        EXPECT_TRUE(result.initialize());
        return result;
    }

    // Builds the layer and the group in one call. The layer stays in m_lastLayer so a test can
    // look up its IDs; the next call overwrites it, while the earlier store remains in m_stores.
    ContourGroup& group(const std::vector<Contour>& contours, const Geometries::Envelope& frame, double interval = 0.0)
    {
        m_lastLayer = layer(contours, frame);
        return group(m_lastLayer, interval);
    }

    std::string m_folder;
    std::vector<StoreCore::DataStore*> m_stores;
    std::vector<std::unique_ptr<ContourGroup>> m_groups;
    Layer m_lastLayer;
};

} // namespace VelIsolineTests
