/*
 * Selects points that carry labels and writes the kept ones as point features. The points of the
 * restrict layers, then of the source layers, are loaded into m_kernel with their ranks, box sizes
 * and a layer number and FID. After the kernel has run, those two numbers lead from a kept point
 * back to its source feature, which is copied to an output with the point as its geometry. When a
 * result field is named, the kernel's envelope mode for the point is stored in it. The kernel
 * settings and layers must therefore be given before process().
 */
#include <RefineOps/PointSelect/DataPointLabelSelect.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/Point.h>
#include <OverlayOps/operator/OperatorFrame.h>
#include <RefineKernel/PointAnalysis/PointBufferSelect.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// Rank used for a priority or weight whose field is absent, empty or not a number.
constexpr std::int32_t kLabelMissingRank = 999999999;
// Label positions are written into a text field this wide when it is made.
constexpr int kLabelPositionFieldWidth = 1024;

// The value of the field as text; "" for no field or no value.
std::string labelFieldText(const Feature& feature, int field)
{
    if (field < 0 || !feature.Attributemap().find(field))
        return std::string();
    char* text = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(field));
    std::string out = text != nullptr ? std::string(text) : std::string();
    // The string comes from getVariantString(), so it goes back through its matching free call
    // once the copy in out exists.
    StoreTools::DataStoreStream::freeString(text);
    return out;
}

// One kept point as read back from the kernel. The layer is the number given in process(), with
// restrict layers counted before source layers.
struct LabelKeptPoint {
    int layer;
    int fid;
    std::size_t position;
    double x;
    double y;
    bool hasMode;
    unsigned char mode;
};

} // namespace

// Estimates a label's box from its byte count: a byte is half a font size wide and a row one font
// size high. The text is cut at break bytes if some are given, else wrapped at 2 * rowWordNum
// bytes, else left on one row. An empty text reserves one full row: with rowWordNum 4 and size 10
// it is 40 wide and 10 high.
LabelBoxSize labelBoxSize(const std::string& text, const std::string& lineBreak, std::size_t rowWordNum,
                          double fontSize)
{
    LabelBoxSize box;
    // Written as a negation so that a NaN size also leaves with the default box.
    if (!(fontSize > 0.0))
        return box;
    const std::size_t rowBytes = 2 * rowWordNum;
    const std::size_t n = text.size();
    std::size_t width = 0;
    std::size_t rows = 1;
    if (n == 0) {
        width = rowBytes;
    } else if (!lineBreak.empty()) {
        std::size_t pieces = 0;
        std::size_t longest = 0;
        std::size_t begin = 0;
        // The bytes of lineBreak each count as a break by themselves, and empty pieces take no
        // row. With "|" as the break, "ab||cde" has 2 pieces, the longest of 3 bytes. The loop
        // ends because begin reaches n + 1 after the last piece.
        while (begin <= n) {
            std::size_t end = text.find_first_of(lineBreak, begin);
            if (end == std::string::npos)
                end = n;
            if (end > begin) {
                ++pieces;
                longest = std::max(longest, end - begin);
            }
            begin = end + 1;
        }
        // A text of break bytes only still takes one row.
        rows = std::max<std::size_t>(pieces, 1);
        // Several pieces never make the box narrower than a full row: for pieces of 2 and 3 bytes
        // and rowWordNum 4 the width is 8 bytes. A single piece takes the length of the whole text
        // instead.
        width = pieces == 1 ? n : std::max(rowBytes, longest);
    } else if (rowWordNum == 0) {
        width = n;
    } else {
        // The zero case was taken above, so rowBytes cannot be 0 in the divisions.
        rows = n / rowBytes;
        if (rows == 0) {
            rows = 1;
        } else {
            // With rowWordNum 5 a row holds 10 bytes: 25 bytes leave a tail of 5 and stay at 2
            // rows, while 26 leave 6 and need 3.
            const std::size_t rest = n % rowBytes;
            // A short tail (up to half a row) stays on the last full row.
            if (rest > 1 && rest > rowWordNum)
                ++rows;
        }
        // A single row is as wide as its text, including a tail that was left on it: 13 bytes at
        // 10 per row give one row of 13.
        width = rows == 1 ? n : rowBytes;
    }
    box.width = static_cast<double>(width) * fontSize * 0.5;
    box.height = static_cast<double>(rows) * fontSize;
    return box;
}

