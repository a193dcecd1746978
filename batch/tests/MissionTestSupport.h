#pragma once

// A private working folder for mission tests (the batch log goes there),
// small SQLite layers built from points or rectangles, a way to run one
// mission element through the runner with the handlers of this build or a
// mission file through the taskrunner program, parsed mission elements for
// the settings readers, and the numbers of an ogrinfo query.

#include <TaskRunner/FunctionsProcessing.h>
#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/fusion/FusionValues.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace MissionTest {

using namespace Vel;
using StoreCore::DataStore;

// One feature of a test layer: a point or, with a size, the square of that
// side whose lower left corner is the point, or with a line the line from the
// point through the listed points; two text fields.
struct Shape {
    double x;
    double y;
    std::string cls;
    std::string aux = "";
    double size = 0.0;
    std::vector<std::pair<double, double>> line = {};
    // A feature without a geometry.
    bool noGeometry = false;
    // A feature whose AUX holds no value.
    bool noAux = false;
};

// A parsed mission element for the settings readers.
class ParsedMission {
public:
    explicit ParsedMission(const std::string& text) : m_text(text.begin(), text.end())
    {
        m_text.push_back('\0');
        std::string reason;
        EXPECT_TRUE(TaskRunner::parseMissionText(m_document, m_text, &reason)) << reason;
    }
    const TaskRunner::MissionElement* mission() const { return m_document.first_node(); }
    const TaskRunner::MissionElement* paraIn() const { return TaskRunner::firstChildElement(mission(), "ParaIn"); }

private:
    std::vector<char> m_text;
    rapidxml::xml_document<char> m_document;
};

// The numbers ogrinfo lists for a query's row ("  name (Type) = value")
// under their names; -1 for a null.
inline std::map<std::string, double> ogrInfoNumbers(const std::string& text)
{
    std::map<std::string, double> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t open = line.find(" (");
        const size_t equals = line.find(") = ");
        if (open == std::string::npos || equals == std::string::npos)
            continue;
        const size_t start = line.find_first_not_of(' ');
        const std::string value = line.substr(equals + 4);
        values[line.substr(start, open - start)] = value == "(null)" ? -1.0 : std::atof(value.c_str());
    }
    return values;
}

inline Geometries::Geometry* makeGeometry(const Shape& shape)
{
    if (shape.noGeometry)
        return nullptr;
    if (!shape.line.empty()) {
        Geometries::GeoVectorT<Geometries::Point> points;
        points.push_back(Geometries::Point(shape.x, shape.y));
        for (const auto& point : shape.line)
            points.push_back(Geometries::Point(point.first, point.second));
        return Geometries::GeometryFactory::createLineString(std::move(points));
    }
    if (shape.size <= 0.0)
        return Geometries::GeometryFactory::createPoint(shape.x, shape.y);
    Geometries::GeoVectorT<Geometries::Point> ring;
    const double s = shape.size;
    for (const auto& corner : {std::pair<double, double>{0, 0}, {s, 0}, {s, s}, {0, s}, {0, 0}})
        ring.push_back(Geometries::Point(shape.x + corner.first, shape.y + corner.second));
    return Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(std::move(ring)),
        true);
}

// A UTF-8 text as a store of the encoding holds it.
inline std::string dataText(const std::string& utf8, StoreCore::Encoding encoding)
{
    const std::string text = OverlayOps::stringFromUTF8(utf8.c_str(), encoding);
    EXPECT_TRUE(!text.empty() || utf8.empty()) << utf8;
    return text;
}

struct MissionGeometryDeleter {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
using MissionGeometry = std::unique_ptr<Geometries::Geometry, MissionGeometryDeleter>;

// Calls visit(first, second) once for every pair of the geometries whose
// envelopes meet, by a sweep over their west edges.
template <class Visit>
void forEachMeetingPair(const std::vector<MissionGeometry>& geometries, Visit visit)
{
    std::vector<Geometries::Envelope> boxes;
    for (const MissionGeometry& geometry : geometries)
        boxes.push_back(geometry->getEnvelope());
    std::vector<size_t> order(geometries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].getMinX() < boxes[b].getMinX(); });
    for (size_t i = 0; i < order.size(); ++i) {
        const Geometries::Envelope& a = boxes[order[i]];
        for (size_t j = i + 1; j < order.size() && boxes[order[j]].getMinX() <= a.getMaxX(); ++j) {
            const Geometries::Envelope& b = boxes[order[j]];
            if (b.getMinY() > a.getMaxY() || b.getMaxY() < a.getMinY())
                continue;
            visit(geometries[order[i]].get(), geometries[order[j]].get());
        }
    }
}

