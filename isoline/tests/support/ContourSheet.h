#pragma once

// The real contour sheet: the contours that gdal_contour drew at build time
// from a window of srtm1.tif (VEL_TEST_CONTOUR_SHEET), copied into the
// test's folder and read through the shapefile provider. Open contours end
// on the window's edge; their end points are put exactly onto the frame
// rectangle (the drawn ends lie on it up to rounding), so that the frame
// sides and the contours meet exactly.

#include "support/ContourLayerBuilder.h"

#include <cmath>

namespace VelIsolineTests {

struct ContourSheet {
    std::vector<Contour> contours;
    Geometries::Envelope frame;
};

// Moves p onto the nearest side of frame when it lies within tolerance of
// it; false when it does not.
inline bool snapToFrame(Point& p, const Geometries::Envelope& frame, double tolerance)
{
    const double dx0 = std::fabs(p.getX() - frame.getMinX()), dx1 = std::fabs(p.getX() - frame.getMaxX());
    const double dy0 = std::fabs(p.getY() - frame.getMinY()), dy1 = std::fabs(p.getY() - frame.getMaxY());
    const double nearest = std::min(std::min(dx0, dx1), std::min(dy0, dy1));
    if (nearest > tolerance)
        return false;
    if (nearest == dx0)
        p.setX(frame.getMinX());
    else if (nearest == dx1)
        p.setX(frame.getMaxX());
    else if (nearest == dy0)
        p.setY(frame.getMinY());
    else
        p.setY(frame.getMaxY());
    return true;
}

// Reads the drawn sheet into sheet; false (with a test failure) when a
// drawn layer does not open or an open contour ends inside the frame.
inline bool readContourSheet(const std::string& drawnStem, const std::string& folder, ContourSheet& sheet)
{
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"}) {
        std::error_code error;
        std::filesystem::copy_file(drawnStem + extension, folder + "/drawn" + extension, error);
    }
    StoreCore::SpatialDataStore* spatial = StoreTools::DataStoreImport::importSpatialDataStore(
        (folder + "/drawn.shp").c_str(), nullptr, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8, false);
    auto* store = dynamic_cast<StoreCore::DataStore*>(spatial);
    if (store == nullptr) {
        ADD_FAILURE() << "the drawn contours do not open";
        StoreTools::DataStoreImport::releaseSpatialDataStoreAndConnection(spatial, true);
        return false;
    }
    const int elevationKey = store->GetFeatureSchema()->GetFieldIndex("ELEV");
    store->ResetReading();
    Geometries::Envelope extent;
    while (StoreCore::Feature* feature = store->GetNextFeature()) {
        const auto* line = dynamic_cast<const Geometries::LineString*>(feature->GetGeometry());
        if (line != nullptr && line->getPointsCount() >= 2) {
            Points points(line->begin(), line->end());
            for (const Point& p : points)
                extent.expandToInclude(p);
            sheet.contours.emplace_back(points, feature->Attributemap().at(elevationKey).toDouble());
        }
        StoreCore::Feature::DestroyFeature(feature);
    }
    StoreTools::DataStoreImport::releaseSpatialDataStoreAndConnection(spatial, true);
    sheet.frame = extent;
    const double tolerance = 1e-6 * std::max(extent.getWidth(), extent.getHeight());
    for (Contour& contour : sheet.contours) {
        if (contour.points.front() == contour.points.back())
            continue;
        if (!snapToFrame(contour.points.front(), extent, tolerance) || !snapToFrame(contour.points.back(), extent, tolerance)) {
            ADD_FAILURE() << "an open contour ends inside the frame";
            return false;
        }
    }
    return !sheet.contours.empty();
}

} // namespace VelIsolineTests
