#include <CartoOps/contour/GetContourFromDem.h>

#include "ContourTracer.h"
#include "../common/SchemaText.h"
#include "../common/TextHelpers.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/ImageDataCommandStore.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreCore/RasterBand.h>
#include <StoreCore/SpatialLayerMeta.h>
#include <StoreCore/StoreCoreVectorT.h>
#include <StoreCore/Variant.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Vel {
namespace CartoKernel {

using StoreCore::LastError;

namespace {

struct BandReleaser {
    void operator()(StoreCore::RasterBand* band) const { band->Dispose(); }
};
using BandPtr = std::unique_ptr<StoreCore::RasterBand, BandReleaser>;

// Truncation toward zero to a 32-bit integer, as the level list counts.
double truncateLevel(double value)
{
    return static_cast<double>(static_cast<int32_t>(value));
}

bool hasStatistics(StoreCore::DataType type)
{
    switch (type) {
    case StoreCore::DataType_Byte:
    case StoreCore::DataType_Double:
    case StoreCore::DataType_Int16:
    case StoreCore::DataType_Int32:
    case StoreCore::DataType_UInt16:
    case StoreCore::DataType_UInt32:
    case StoreCore::DataType_Single:
        return true;
    default:
        return false;
    }
}

} // namespace

GetContourFromDem* GetContourFromDem::create()
{
    return new GetContourFromDem();
}

void GetContourFromDem::destroy(GetContourFromDem*& contour)
{
    delete contour;
    contour = nullptr;
}

GetContourFromDem::GetContourFromDem() = default;

GetContourFromDem::~GetContourFromDem()
{
    closeImage();
    releaseResult();
}

void GetContourFromDem::reset() {}

bool GetContourFromDem::setDemFile(const char* path)
{
    closeImage();
    StoreCore::SpatialDataStore* store = OverlayOps::DataStoreImport::importSpatialDataStore(
        path, nullptr, StoreCore::DatastoreType_File_GDAL, StoreCore::Encoding_UTF8, false);
    if (store == nullptr) {
        LastError::addContext("DEM", path != nullptr ? path : "");
        return false;
    }
    auto* image = dynamic_cast<StoreCore::ImageDataCommandStore*>(store);
    if (image == nullptr) {
        OverlayOps::DataStoreImport::releaseSpatialDataStoreAndConnection(store, true);
        return LastError::fail(std::string("DEM ") + path, "is no raster");
    }
    m_dem = image;
    return true;
}

void GetContourFromDem::setDataStore(StoreCore::ImageDataCommandStore* store)
{
    if (store == m_dem)
        return;
    closeImage();
    m_dem = store;
}

bool GetContourFromDem::setUpDataStore(const char* path)
{
    if (path == nullptr || *path == '\0')
        return LastError::fail("contour layer", "no path given");
    releaseResult();
    std::unique_ptr<StoreCore::FeatureSchema, void (*)(StoreCore::FeatureSchema*)> schema(
        StoreCore::FeatureSchema::CreateFeatureSchema("line"), &StoreCore::FeatureSchema::DestroyFeatureSchema);
    schema->SetStringEncoding(StoreCore::Encoding_ASCII);
    schema->SetGeomType(Geometries::GeometryType_LineString);
    const char* fidName = StoreCore::SpatialLayerMeta::GetSpatialTableOfFIDField();
    StoreCore::Field* fid = StoreCore::Field::CreateField(fidName, "", StoreCore::DataType_Int32, 10, 0, "");
    fid->SetPrimaryKey(true);
    fid->SetNotNULL(true);
    schema->AddField(0, fid, true);
    schema->SetFIDColumn(fidName);
    const std::string height = toSchemaText(m_fieldName, StoreCore::Encoding_ASCII);
    schema->AddField(1, StoreCore::Field::CreateField(height.c_str(), "", StoreCore::DataType_Double, 16, 0, ""),
        true);
    const char* geometryName = StoreCore::SpatialLayerMeta::GetSpatialTableOfGeometryField();
    schema->AddField(2, StoreCore::Field::CreateField(geometryName, "", StoreCore::DataType_Geometry, 10, 0, ""),
        true);
    schema->SetGeometryColumn(geometryName);

    const char* projection = m_dem != nullptr ? m_dem->GetProjectionRef() : nullptr;
    const std::string reference = projection != nullptr ? projection : "";
    m_result = OverlayOps::DataStoreSetup::createConnectionAndDataStore(StoreCore::DatastoreType_SHP, path,
        getFileBaseName(path).c_str(), schema.get(), reference.c_str(), StoreCore::SpatialReferenceType_ESRI, true,
        false);
    if (m_result == nullptr) {
        LastError::setIfNone(std::string("contour layer ") + path, "cannot be created");
        return false;
    }
    return true;
}

void GetContourFromDem::setResultLayer(StoreCore::DataStore* store)
{
    if (store == m_result)
        return;
    releaseResult();
    m_result = store;
}

void GetContourFromDem::setFeildName(const char* name)
{
    m_fieldName = name != nullptr && *name != '\0' ? name : "height";
}

void GetContourFromDem::setIsUseCustomContour(bool custom)
{
    m_customLevels = custom;
}

void GetContourFromDem::addCoutourVal(double level)
{
    m_levels.push_back(level);
}

void GetContourFromDem::setInterval(double interval)
{
    m_interval = interval;
}

bool GetContourFromDem::setContourval()
{
    if (m_customLevels || !(m_interval > 0.0))
        return true;
    m_levels.clear();
    // Each level is truncated to an integer before the next is counted from
    // it, so an interval below 1 would never leave the first level.
    if (m_interval < 1.0)
        return LastError::fail("contour interval " + std::to_string(m_interval), "is below 1");
    if (!m_haveLevelRange)
        return LastError::fail("DEM", "its band type gives no height range for an interval");
    double level = truncateLevel(m_levelMin);
    while (level < m_levelMax) {
        if (m_levels.size() >= kMaxLevels) {
            m_levels.clear();
            return LastError::fail("contour interval " + std::to_string(m_interval),
                "gives more than " + std::to_string(kMaxLevels) + " levels");
        }
        m_levels.push_back(level);
        level = truncateLevel(level + m_interval);
    }
    return true;
}

bool GetContourFromDem::preProcess()
{
    if (m_dem == nullptr)
        return LastError::fail("contours", "no DEM set");
    m_rasterWidth = m_dem->GetRasterXSize();
    m_rasterHeight = m_dem->GetRasterYSize();
    double transform[6] = {0, 1, 0, 0, 0, -1};
    if (m_dem->GetGeoTransform(transform)) {
        m_cellWidth = transform[1];
        m_cellHeight = transform[5] > 0 ? -transform[5] : transform[5];
        m_originX = transform[0] + m_cellWidth / 2;
        m_originY = transform[3] + m_cellHeight / 2;
        if (m_originY == 0.0)
            m_originY = m_rasterHeight - 1;
        if (m_cellWidth == 0.0)
            m_cellWidth = 1.0;
        if (m_cellHeight == 0.0)
            m_cellHeight = -1.0;
        m_rasterEnvelope = Geometries::Envelope(transform[0], transform[3] + m_rasterHeight * m_cellHeight,
            transform[0] + m_rasterWidth * m_cellWidth, transform[3]);
    } else {
        m_originX = 0.0;
        m_originY = m_rasterHeight - 1;
        m_cellWidth = 1.0;
        m_cellHeight = -1.0;
        m_rasterEnvelope = Geometries::Envelope(0, 0, m_rasterWidth, m_rasterHeight);
    }

    BandPtr band(m_dem->GetRasterBand(1));
    if (band == nullptr)
        return true;
    int ok = 0;
    m_noData = band->GetNoDataValue(&ok);
    m_hasNoData = ok != 0;
    m_dataType = band->GetRasterDataType();
    m_haveLevelRange = false;
    if (hasStatistics(m_dataType)) {
        // The exact range, not a sampled one nor mean +/- 2 sigma: either
        // leaves the summits above it without a contour. The band's no-data
        // cells take no part in it.
        double minimum = 0.0, maximum = 255.0, mean = 127.5, deviation = 127.5;
        if (!band->GetStatistics(0, 1, &minimum, &maximum, &mean, &deviation)) {
            minimum = 0.0;
            maximum = 255.0;
        }
        m_levelMin = minimum;
        m_levelMax = maximum;
        m_haveLevelRange = true;
    }
    return true;
}

bool GetContourFromDem::openImage()
{
    if (m_dem == nullptr)
        return LastError::fail("contours", "no DEM set");
    StoreCore::Connection* connection = m_dem->GetConnection();
    if (connection != nullptr && connection->GetConnectionState() != StoreCore::ConnectionState_Open
        && connection->Open() != StoreCore::ConnectionState_Open)
        return LastError::fail("DEM", "its connection cannot be opened again");
    return true;
}

bool GetContourFromDem::getImageBuffer()
{
    m_xStep = m_cellWidth;
    m_yStep = -m_cellHeight;
    const double width = m_rasterEnvelope.getMaxX() - m_rasterEnvelope.getMinX();
    const double height = m_rasterEnvelope.getMaxY() - m_rasterEnvelope.getMinY();
    int columns = static_cast<int>(width / m_xStep + 0.5);
    int rows = static_cast<int>(height / m_yStep + 0.5);
    columns = std::max(0, std::min(columns, m_rasterWidth));
    rows = std::max(0, std::min(rows, m_rasterHeight));
    m_windowWidth = columns;
    m_windowHeight = rows;
    m_windowEnvelope = m_rasterEnvelope;
    m_gridColumns = columns;
    m_gridRows = rows;
    if (columns == 0 || rows == 0) {
        m_gridColumns = 256;
        m_gridRows = 256;
        m_windowWidth = 0;
        m_windowHeight = 0;
        return LastError::fail("DEM", "holds no cells");
    }
    return true;
}

bool GetContourFromDem::preReadDem()
{
    if (!preProcess() || !openImage())
        return false;
    if (!getImageBuffer()) {
        closeImage();
        return false;
    }
    m_imageRead = true;
    return true;
}

double GetContourFromDem::getSpecifyPointHeight(const Geometries::Point& point)
{
    double value = -1.0;
    if (!readPointSample(point, value))
        return -1.0;
    return value;
}

bool GetContourFromDem::getPointHeight(const Geometries::Point& point, double& height)
{
    double value = 0.0;
    if (!readPointSample(point, value) || (m_hasNoData && value == m_noData))
        return false;
    height = value;
    return true;
}

bool GetContourFromDem::readPointSample(const Geometries::Point& point, double& value)
{
    if (!m_imageRead || m_dem == nullptr)
        return false;
    const int column = static_cast<int>((point.getX() - m_originX) / m_cellWidth);
    const int row = static_cast<int>((point.getY() - m_originY) / m_cellHeight);
    if (column < 0 || column > m_gridColumns - 1 || row < 0 || row > m_gridRows - 1)
        return false;
    const int columnOffset = static_cast<int>((m_windowEnvelope.getMinX() - m_rasterEnvelope.getMinX()) / m_xStep);
    const int rowOffset = static_cast<int>((m_rasterEnvelope.getMaxY() - m_windowEnvelope.getMaxY()) / m_yStep);
    BandPtr band(m_dem->GetRasterBand(1));
    return band != nullptr
        && band->RasterIO(StoreCore::ReadWriteFlag_Read, column + columnOffset, row + rowOffset, 1, 1, &value, 1, 1,
            StoreCore::DataType_Double, 0, 0);
}

int GetContourFromDem::heightFieldIndex() const
{
    const StoreCore::FeatureSchema* schema = m_result != nullptr ? m_result->GetFeatureSchema() : nullptr;
    if (schema == nullptr)
        return -1;
    return schema->GetFieldIndex(toSchemaText(m_fieldName, schema->GetStringEncoding()).c_str());
}

bool GetContourFromDem::process()
{
    // Everything that can be told before tracing is checked first, so that a
    // run that cannot succeed writes nothing.
    if (m_dem == nullptr) {
        releaseResult();
        return LastError::fail("contours", "no DEM set");
    }
    if (m_result == nullptr) {
        closeImage();
        return LastError::fail("contours", "no result layer set");
    }
    const int fieldIndex = heightFieldIndex();
    if (fieldIndex < 0) {
        closeImage();
        releaseResult();
        return LastError::fail("contour layer", "has no field " + m_fieldName);
    }
    if (!preReadDem() || !setContourval() || m_levels.empty()) {
        if (!LastError::has())
            LastError::set("contours", "no level to trace");
        closeImage();
        releaseResult();
        return false;
    }
    bool written = scanLine();
    closeImage();
    written = releaseResult() && written;
    m_imageRead = false;
    return written;
}

namespace {

// Rows read from the DEM at a time: the raster's block cache is emptied
// after each band of rows, so the samples are held once, in the buffer.
constexpr size_t kReadBytes = size_t{8} << 20;

} // namespace

template <class Sample>
bool GetContourFromDem::traceLevels(StoreCore::RasterBand& band, StoreCore::DataType bufferType, int fieldIndex)
{
    const size_t cells = static_cast<size_t>(m_gridRows) * m_gridColumns;
    // Every sample is written by the reads: the buffer is not cleared first.
    std::unique_ptr<Sample[]> samples(new Sample[cells]);
    band.AdviseRead(0, 0, m_windowWidth, m_windowHeight, m_gridColumns, m_gridRows, bufferType, nullptr);
    const int rowsAtOnce = static_cast<int>(
        std::max<size_t>(1, kReadBytes / (sizeof(Sample) * static_cast<size_t>(m_gridColumns))));
    for (int row = 0; row < m_gridRows; row += rowsAtOnce) {
        const int count = std::min(rowsAtOnce, m_gridRows - row);
        if (!band.RasterIO(StoreCore::ReadWriteFlag_Read, 0, row, m_windowWidth, count,
                samples.get() + static_cast<size_t>(row) * m_gridColumns, m_gridColumns, count, bufferType, 0, 0)) {
            LastError::setIfNone("DEM", "its samples cannot be read");
            return false;
        }
        band.FlushCache();
    }
    if (std::is_floating_point<Sample>::value) {
        size_t skipped = 0;
        for (size_t i = 0; i < cells; ++i)
            skipped += std::isnan(static_cast<double>(samples[i])) ? 1 : 0;
        if (skipped > 0)
            StoreCore::Notes::add("DEM: " + std::to_string(skipped) + " of " + std::to_string(cells)
                + " cells hold no number (NaN) and were skipped as no data; contours stop at their edge");
    }

    ContourGrid grid;
    grid.rows = m_gridRows;
    grid.columns = m_gridColumns;
    grid.originX = m_originX;
    grid.originY = m_originY;
    grid.cellWidth = m_cellWidth;
    grid.cellHeight = m_cellHeight;
    grid.hasNoData = m_hasNoData;
    grid.noData = m_noData;
    ContourTracer<Sample> tracer(samples.get(), grid);
    // Each level is written as soon as it is traced: the layer gets the
    // levels in list order, each with its lines in the order the scan met
    // them.
    bool written = true;
    ContourLines lines;
    m_result->SetUpdateSpatialIndex(false);
    for (double level : m_levels) {
        lines.clear();
        tracer.trace(level, lines);
        written = drawShp(lines, level, fieldIndex) && written;
    }
    m_result->SetUpdateSpatialIndex(true);
    m_result->ResetReading();
    return written;
}

bool GetContourFromDem::scanLine()
{
    BandPtr band(m_dem->GetRasterBand(1));
    if (band == nullptr)
        return LastError::fail("DEM", "has no band 1");
    const int fieldIndex = heightFieldIndex();
    // The samples are held in the band's own type where a small one holds
    // them exactly, else in double precision.
    switch (m_dataType) {
    case StoreCore::DataType_Byte:
        return traceLevels<uint8_t>(*band, StoreCore::DataType_Byte, fieldIndex);
    case StoreCore::DataType_Int16:
        return traceLevels<int16_t>(*band, StoreCore::DataType_Int16, fieldIndex);
    case StoreCore::DataType_UInt16:
        return traceLevels<uint16_t>(*band, StoreCore::DataType_UInt16, fieldIndex);
    case StoreCore::DataType_Single:
        return traceLevels<float>(*band, StoreCore::DataType_Single, fieldIndex);
    default:
        return traceLevels<double>(*band, StoreCore::DataType_Double, fieldIndex);
    }
}

bool GetContourFromDem::drawShp(const ContourLines& lines, double level, int fieldIndex)
{
    StoreCore::FeatureSchema* schema = m_result->GetFeatureSchema();
    std::vector<std::unique_ptr<StoreCore::Feature>> owned;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    owned.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t first = lines.starts[i];
        const size_t count = lines.pointCount(i);
        Geometries::GeoVectorT<Geometries::Point> points;
        points.reserve(count);
        for (size_t k = first; k < first + count; ++k)
            points.push_back(Geometries::Point(lines.xy[2 * k], lines.xy[2 * k + 1]));
        owned.push_back(std::make_unique<StoreCore::Feature>(-1, "", schema));
        owned.back()->AddAttribute(fieldIndex, StoreCore::Variant(level));
        owned.back()->SetGeometry(Geometries::GeometryFactory::createLineString(std::move(points)), true);
        features.push_back(owned.back().get());
    }
    if (features.empty())
        return true;
    const bool inserted = m_result->InsertFeature(features);
    if (!inserted)
        LastError::setIfNone("contour layer", "refused the lines of level " + std::to_string(level));
    return inserted;
}

void GetContourFromDem::closeImage()
{
    if (m_dem == nullptr)
        return;
    StoreCore::SpatialDataStore* store = m_dem;
    m_dem = nullptr;
    OverlayOps::DataStoreImport::releaseSpatialDataStoreAndConnection(store, true);
    m_imageRead = false;
}

bool GetContourFromDem::releaseResult()
{
    return OverlayOps::DataStoreImport::releaseDataStoreAndConnection(m_result, true);
}

} // namespace CartoKernel
} // namespace Vel
