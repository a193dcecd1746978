#pragma once

// The command-line pieces the whole-mission benchmarks share: their own
// --rounds=N option, taken out before Google Benchmark reads the rest, and
// the programs they run beside the mission, found on PATH.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace BenchArguments {

// Takes every --rounds=N out of argc/argv (the last one counts, at least 1)
// and answers N, or fallback without one; kept holds what argv then points
// at, so it must outlive argv's use.
inline int takeRounds(int& argc, char**& argv, std::vector<char*>& kept, int fallback)
{
    int rounds = fallback;
    kept.clear();
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else
            kept.push_back(argv[i]);
    }
    argc = static_cast<int>(kept.size());
    argv = kept.data();
    return rounds;
}

// The first executable of the name in PATH's folders ("/usr/bin:/bin"
// without PATH); empty when there is none.
inline std::string findOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    const std::string list = path != nullptr ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= list.size()) {
        const size_t to = std::min(list.find(':', from), list.size());
        const std::string candidate = list.substr(from, to - from) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = to + 1;
    }
    return std::string();
}

} // namespace BenchArguments
