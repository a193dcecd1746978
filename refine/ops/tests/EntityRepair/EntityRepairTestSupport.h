#pragma once

// What the entity repair tests share: the line ends of written layers that
// no other written line meets.

#include "../LineEdit/LineEditTestSupport.h"

#include <cmath>
#include <map>
#include <vector>

namespace EntityRepairTestSupport {

using namespace LineEditTestSupport;

// The ends of the written lines (each part of a multi-line one) that no
// other written line meets.
inline std::size_t danglingEndsOf(const std::vector<DataStore*>& stores)
{
    std::map<std::pair<long long, long long>, int> ends;
    for (DataStore* store : stores)
        for (const auto& entry : contentOf(store).geometries) {
            GeometryPtr geometry = wkt(entry.second);
            for (const Vel::Geometries::LineString* line : linePartsOf(geometry.get())) {
                if (line->getPointsCount() < 2)
                    continue;
                for (const auto& p : {line->getPoint(0), line->getPoint(line->getPointsCount() - 1)})
                    ++ends[{std::llround(p.getX() * 1000), std::llround(p.getY() * 1000)}];
            }
        }
    std::size_t dangling = 0;
    for (const auto& entry : ends)
        dangling += entry.second == 1 ? 1 : 0;
    return dangling;
}

} // namespace EntityRepairTestSupport
