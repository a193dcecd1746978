#include <RefFrame/ReferenceIdentification.h>
#include <RefFrame/VelCoordinateTransformation.h>
#include <RefFrame/VelSpatialReference.h>

#include <proj.h>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Vel::RefFrame;

namespace {

struct ReferenceDeleter {
    void operator()(VelSpatialReference* r) const { VelSpatialReference::DestroySpatialReference(r); }
};
struct TransformationDeleter {
    void operator()(VelCoordinateTransformation* t) const { VelCoordinateTransformation::DestroyCT(t); }
};
using Reference = std::unique_ptr<VelSpatialReference, ReferenceDeleter>;
using Transformation = std::unique_ptr<VelCoordinateTransformation, TransformationDeleter>;

Reference fromEpsg(int code)
{
    Reference r(VelSpatialReference::CreateSpatialReference());
    EXPECT_TRUE(r->importFromEPSG(code)) << code;
    return r;
}

Reference fromProj(const char* text)
{
    Reference r(VelSpatialReference::CreateSpatialReference());
    EXPECT_TRUE(r->importFromProj4(text)) << text;
    return r;
}

std::string take(char* text)
{
    std::string result = text != nullptr ? text : "";
    VelFree(text);
    return result;
}

// What PROJ itself answers for one point, in GIS axis order.
void projAnswer(const char* source, const char* target, double& x, double& y)
{
    PJ_CONTEXT* context = proj_context_create();
    PJ* operation = proj_create_crs_to_crs(context, source, target, nullptr);
    ASSERT_NE(operation, nullptr);
    PJ* normalised = proj_normalize_for_visualization(context, operation);
    ASSERT_NE(normalised, nullptr);
    PJ_COORD c = proj_trans(normalised, PJ_FWD, proj_coord(x, y, 0, 0));
    x = c.xy.x;
    y = c.xy.y;
    proj_destroy(normalised);
    proj_destroy(operation);
    proj_context_destroy(context);
}

const char* const kEsriWgs84 =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

} // namespace

TEST(SpatialReferenceTest, ReadsEpsgWktAndProjStrings)
{
    struct Case {
        const char* name;
        Reference reference;
        int geographic;
        int projected;
    };
    Reference esri(VelSpatialReference::CreateSpatialReference(kEsriWgs84));
    Case cases[] = {
        {"EPSG:4326", fromEpsg(4326), 1, 0},
        {"EPSG:4490 (CGCS2000)", fromEpsg(4490), 1, 0},
        {"EPSG:3857", fromEpsg(3857), 0, 1},
        {"EPSG:4547 (CGCS2000 / 3-degree GK CM 114E)", fromEpsg(4547), 0, 1},
        {"EPSG:4978 (geocentric)", fromEpsg(4978), 0, 0},
        {"ESRI .prj text", std::move(esri), 1, 0},
        {"PROJ UTM", fromProj("+proj=utm +zone=50 +datum=WGS84 +units=m +no_defs"), 0, 1},
        {"PROJ longlat with towgs84", fromProj("+proj=longlat +ellps=krass +towgs84=15.8,-154.4,-82.3"), 1, 0},
        {"EPSG:9518 (compound, WGS 84 + EGM2008 height)", fromEpsg(9518), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.reference->IsEmpty());
        EXPECT_EQ(c.reference->IsGeographic(), c.geographic);
        EXPECT_EQ(c.reference->IsProjected(), c.projected);
        // Every form written reads back as the same system.
        char* wkt = nullptr;
        ASSERT_TRUE(c.reference->exportToWkt(&wkt));
        Reference again(VelSpatialReference::CreateSpatialReference(wkt));
        VelFree(wkt);
        EXPECT_TRUE(again->IsSame(c.reference.get()));
    }
}