// Reads the number at the start of the text and drops its fraction; text after the number is
// ignored. Null, empty, non-numeric and non-finite input gives the caller's missing value. So
// "2.95" becomes 3.05 and then 3, and "2.5" gives 2.
std::int32_t labelSelectNumber(const char* text, std::int32_t missing)
{
    if (text == nullptr || *text == '\0')
        return missing;
    char* end = nullptr;
    errno = 0;
    const double read = std::strtod(text, &end);
    if (end == text || !std::isfinite(read))
        return missing;
    // The 0.1 lets a value stored a hair below a whole number read as it.
    const double shifted = read + 0.1;
    // Converting a double outside the 32-bit range is undefined in C++, so the range is tested
    // before the cast. A value too large and one too small both return the minimum: "1e12" does
    // so.
    if (!(shifted > static_cast<double>(std::numeric_limits<std::int32_t>::min()) - 1.0)
        || !(shifted < static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::trunc(shifted));
}

DataPointLabelSelect* DataPointLabelSelect::create()
{
    return new DataPointLabelSelect();
}

void DataPointLabelSelect::destroy(DataPointLabelSelect*& object)
{
    delete object;
    object = nullptr;
}

DataPointLabelSelect::DataPointLabelSelect() : m_kernel(RefineKernel::PointBufferSelect::create()) {}

DataPointLabelSelect::~DataPointLabelSelect()
{
    if (m_kernel != nullptr)
        m_kernel->reset();
}

void DataPointLabelSelect::addSourceLayer(DataStore* store)
{
    if (store != nullptr)
        m_sourceLayers.push_back(store);
}

void DataPointLabelSelect::addRestrictLayer(DataStore* store)
{
    if (store != nullptr)
        m_restrictLayers.push_back(store);
}

void DataPointLabelSelect::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_outputLayers.push_back(store);
}

void DataPointLabelSelect::setPriorField(const char* field)
{
    m_priorField = field != nullptr ? field : "";
}

void DataPointLabelSelect::setWeightField(const char* field)
{
    m_weightField = field != nullptr ? field : "";
}

void DataPointLabelSelect::setRestrictEnvelopeModeField(const char* field)
{
    m_restrictEnvelopeModeField = field != nullptr ? field : "";
}

void DataPointLabelSelect::setResEnvelopeModeField(const char* field)
{
    m_resEnvelopeModeField = field != nullptr ? field : "";
}

void DataPointLabelSelect::setNameField(const char* field)
{
    m_nameField = field != nullptr ? field : "";
}

// An empty or null value makes labelBoxSize() wrap by row width instead.
void DataPointLabelSelect::setLineBreak(const char* bytes)
{
    m_lineBreak = bytes != nullptr ? bytes : "";
}

void DataPointLabelSelect::setProceeMode(std::uint8_t mode)
{
    m_kernel->setProceeMode(mode);
}

void DataPointLabelSelect::setMinDistance(double x, double y)
{
    m_kernel->setMinDistance(x, y);
}

void DataPointLabelSelect::setSymbolSize(double width, double height)
{
    m_kernel->setSymbolSize(width, height);
}

void DataPointLabelSelect::reset()
{
    m_sourceLayers.clear();
    m_outputLayers.clear();
    m_kernel->reset();
}