// Pairs of polygons whose interiors overlap: where simplified or smoothed
// arcs crossed, or a shared boundary went two ways.
inline size_t overlappingPolygonPairs(const std::vector<MissionGeometry>& polygons)
{
    size_t overlaps = 0;
    forEachMeetingPair(polygons, [&overlaps](const Geometries::Geometry* first, const Geometries::Geometry* second) {
        if (GeosBridge::GeometryAlgo::relatePattern(first, second, "2********") == 1)
            ++overlaps;
    });
    return overlaps;
}

// The files under the folder whose name carries the marker of an output
// written over its input: none is left once a run is over.
inline size_t markerFileCount(const std::string& dir)
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.path().filename().string().find("thesamefilename") != std::string::npos)
            ++count;
    }
    return count;
}

class MissionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        previous_ = cwd;
        std::string pattern = (std::filesystem::temp_directory_path() / "vel-mission-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir_ = pattern;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }

    void TearDown() override
    {
        ASSERT_EQ(chdir(previous_.c_str()), 0);
        std::error_code error;
        std::filesystem::remove_all(dir_, error);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // A layer with the text fields CLASS and AUX at path (a ".shp" file or a
    // ".sqlite" database), geometry type by the first shape. The texts are
    // given in UTF-8; a layer in the data code page (Encoding_ASCII) holds
    // them converted.
    void makeLayer(const std::string& file, const std::string& layer, const std::vector<Shape>& shapes,
        StoreCore::Encoding encoding = StoreCore::Encoding_UTF8)
    {
        std::unique_ptr<StoreCore::FeatureSchema> schema(StoreCore::FeatureSchema::CreateFeatureSchema(""));
        schema->SetStringEncoding(encoding);
        schema->AddField(0, StoreCore::Field::CreateField("FEA_UID", "", StoreCore::DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(1, StoreCore::Field::CreateField("CLASS", "", StoreCore::DataType_String, 20, 0, ""), true);
        schema->AddField(2, StoreCore::Field::CreateField("AUX", "", StoreCore::DataType_String, 20, 0, ""), true);
        schema->AddField(3, StoreCore::Field::CreateField("GEOMETRY", "", StoreCore::DataType_Geometry, 10, 0, ""),
            true);
        schema->SetGeometryColumn("GEOMETRY");
        Geometries::GeometryType type = Geometries::GeometryType_Point;
        if (!shapes.empty() && !shapes[0].line.empty())
            type = Geometries::GeometryType_LineString;
        else if (!shapes.empty() && shapes[0].size > 0.0)
            type = Geometries::GeometryType_Polygon;
        schema->SetGeomType(type);
        const bool database = file.find(".sqlite") != std::string::npos;
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            database ? StoreCore::DatastoreType_Sqlite : StoreCore::DatastoreType_SHP, path(file).c_str(),
            layer.c_str(), schema.get(), "", StoreCore::SpatialReferenceType_Uknown, true, database);
        ASSERT_NE(store, nullptr) << file << " " << layer;
        for (const Shape& shape : shapes) {
            StoreCore::Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, StoreCore::Variant(dataText(shape.cls, encoding).c_str()));
            if (!shape.noAux)
                feature.AddAttribute(2, StoreCore::Variant(dataText(shape.aux, encoding).c_str()));
            feature.SetGeometry(makeGeometry(shape), true);
            ASSERT_GE(store->InsertFeature(&feature), 0);
        }
        TaskRunner::releaseDataStore(store);
    }

    // The store the path names ("<database>.sqlite;<layer>" or a ".shp"
    // file), or null; the caller releases it.
    static DataStore* openStore(const std::string& location)
    {
        return dynamic_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(nullptr,
            location.c_str(), false, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8));
    }

    // The CLASS and AUX texts of every feature, in reading order, as
    // "class/aux"; empty when the store does not open.
    // Every file under the folder (of this fixture's folder) with its bytes.
    std::map<std::string, std::string> folderSnapshot(const std::string& folder) const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path(folder))) {
            if (entry.is_regular_file())
                files[entry.path().string()] = readFile(entry.path().string());
        }
        return files;
    }

    // Copies of the geometries of every feature, in reading order; empty
    // when the store does not open.
    std::vector<MissionGeometry> layerGeometries(const std::string& location) const
    {
        std::vector<MissionGeometry> result;
        DataStore* store = openStore(location);
        if (store == nullptr)
            return result;
        store->ResetReading();
        while (StoreCore::Feature* feature = store->GetNextFeature()) {
            if (feature->GetGeometry() != nullptr)
                result.emplace_back(feature->GetGeometry()->clone());
            StoreCore::Feature::DestroyFeature(feature);
        }
        TaskRunner::releaseDataStore(store);
        return result;
    }

    std::vector<std::string> features(const std::string& location) const
    {
        std::vector<std::string> result;
        DataStore* store = openStore(location);
        if (store == nullptr)
            return result;
        store->ResetReading();
        while (StoreCore::Feature* feature = store->GetNextFeature()) {
            const auto& attributes = feature->Attributemap();
            const char* cls = attributes.find(1) ? attributes.at(1).toString() : nullptr;
            const char* aux = attributes.find(2) ? attributes.at(2).toString() : nullptr;
            std::string text = cls != nullptr ? cls : "";
            if (aux != nullptr && aux[0] != '\0')
                text += std::string("/") + aux;
            result.push_back(text);
            StoreCore::Feature::DestroyFeature(feature);
        }
        TaskRunner::releaseDataStore(store);
        return result;
    }

    // The texts of the field of every feature, in reading order.
    std::vector<std::string> fieldTexts(const std::string& location, const char* field) const
    {
        std::vector<std::string> texts;
        DataStore* store = openStore(location);
        if (store == nullptr)
            return texts;
        const int index = store->GetFeatureSchema()->GetFieldIndex(field);
        store->ResetReading();
        while (StoreCore::Feature* feature = store->GetNextFeature()) {
            const auto& attributes = feature->Attributemap();
            const char* text = index >= 0 && attributes.find(index) ? attributes.at(index).toString() : nullptr;
            texts.push_back(text != nullptr ? text : "");
            StoreCore::Feature::DestroyFeature(feature);
        }
        TaskRunner::releaseDataStore(store);
        return texts;
    }

    // The log lines of this fixture's runs (every ".txt" file of its folder).
    std::string log() const
    {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            if (entry.path().extension() == ".txt")
                text += readFile(entry.path().string());
        }
        return text;
    }
    void clearRunLogs() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            if (entry.path().extension() == ".txt")
                std::filesystem::remove(entry.path());
        }
    }

    // Runs the mission element text with the base; its outcome.
    static bool run(const std::string& mission, const std::string& base)
    {
        return TaskRunner::FunctionsProcessing::DoXMLNode(mission.c_str(), base.c_str(), false);
    }

    // Runs a shell command with its output and errors caught in command.out;
    // its status.
    int command(const std::string& text)
    {
        return std::system((text + " > '" + path("command.out") + "' 2>&1").c_str());
    }

    // Runs the missions as one mission file through the taskrunner program;
    // its status.
    int runMissions(const std::string& missions)
    {
        writeFile(path("job.xml"), "<CartoJobFile>" + missions + "</CartoJobFile>");
        return command(std::string(VEL_TASKRUNNER_PROGRAM) + " '" + path("job.xml") + "'");
    }

    static bool exists(const std::string& file) { return std::filesystem::exists(file); }

    // Copies the shared Czech parcels into data/parcely.shp of this
    // fixture's folder; with windowOnly (the sanitizer builds) only the
    // parcels that meet the south-west quarter of the layer. False only when
    // the shared data is missing: a copy that fails shows in the test.
    bool copyCzechParcels(bool windowOnly)
    {
        const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/cadastre-cz";
        if (!exists(source + "/parcely.shp"))
            return false;
        std::filesystem::create_directory(path("data"));
        if (windowOnly) {
            command("ogr2ogr -spat -688860 -1083200 -687840 -1081920 '" + path("data/parcely.shp") + "' '" + source
                + "/parcely.shp'");
        } else {
            copyShapefileSet(source + "/parcely", path("data/parcely"));
        }
        return true;
    }

    // Copies the files of a shapefile set (".shp", ".shx", ".dbf" and,
    // when there, ".prj" and ".cpg") from one stem to another.
    static void copyShapefileSet(const std::string& from, const std::string& to)
    {
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            if (exists(from + ext))
                std::filesystem::copy_file(from + ext, to + ext);
        }
    }

