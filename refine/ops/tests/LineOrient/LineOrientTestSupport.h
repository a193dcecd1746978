#pragma once

// What the line-orientation tests share: polygon and point layers from WKT,
// and the written lines of a layer by CODE.

#include "../LineEdit/LineEditTestSupport.h"

#include <map>
#include <string>
#include <vector>

namespace LineOrientTestSupport {

using namespace LineEditTestSupport;

// CODE -> vertices of every written line (one entry per feature; a CODE
// written twice shows as a count above 1 in countsByCode).
inline std::map<int, Vertices> linesByCode(DataStore* store)
{
    std::map<int, Vertices> out;
    for (const WrittenLine& line : writtenLines(store))
        out[line.code] = line.vertices;
    return out;
}

inline std::map<int, int> countsByCode(DataStore* store)
{
    std::map<int, int> out;
    for (const WrittenLine& line : writtenLines(store))
        ++out[line.code];
    return out;
}

inline Vertices reversed(Vertices vertices)
{
    std::reverse(vertices.begin(), vertices.end());
    return vertices;
}

} // namespace LineOrientTestSupport
