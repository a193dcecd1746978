// Linked into every test program. The real-data tests skip quietly when
// ../shared/data/ is missing, so that a checkout without it still tests;
// under CI (CI=true) a missing data set fails the program instead, so a green
// CI run always means the real-data checks ran.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace VelSharedDataCheck
{

// The data sets the tests read, each a folder of ../shared/data/.
const char* const kDataSets[] = {"liechtenstein", "cadastre-cz", "dem", "us-counties"};

bool underContinuousIntegration()
{
    const char* value = std::getenv("CI");
    return value != nullptr && (std::strcmp(value, "true") == 0 || std::strcmp(value, "1") == 0);
}

// The missing data sets, one line each; empty when all are there.
std::string missingDataSets(const std::filesystem::path& root)
{
    std::string missing;
    std::error_code error;
    for (const char* name : kDataSets)
    {
        const std::filesystem::path folder = root / name;
        if (!std::filesystem::is_directory(folder, error) || std::filesystem::is_empty(folder, error))
            missing += "  " + folder.string() + "\n";
    }
    return missing;
}

class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!underContinuousIntegration())
            return;
        const std::string missing = missingDataSets(VEL_SHARED_DATA_DIR);
        if (!missing.empty())
            FAIL() << "CI=true and shared data sets are missing, so their real-data tests would only skip:\n"
                   << missing;
    }
};

const ::testing::Environment* const kRegistered = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace VelSharedDataCheck
