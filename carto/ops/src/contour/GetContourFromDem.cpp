#include <CartoOps/contour/GetContourFromDem.h>

#include "SchemaText.h"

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
#include <StoreCore/RasterBand.h>
#include <StoreCore/SpatialLayerMeta.h>
#include <StoreCore/StoreCoreVectorT.h>
#include <StoreCore/Variant.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

using StoreCore::LastError;

namespace {

constexpr uint8_t kHorizontalTaken = 1;
constexpr uint8_t kVerticalTaken = 2;
constexpr uint8_t kBothTaken = 3;
constexpr int32_t kLineBreak = 0;
constexpr int32_t kHorizontal = 1;
constexpr int32_t kVertical = 2;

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
        fileTitle(path).c_str(), schema.get(), reference.c_str(), StoreCore::SpatialReferenceType_ESRI, true,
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
        double minimum = 0.0, maximum = 255.0, mean = 127.5, deviation = 127.5;
        if (!band->GetStatistics(1, 1, &minimum, &maximum, &mean, &deviation)) {
            minimum = 0.0;
            maximum = 255.0;
            mean = 127.5;
            deviation = 127.5;
        }
        m_levelMin = std::max(minimum, mean - 2 * deviation);
        m_levelMax = std::min(maximum, mean + 2 * deviation);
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
    if (!m_imageRead || m_dem == nullptr)
        return -1.0;
    const int column = static_cast<int>((point.getX() - m_originX) / m_cellWidth);
    const int row = static_cast<int>((point.getY() - m_originY) / m_cellHeight);
    if (column < 0 || column > m_gridColumns - 1 || row < 0 || row > m_gridRows - 1)
        return -1.0;
    const int columnOffset = static_cast<int>((m_windowEnvelope.getMinX() - m_rasterEnvelope.getMinX()) / m_xStep);
    const int rowOffset = static_cast<int>((m_rasterEnvelope.getMaxY() - m_windowEnvelope.getMaxY()) / m_yStep);
    BandPtr band(m_dem->GetRasterBand(1));
    double value = -1.0;
    if (band == nullptr
        || !band->RasterIO(StoreCore::ReadWriteFlag_Read, column + columnOffset, row + rowOffset, 1, 1, &value, 1,
            1, StoreCore::DataType_Double, 0, 0))
        return -1.0;
    return value;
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
    m_marks.assign(static_cast<size_t>(m_gridRows) * m_gridColumns, 0);
    bool written = scanLine();
    closeImage();
    written = releaseResult() && written;
    m_imageRead = false;
    return written;
}

bool GetContourFromDem::intersectLine(const DemPointStr& edge, double level) const
{
    int fromRow = edge.row;
    int fromColumn = edge.column;
    if (edge.kind == kHorizontal) {
        if (edge.row < 0 || edge.row > m_gridRows - 1 || edge.column < 0 || edge.column > m_gridColumns - 2)
            return false;
    } else {
        if (edge.row < 1 || edge.row > m_gridRows - 1 || edge.column < 0 || edge.column > m_gridColumns - 1)
            return false;
    }
    const uint8_t taken = markAt(edge.row, edge.column);
    if (taken == kBothTaken || (taken & edge.kind) != 0)
        return false;
    const int toRow = edge.kind == kHorizontal ? edge.row : edge.row - 1;
    const int toColumn = edge.kind == kHorizontal ? edge.column + 1 : edge.column;
    // A no-data node has no height: no line runs along an edge of it, so no
    // vertex ever lies on one.
    if (isNoData(fromRow, fromColumn) || isNoData(toRow, toColumn))
        return false;
    return difference(fromRow, fromColumn, level) * difference(toRow, toColumn, level) < 0;
}

