#include <TaskRunner/MissionParameterReaders.h>

#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/WorkingFiles.h>

#include <OverlayOps/TextHelpers.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <sstream>

namespace Vel {
namespace TaskRunner {

namespace {

// The text's pieces between separators, empty pieces dropped.
std::vector<std::string> splitDropEmpty(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, separator)) {
        if (!piece.empty())
            pieces.push_back(piece);
    }
    return pieces;
}

bool presentAndNotEmpty(const MissionElement* element, const char* name)
{
    std::string text = getAttributeText(element, name);
    return text != kMissingText && !text.empty();
}

} // namespace

std::vector<double> readEnvelopePoints(const MissionElement* element)
{
    std::vector<double> numbers;
    if (element == nullptr)
        return numbers;
    for (const char* name : {"minx", "miny", "maxx", "maxy"}) {
        if (!presentAndNotEmpty(element, name))
            return numbers;
        numbers.push_back(stringToDouble(getAttributeText(element, name)));
    }
    if (numbers[0] > numbers[2] || numbers[1] > numbers[3])
        numbers.clear();
    return numbers;
}

Geometries::Polygon* readPolygonFromText(const MissionElement* element)
{
    if (element == nullptr)
        return nullptr;
    Geometries::GeoVectorT<Geometries::Point> ring;
    std::vector<double> envelope = readEnvelopePoints(element);
    if (envelope.size() == 4) {
        ring.push_back(Geometries::Point(envelope[0], envelope[1]));
        ring.push_back(Geometries::Point(envelope[2], envelope[1]));
        ring.push_back(Geometries::Point(envelope[2], envelope[3]));
        ring.push_back(Geometries::Point(envelope[0], envelope[3]));
        ring.push_back(Geometries::Point(envelope[0], envelope[1]));
    } else if (!envelope.empty() || presentAndNotEmpty(element, "minx")) {
        // Some bounds given but not all: the envelope was meant, and is unusable.
        return nullptr;
    } else {
        for (const std::string& point : splitDropEmpty(elementText(element), ',')) {
            std::vector<std::string> parts = splitDropEmpty(point, ' ');
            if (parts.size() == 2)
                ring.push_back(Geometries::Point(stringToDouble(parts[0]), stringToDouble(parts[1])));
        }
        if (ring.size() == 0)
            return nullptr;
        const Geometries::Point& first = ring[0];
        const Geometries::Point& last = ring[ring.size() - 1];
        if (first.getX() != last.getX() || first.getY() != last.getY()) {
            Geometries::Point closing(first.getX(), first.getY());
            ring.push_back(closing);
        }
    }
    if (ring.size() <= 2)
        return nullptr;
    Geometries::LinearRing* exterior = Geometries::GeometryFactory::createLinearRing(std::move(ring));
    return Geometries::GeometryFactory::createPolygon(exterior, true);
}

double maxPointGroupBuffer(const MissionElement* paras)
{
    double result = 0.0;
    if (paras == nullptr)
        return result;
    for (const char* name : {"Intersection", "Dangle", "Bend", "Flat", "PsudoNode"}) {
        const MissionElement* child = firstChildElement(paras, name);
        if (child == nullptr || getAttributeText(child, "ignore") != "false" || !presentAndNotEmpty(child, "buffer"))
            continue;
        result = std::max(result, stringToDouble(getAttributeText(child, "buffer")));
    }
    return result;
}

bool readFieldContent(const MissionElement* element, std::string& field, std::string& content)
{
    std::string fieldText = elementText(firstChildElement(element, "Field"));
    if (!fieldText.empty())
        field = fieldText;
    std::string contentText = elementText(firstChildElement(element, "Content"));
    if (!contentText.empty())
        content = contentText;
    return !field.empty();
}

void uniqueSortIds(StoreCore::StoreCoreVectorT<int>& ids)
{
    std::vector<int> values(ids.begin(), ids.end());
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    ids.clear();
    for (int value : values)
        ids.push_back(value);
}

std::string intToText(int value)
{
    return OverlayOps::intToString(value);
}

std::string longToText(long value)
{
    return std::to_string(value);
}

void removeFilesWithSuffixes(const std::vector<std::string>& suffixes, const std::string& basePath)
{
    for (const std::string& suffix : suffixes)
        removeFileIfExists(basePath + suffix);
}

} // namespace TaskRunner
} // namespace Vel
