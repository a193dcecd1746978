// Every failure of the batch road is named: a run through the taskrunner
// command whose mission loses a pair, a record, a value or its log says so in
// the exit status and in a log line, and leaves the good outputs as they were.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <StoreTools/StagedOutput.h>

#include "CommandRunSupport.h"

#include <sqlite3.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>
#include <sys/wait.h>

namespace MissionTest {
namespace {

using CommandRun::Outcome;
using CommandRun::runCommand;
using Files = std::map<std::string, std::string>;

// The beginning of the step name at which killAtStep strikes. It must be set before the hook is
// installed; this happens in a forked child, so the test process keeps its own value.
const char* g_killStep = "";

void killAtStep(const char* step)
{
    // Compares no more characters than g_killStep has, so "move " matches any step that begins
    // with it, whatever is moved. SIGKILL cannot be caught: no destructor or clean-up runs, and
    // the files stay as they were at that moment.
    if (std::strncmp(step, g_killStep, std::strlen(g_killStep)) == 0)
        ::raise(SIGKILL);
}

// The 32-bit big-endian number at the offset of the bytes.
uint32_t bigEndian(const std::string& bytes, size_t at)
{
    // Each char passes through uint8_t first, since a signed char of 0x80 or more would otherwise
    // spread its sign over the higher bytes. The bytes 00 00 00 32 (hexadecimal) give 50. The
    // caller must make sure that four bytes follow the offset.
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16)
        | (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

// Prepares small input layers under in/ and an empty out/, and offers helpers that build job
// files, damage stored records and compare the output folder before and after a run. The relative
// paths in the jobs resolve against the folder of job.xml, which is the test's own folder.
class NamedFailureTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directories(path("in"));
        std::filesystem::create_directories(path("out"));
        // Three lines of three vertices each, with FIDs 0 to 2 in this order; the forging cases
        // name their record by that number.
        makeLayer("in/lines.shp", "lines",
            {{0, 0, "a", "", 0, {{50, 1}, {100, 0}}}, {0, 10, "b", "", 0, {{50, 11}, {100, 10}}},
                {0, 20, "c", "", 0, {{50, 21}, {100, 20}}}});
        // The polygon "tiny" has FID 1. It is the one that the simplifications with an SOV of 5
        // leave out and report.
        makeLayer("in/squares.shp", "squares", {{0, 0, "big", "", 100}, {200, 0, "tiny", "", 0.5}});
    }

    void TearDown() override
    {
        // Only the lock test sets this variable. Clearing it here covers a test that an ASSERT has
        // ended early.
        unsetenv("VEL_LOCK_WAIT_SECONDS");
        MissionFixture::TearDown();
    }