GetContourFromDem::DemPointStr GetContourFromDem::recruScanLine(const DemPointStr& edge, double level,
    const std::vector<DemPointStr>& working)
{
    const int a = edge.row;
    const int b = edge.column;
    DemPointStr candidates[6];
    if (edge.kind == kHorizontal) {
        candidates[0] = {a, b, kVertical};
        candidates[1] = {a - 1, b, kHorizontal};
        candidates[2] = {a, b + 1, kVertical};
        candidates[3] = {a + 1, b + 1, kVertical};
        candidates[4] = {a + 1, b, kHorizontal};
        candidates[5] = {a + 1, b, kVertical};
    } else {
        candidates[0] = {a - 1, b, kHorizontal};
        candidates[1] = {a, b + 1, kVertical};
        candidates[2] = {a, b, kHorizontal};
        candidates[3] = {a, b - 1, kHorizontal};
        candidates[4] = {a, b - 1, kVertical};
        candidates[5] = {a - 1, b - 1, kHorizontal};
    }
    // The line goes on into the cell on the far side of the edge from the
    // one it came through.
    int first = 0;
    int last = 5;
    const size_t count = working.size();
    if (count >= 2 && working[count - 1].kind != kLineBreak && working[count - 2].kind != kLineBreak) {
        const DemPointStr& previous = working[count - 2];
        const bool nearSide = edge.kind == kHorizontal ? previous.row > a : previous.column < b;
        first = nearSide ? 0 : 3;
        last = nearSide ? 2 : 5;
    }
    int crossings = 0;
    int chosen = -1;
    for (int i = first; i <= last; ++i) {
        if (intersectLine(candidates[i], level)) {
            ++crossings;
            chosen = i;
        }
    }
    if (crossings == 0)
        return DemPointStr{0, 0, kLineBreak};
    if (crossings == 3) {
        // A saddle: the mean of the cell's four corners tells on which side
        // of the centre the level passes.
        const double f = difference(a, b, level);
        if (chosen < 3) {
            const double mean = (difference(a, b, level) + difference(a, b + 1, level)
                                    + difference(a - 1, b + 1, level) + difference(a - 1, b, level))
                / 4.0;
            chosen = f * mean > 0 ? 0 : 2;
        } else if (chosen > 3) {
            const double mean = (difference(a, b, level) + difference(a, b + 1, level)
                                    + difference(a + 1, b + 1, level) + difference(a + 1, b, level))
                / 4.0;
            chosen = f * mean > 0 ? 5 : 3;
        }
    }
    const DemPointStr& next = candidates[chosen];
    uint8_t& taken = mark(next.row, next.column);
    taken = static_cast<uint8_t>(taken | next.kind);
    return next;
}

void GetContourFromDem::traceLevel(size_t level, const DemPointStr& start, std::vector<DemPointStr>& records)
{
    const double height = m_levels[level];
    std::vector<DemPointStr> working;
    DemPointStr next = recruScanLine(start, height, working);
    if (next.kind == kLineBreak)
        return;
    working.push_back(start);
    working.push_back(next);
    while (next.kind != kLineBreak) {
        next = recruScanLine(next, height, working);
        working.push_back(next);
    }
    // The other way from the start edge, unless the line came back to it.
    DemPointStr back = recruScanLine(start, height, working);
    if (back.kind != kLineBreak) {
        working.pop_back();
        std::reverse(working.begin(), working.end());
        working.push_back(back);
        while (back.kind != kLineBreak) {
            back = recruScanLine(back, height, working);
            working.push_back(back);
        }
    }
    records.insert(records.end(), working.begin(), working.end());
}

