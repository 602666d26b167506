// Replays every kept input of every fuzz target (its seeds, and each input that once failed)
// through the target's checks, as the ordinary tests.
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<BYTE> ReadAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(file),
                             std::istreambuf_iterator<char>());
}

} // namespace

TEST(FuzzReplay, EveryKeptInputPassesItsTargetsChecks)
{
    for (const FuzzTarget& target : kFuzzTargets) {
        const std::filesystem::path folder =
            std::filesystem::path(BRIMLO_SOURCE_DIR) / "tests/data/fuzz" / target.pszName;
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
        int nInputs = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file())
                continue;
            const std::vector<BYTE> input = ReadAll(entry.path());
            SCOPED_TRACE(entry.path().string());
            EXPECT_EQ(target.pfnRun(input.data(), input.size()), "");
            ++nInputs;
        }
        EXPECT_GT(nInputs, 0) << target.pszName << " keeps no input";
    }
}
