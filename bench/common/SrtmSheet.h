#pragma once

// The contour sheets of the contour-kernel benchmarks: the two SRTM tiles of
// the shared data mosaicked and warped into UTM zone 33 with the GDAL tools,
// the shapefile provider registered for the store front, and the contours
// gdal_contour draws on a window of the mosaic turned into a framed layer
// (open ends moved onto the nearest frame side, the four sides added with
// elevation 0).
//
// The including program defines VEL_SHARED_DATA_DIR, VEL_SHAPESTORE_PATH,
// VEL_GDALBUILDVRT and VEL_GDALWARP.

#include <StoreTools/DataStoreImport.h>
#include <StoreTools/DataStoreSetup.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/RegistryUtility.h>
#include <StoreCore/Variant.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace BenchSrtmSheet {

using Vel::Geometries::Point;

// Runs the command with its output discarded; true when it succeeded.
inline bool run(const std::string& command)
{
    return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

// Registers the shapefile provider through a registry file in the folder.
inline void registerShapeProvider(const std::string& dir)
{
    std::ofstream(dir + "/dataproviders.xml")
        << "<FeatureProviderRegistry>\n\t<FeatureProvider>\n\t\t<Name>StoreCore.SHP.1.0</Name>\n\t\t<LibraryPath>"
        << VEL_SHAPESTORE_PATH << "</LibraryPath>\n\t</FeatureProvider>\n</FeatureProviderRegistry>\n";
    Vel::StoreCore::RegistryUtility::SetFileName((dir + "/dataproviders.xml").c_str());
}

// Copies the two tiles into the folder and writes their mosaic in UTM zone
// 33 as dir/utm.tif; false when a tool failed.
inline bool makeUtmMosaic(const std::string& dir)
{
    const std::string data = VEL_SHARED_DATA_DIR "/dem/";
    std::filesystem::copy_file(data + "srtm1.tif", dir + "/srtm1.tif");
    std::filesystem::copy_file(data + "srtm2.tif", dir + "/srtm2.tif");
    return run(std::string(VEL_GDALBUILDVRT) + " -q " + dir + "/both.vrt " + dir + "/srtm1.tif " + dir + "/srtm2.tif")
        && run(std::string(VEL_GDALWARP) + " -q -s_srs EPSG:4326 -t_srs EPSG:32633 -r bilinear " + dir + "/both.vrt "
               + dir + "/utm.tif");
}

// Moves p onto the nearest side of the frame.
inline void snap(Point& p, const Vel::Geometries::Envelope& f)
{
    const double d[4] = {std::fabs(p.getX() - f.getMinX()), std::fabs(p.getX() - f.getMaxX()),
                         std::fabs(p.getY() - f.getMinY()), std::fabs(p.getY() - f.getMaxY())};
    int k = 0;
    for (int i = 1; i < 4; ++i)
        k = d[i] < d[k] ? i : k;
    if (k == 0)
        p.setX(f.getMinX());
    else if (k == 1)
        p.setX(f.getMaxX());
    else if (k == 2)
        p.setY(f.getMinY());
    else
        p.setY(f.getMaxY());
}

// Drawn contours with their ELEV values and the frame around them.
struct FramedContours {
    std::vector<std::vector<Point>> lines;
    std::vector<double> elevations;
    Vel::Geometries::Envelope frame;
};

// Reads the line features of the drawn shapefile with their ELEV values,
// the frame around them, and moves the ends of open lines onto the frame.
inline bool readFramed(const std::string& drawn, FramedContours& contours)
{
    using namespace Vel;
    StoreCore::SpatialDataStore* spatial = StoreTools::DataStoreImport::importSpatialDataStore(
        drawn.c_str(), nullptr, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8, false);
    auto* source = dynamic_cast<StoreCore::DataStore*>(spatial);
    if (source == nullptr)
        return false;
    const int key = source->GetFeatureSchema()->GetFieldIndex("ELEV");
    source->ResetReading();
    while (StoreCore::Feature* feature = source->GetNextFeature()) {
        if (const auto* line = dynamic_cast<const Geometries::LineString*>(feature->GetGeometry())) {
            contours.lines.emplace_back(line->begin(), line->end());
            contours.elevations.push_back(feature->Attributemap().at(key).toDouble());
            for (const Point& p : contours.lines.back())
                contours.frame.expandToInclude(p);
        }
        StoreCore::Feature::DestroyFeature(feature);
    }
    StoreTools::DataStoreImport::releaseSpatialDataStoreAndConnection(spatial, true);
    for (auto& line : contours.lines) {
        if (!(line.front() == line.back())) {
            snap(line.front(), contours.frame);
            snap(line.back(), contours.frame);
        }
    }
    return true;
}

// Writes the contours and the four frame sides (elevation 0) as a line
// shapefile with a Real ELEV field; the open store, or null when it could
// not be made.
inline Vel::StoreCore::DataStore* writeFramed(const FramedContours& contours, const std::string& path)
{
    using namespace Vel;
    using namespace Vel::StoreCore;
    std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
    schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FEA_UID");
    schema->AddField(1, Field::CreateField("ELEV", "", DataType_Double, 18, 6, ""), true);
    schema->AddField(2, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(Geometries::GeometryType_LineString);
    DataStore* store = StoreTools::DataStoreSetup::createConnectionAndDataStore(DatastoreType_SHP, path.c_str(),
        std::filesystem::path(path).stem().c_str(), schema.get(), "", SpatialReferenceType_Uknown, true, false);
    if (store == nullptr)
        return nullptr;
    auto insert = [&](const std::vector<Point>& points, double elevation) {
        Feature feature(-1, "", store->GetFeatureSchema());
        feature.AddAttribute(1, Variant(elevation));
        Geometries::GeoVectorT<Point> vertices;
        for (const Point& p : points)
            vertices.push_back(p);
        feature.SetGeometry(Geometries::GeometryFactory::createLineString(vertices), true);
        store->InsertFeature(&feature);
    };
    for (std::size_t i = 0; i < contours.lines.size(); ++i)
        insert(contours.lines[i], contours.elevations[i]);
    const Geometries::Envelope& f = contours.frame;
    const Point c0(f.getMinX(), f.getMinY()), c1(f.getMaxX(), f.getMinY()), c2(f.getMaxX(), f.getMaxY()),
        c3(f.getMinX(), f.getMaxY());
    for (const auto& side : {std::vector<Point>{c0, c1}, {c1, c2}, {c2, c3}, {c3, c0}})
        insert(side, 0.0);
    return store;
}

} // namespace BenchSrtmSheet