TEST(SpatialReferenceTest, EqualityAndCodes)
{
    Reference wgs84 = fromEpsg(4326);
    Reference esri(VelSpatialReference::CreateSpatialReference(kEsriWgs84));
    Reference mercator = fromEpsg(3857);
    Reference utm = fromEpsg(32650);
    Reference utmProj = fromProj("+proj=utm +zone=50 +datum=WGS84 +units=m +no_defs");

    EXPECT_TRUE(wgs84->IsSame(wgs84.get()));
    EXPECT_TRUE(wgs84->IsSame(esri.get()));
    EXPECT_FALSE(wgs84->IsSame(mercator.get()));
    EXPECT_FALSE(mercator->IsSame(utm.get()));
    EXPECT_FALSE(wgs84->IsSame(nullptr));
    EXPECT_TRUE(utm->IsSame(utmProj.get()));

    EXPECT_EQ(wgs84->GetEPSGCode(), 4326);
    EXPECT_EQ(utm->GetEPSGCode(), 32650);
    EXPECT_EQ(esri->GetEPSGCode(), 4326);

    std::unique_ptr<VelSpatialReference, ReferenceDeleter> copy(utm->Clone());
    EXPECT_TRUE(copy->IsSame(utm.get()));
    EXPECT_EQ(copy->GetEPSGCode(), 32650);

    std::string proj = take([&] {
        char* text = nullptr;
        EXPECT_TRUE(utm->exportToProj4(&text));
        return text;
    }());
    EXPECT_NE(proj.find("+proj=utm"), std::string::npos);
    EXPECT_NE(proj.find("+zone=50"), std::string::npos);

    std::string pretty = take([&] {
        char* text = nullptr;
        EXPECT_TRUE(utm->exportToPrettyWkt(&text));
        return text;
    }());
    EXPECT_NE(pretty.find('\n'), std::string::npos);
    std::string esriText = take([&] {
        char* text = nullptr;
        EXPECT_TRUE(wgs84->exportToEsriWkt(&text));
        return text;
    }());
    EXPECT_NE(esriText.find("GCS_WGS_1984"), std::string::npos);
}

// The kept identification answers as a reference read on the spot does,
// for every form, whether it was looked for ahead on a thread and asked for
// by several threads while that runs, or asked for directly. The thread
// working ahead runs at a lower priority; the caller's own stays as it was.
TEST(SpatialReferenceTest, IdentificationAheadAnswersAsAFreshReference)
{
    const int callerNice = getpriority(PRIO_PROCESS, 0);
    struct Case {
        std::string text;
        ReferenceForm form;
        bool read;
        int code;
    };
    const Case cases[] = {
        {kEsriWgs84, ReferenceForm::WktOrProj4, true, 4326},
        {"+proj=utm +zone=50 +datum=WGS84 +units=m +no_defs", ReferenceForm::WktOrProj4, true, 0},
        {"+proj=utm +zone=32 +datum=WGS84 +units=m +no_defs", ReferenceForm::Proj4, true, 0},
        {"EPSG:3857", ReferenceForm::Epsg, true, 3857},
        {"2056", ReferenceForm::Epsg, true, 2056},
        {"not a reference", ReferenceForm::WktOrProj4, false, 0},
        {"EPSG:x", ReferenceForm::Epsg, false, 0},
    };
    for (bool ahead : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text + (ahead ? " ahead" : " directly"));
            // Each text once per round: the second round finds the answers
            // of the first.
            std::vector<ReferenceIdentity> answers(4);
            {
                std::unique_ptr<ReferenceIdentificationAhead> started;
                if (ahead)
                    started = std::make_unique<ReferenceIdentificationAhead>(c.text, c.form);
                std::vector<std::thread> askers;
                for (ReferenceIdentity& answer : answers)
                    askers.emplace_back([&answer, &c] { answer = identifyReference(c.text, c.form); });
                for (std::thread& asker : askers)
                    asker.join();
            }
            std::string wkt;
            if (c.read) {
                Reference fresh(VelSpatialReference::CreateSpatialReference());
                const char* digits = c.text.c_str() + (c.text.compare(0, 5, "EPSG:") == 0 ? 5 : 0);
                const bool read = c.form == ReferenceForm::Epsg ? fresh->importFromEPSG(std::atoi(digits))
                    : c.form == ReferenceForm::Proj4            ? fresh->importFromProj4(c.text.c_str())
                                                                : fresh->importFromWkt(c.text.c_str())
                            || fresh->importFromProj4(c.text.c_str());
                ASSERT_TRUE(read);
                EXPECT_EQ(fresh->GetEPSGCode(), c.code);
                wkt = take([&] {
                    char* text = nullptr;
                    EXPECT_TRUE(fresh->exportToWkt(&text));
                    return text;
                }());
            }
            for (const ReferenceIdentity& answer : answers) {
                EXPECT_EQ(answer.read, c.read);
                EXPECT_EQ(answer.epsgCode, c.code);
                EXPECT_EQ(answer.wkt, wkt);
            }
            EXPECT_EQ(getpriority(PRIO_PROCESS, 0), callerNice) << "the caller's priority";
        }
    }
}

