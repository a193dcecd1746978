// Reading a generated symbol library of 10,000 single line and scarp
// symbols (symbol geometries of 50 vertices) and writing its symbols back,
// beside GDAL's own XML parser and serializer (CPLParseXMLString,
// CPLSerializeXMLTree) over the same text in the same run.

#include <OrnamentKernel/FeatureLineSymbol/FeatureLineSymbol.h>
#include <OrnamentKernel/library/FeatureLineSymbolManager.h>
#include <OrnamentKernel/stream/PolylineGraphicsKitStream.h>

#include <cpl_minixml.h>
#include <cpl_string.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Vel::OrnamentKernel;
using Stream = PolylineGraphicsKitStream;

namespace {

// Counts top-level children: a group counts once although it holds two symbols of its own.
// StreamLoadLibrary compares the loaded child count with this constant, so generator and check
// have to keep sharing it.
constexpr int kSymbols = 10000;
constexpr int kVertices = 50;

// Six significant digits keep the text compact, and even a long form such as -1.23457e-308, 13
// characters, fits the 32-byte buffer.
std::string number(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return buffer;
}

std::string ring(int seed)
{
    std::string text;
    for (int i = 0; i < kVertices; ++i) {
        const double a = 2.0 * M_PI * (i % (kVertices - 1)) / (kVertices - 1);
        // The radius cycles through 1.0 to 1.4: with seed 0 the first five vertices get 1.0, 1.2,
        // 1.4, 1.1 and 1.3. Only seed % 5 matters here, so the library holds five different
        // outlines.
        const double r = 1.0 + 0.1 * ((i * 7 + seed) % 5);
        if (i > 0)
            text += ',';
        text += number(r * std::cos(a)) + ' ' + number(r * std::sin(a));
    }
    return text;
}

// One line or scarp symbol of the generated library.
std::string lineSymbol(const std::string& name, int i)
{
    // The index varies the interval (2 to 8) and the rotation (0 to 359): i = 10 gives interval 5
    // and angle 10.
    return "  <PolylineSymbol type=\"FeatureLineSymbolType_LineSimple\" id=\"0\" name=\"" + name + "\">"
           "<SymbolInterval>" + number(2 + i % 7) + "</SymbolInterval>"
           "<LineStartOffset>0.5</LineStartOffset><LineEndOffset>0.5</LineEndOffset>"
           "<SymbolGeometry type=\"GeometryType_Polygon\"><Polygon><LinearRing>" + ring(i) +
           "</LinearRing></Polygon></SymbolGeometry><LocatePoint>0 0 </LocatePoint>"
           "<RotateTheta>" + number(i % 360) + "</RotateTheta><ScaleXTheta>1</ScaleXTheta>"
           "<ScaleYTheta>1</ScaleYTheta><IsMapScale>true</IsMapScale></PolylineSymbol>\n";
}

std::string scarpSymbol(const std::string& name, int i)
{
    // A scarp is made of plain parameters and carries no geometry, so its text is far shorter than
    // that of a line symbol. Besides the name only the interval changes, from 1 to 5.
    return "  <PolylineSymbol type=\"FeatureLineSymbolType_ScarpSimple\" id=\"2\" name=\"" + name + "\">"
           "<LongLineStartOffset>0.5</LongLineStartOffset><LongLineEndOffset>0.5</LongLineEndOffset>"
           "<LongLineInterval>" + number(1 + i % 5) + "</LongLineInterval>"
           "<ShortLineOffset>1</ShortLineOffset><LongLineSymbolPrickInterval>0.4"
           "</LongLineSymbolPrickInterval><LongLineSymbolPrickLength>0.2</LongLineSymbolPrickLength>"
           "<LongLineSymbolLength>0.75</LongLineSymbolLength><ShortLineSymbolLength>0.3"
           "</ShortLineSymbolLength><Radius>0.1</Radius><PointCount>6</PointCount>"
           "<PointAngle>45</PointAngle><StartToPosition>0.2</StartToPosition>"
           "<CenterToShortExtremityLength>0.1</CenterToShortExtremityLength><Flag>1</Flag>"
           "<Mode>1</Mode><OppositeDirection>false</OppositeDirection><OppositeMode>0</OppositeMode>"
           "<IsMapScale>true</IsMapScale></PolylineSymbol>\n";
}

// The library holds all four kinds in turn: single line, single scarp, a line
// group of two line symbols and a scarp group of two scarp symbols.
const std::string& libraryText()
{
    // Built on the first call and then kept, so the four benchmarks work on identical text. They
    // call this ahead of their timed loops, which keeps the generation out of the measurements.
    static const std::string text = [] {
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PolylineSymbolStream>\n";
        for (int i = 0; i < kSymbols; ++i) {
            const std::string name = "symbol-" + std::to_string(i);
            switch (i % 4) {
            case 0:
                out += lineSymbol(name, i);
                break;
            case 1:
                out += scarpSymbol(name, i);
                break;
            case 2:
                // The second member takes i + 1 so that the two differ: for i = 2 their intervals
                // are 4 and 5. The suffixes keep the member names distinct from each other and
                // from the group.
                out += "  <PolylineSymbol type=\"FeatureLineSymbolType_LineGroup\" name=\"" + name + "\">" +
                       lineSymbol(name + "-a", i) + lineSymbol(name + "-b", i + 1) +
                       "<IsMapScale>true</IsMapScale></PolylineSymbol>\n";
                break;
            default:
                out += "  <PolylineSymbol type=\"FeatureLineSymbolType_ScarpGroup\" name=\"" + name + "\">" +
                       scarpSymbol(name + "-a", i) + scarpSymbol(name + "-b", i + 1) +
                       "<IsMapScale>true</IsMapScale></PolylineSymbol>\n";
                break;
            }
        }
        return out + "</PolylineSymbolStream>\n";
    }();
    return text;
}

void StreamLoadLibrary(benchmark::State& state)
{
    const std::string& text = libraryText();
    for (auto _ : state) {
        // The loader receives a mutable buffer, so it gets a private copy and the shared text
        // stays intact for later iterations and for the GDAL cases. The copy is part of the
        // measured time.
        std::string copy = text;
        FeatureLineSymbolManager* library = Stream::loadFeatureLineSymbolManagerFromXML(copy.data());
        if (library == nullptr || library->getChildCount() != kSymbols) {
            state.SkipWithError("the library does not load");
            break;
        }
        FeatureLineSymbolManager::destroy(library);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void GdalParseLibrary(benchmark::State& state)
{
    const std::string& text = libraryText();
    for (auto _ : state) {
        // GDAL parses from a const string and needs no copy. Building and destroying the tree are
        // both timed, like loading and destroying the library in StreamLoadLibrary.
        CPLXMLNode* root = CPLParseXMLString(text.c_str());
        if (root == nullptr) {
            state.SkipWithError("GDAL does not parse the library");
            break;
        }
        CPLDestroyXMLNode(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void StreamWriteSymbols(benchmark::State& state)
{
    // Loading is preparation here: it happens once, before the timed loop, so that only the
    // writing is measured.
    std::string copy = libraryText();
    FeatureLineSymbolManager* library = Stream::loadFeatureLineSymbolManagerFromXML(copy.data());
    // The library reaches a child by position in linear time: list them once.
    std::vector<const FeatureLineSymbol*> symbols;
    for (std::uint64_t i = 0; i < library->getChildCount(); ++i)
        symbols.push_back(library->getChild(i));
    // Summed over the whole run from the text really produced, hence passed on as it is and not
    // multiplied by the iteration count.
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const FeatureLineSymbol* symbol : symbols) {
            // Kinds alternate with i % 4, so 5,000 of the 10,000 children pass the test below and
            // the groups are stepped over within the timed loop.
            const FeatureLineSymbolType kind = symbol->getFeatureLineSymbolType();
            // The writers cover the single kinds.
            if (kind != FeatureLineSymbolType_LineSimple && kind != FeatureLineSymbolType_ScarpSimple)
                continue;
            // Each single kind has its own writer. The returned string belongs to the caller until
            // it goes back through Stream::freeString, so its length must be taken first.
            char* text = kind == FeatureLineSymbolType_LineSimple
                ? Stream::saveFeatureLineSingleSymbolToXML(symbol)
                : Stream::saveFeatureScarpSingleSymbolToXML(symbol);
            bytes += std::strlen(text);
            Stream::freeString(text);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    // The symbols vector only borrows pointers from the library, so the library may go only after
    // the last write.
    FeatureLineSymbolManager::destroy(library);
}

void GdalSerializeLibrary(benchmark::State& state)
{
    CPLXMLNode* root = CPLParseXMLString(libraryText().c_str());
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The entire tree is written, groups included, while StreamWriteSymbols writes just the
        // single symbols. Compare the two by bytes per second, not by time per iteration.
        char* text = CPLSerializeXMLTree(root);
        bytes += std::strlen(text);
        CPLFree(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    CPLDestroyXMLNode(root);
}

} // namespace

BENCHMARK(StreamLoadLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(GdalParseLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(StreamWriteSymbols)->Unit(benchmark::kMillisecond);
BENCHMARK(GdalSerializeLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