#if defined(VEL_OGRINFO)
    // The numbers of the first row the SQLite dialect of ogrinfo answers
    // the query with, on the data source, under their names.
    std::map<std::string, double> ogrSqlNumbers(const std::string& source, const std::string& query)
    {
        EXPECT_EQ(
            command(std::string(VEL_OGRINFO) + " -ro -q -dialect SQLite -sql \"" + query + "\" '" + source + "'"), 0);
        return ogrInfoNumbers(readFile(path("command.out")));
    }
#endif

    static void writeFile(const std::string& file, const std::string& text) { std::ofstream(file) << text; }

    static std::string readFile(const std::string& file)
    {
        std::ifstream in(file);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string dir_;
    std::string previous_;
};

// A fixture that also reads mission texts against their tables, as the
// handlers plan them, with a report standing for the mission.
class MissionPlanFixture : public MissionFixture {
protected:
    bool plan(int id, const std::string& text, TaskRunner::OperatorMission::CallPlan& plan)
    {
        // A report stands for its mission until it goes: the old one first.
        report_.reset();
        parsed_ = std::make_unique<ParsedMission>(text);
        report_ = std::make_unique<TaskRunner::MissionReport>(parsed_->mission());
        StoreCore::LastError::clear();
        return TaskRunner::OperatorMission::planMission(*TaskRunner::OperatorMission::findMissionTable(id),
            parsed_->mission(), dir_, plan);
    }

