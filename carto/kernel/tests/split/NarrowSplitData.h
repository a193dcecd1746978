/*
 * Turns the waterway records into named lines with a river mark, then into the polygons of their
 * united buffers. waterways() fills lists that run in parallel, so entry i of the lines,
 * envelopes, names and river marks describes the same line. bufferedWaterways() picks the buffer
 * width from the mark, and holdsLine() finds by name id whether a polygon meets a given waterway.
 */
#pragma once

// Real inputs of the narrow split: the Liechtenstein waterways named by
// their `name`, the rivers buffered by 40 m and every other line by 4 m
// (normalised buffer, projected tolerances) and united. Used by the
// real-data test and the benchmark; built only with shapelib.

#include "split/BranchSplitData.h"

#include <GeosBridge/GeometryPreparedAlgo.h>

#include <string>

namespace Vel {
namespace NarrowSplitData {

constexpr double kRiverBuffer = 40;
constexpr double kStreamBuffer = 4;

struct Waterways {
    BranchSplitData::NamedLines lines;
    std::vector<bool> river;
    // The Rhine's name id, -1 when missing.
    int rhine = -1;
};

inline Waterways waterways()
{
    Waterways out;
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "waterways");
    if (!reader.isOpen())
        return out;
    std::map<std::string, int> ids;
    for (int record = 0; record < reader.count(); ++record) {
        const std::string name = reader.text(record, "name");
        const bool river = reader.text(record, "waterway") == "river";
        int id = -1;
        // Ids count up from 0 in order of first appearance. emplace leaves a known name's id
        // alone, so the names A, B, A give 0, 1, 0; a line without a name keeps -1.
        if (!name.empty())
            id = ids.emplace(name, static_cast<int>(ids.size())).first->second;
        if (river && name.find("Rhein") != std::string::npos)
            out.rhine = id;
        for (KernelTest::OwnedGeometry& part : reader.linesOf(record)) {
            // Read before the move below, which leaves part empty.
            out.lines.envelopes.push_back(part->getEnvelope());
            out.lines.lines.push_back(std::move(part));
            out.lines.names.push_back(id);
            out.river.push_back(river);
        }
    }
    return out;
}

inline std::vector<KernelTest::OwnedPolygon> bufferedWaterways(const Waterways& water)
{
    CartoKernel::GeometryUtilBufferNormalize buffer;
    buffer.setGeographic(false);
    Geometries::GeometryCollection* all = Geometries::GeometryFactory::createGeometryCollection();
    KernelTest::OwnedGeometry holder(all);
    for (std::size_t i = 0; i < water.lines.lines.size(); ++i) {
        Geometries::Geometry* made =
            buffer.getBuffer(water.lines.lines[i].get(), water.river[i] ? kRiverBuffer : kStreamBuffer);
        if (made != nullptr)
            all->addGeometry(made, true);
    }
    KernelTest::OwnedGeometry united(GeosBridge::GeometryAlgo::unaryUnion(all));
    std::vector<KernelTest::OwnedPolygon> out;
    if (!united)
        return out;
    if (united->getGeometryType() == Geometries::GeometryType_Polygon) {
        // release() hands the only polygon over, so united no longer owns it.
        out.emplace_back(static_cast<Geometries::Polygon*>(united.release()));
    } else if (united->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        auto* multi = static_cast<Geometries::MultiPolygon*>(united.get());
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            out.emplace_back(multi->getPolygon(i));
        // Lets go of the members without deleting them: out owns them now, and united would
        // otherwise delete them a second time.
        multi->clear(false);
    }
    return out;
}

// Whether the polygon holds a line of the name id.
inline bool holdsLine(const Geometries::Polygon* polygon, const Waterways& water, int nameId)
{
    if (nameId < 0)
        return false;
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(polygon);
    bool holds = false;
    // The name is compared first, so the costlier intersection test runs just for lines of that
    // name, and the loop ends at the first hit.
    for (std::size_t i = 0; i < water.lines.lines.size() && !holds; ++i)
        holds = water.lines.names[i] == nameId
                && GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, water.lines.lines[i].get());
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    return holds;
}

} // namespace NarrowSplitData
} // namespace Vel