    // Maps the full path of each regular file below the folder to its content, so that comparing
    // two snapshots finds added, removed and changed files alike. Empty folders do not show.
    Files snapshot(const std::string& folder) const
    {
        Files files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path(folder))) {
            // Lock files may stay behind after a run that wrote nothing, so they must not count as
            // a change of the outputs.
            if (entry.is_regular_file() && entry.path().filename().string().rfind(".vellock_", 0) != 0)
                files[entry.path().string()] = readFile(entry.path().string());
        }
        return files;
    }

    // Writes the 4 bytes of value over the content of the shapefile
    // record, at offset bytes into the record's content.
    void forgeRecord(const std::string& shp, int record, size_t offset, const void* value, size_t size)
    {
        // The index file has a header of 100 bytes and then 8 bytes per record, starting with the
        // record's offset in 16-bit words. Record 0 normally has offset 50: 50 * 2 gives byte 100,
        // and 8 more for the record header make the content start at 108. Records count from 0,
        // like the FIDs.
        const std::string shx = readFile(path(shp.substr(0, shp.size() - 4) + ".shx"));
        const size_t content = size_t(bigEndian(shx, 100 + 8 * size_t(record))) * 2 + 8;
        // Opened for reading and writing together, which keeps the existing content; out alone
        // would empty the file. The length does not change, so the offsets in the index stay
        // right.
        std::fstream file(path(shp), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(content + offset));
        // Writes as many bytes as size says, 4 for a count and 8 for a coordinate, in the byte
        // order of the machine. Within the record content the format uses little-endian numbers,
        // unlike the big-endian offsets read above.
        file.write(static_cast<const char*>(value), static_cast<std::streamsize>(size));
    }

    // Writes value over the first x of the line geometry of the second
    // feature of the database layer. The layer's R-tree triggers call
    // functions only the store registers, so they step aside meanwhile: the
    // record is what another program could have left.
    void forgeDatabaseCoordinate(const std::string& database, const std::string& table, double value)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path(database).c_str(), &db), SQLITE_OK);
        // Keeps the CREATE TRIGGER statements in the order of their names, since dropping a
        // trigger also removes its text from the schema table.
        std::vector<std::string> triggers;
        std::vector<std::string> names;
        sqlite3_stmt* stmt = nullptr;
        const std::string listed = "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = '"
            + table + "'";
        ASSERT_EQ(sqlite3_prepare_v2(db, listed.c_str(), -1, &stmt, nullptr), SQLITE_OK);
        // The list is read to its end and finalized before the first DROP, because a DROP changes
        // the very table being listed.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            triggers.push_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
        }
        sqlite3_finalize(stmt);
        for (const std::string& name : names)
            ASSERT_EQ(sqlite3_exec(db, ("DROP TRIGGER \"" + name + "\"").c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        // The order by FEA_UID makes the choice of the second feature definite; without it the
        // database could return the rows in any order.
        const std::string read = "SELECT FEA_UID, GEOMETRY FROM \"" + table + "\" ORDER BY FEA_UID LIMIT 1 OFFSET 1";
        ASSERT_EQ(sqlite3_prepare_v2(db, read.c_str(), -1, &stmt, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        const sqlite3_int64 fid = sqlite3_column_int64(stmt, 0);
        // The blob is copied before the statement is finalized, for the pointer SQLite hands out
        // is not valid after that.
        std::string blob(static_cast<const char*>(sqlite3_column_blob(stmt, 1)), size_t(sqlite3_column_bytes(stmt, 1)));
        sqlite3_finalize(stmt);
        // The GeoPackage header (8 bytes and the envelope its flags name),
        // then the line's byte order, type and point count.
        const int envelope = (uint8_t(blob[3]) >> 1) & 7;
        // Finds the first x. Bits 1 to 3 of the flags name the envelope: 0 is none, 1 takes 32
        // bytes, 4 takes 64 and the others 48. Flags of 3 give (3 >> 1) & 7 = 1, so x lies at 8 +
        // 32 + 1 + 4 + 4 = 49.
        const size_t x = 8 + size_t(envelope == 1 ? 32 : envelope == 4 ? 64 : envelope != 0 ? 48 : 0) + 1 + 4 + 4;
        // Keeps the copy of 8 bytes inside the blob, should the geometry be shorter than a line
        // with a point.
        ASSERT_LT(x + 8, blob.size());
        std::memcpy(&blob[x], &value, 8);
        const std::string write = "UPDATE \"" + table + "\" SET GEOMETRY = ? WHERE FEA_UID = ?";
        ASSERT_EQ(sqlite3_prepare_v2(db, write.c_str(), -1, &stmt, nullptr), SQLITE_OK);
        sqlite3_bind_blob(stmt, 1, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, fid);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
        // The triggers return only after the UPDATE, so it ran without them: the spatial index
        // keeps the old extent of the feature, and only the stored geometry holds the forged
        // number.
        for (const std::string& trigger : triggers)
            ASSERT_EQ(sqlite3_exec(db, trigger.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    static std::string job(const std::string& missions) { return "<CartoJobFile>" + missions + "</CartoJobFile>"; }

    // The inputs and outputs are lists of FilePath elements, paired by their position. A caller
    // that passes its own settings replaces both the Method and the SOV, so a case about one of
    // them has to repeat the other if it is wanted.
    static std::string simplify(int id, const std::string& in, const std::string& out,
        const std::string& settings = "<Method>3</Method><SOV>1</SOV>")
    {
        return "<Mission id=\"" + std::to_string(id) + "\" note=\"simplify\"><ParaIn>" + in + settings
            + "</ParaIn><ParaOut>" + out + "</ParaOut></Mission>";
    }

    // The output always goes to out/topo, which is why the cases that expect no result look for
    // out/topo_arc_vel.shp.
    static std::string topology(const std::string& layers, const std::string& settings = "")
    {
        return "<Mission id=\"16\" note=\"topology\"><ParaIn><Layers>" + layers
            + "</Layers><Parameter><ExportTopoConnectionString>out/topo</ExportTopoConnectionString>" + settings
            + "</Parameter></ParaIn></Mission>";
    }

    // Mission 401: lines at least 1 long, polygons of any size.
    static std::string sizeSelect(const std::string& in, const std::string& out)
    {
        // The selection limits are attributes of the FilePath elements in the input, so the caller
        // writes them there; this function adds none.
        return "<Mission id=\"401\" note=\"select\"><ParaIn>" + in + "</ParaIn><ParaOut>" + out
            + "</ParaOut></Mission>";
    }

    static std::string deletion(const std::string& layers)
    {
        return "<Mission id=\"32\" note=\"delete\"><ParaIn>" + layers + "</ParaIn></Mission>";
    }

    // The text goes in as it is. Backslashes and ";" pass unchanged, but a character that XML
    // reserves would break the job file.
    static std::string filePath(const std::string& text) { return "<FilePath>" + text + "</FilePath>"; }
};

// Runs a table of single jobs, each in a restored folder, and checks the exit status, the log,
// standard error and the output folder of every one.
TEST_F(NamedFailureTest, EachLossIsLoggedAndNoGoodOutputIsReplaced)
{
    const std::string lines = filePath("in/lines.shp");
    const std::string squares = filePath("in/squares.shp");
    const auto none = [] {};
    struct Case {
        const char* what;
        std::string missions;
        // Runs after the folder has been put back in order and before the snapshot, so whatever it
        // creates counts as already there.
        std::function<void()> setup;
        // The exit status of the command. A loss in the log does not always make it 1: mission 6
        // with one of two pairs unwritten ends with 0, mission 401 in the same position with 1.
        int status;
        std::vector<std::string> logged;  // parts of the log, each required
        std::vector<std::string> absent;  // files that must not be there
        // Compares the whole of out/ with the snapshot, by name and content. It is false where the
        // mission is meant to write or delete something.
        bool keepsOutputs;                // out/ stays as it was
        // Where a case gives no text, standard error must stay silent; only the misspelled setting
        // is expected there as well as in the log.
        std::string err = "";             // a part of standard error
        // An extra check made last, after the general ones.
        std::function<void()> after = [] {};
    };
    const std::vector<Case> cases = {
        {"1: the second pair's output cannot be written",
            job(simplify(6, lines + lines, filePath("out/a.shp") + filePath("out/blocker/b.shp"))),
            [this] { writeFile(path("out/blocker"), "a file where a folder is needed"); }, 0,
            {"simplify任务执行成功!", "失败原因：任务 6（simplify）：第 2 对（输入 in/lines.shp，输出 out/blocker/b.shp）未写成：",
                "失败原因：任务 6（simplify）：2 对输入输出中 1 对未写成，1 对已写成"},
            {}, false},
        {"1: mission 401's second output cannot be written",
            job(sizeSelect("<FilePath Method=\"4\" LimitLength=\"1\">in/lines.shp</FilePath>"
                           "<FilePath Method=\"4\" LimitLength=\"1\">in/lines.shp</FilePath>",
                filePath("out/a.shp") + filePath("out/blocker/b.shp"))),
            [this] { writeFile(path("out/blocker"), "a file where a folder is needed"); }, 1,
            {"select任务执行失败!",
                "失败原因：任务 401（select）：第 2 对（输入 in/lines.shp，输出 out/blocker/b.shp）未写成：cannot lock",
                "失败原因：任务 401（select）：2 对输入输出中 1 对未写成，1 对已写成"},
            {}, false, "", [this] { EXPECT_EQ(features(path("out/a.shp")).size(), 3u); }},
        {"2: a damaged record in a simplification",
            job(simplify(6, lines, filePath("out/a.shp"))),
            [this] {
                // The part count stands at byte 36 of the record content, behind 4 bytes of shape
                // type and 32 of bounding box. This count is far beyond what the record can hold.
                // A simplification skips such a record with a note and still ends with 0.
                const int32_t parts = 0x7fffffff;
                forgeRecord("in/lines.shp", 1, 36, &parts, 4);
            },
            0, {"说明：shapefile " + path("in/lines.shp") + ": record FID 1 is not read: its shape record is damaged"},
            {}, false},
        {"2: a damaged record fails the topology build",
            job(topology(lines)),
            [this] {
                // The point count stands at byte 40, right behind the part count. The topology
                // build does not go on without the record, as a simplification does: the mission
                // fails and writes nothing.
                const int32_t points = 0x7fffffff;
                forgeRecord("in/lines.shp", 2, 40, &points, 4);
            },
            1, {"topology任务执行失败!", "说明：shapefile " + path("in/lines.shp") + ": record FID 2 is not read"},
            {"out/topo_arc_vel.shp"}, true},
        {"3: a coordinate that is no number",
            job(topology(lines)),
            [this] {
                // The points begin at byte 48, behind the 44 bytes of fixed fields and one part
                // index of 4 bytes. 8 bytes further, at 56, is the y of vertex 0, the vertex that
                // the message names.
                const double nan = std::numeric_limits<double>::quiet_NaN();
                forgeRecord("in/lines.shp", 0, 44 + 4 + 8, &nan, 8);
            },
            1, {"record FID 0 is not read: vertex 0 has a coordinate that is not a finite number"},
            {"out/topo_arc_vel.shp"}, true},
        {"3: an infinite coordinate in a database layer",
            job(topology(filePath("in/db.sqlite;lines"))),
            [this] {
                // The loop restores only the files of in/lines.shp, so this case builds its
                // database anew rather than rely on what is in the folder.
                std::filesystem::remove(path("in/db.sqlite"));
                makeLayer("in/db.sqlite", "lines",
                    {{0, 0, "a", "", 0, {{50, 1}, {100, 0}}}, {0, 10, "b", "", 0, {{50, 11}, {100, 10}}}});
                forgeDatabaseCoordinate("in/db.sqlite", "lines", std::numeric_limits<double>::infinity());
            },
            1,
            {"topology任务执行失败!",
                "说明：SQLite layer " + path("in/db.sqlite") + ";lines: feature FID ",
                " is not read, its geometry does not decode: a coordinate is not a finite number"},
            {"out/topo_arc_vel.shp"}, true},
        {"4: a code page nobody knows",
            job(simplify(6, lines, filePath("out/a.shp"))),
            [this] { writeFile(path("in/lines.cpg"), "FOO-9999\n"); }, 1,
            {"simplify任务执行失败!", "names \"FOO-9999\", a code page this system does not know"},
            {"out/a.shp"}, true},
        {"6: a network share",
            job(simplify(6, lines, filePath("\\\\server\\share\\x.shp"))), none, 1,
            {"失败原因：任务 6（simplify）：路径: \"\\\\server\\share\\x.shp\" 是网络共享路径"}, {"out/x.shp"}, true},
        {"9: an empty path to delete",
            job("<Mission id=\"32\" note=\"delete\"><ParaIn><FilePath></FilePath></ParaIn></Mission>"), none, 1,
            {"delete任务执行失败!", "失败原因：任务 32（delete）：FilePath 为空，未指明要删除的数据"}, {}, true},
        {"10: no output layer",
            job("<Mission id=\"6\" note=\"simplify\"><ParaIn>" + lines + "<Method>3</Method></ParaIn></Mission>"),
            none, 1, {"失败原因：任务 6（simplify）：第 1 对（输入 in/lines.shp，输出 （无））未写成：ParaOut 中没有与之成对的输出图层"}, {},
            true},
        {"11: a method too large for any", job(simplify(6, lines, filePath("out/a.shp"), "<Method>99999999999</Method>")),
            none, 1, {"失败原因：任务 6（simplify）：ParaIn/Method 99999999999: 超出范围"}, {"out/a.shp"}, true},
        {"11: a negative SOV", job(simplify(6, lines, filePath("out/a.shp"), "<Method>3</Method><SOV>-5</SOV>")),
            none, 1, {"失败原因：任务 6（simplify）：ParaIn/SOV -5: 超出范围，应不小于 0"}, {"out/a.shp"}, true},
        {"11: a link style beyond a byte", job(topology(lines, "<LinkArcStyle>300</LinkArcStyle>")), none, 1,
            {"失败原因：任务 16（topology）：ParaIn/Parameter/LinkArcStyle 300: 超出范围，应为 0-255"},
            {"out/topo_arc_vel.shp"}, true},
        {"11: a datum style beyond a byte",
            job("<Mission id=\"5\" note=\"contours\"><ParaIn>" + lines
                + "<ContoursField>CLASS</ContoursField><Region>0,100</Region><StartDatumMode>256</StartDatumMode>"
                  "</ParaIn><ParaOut>" + filePath("out/a.shp") + "</ParaOut></Mission>"),
            none, 1, {"失败原因：任务 5（contours）：ParaIn/StartDatumMode 256: 超出范围，应为 0-255"}, {}, true},
        {"11: a contour interval below 1",
            job("<Mission id=\"197\" note=\"dem\"><ParaIn><Layers note=\"DemDataStore\">" + filePath("in/dem.tif")
                + "</Layers><Parameter><Interval>0.5</Interval></Parameter></ParaIn><ParaOut>"
                  "<Layers note=\"DstDataStore\">" + filePath("out/c") + "</Layers></ParaOut></Mission>"),
            none, 1, {"失败原因：任务 197（dem）：ParaIn/Parameter/Interval 0.5: 超出范围，应不小于 1"}, {"out/c.shp"},
            true},
        {"11: a misspelled setting", job(simplify(6, lines, filePath("out/a.shp"), "<Methd>3</Methd>")), none, 0,
            {"未知设置：任务 6（simplify） 的 ParaIn/Methd 未被读取"}, {}, false, "ParaIn/Methd 未被读取"},
        {"12: a polygon whose simplification gives nothing",
            job(simplify(7, squares, filePath("out/a.shp"), "<Method>3</Method><SOV>5</SOV>")), none, 0,
            {"说明：line simplification of layer squares: 1 features left out, their simplification gave nothing: "
             "FID 1"},
            {}, false},
        {"12: the polygon bend simplification leaves a polygon out",
            job(simplify(7, squares, filePath("out/a.shp"), "<Method>5</Method><SOV>5</SOV>")), none, 0,
            {"说明：polygon simplification of layer squares: 1 features left out, their simplification gave "
             "nothing: FID 1"},
            {}, false},
        {"13: a database layer as the output", job(simplify(6, lines, filePath("out/x.sqlite;simple"))), none, 0,
            {"simplify任务执行成功!"}, {"out/x.sqlite;simple"}, false},
        {"13: a layer of a store that holds none", job(simplify(6, lines, filePath("out/x.shp;simple"))), none, 1,
            {"\";\" 只能把数据库（.sqlite 或 .gpkg）与其中的图层分开，out/x.shp 不是数据库"},
            {"out/x.shp;simple", "out/x.shp"}, true},
        {"13: a database layer deleted by its name with \";\"", job(deletion(filePath("out/x.sqlite;simple"))),
            [this] { makeLayer("out/x.sqlite", "simple", {{0, 0, "x"}}); }, 0, {"delete任务执行成功!"}, {}, false, "",
            [this] {
                // A layer that cannot be opened by its name any more is the proof that the
                // deletion reached inside the database and did not just report success.
                DataStore* store = openStore(path("out/x.sqlite") + ";simple");
                EXPECT_EQ(store, nullptr) << "the layer is still there";
                TaskRunner::releaseDataStore(store);
            }},
        {"13: a deletion with \";\" after a shapefile", job(deletion(filePath("out/a.shp;x"))), none, 1,
            {"失败原因：任务 32（delete）：删除 out/a.shp;x: \";\" 只能把数据库（.sqlite 或 .gpkg）与其中的图层分开"}, {},
            true},
    };
    // The forging cases write into these files in place, so their bytes are kept from before the
    // first case and written back ahead of each one.
    const std::string pristine = readFile(path("in/lines.shp"));
    const std::string pristineIndex = readFile(path("in/lines.shx"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the output folder, including the file that some cases put where a folder is
        // needed.
        std::filesystem::remove_all(path("out"));
        std::filesystem::create_directories(path("out"));
        // A good output of an earlier run, which no failure may replace.
        writeFile(path("out/a.shp"), "earlier");
        // Removes the earlier log, so that the expected parts can only come from the run of this
        // case.
        std::filesystem::remove(path(TaskRunner::kBatchLogFileName));
        // The case of the unknown code page leaves this file behind, and the later cases that read
        // in/lines.shp would run into it.
        std::filesystem::remove(path("in/lines.cpg"));
        std::ofstream(path("in/lines.shp"), std::ios::binary) << pristine;
        std::ofstream(path("in/lines.shx"), std::ios::binary) << pristineIndex;
        // A case that requires out/a.shp to be missing cannot start with the earlier output in
        // place, or the check would find that file and fail although the run wrote nothing.
        if (std::find(c.absent.begin(), c.absent.end(), "out/a.shp") != c.absent.end()) {
            std::filesystem::remove(path("out/a.shp"));
        }
        c.setup();
        writeFile(path("job.xml"), c.missions);
        // Taken after the setup and directly before the run, so any difference found later is the
        // work of the command.
        const Files before = snapshot("out");

        const Outcome outcome = runCommand({path("job.xml")});
        EXPECT_EQ(outcome.status, c.status) << outcome.out;
        const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
        for (const std::string& part : c.logged)
            EXPECT_NE(log.find(part), std::string::npos) << part << "\nlog:\n" << log;
        for (const std::string& file : c.absent)
            EXPECT_FALSE(exists(path(file))) << file;
        EXPECT_FALSE(exists("/server")) << "a share became a folder";
        if (c.keepsOutputs) {
            EXPECT_EQ(snapshot("out"), before);
        }
        // Silence is checked as strictly as a message: text on standard error that a case does not
        // announce fails the test.
        if (c.err.empty()) {
            EXPECT_EQ(outcome.err, "");
        } else {
            EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
        }
        c.after();
    }
}

// Failures that used to be logged vaguely, or not at all: each mission's
// cause line names the mission, the element or store, and why; and no line
// of the log is a bare failure outside the kinds the log promises.
TEST_F(NamedFailureTest, EveryFailureLineNamesItsMissionWhereAndWhy)
{
    // A regular file stands where out/blocker/d.shp needs a folder, so that output can be neither
    // locked nor created.
    writeFile(path("out/blocker"), "a file where a folder is needed");
    const std::string missing = filePath("in/nothere.shp");
    struct Case {
        // Also the key to the mission's lines in the log, which are found by the note followed by
        // the failure text. Two cases must therefore not share a note.
        const char* note;
        // Pasted behind the note inside the opening tag, so it starts with the remaining
        // attributes and brings the ">" that closes the tag itself, as in id="16"><ParaIn>.
        std::string mission;  // the Mission element's attributes other than note, and its content
        std::string cause;    // a part of its cause line, after the mission's name
    };
    const std::vector<Case> cases = {
        {"no-input", "id=\"6\"><ParaIn>" + missing + "</ParaIn><ParaOut>" + filePath("out/a.shp") + "</ParaOut>",
            "ParaIn: 没有一个输入图层能打开（in/nothere.shp）"},
        {"no-layers", "id=\"16\"><ParaIn><Parameter><ExportTopoConnectionString>out/t</ExportTopoConnectionString>"
                      "</Parameter></ParaIn>",
            "ParaIn/Layers: 没有输入图层元素"},
        {"blocked-output", "id=\"5\"><ParaIn>" + filePath("in/lines.shp")
                + "<ContoursField>CLASS</ContoursField><Region>0,1</Region></ParaIn><ParaOut>"
                + filePath("out/blocker/d.shp") + "</ParaOut>",
            "cannot lock " + path("out/blocker/d.shp")},
        {"no-field", "id=\"88\"><ParaIn>" + filePath("in/squares.shp") + "</ParaIn><ParaOut>" + filePath("out/c.shp")
                + "</ParaOut>",
            "第 1 对（输入 in/squares.shp，输出 out/c.shp）未写成：ParaIn/Field: 未给出分类字段"},
        {"no-parameter", "id=\"55\"><ParaIn>" + filePath("in/squares.shp") + "<Field>CLASS</Field></ParaIn><ParaOut>"
                + filePath("out/e.shp") + "</ParaOut>",
            "ParaIn/Parameter: 缺少此元素"},
        {"empty-selection", "id=\"62\"><ParaIn>" + filePath("in/squares.shp")
                + "<SelectionFeatures><SQL>CLASS = 'none'</SQL></SelectionFeatures><Parameter/></ParaIn><ParaOut>"
                + filePath("out/f.shp") + "</ParaOut>",
            "第 1 对（输入 in/squares.shp，输出 out/f.shp）未写成：ParaIn/SelectionFeatures: 没有选出要素"},
        {"no-dem", "id=\"197\"><ParaIn><Layers note=\"DemDataStore\">" + filePath("in/none.tif")
                + "</Layers></ParaIn><ParaOut><Layers note=\"DstDataStore\">" + filePath("out/c")
                + "</Layers></ParaOut>",
            path("in/none.tif") + ": No such file or directory"},
        {"no-source", "id=\"40\"><Name a=\"nothere\" b=\"other\"/>",
            "改名 " + path("nothere.shp") + " → " + path("other.shp") + ": 源图层不存在"},
        {"no-input-401", "id=\"401\"><ParaIn>" + missing + "</ParaIn><ParaOut>" + filePath("out/g.shp")
                + "</ParaOut>",
            "ParaIn: 没有一个输入图层能打开（in/nothere.shp）"},
        {"no-parameter-96", "id=\"96\"><ParaIn>" + filePath("in/lines.shp") + "</ParaIn><ParaOut>"
                + filePath("out/h.shp") + "</ParaOut>",
            "ParaIn/Parameter: 未给出"},
        {"", "><ParaIn/>", "任务编号: 缺少 id 属性"},
    };
    // All the missions go into one job and one run. Since each of them must have its own lines in
    // the log, the test also shows that a failed mission does not stop those after it.
    std::string missions;
    for (const Case& c : cases)
        missions += std::string("<Mission ") + (*c.note != 0 ? "note=\"" + std::string(c.note) + "\" " : "") + c.mission
            + "</Mission>";
    writeFile(path("job.xml"), job(missions));
    EXPECT_EQ(runCommand({path("job.xml")}).status, 1);
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // The text before the first ">" is what is left of the opening tag, for instance id="16".
        const std::string id = c.mission.substr(0, c.mission.find('>'));
        // Takes what stands between the first and the last quote, so id="16" gives 16. That works
        // while id is the only attribute in this part. The case without an id has no quote and
        // gets no number.
        const std::string number = id.find('"') != std::string::npos
            ? id.substr(id.find('"') + 1, id.rfind('"') - id.find('"') - 1)
            : std::string();
        // Builds the name as the cause line writes it: the number with the note in brackets, or
        // the fixed wording for a mission without a number.
        const std::string name = number.empty() ? std::string("任务（无编号）") : "任务 " + number + "（" + c.note + "）";
        const std::string block = std::string(c.note) + "任务执行失败!\n";
        const size_t at = log.find(block);
        ASSERT_NE(at, std::string::npos) << log;
        // The search starts at the mission's outcome line, since the cause is written after it; a
        // match further up in the log does not count.
        EXPECT_NE(log.find("失败原因：" + name + "：", at), std::string::npos) << log;
        EXPECT_NE(log.find(c.cause, at), std::string::npos) << c.cause << "\nlog:\n" << log;
    }
    // Every line is of a kind the log promises: the file, an outcome, a
    // cause, a note, a setting warning, a skipped layer, nothing to delete.
    std::istringstream lines(log);
    std::string line;
    // The first line is the path of the job file. It is checked on its own because it belongs to
    // none of the kinds accepted below.
    std::getline(lines, line);
    EXPECT_EQ(line, path("job.xml"));
    while (std::getline(lines, line)) {
        // A call of rfind with position 0 asks whether the line begins with the text. The outcome
        // and the skipped layer are searched anywhere in the line, because other words can stand
        // before them.
        const bool known = line.empty() || line.find("任务执行失败!") != std::string::npos
            || line.find("任务执行成功!") != std::string::npos || line.rfind("失败原因：任务", 0) == 0
            || line.rfind("说明：", 0) == 0 || line.rfind("设置无法读取：", 0) == 0 || line.rfind("未知设置：", 0) == 0
            || line.find("图层无法打开，已跳过：") != std::string::npos || line.rfind("无需删除：", 0) == 0;
        EXPECT_TRUE(known) << line;
    }
}

TEST_F(NamedFailureTest, OutputsThatDidGetWrittenAreReadable)
{
    writeFile(path("out/blocker"), "a file where a folder is needed");
    // Two missions: the first has a good pair and a blocked one, the second writes a layer into a
    // database that does not exist yet.
    writeFile(path("job.xml"),
        job(simplify(6, filePath("in/lines.shp") + filePath("in/lines.shp"),
                filePath("out/a.shp") + filePath("out/blocker/b.shp"))
            + simplify(6, filePath("in/lines.shp"), filePath("out/x.sqlite;simple"))));
    // The run ends with 0 although one pair is unwritten, so the status alone does not tell which
    // outputs exist; the features are counted for that.
    EXPECT_EQ(runCommand({path("job.xml")}).status, 0);
    // Reads the output back and finds the three lines of the input, so the blocked second pair did
    // not harm the first.
    EXPECT_EQ(features(path("out/a.shp")).size(), 3u);
    EXPECT_EQ(features(path("out/x.sqlite") + ";simple").size(), 3u);
}

TEST_F(NamedFailureTest, ALockedDatabaseIsWaitedForAndARefusalSaysWhy)
{
    // The database exists before the run, with another layer in it, so the writer has something to
    // lock and the mission has to add its layer to a file in use.
    makeLayer("out/db.gpkg", "other", {{0, 0, "x"}});
    const std::string mission = job(simplify(6, filePath("in/lines.shp"), filePath("out/db.gpkg;simple")));
    writeFile(path("job.xml"), mission);
    // The waiting round comes first and writes the layer. The count after the loop then also shows
    // that the refused round did not damage it.
    for (const bool waited : {true, false}) {
        SCOPED_TRACE(waited ? "waited for" : "refused");
        // The times are set against how long the writer holds the lock: 20 seconds of patience
        // easily outlast its 1.5 seconds, while no patience at all meets a lock held for 3
        // seconds.
        setenv("VEL_LOCK_WAIT_SECONDS", waited ? "20" : "0", 1);
        int ready[2];
        // Through this pipe the writer reports that it holds the lock. Without it the command
        // could reach the database first, and the refused round would succeed.
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t writer = ::fork();
        if (writer == 0) {
            // Another process writes the database for a while.
            sqlite3* db = nullptr;
            // BEGIN IMMEDIATE takes the write lock at once, not at the first change. If the lock
            // cannot be had, the child ends with 2, which the check of its exit status would
            // catch.
            if (sqlite3_open(path("out/db.gpkg").c_str(), &db) != SQLITE_OK
                || sqlite3_exec(db, "BEGIN IMMEDIATE; CREATE TABLE busy (x)", nullptr, nullptr, nullptr) != SQLITE_OK)
                ::_exit(2);
            (void)!::write(ready[1], "x", 1);
            ::usleep(waited ? 1500000 : 3000000);
            // Rolls back, so the table "busy" never becomes part of the database that the mission
            // writes to.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(0);
        }
        char byte = 0;
        // Blocks until the writer's byte arrives, that is until the lock is held.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        std::filesystem::remove(path(TaskRunner::kBatchLogFileName));
        const Outcome outcome = runCommand({path("job.xml")});
        int status = 0;
        // Collects the writer before the next round starts, so its lock is gone by then. A status
        // of 0 confirms that it held the lock and the round tested what it claims.
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
        EXPECT_EQ(outcome.status, waited ? 0 : 1) << log;
        if (!waited) {
            EXPECT_NE(log.find("locked by another process"), std::string::npos) << log;
        }
    }
    EXPECT_EQ(features(path("out/db.gpkg") + ";simple").size(), 3u);
}

TEST_F(NamedFailureTest, ALogThatTakesNoLineSendsItToStandardErrorAndFailsTheRun)
{
    // A folder under the log's name makes it impossible to open the log for writing.
    std::filesystem::create_directory(path(TaskRunner::kBatchLogFileName));
    writeFile(path("job.xml"), job(simplify(6, filePath("in/lines.shp"), filePath("out/a.shp"))));
    const Outcome outcome = runCommand({path("job.xml")});
    // The mission succeeds, but a run whose log cannot be written still ends with 1.
    EXPECT_EQ(outcome.status, 1);
    // The line meant for the log, the success line, has to appear on standard error along with the
    // reason.
    EXPECT_NE(outcome.err.find("simplify任务执行成功!"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("the batch log could not be written (" + std::string(TaskRunner::kBatchLogFileName)),
        std::string::npos)
        << outcome.err;
    // The mission itself ran: its output is there.
    EXPECT_EQ(features(path("out/a.shp")).size(), 3u);
}

TEST_F(NamedFailureTest, RunsFromOneFolderAtOnceKeepEachMissionsLinesTogether)
{
    // The 20 missions delete data that does not exist. That counts as success, and each leaves two
    // lines in the log: its outcome and the note that there was nothing to delete.
    std::string missions;
    for (int i = 0; i < 20; ++i)
        missions += "<Mission id=\"32\" note=\"delete" + std::to_string(i) + "\"><ParaIn><FilePath>gone"
            + std::to_string(i) + "</FilePath></ParaIn></Mission>";
    writeFile(path("job.xml"), job(missions));
    std::vector<pid_t> children;
    // All four processes are started before the first is waited for, so they run side by side and
    // write to the same log.
    for (int k = 0; k < 4; ++k) {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(runCommand({path("job.xml")}).status);
        children.push_back(child);
    }
    // Waiting for all the children makes the log complete before it is read.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Each outcome line is followed by its own note.
    std::istringstream log(readFile(path(TaskRunner::kBatchLogFileName)));
    std::string line;
    std::string mission;
    int blocks = 0;
    while (std::getline(log, line)) {
        const size_t at = line.find("任务执行成功!");
        if (at != std::string::npos) {
            // Cuts the number out of the outcome line: of "delete7" followed by the success text,
            // the part behind the 6 letters of "delete" is 7.
            mission = line.substr(std::strlen("delete"), at - std::strlen("delete"));
            continue;
        }
        if (line.rfind("无需删除：", 0) == 0) {
            // The number is enclosed by "/gone" and ".shp", so mission 1 does not match the path
            // of gone10.shp. Lines of another process in between would bring a different number
            // here.
            EXPECT_NE(line.find("/gone" + mission + ".shp"), std::string::npos) << line;
            ++blocks;
            // Forgets the number, so a second note without an outcome line of its own does not
            // pass as belonging to the same mission.
            mission.clear();
        }
    }
    // 4 runs of 20 missions make 80 notes; a lost or overwritten line would lower the count.
    EXPECT_EQ(blocks, 80);
}

TEST_F(NamedFailureTest, DeleteFinishesAKilledReplacementFirst)
{
    const std::string write = job(simplify(6, filePath("in/lines.shp"), filePath("out/a.shp")));
    // The first run must succeed, because the killed one is meant to replace an existing output
    // and not to create a new one.
    writeFile(path("job.xml"), write);
    ASSERT_EQ(runCommand({path("job.xml")}).status, 0);
    // A second run is killed while it moves its output in.
    const pid_t child = ::fork();
    // The hook and the step name are set in the child alone, so the runs of the test process
    // itself are not interrupted.
    if (child == 0) {
        g_killStep = "move ";
        Vel::StoreTools::StagedOutput::setStepHook(&killAtStep);
        runCommand({path("job.xml")});
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Reaching the end of the child without the signal gives exit status 3 and stops the test
    // here, since the rest needs a replacement broken off halfway.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was not killed";
    writeFile(path("delete.xml"),
        job("<Mission id=\"32\" note=\"delete\"><ParaIn><FilePath>out/a.shp</FilePath></ParaIn></Mission>"));
    // Drops the log of the earlier runs, so that the checks below see only the lines of the
    // deletion.
    std::filesystem::remove(path(TaskRunner::kBatchLogFileName));
    const Outcome deleted = runCommand({path("delete.xml")});
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    EXPECT_EQ(deleted.status, 0) << log;
    // A note must be there, and the words for nothing to delete must not: the deletion found the
    // interrupted set and dealt with it.
    EXPECT_NE(log.find("说明："), std::string::npos) << log;
    EXPECT_EQ(log.find("无需删除"), std::string::npos) << log;
    // Nothing of the set, nor of the killed run, is left to come back.
    for (const auto& entry : std::filesystem::directory_iterator(path("out")))
        EXPECT_EQ(entry.path().filename().string().rfind(".vellock_", 0), 0u) << entry.path();
    // A second deletion finds nothing and says so, yet ends with 0. This confirms that the first
    // one left no part of the set to be restored later.
    ASSERT_EQ(runCommand({path("delete.xml")}).status, 0);
    EXPECT_NE(readFile(path(TaskRunner::kBatchLogFileName)).find("无需删除"), std::string::npos);
}

} // namespace
} // namespace MissionTest
