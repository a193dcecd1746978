#pragma once

#include <Geometries/Envelope.h>
#include <StoreCore/Enumerations.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Point;
}
namespace StoreCore {
class DataStore;
class ImageDataCommandStore;
class RasterBand;
} // namespace StoreCore

namespace CartoKernel {

struct ContourLines;

// Contour lines of chosen heights traced over a single-band DEM and written
// as a line layer, one feature per traced line with its level in the height
// field.
//
// The tracer walks the cell edges of the grid: a level crosses an edge when
// its two nodes lie on either side of it (a sample equal to the level counts
// as above it), and each line follows its level from edge to edge through
// the cells, with a vertex where the level crosses each edge, linearly
// interpolated between the edge's two samples. Each level has its own edge
// marks, and a saddle cell is resolved by its mean the same way for every
// line and level, so lines never cross or touch each other or themselves and
// end only at the grid border or beside no-data. A line that comes back to
// the edge it started from is written closed.
//
// The operator holds the DEM and the result layer it is given (setDemFile /
// setDataStore, setUpDataStore / setResultLayer) and releases both, with
// their connections, at the end of process or in destroy; each run needs a
// DEM and a result layer of its own. Failures return false and leave their
// reason in StoreCore::LastError.
class GetContourFromDem {
public:
    // One cell edge of a trace, or the end of a traced line: kind 1 is the
    // horizontal edge from node (row, column) to (row, column + 1), kind 2
    // the vertical edge from node (row - 1, column) to (row, column), kind 0
    // a line break. Row 0 is the southernmost row of the grid.
    struct DemPointStr {
        int32_t row = 0;
        int32_t column = 0;
        int32_t kind = 0;
    };

    static GetContourFromDem* create();
    static void destroy(GetContourFromDem*& contour);

    GetContourFromDem();
    ~GetContourFromDem();
    GetContourFromDem(const GetContourFromDem&) = delete;
    GetContourFromDem& operator=(const GetContourFromDem&) = delete;

    // Does nothing: a run's state is made afresh by process.
    void reset();

    // Opens the DEM (a raster file through the GDAL provider); false, with
    // the reason, when it does not open. A DEM held before is released.
    bool setDemFile(const char* path);
    // Takes an open image store over instead (released like one opened by
    // setDemFile).
    void setDataStore(StoreCore::ImageDataCommandStore* store);

    // Creates the result layer: a line shapefile at path with the FID, the
    // height field (Double 16) and the geometry, the DEM's projection as its
    // spatial reference when a DEM with one is set. False for an empty path
    // or when the layer cannot be made.
    bool setUpDataStore(const char* path);
    // Takes an open line layer over instead; it must hold the height field.
    void setResultLayer(StoreCore::DataStore* store);

    // The field that receives the level (UTF-8); "height" unless set.
    void setFeildName(const char* name);

    // The levels: the custom list (flag on) or every interval from the
    // truncated low end of the DEM's height range (flag off, the default;
    // interval 50 unless set).
    void setIsUseCustomContour(bool custom);
    void addCoutourVal(double level);
    void setInterval(double interval);
    // Builds the level list from the interval when the custom list is off
    // and the interval is above 0; false, with the list left empty, when the
    // interval is below 1 (truncation would never advance), the height range
    // is unknown or it would give more than kMaxLevels levels.
    bool setContourval();
    const std::vector<double>& getContourValues() const { return m_levels; }

    // The whole run: reads the DEM, builds the levels, traces them and writes
    // the lines, then releases the DEM and the result layer. False before
    // tracing without a DEM, without a result layer, without the height field
    // in the result layer, without levels or when the DEM cannot be read;
    // false after tracing when a write was refused.
    bool process();

    // Reads the DEM's size, georeference and statistics for
    // getSpecifyPointHeight; false when the DEM is missing or unreadable.
    bool preReadDem();
    // The sample of band 1 at the point (no-data included), or -1 when the
    // point lies outside the grid.
    double getSpecifyPointHeight(const Geometries::Point& point);
    // The sample at the point into height; false when the point lies
    // outside the grid, the sample cannot be read or is the no-data value.
    bool getPointHeight(const Geometries::Point& point, double& height);

    // The low and high end of the level range: the band's exact minimum and
    // maximum, its no-data cells left out.
    double getLevelMinimum() const { return m_levelMin; }
    double getLevelMaximum() const { return m_levelMax; }

    // Levels an interval may give at most.
    static const size_t kMaxLevels = 100000;

private:
    bool preProcess();
    bool readPointSample(const Geometries::Point& point, double& value);
    bool openImage();
    bool getImageBuffer();
    bool scanLine();
    template <class Sample>
    bool traceLevels(StoreCore::RasterBand& band, StoreCore::DataType bufferType, int fieldIndex);
    bool drawShp(const ContourLines& lines, double level, int fieldIndex);
    void closeImage();
    bool releaseResult();
    int heightFieldIndex() const;

    StoreCore::DataStore* m_result = nullptr;
    StoreCore::ImageDataCommandStore* m_dem = nullptr;
    std::vector<double> m_levels;
    int m_rasterWidth = 0;
    int m_rasterHeight = 0;
    int m_windowWidth = 0;
    int m_windowHeight = 0;
    double m_cellWidth = 1.0;
    double m_cellHeight = -1.0;
    double m_xStep = 1.0;
    double m_yStep = 1.0;
    double m_originX = 0.0;
    double m_originY = 0.0;
    double m_noData = 0.0;
    bool m_hasNoData = false;
    StoreCore::DataType m_dataType = StoreCore::DataType_Byte;
    double m_levelMin = 0.0;
    double m_levelMax = 0.0;
    bool m_haveLevelRange = false;
    int m_gridRows = 0;
    int m_gridColumns = 0;
    Geometries::Envelope m_windowEnvelope;
    Geometries::Envelope m_rasterEnvelope;
    std::string m_fieldName = "height";
    bool m_customLevels = false;
    double m_interval = 50.0;
    bool m_imageRead = false;
};

} // namespace CartoKernel
} // namespace Vel