// Loads one layer into the kernel. An absent field has index -1, for which labelFieldText()
// returns "", so it takes the same path as an empty value. Source layers use this for the envelope
// mode, which is read from restrict layers alone.
bool DataPointLabelSelect::addLayerPoints(DataStore* store, int layerId, bool restricting)
{
    const int prior = findFieldIndex(store, m_priorField.c_str());
    const int weight = findFieldIndex(store, m_weightField.c_str());
    const int mode = restricting ? findFieldIndex(store, m_restrictEnvelopeModeField.c_str()) : -1;
    const int name = findFieldIndex(store, m_nameField.c_str());
    const bool ok = OverlayOps::readBlocks(store, nullptr, [&](int fid, Feature& feature) {
        const std::int32_t priority = labelSelectNumber(labelFieldText(feature, prior).c_str(), kLabelMissingRank);
        const std::int32_t order = labelSelectNumber(labelFieldText(feature, weight).c_str(), kLabelMissingRank);
        const std::int32_t position = labelSelectNumber(labelFieldText(feature, mode).c_str(), 0);
        // Every name field, the first of its layer included, sizes a box.
        const LabelBoxSize box = name >= 0 ? labelBoxSize(labelFieldText(feature, name), m_lineBreak, m_rowWordNum,
                                                          m_fontSize)
                                           : LabelBoxSize();
        // A feature may yield several points. They share its ranks, box and FID, so writeKept()
        // must cope with several records for one feature.
        Geometries::GeoVectorT<const Geometries::Point*> points;
        Algorithm::GeometryUtil::getPoint(feature.GetGeometry(), points, false);
        for (const Geometries::Point* point : points) {
            if (point == nullptr)
                continue;
            // The index returned here is the kernel's key for the point, and the calls below
            // attach their data to it.
            const unsigned long long index = restricting ? m_kernel->addRestrictPoint(*point)
                                                         : m_kernel->addSrsPoint(*point);
            m_kernel->setPointInfo(index, priority, order);
            m_kernel->setPointInfo2(index, layerId, fid);
            if (restricting && position > 0)
                m_kernel->addRestrictEnvelopeMode(index, static_cast<unsigned char>(position & 0xFF));
            // A zero width means there is no label box, and the kernel is then told no size for
            // the point.
            if (box.width != 0.0)
                m_kernel->addEnvelopeSize(index, box.width, box.height);
        }
        return true;
    });
    if (!ok)
        LastError::addContext(restricting ? "point label selection, restrict layer"
                                          : "point label selection, source layer",
                              store->GetLayerName() != nullptr ? store->GetLayerName() : "");
    return ok;
}

// Numbers the layers in one sequence, restrict layers first. With 2 restrict layers the first
// source layer is number 2, and writeKept() subtracts 2 to find it again, so the restrict list
// must not change in between.
bool DataPointLabelSelect::process()
{
    if (m_sourceLayers.empty() || m_outputLayers.empty())
        return LastError::fail("point label selection", "no source layer or no output layer was given");
    const int restrictCount = static_cast<int>(m_restrictLayers.size());
    for (int i = 0; i < restrictCount; ++i)
        if (!addLayerPoints(m_restrictLayers[i], i, true))
            return false;
    for (std::size_t k = 0; k < m_sourceLayers.size(); ++k)
        if (!addLayerPoints(m_sourceLayers[k], restrictCount + static_cast<int>(k), false))
            return false;
    const bool kept = m_kernel->process();
    // An empty result is a success with nothing to write, whatever the kernel returned. Otherwise
    // its answer is passed on after the kept points have been written.
    if (m_kernel->getResIndex().empty())
        return true;
    if (!writeKept())
        return false;
    return kept;
}