bool GetContourFromDem::scanLine()
{
    BandPtr band(m_dem->GetRasterBand(1));
    if (band == nullptr)
        return LastError::fail("DEM", "has no band 1");
    const size_t cells = static_cast<size_t>(m_gridRows) * m_gridColumns;
    // Every sample is written by the read: the buffer is not cleared first.
    const bool narrow = m_dataType == StoreCore::DataType_Byte || m_dataType == StoreCore::DataType_Int16
        || m_dataType == StoreCore::DataType_UInt16 || m_dataType == StoreCore::DataType_Single;
    void* buffer = nullptr;
    if (narrow) {
        m_narrowSamples.reset(new float[cells]);
        buffer = m_narrowSamples.get();
    } else {
        m_samples.reset(new double[cells]);
        buffer = m_samples.get();
    }
    const StoreCore::DataType bufferType = narrow ? StoreCore::DataType_Single : StoreCore::DataType_Double;
    band->AdviseRead(0, 0, m_windowWidth, m_windowHeight, m_gridColumns, m_gridRows, bufferType, nullptr);
    if (!band->RasterIO(StoreCore::ReadWriteFlag_Read, 0, 0, m_windowWidth, m_windowHeight, buffer, m_gridColumns,
            m_gridRows, bufferType, 0, 0)) {
        m_samples.reset();
        m_narrowSamples.reset();
        LastError::setIfNone("DEM", "its samples cannot be read");
        return false;
    }
    band.reset();

    std::vector<std::vector<DemPointStr>> records(m_levels.size());
    // Levels sorted, so that an edge whose samples hold no level between
    // them (with a margin far above the level offset) is passed over without
    // testing every level; the others are tested exactly, in list order.
    std::vector<double> sorted = m_levels;
    std::sort(sorted.begin(), sorted.end());
    auto mayCross = [&sorted](double a, double b) {
        const double low = std::min(a, b) - 1.0;
        const double high = std::max(a, b) + 1.0;
        const auto first = std::lower_bound(sorted.begin(), sorted.end(), low);
        return first != sorted.end() && *first <= high;
    };
    for (int i = 0; i < m_gridRows - 2; ++i) {
        for (int j = 0; j < m_gridColumns - 2; ++j) {
            if (markAt(i, j) == kBothTaken || isNoData(i, j))
                continue;
            if ((markAt(i, j) & kHorizontalTaken) == 0) {
                mark(i, j) = static_cast<uint8_t>(markAt(i, j) | kHorizontalTaken);
                if (!isNoData(i, j + 1) && mayCross(sample(i, j), sample(i, j + 1))) {
                    for (size_t k = 0; k < m_levels.size(); ++k) {
                        if (difference(i, j, m_levels[k]) * difference(i, j + 1, m_levels[k]) < 0)
                            traceLevel(k, DemPointStr{i, j, kHorizontal}, records[k]);
                    }
                }
            }
            if ((markAt(i, j) & kVerticalTaken) == 0) {
                mark(i, j) = static_cast<uint8_t>(markAt(i, j) | kVerticalTaken);
                if (i > 0 && !isNoData(i - 1, j) && mayCross(sample(i - 1, j), sample(i, j))) {
                    for (size_t k = 0; k < m_levels.size(); ++k) {
                        if (difference(i - 1, j, m_levels[k]) * difference(i, j, m_levels[k]) < 0)
                            traceLevel(k, DemPointStr{i, j, kVertical}, records[k]);
                    }
                }
            }
        }
    }
    bool written = true;
    const int fieldIndex = heightFieldIndex();
    m_result->SetUpdateSpatialIndex(false);
    for (size_t k = 0; k < m_levels.size(); ++k)
        written = drawShp(records[k], m_levels[k], fieldIndex) && written;
    m_result->SetUpdateSpatialIndex(true);
    m_result->ResetReading();
    m_samples.reset();
    m_narrowSamples.reset();
    return written;
}

bool GetContourFromDem::drawShp(const std::vector<DemPointStr>& records, double level, int fieldIndex)
{
    StoreCore::FeatureSchema* schema = m_result->GetFeatureSchema();
    std::vector<std::unique_ptr<StoreCore::Feature>> owned;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    // A line goes in as the run of distinct grid nodes it passes: the
    // horizontal and the vertical edge of one node name the same node.
    Geometries::GeoVectorT<Geometries::Point> points;
    const double closeSquared = 4.0 * m_xStep * m_yStep;
    auto finishLine = [&]() {
        std::vector<std::pair<double, double>> distinct;
        for (const Geometries::Point& point : points)
            distinct.emplace_back(point.getX(), point.getY());
        std::sort(distinct.begin(), distinct.end());
        const size_t distinctCount = static_cast<size_t>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
        const bool endsMeet = points.size() >= 2 && points[0] == points[points.size() - 1];
        // A line needs two distinct nodes, and a line whose ends meet (a
        // ring) three.
        if (distinctCount >= 2 && !(endsMeet && distinctCount < 3)) {
            const Geometries::Point& first = points[0];
            const Geometries::Point& last = points[points.size() - 1];
            const double dx = last.getX() - first.getX();
            const double dy = last.getY() - first.getY();
            // Ends within two cells close the line into a ring.
            const bool closes = !endsMeet && distinctCount >= 3 && dx * dx + dy * dy <= closeSquared;
            Geometries::LineString* line = Geometries::GeometryFactory::createLineString(points);
            if (closes)
                line->appendPoint(first);
            owned.push_back(std::make_unique<StoreCore::Feature>(-1, "", schema));
            owned.back()->AddAttribute(fieldIndex, StoreCore::Variant(level));
            owned.back()->SetGeometry(line, true);
            features.push_back(owned.back().get());
        }
        points.clear();
    };
    for (const DemPointStr& record : records) {
        if (record.kind == kLineBreak) {
            finishLine();
            continue;
        }
        const Geometries::Point node(m_originX + record.column * m_cellWidth,
            m_originY + (m_gridRows - 1 - record.row) * m_cellHeight);
        if (points.empty() || !(points[points.size() - 1] == node))
            points.push_back(node);
    }
    finishLine();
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
