/*
 * Holds the simplification calls that take paths to the result of the form that takes two open
 * stores. A reference run is summed up as value and vertex count per feature, and each other form
 * then simplifies a fresh source and must give the same summary. The second test passes bad paths
 * and an unknown method and expects false, with the output folder still empty. A store that wrote
 * a file is let go before that file is read by path.
 */
#include "SimplifyTestSupport.h"

#include <CartoOps/simplify/LineStringSimplify.h>

#include <StoreCore/LastError.h>

#include <fstream>
#include <functional>

namespace CartoOpsTests {
namespace {

using CartoKernel::LineStringSimplify;
using StoreCore::StoreCoreVectorT;

class LineStringSimplifyPathFormsTest : public SimplifyFolderTest {
protected:
    // "source.shp": lines with a middle vertex 5 and 12 off their chord.
    StorePtr source()
    {
        StorePtr store = layer("source", Geometries::GeometryType_LineString);
        double code = 1;
        // At the tolerance of 8 used below, the offset of 5 loses its middle vertex and 12 keeps
        // it, so the pair tells a simplified result from a plain copy. code also sets the row,
        // which keeps the lines apart.
        for (double offset : {5.0, 12.0}) {
            addFeature(store.get(), {code}, line({{0, 10 * code}, {100, 10 * code + offset}, {200, 10 * code}}));
            code += 1;
        }
        return store;
    }

    // value and vertex count of each feature written at the path.
    static std::vector<std::pair<double, int>> summary(const std::string& file)
    {
        std::vector<std::pair<double, int>> result;
        for (const ReadFeature& feature : readFeatures(file))
            result.emplace_back(feature.value, feature.points);
        return result;
    }
};

TEST_F(LineStringSimplifyPathFormsTest, PathFormsWriteWhatTheStoreFormWrites)
{
    std::vector<std::pair<double, int>> expected;
    {
        StorePtr input = source();
        StorePtr output = resultLike(input.get(), "reference");
        StoreCoreVectorT<int> fids;
        // Both scales are 0, so the 8 is the tolerance as it stands.
        ASSERT_TRUE(LineStringSimplify::simplifyGeneral(input.get(), fids, output.get(), 0, 0, 8, 3, true, false,
            1e-9, 1e-10, 0, 0));
        // The output store is let go first so that the file is complete when summary reads it.
        output.reset();
        expected = summary(path("reference.shp"));
    }
    // Pinning the reference keeps the comparisons below from passing on two equally empty results.
    ASSERT_EQ(expected, (std::vector<std::pair<double, int>>{{1, 2}, {2, 3}}));
    std::filesystem::create_directories(path("out"));
    using Run = std::function<bool(const std::string&)>;
    struct Case {
        const char* name;
        std::string written;  // where the result is expected
        Run run;
    };
    const std::string slashes = path("out/a.shp");
    // This case ignores the path it is handed and passes backslashes, yet its result has to turn
    // up as b.shp inside the folder out, not as one file with backslashes in its name.
    const std::string backslashes = m_folder + "\\out\\b.shp";
    const Case cases[] = {
        {"store to path", slashes,
            [&](const std::string& out) {
                StorePtr input = source();
                StoreCoreVectorT<int> fids;
                return LineStringSimplify::simplifyGeneral(input.get(), fids, out.c_str(), 0, 0, 8, 3, true, false,
                    1e-9, 1e-10, 0);
            }},
        {"store to a path with backslashes", path("out/b.shp"),
            [&](const std::string&) {
                StorePtr input = source();
                StoreCoreVectorT<int> fids;
                return LineStringSimplify::simplifyGeneral(input.get(), fids, backslashes.c_str(), 0, 0, 8, 3, true,
                    false, 1e-9, 1e-10, 0);
            }},
        {"path to path", slashes,
            [&](const std::string& out) {
                // source() writes the file and the reset lets go of it, since this form opens it
                // by path.
                source().reset();
                StoreCoreVectorT<int> fids;
                return LineStringSimplify::simplifyGeneral(path("source.shp").c_str(), fids, out.c_str(), 0, 0, 8, 3,
                    true, false, 1e-9, 1e-10, 0);
            }},
        {"the Douglas-Peucker facade, path to path", slashes,
            [&](const std::string& out) {
                source().reset();
                StoreCoreVectorT<int> fids;
                // The facade takes no method number; its result has to match that of method 3.
                return LineStringSimplify::simplifyDouglasPeucker(path("source.shp").c_str(), fids, out.c_str(), 0,
                    0, 8);
            }},
        {"the Douglas-Peucker facade, store to path", slashes,
            [&](const std::string& out) {
                StorePtr input = source();
                StoreCoreVectorT<int> fids;
                return LineStringSimplify::simplifyDouglasPeucker(input.get(), fids, out.c_str(), 0, 0, 8);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each run creates the source layer again, so its files go first. On the first
        // pass-through of a missing file, remove just returns false.
        std::filesystem::remove(path("source.shp"));
        std::filesystem::remove(path("source.dbf"));
        std::filesystem::remove(path("source.shx"));
        ASSERT_TRUE(c.run(c.written));
        EXPECT_EQ(summary(c.written), expected);
        // Several cases share out/a.shp, so a file left here could pass for the next one's result.
        std::filesystem::remove_all(path("out"));
        std::filesystem::create_directories(path("out"));
    }
}

TEST_F(LineStringSimplifyPathFormsTest, FailuresLeaveNothing)
{
    source().reset();
    std::filesystem::create_directories(path("out"));
    // The temporary stream closes at the end of the statement, leaving a plain file where the path
    // plain/a.shp needs a folder.
    std::ofstream(path("plain")) << "not a folder";
    struct Case {
        const char* name;
        std::string source;
        std::string output;
        int method;
    };
    const Case cases[] = {
        {"a missing source", path("missing.shp"), path("out/a.shp"), 3},
        {"an empty source path", "", path("out/a.shp"), 3},
        {"an empty result path", path("source.shp"), "", 3},
        {"a result under a plain file", path("source.shp"), path("plain/a.shp"), 3},
        {"an unknown method", path("source.shp"), path("out/a.shp"), 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreCoreVectorT<int> fids;
        StoreCore::LastError::clear();
        EXPECT_FALSE(LineStringSimplify::simplifyGeneral(c.source.c_str(), fids, c.output.c_str(), 0, 0, 8,
            c.method, true, false, 1e-9, 1e-10, 0));
        EXPECT_TRUE(StoreCore::LastError::has());
        // An empty folder rules out leftover companion files too, not just the .shp.
        EXPECT_TRUE(std::filesystem::is_empty(path("out")));
        EXPECT_TRUE(std::filesystem::is_regular_file(path("plain")));
        // The store-to-path form with the opened source alike.
        if (!c.source.empty() && std::filesystem::exists(c.source)) {
            // The last three cases get here, as their source.shp exists; they fail on the result
            // path or the method.
            StorePtr input(OverlayOps::DataStoreImport::importDataStore(c.source.c_str(), "source",
                StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, false));
            EXPECT_FALSE(LineStringSimplify::simplifyGeneral(input.get(), fids, c.output.c_str(), 0, 0, 8, c.method,
                true, false, 1e-9, 1e-10, 0));
            EXPECT_TRUE(std::filesystem::is_empty(path("out")));
        }
    }
}

} // namespace
} // namespace CartoOpsTests
