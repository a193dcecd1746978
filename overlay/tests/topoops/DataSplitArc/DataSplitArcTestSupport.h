#pragma once

// One run of the arc splitter over layers made from WKT: line layers
// (CODE per feature), an optional point layer of split points, an optional
// restricting line layer, one result layer; the written pieces as sorted
// WKT with their CODE values.

#include "../TopoOpsTestSupport.h"

#include <OverlayOps/topoops/DataSplitArc.h>

#include <Mathematics/MathT.h>

#include <utility>

namespace TopoOpsTests {

struct SplitArcOptions {
    unsigned char mode = 0;
    double fuzzy = 0.1;
    double buffer = 0;
    double breakLength = 0;
    double breakAngleDegrees = 0;
    double breakDistance = 0;
    // Split points; none means no split layer at all.
    std::vector<std::string> points;
    std::vector<std::string> restricting;
};

struct SplitArcWritten {
    bool answered = false;
    std::vector<std::string> pieces;
    std::vector<int> codes;
    // Each written piece with its CODE, in writing order.
    std::vector<std::pair<std::string, int> > coded;
};

// Every piece lies on a source line carrying its CODE: the attributes went
// with the geometry.
inline void expectPiecesOnTheirSources(const std::vector<TopoOpsFeature>& lines, const SplitArcWritten& written)
{
    for (const auto& piece : written.coded) {
        GeometryPtr cut = wkt(piece.first);
        bool covered = false;
        for (const TopoOpsFeature& line : lines) {
            if (line.code != piece.second)
                continue;
            GeometryPtr source = wkt(line.wkt);
            covered = covered || GeosBridge::GeometryAlgo::covers(source.get(), cut.get());
        }
        EXPECT_TRUE(covered) << piece.first << " CODE " << piece.second;
    }
}

class DataSplitArcTest : public TopoOpsTest {
protected:
    SplitArcWritten splitArcRun(const std::vector<TopoOpsFeature>& lines, const SplitArcOptions& options)
    {
        return splitArcRun(std::vector<std::vector<TopoOpsFeature> >{lines}, options);
    }

    // Every line layer is an origin layer; all write into one result layer.
    SplitArcWritten splitArcRun(const std::vector<std::vector<TopoOpsFeature> >& layers,
                                const SplitArcOptions& options)
    {
        const std::string tag = std::to_string(m_splitArcRuns++);
        OverlayOps::DataSplitArc op;
        for (std::size_t i = 0; i < layers.size(); ++i)
            op.addOriginDataStore(layerOf(("l" + tag + "_" + std::to_string(i)).c_str(),
                                          Geometries::GeometryType_LineString, layers[i]));
        if (!options.points.empty()) {
            std::vector<TopoOpsFeature> points;
            int code = 1;
            for (const std::string& text : options.points)
                points.push_back({text, code++});
            // The split layers are origin layers too, as the mission adds them.
            DataStore* pointStore = layerOf(("p" + tag).c_str(), Geometries::GeometryType_Point, points);
            op.addOriginDataStore(pointStore);
            op.addSplitDataStore(pointStore);
        }
        if (!options.restricting.empty())
            op.addRestrictDataStore(
                layerOf(("x" + tag).c_str(), Geometries::GeometryType_LineString, options.restricting));
        DataStore* result = resultLayer(("r" + tag).c_str(), Geometries::GeometryType_LineString);
        op.addResultDataStore(result);
        op.setFuzzyTolerance(options.fuzzy);
        op.setIntersectionEpsilon(1e-9);
        op.setRedundancyVertexTolerance(1e-6);
        op.setMemeoryLinkFIDs(true);
        op.setLinkArcStyle(7);
        op.setProcessMode(options.mode);
        op.setBreakLengthEpsilon(options.breakLength);
        op.setBreakAngleEpsilon(options.breakAngleDegrees * Vel::Mathematics::MathT<double>::PI / 180.0);
        op.setBufferDistance(options.buffer);
        op.setBreakDistance(options.breakDistance);
        SplitArcWritten written;
        written.answered = op.process();
        DataStore* out = op.getResultDataStores().empty() ? result : op.getResultDataStores()[0];
        written.pieces = wktsOf(out);
        out->ResetReading();
        while (Feature* feature = out->GetNextFeature()) {
            const int code = feature->Attributemap().find(1) ? feature->Attributemap().at(1).toInt32() : -1;
            written.codes.push_back(code);
            char* text =
                feature->GetGeometry() != nullptr ? GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry()) : nullptr;
            written.coded.emplace_back(text != nullptr ? text : "", code);
            GeosBridge::GeometryAlgo::freeBuffer(text);
            Feature::DestroyFeature(feature);
        }
        out->ResetReading();
        std::sort(written.codes.begin(), written.codes.end());
        return written;
    }

    int m_splitArcRuns = 0;
};

} // namespace TopoOpsTests