    // The values the setter is planned with for the mission text, in order.
    std::vector<TaskRunner::OperatorMission::SettingValue> plannedValues(int id, const std::string& text,
        const std::string& setter);

    // The geometry type of the layer at the path under this fixture's
    // folder; unknown when it does not open.
    Geometries::GeometryType layerGeometryType(const std::string& file) const
    {
        DataStore* store = openStore(path(file));
        if (store == nullptr)
            return Geometries::GeometryType_Unknow;
        const Geometries::GeometryType type = store->GetFeatureSchema()->GetGeomType();
        TaskRunner::releaseDataStore(store);
        return type;
    }

    std::unique_ptr<ParsedMission> parsed_;
    std::unique_ptr<TaskRunner::MissionReport> report_;
};

// The planned calls of the setter, in order, over both phases.
inline std::vector<TaskRunner::OperatorMission::SettingValue> plannedCallValues(
    const TaskRunner::OperatorMission::CallPlan& plan, const std::string& setter)
{
    std::vector<TaskRunner::OperatorMission::SettingValue> values;
    for (const auto* calls : {&plan.immediateCalls, &plan.deferredCalls}) {
        for (const TaskRunner::OperatorMission::PlannedCall& call : *calls) {
            if (call.setter == setter)
                values.push_back(call.value);
        }
    }
    return values;
}

inline std::vector<TaskRunner::OperatorMission::SettingValue> MissionPlanFixture::plannedValues(int id,
    const std::string& text, const std::string& setter)
{
    TaskRunner::OperatorMission::CallPlan calls;
    EXPECT_TRUE(plan(id, text, calls)) << id << " " << text << StoreCore::LastError::text();
    return plannedCallValues(calls, setter);
}

// A Layers element of the role holding the layers: a path becomes a
// FilePath element, a text starting with "<" is taken as written.
inline std::string operatorLayers(const std::string& role, const std::vector<std::string>& layers)
{
    std::string text = "<Layers note=\"" + role + "\">";
    for (const std::string& layer : layers)
        text += layer.rfind("<", 0) == 0 ? layer : "<FilePath>" + layer + "</FilePath>";
    return text + "</Layers>";
}

// A mission of the id with the ParaIn and ParaOut contents.
inline std::string operatorMission(int id, const std::string& paraIn, const std::string& paraOut)
{
    return "<Mission id=\"" + std::to_string(id) + "\" note=\"任务" + std::to_string(id) + "\"><ParaIn>" + paraIn
        + "</ParaIn><ParaOut>" + paraOut + "</ParaOut></Mission>";
}

} // namespace MissionTest