// Turns the kernel's result into output features. The records are sorted by layer and FID, then
// each run of one source layer is written by reading just its kept features and walking the
// records alongside them.
bool DataPointLabelSelect::writeKept()
{
    const auto& result = m_kernel->getResIndex();
    std::vector<LabelKeptPoint> kept;
    kept.reserve(result.size());
    for (std::size_t p = 0; p < result.size(); ++p) {
        LabelKeptPoint record{0, 0, p, 0.0, 0.0, false, 0};
        Geometries::Point at;
        if (!m_kernel->getPoint(result[p], at) || !m_kernel->getPointInfo(result[p], record.layer, record.fid))
            continue;
        record.x = at.getX();
        record.y = at.getY();
        record.hasMode = m_kernel->getPointEnvelopeMode(result[p], record.mode);
        kept.push_back(record);
    }
    // The run detection, the FID filter and the walk below all depend on this order. Being stable,
    // it keeps points of one feature in the kernel's order.
    std::stable_sort(kept.begin(), kept.end(), [](const LabelKeptPoint& a, const LabelKeptPoint& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.fid < b.fid;
    });
    const int restrictCount = static_cast<int>(m_restrictLayers.size());
    DataOperatorFrame writes;
    for (std::size_t first = 0; first < kept.size();) {
        std::size_t last = first;
        while (last < kept.size() && kept[last].layer == kept[first].layer)
            ++last;
        const int k = kept[first].layer - restrictCount;
        // Kept points that belong to restrict layers come out negative here and are not written.
        if (k < 0 || static_cast<std::size_t>(k) >= m_sourceLayers.size()) {
            first = last;
            continue;
        }
        DataStore* source = m_sourceLayers[k];
        // Source layers beyond the last output share it: 3 sources with 2 outputs write to outputs
        // 0, 1 and 1.
        const std::size_t outputIndex = std::min<std::size_t>(k, m_outputLayers.size() - 1);
        // A reference, because ensureOutputField() may put another store in its place, and the
        // list has to hold the new one for later runs.
        DataStore*& output = m_outputLayers[outputIndex];
        int positionField = -1;
        if (!m_resEnvelopeModeField.empty()) {
            DataStore* before = output;
            positionField = ensureOutputField(output, m_resEnvelopeModeField.c_str(), StoreCore::DataType_String,
                                              &m_outputLayers, kLabelPositionFieldWidth);
            writes.replaced(before, output);
            // A result field that cannot be had does not fail the run. The points are written
            // without their mode, and the error is cleared so it is not reported later.
            if (positionField < 0)
                LastError::clear();
        }
        const StoreCore::DataType positionType =
            positionField >= 0 ? output->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(positionField))->Datatype()
                               : StoreCore::DataType_String;
        // Writing begins after the field step, when it is settled which store is the output.
        writes.beginWrite(output);
        StoreCoreVectorT<int> fids;
        // Equal FIDs lie next to each other after the sort, so comparing with the last one is
        // enough: 4, 4, 9 gives 4, 9.
        for (std::size_t r = first; r < last; ++r)
            if (fids.empty() || fids.back() != kept[r].fid)
                fids.push_back(kept[r].fid);
        StoreCoreVectorT<Feature*> written;
        std::size_t next = first;
        const bool ok = OverlayOps::readBlocks(
            source, &fids,
            [&](int fid, Feature& feature) {
                // The filter reads in FID order, as the records are sorted.
                while (next < last && kept[next].fid < fid)
                    ++next;
                // Writes one copy per kept point, so a feature with two kept points appears twice,
                // at different places.
                for (std::size_t r = next; r < last && kept[r].fid == fid; ++r) {
                    Feature* copy = outputCopyOf(feature, output);
                    if (copy == nullptr)
                        return LastError::fail("point label selection", "no memory for a written feature");
                    copy->SetGeometry(new Geometries::Point(kept[r].x, kept[r].y), true);
                    if (positionField >= 0 && kept[r].hasMode) {
                        const StoreCore::Variant value = StoreTools::DataStoreStream::getVariantValue(
                            positionType, std::to_string(static_cast<int>(kept[r].mode)).c_str());
                        if (copy->Attributemap().find(positionField))
                            copy->ChangeAttribute(positionField, value);
                        else
                            copy->AddAttribute(positionField, value);
                    }
                    written.push_back(copy);
                }
                return true;
            },
            [&]() { return insertAndRelease(output, written); });
        // Releases copies still in the list, such as those of a block that failed before it was
        // inserted.
        for (Feature* feature : written)
            Feature::DestroyFeature(feature);
        if (!ok) {
            LastError::addContext("point label selection, writing source layer", std::to_string(k));
            return false;
        }
        first = last;
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
