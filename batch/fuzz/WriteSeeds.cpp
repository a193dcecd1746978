// Writes the starting corpora of the mission-file fuzz targets:
//   MissionSeeds <corpus root>
// <root>/MissionFileFuzz/ gets the bundled example missions and a few small
// files of the other shapes a mission file takes (a link file, settings,
// store references, envelopes, polygons); <root>/MissionCipherFuzz/ gets the
// same files enciphered under the fixed test key.

#include "FuzzInput.h"
#include "MissionFuzzKey.h"

#include <TaskRunner/MissionCipher.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each row is a file name and its whole text. Adjacent literals join into one string without line
// breaks, so a comma belongs only after the name. The name is reused in both corpora and should
// differ from those of the bundled examples, which share the same target folders.
const char* const kMissions[][2] = {
    {"link.xml",
     "<CartoJobFileLink relativePath=\"data\" writeToConsole=\"false\">"
     "<Link>other.xml</Link><Link run=\"false\">skipped.xml</Link></CartoJobFileLink>"},
    {"settings.xml",
     "<CartoJobFile><WriteToConsole>false</WriteToConsole><RelativePath>base</RelativePath>"
     "<MissionWhileNum>2</MissionWhileNum><Mission id=\"999\" note=\"n\" run=\"true\"/></CartoJobFile>"},
    {"stores.xml",
     "<CartoJobFile><Mission id=\"32\"><ParaIn><Layers><FilePath>a/roads</FilePath>"
     "<FilePath editable=\"true\">db.sqlite;roads</FilePath><DataSource type=\"2\" path=\"x.shp\"/></Layers>"
     "</ParaIn><ParaOut><FilePath>out/r.shp</FilePath><FilePath>Z:\\out\\r.shp</FilePath></ParaOut>"
     "</Mission></CartoJobFile>"},
    {"envelope.xml",
     "<CartoJobFile><Mission id=\"5\"><ParaIn minx=\"0\" miny=\"1\" maxx=\"10\" maxy=\"20\">"
     "<Polygon>0 0,10 0,10 10,0 10,0 0</Polygon><Field>name</Field><Content>Vaduz</Content>"
     "<PointGroup><Intersection ignore=\"false\" buffer=\"2.5\"/><Dangle ignore=\"false\" buffer=\"1\"/>"
     "</PointGroup></ParaIn></Mission></CartoJobFile>"},
    {"topology.xml",
     "<CartoJobFile><Mission id=\"16\"><ParaIn><Layers><FilePath>data/roads</FilePath></Layers>"
     "<Parameter><FuzzyTolerance>0.01</FuzzyTolerance><Precision>3</Precision>"
     "<ImportTopoConnectionString>in/t</ImportTopoConnectionString>"
     "<ExportTopoConnectionString>out/roads</ExportTopoConnectionString><NameFields>a,b</NameFields>"
     "<TopoProcessType>63</TopoProcessType></Parameter></ParaIn></Mission></CartoJobFile>"},
};

} // namespace

int main(int argc, char** argv)
{
    // Wrong usage returns 2, which keeps it apart from 1 for a seed that could not be written.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus root>\n", argv[0]);
        return 2;
    }
    const std::string plainCorpus = std::string(argv[1]) + "/MissionFileFuzz";
    const std::string cipherCorpus = std::string(argv[1]) + "/MissionCipherFuzz";
    std::error_code error;
    // The error_code overload does not throw, and a folder that already exists is no error, so the
    // program can be run again on the same root.
    fs::create_directories(plainCorpus, error);
    fs::create_directories(cipherCorpus, error);

    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& mission : kMissions)
        files.emplace_back(mission[0], mission[1]);
    // Only the top level is listed, and the extension must match ".xml" exactly. If the folder
    // cannot be opened the range is empty and just the built-in seeds are written.
    for (const auto& entry : fs::directory_iterator(VEL_MISSION_EXAMPLES_DIR, error))
        if (entry.path().extension() == ".xml")
            files.emplace_back(entry.path().filename().string(), Vel::Fuzz::readFile(entry.path().string()));

    // Must stay alive until the loop ends, because the key variable names a file inside this
    // folder.
    const Vel::Fuzz::ScratchFolder scratch;
    // Has to come before the first encipherMissionFile, so that the key variable is already set.
    bool ok = Vel::Fuzz::useMissionTestKey(scratch);
    for (const auto& file : files) {
        const std::string plain = plainCorpus + "/" + file.first;
        // The write stands left of && so that it still runs after an earlier failure; the other
        // way round, one failure would skip all later writes.
        ok = Vel::Fuzz::writeFile(plain, file.second) && ok;
        std::string reason;
        // Takes the plain file by path, so that file is written first. link.xml becomes
        // link.xml.mlib.
        if (!Vel::TaskRunner::encipherMissionFile(plain, cipherCorpus + "/" + file.first + ".mlib", &reason)) {
            std::fprintf(stderr, "cannot encipher %s: %s\n", file.first.c_str(), reason.c_str());
            ok = false;
        }
    }
    // A failure does not stop the remaining files; it only shows in the exit status.
    return ok ? 0 : 1;
}