TEST(SpatialReferenceTest, EmptyAndUnreadableReferences)
{
    Reference empty(VelSpatialReference::CreateSpatialReference());
    Reference other(VelSpatialReference::CreateSpatialReference(nullptr));
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_EQ(empty->IsGeographic(), 0);
    EXPECT_EQ(empty->IsProjected(), 0);
    EXPECT_EQ(empty->GetEPSGCode(), 0);
    EXPECT_TRUE(empty->IsSame(other.get()));
    char* text = reinterpret_cast<char*>(1);
    EXPECT_FALSE(empty->exportToWkt(&text));
    EXPECT_EQ(text, nullptr);

    Reference r = fromEpsg(4326);
    EXPECT_FALSE(r->IsSame(empty.get()));
    // A failed import leaves the reference empty, not holding the old system.
    EXPECT_FALSE(r->importFromWkt("GEOGCS[broken"));
    EXPECT_TRUE(r->IsEmpty());
    EXPECT_FALSE(r->importFromEPSG(999999));
    EXPECT_FALSE(r->importFromEPSG(-1));
    EXPECT_FALSE(r->importFromProj4("+proj=nonsense"));
    EXPECT_FALSE(r->importFromProj4(""));
    EXPECT_FALSE(r->importFromProj4(kEsriWgs84));
    EXPECT_FALSE(r->importFromProj4("EPSG:4326"));
    EXPECT_FALSE(r->importFromWkt(nullptr));
    // An operation is not a system.
    EXPECT_FALSE(r->importFromWkt("CONVERSION[\"UTM zone 50N\",METHOD[\"Transverse Mercator\"]]"));
    EXPECT_TRUE(r->IsEmpty());
    Reference garbage(VelSpatialReference::CreateSpatialReference("not a system"));
    EXPECT_TRUE(garbage->IsEmpty());

    EXPECT_EQ(VelCreateCoordinateTransformation(empty.get(), r.get()), nullptr);
    EXPECT_EQ(VelCreateCoordinateTransformation(nullptr, nullptr), nullptr);
    VelSpatialReference::DestroySpatialReference(nullptr);
    VelCoordinateTransformation::DestroyCT(nullptr);
}

TEST(CoordinateTransformationTest, GivesProjsAnswerInGisAxisOrder)
{
    struct Case {
        int source;
        int target;
        double x, y;
    };
    const Case cases[] = {
        {4326, 3857, 116.391, 39.907},
        {4326, 32650, 116.391, 39.907},
        {32650, 4326, 448000.0, 4418000.0},
        {4490, 4547, 114.3, 30.6},
        {3857, 4326, -8238310.0, 4970071.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " to " + std::to_string(c.target));
        Reference source = fromEpsg(c.source);
        Reference target = fromEpsg(c.target);
        Transformation t(VelCreateCoordinateTransformation(source.get(), target.get()));
        ASSERT_NE(t, nullptr);
        double x = c.x, y = c.y;
        ASSERT_TRUE(t->Transform(1, &x, &y));
        double ex = c.x, ey = c.y;
        projAnswer(("EPSG:" + std::to_string(c.source)).c_str(), ("EPSG:" + std::to_string(c.target)).c_str(),
                   ex, ey);
        EXPECT_DOUBLE_EQ(x, ex);
        EXPECT_DOUBLE_EQ(y, ey);

        // And back again.
        Transformation back(VelCreateCoordinateTransformation(target.get(), source.get()));
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(back->Transform(1, &x, &y));
        EXPECT_NEAR(x, c.x, c.source == 4326 || c.source == 4490 ? 1e-8 : 1e-3);
        EXPECT_NEAR(y, c.y, c.source == 4326 || c.source == 4490 ? 1e-8 : 1e-3);
    }

    // Longitude first even though EPSG:4326 defines latitude first: 0 degrees
    // east lands on x = 0, 180 degrees east on half the Mercator world.
    Reference wgs84 = fromEpsg(4326);
    Reference mercator = fromEpsg(3857);
    Transformation t(VelCreateCoordinateTransformation(wgs84.get(), mercator.get()));
    double x[] = {0.0, 180.0}, y[] = {0.0, 0.0}, z[] = {5.0, 7.0};
    ASSERT_TRUE(t->Transform(2, x, y, z));
    EXPECT_NEAR(x[0], 0.0, 1e-6);
    EXPECT_NEAR(x[1], 20037508.342789244, 1e-6);
    EXPECT_NEAR(y[1], 0.0, 1e-6);
    EXPECT_DOUBLE_EQ(z[0], 5.0);
    EXPECT_TRUE(t->Transform(0, nullptr, nullptr));
    EXPECT_FALSE(t->Transform(-1, x, y));
}

TEST(CoordinateTransformationTest, FailingPointLeavesEveryPointUnchanged)
{
    Reference utm = fromEpsg(32650);
    Reference wgs84 = fromEpsg(4326);
    Transformation t(VelCreateCoordinateTransformation(wgs84.get(), utm.get()));
    ASSERT_NE(t, nullptr);
    // The second point is no place on earth.
    double x[] = {116.0, 116.0, 117.0};
    double y[] = {40.0, 95.0, 41.0};
    EXPECT_FALSE(t->Transform(3, x, y));
    EXPECT_EQ(x[0], 116.0);
    EXPECT_EQ(y[0], 40.0);
    EXPECT_EQ(y[1], 95.0);
    EXPECT_EQ(x[2], 117.0);
}
