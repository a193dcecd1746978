// libFuzzer target for the line-symbol XML stream. The input is read as a
// library document, a single symbol and a symbol geometry. Every single
// symbol that reads is written and read again with its kind and name; every
// geometry that reads is written and read again to the same text. The error
// log goes to a private working folder.

#include "FuzzInput.h"

#include <OrnamentKernel/FeatureLineSymbol/LineLocationSymbol.h>
#include <OrnamentKernel/FeatureLineSymbol/ScarpGeneration.h>
#include <OrnamentKernel/library/FeatureLineSymbolManager.h>
#include <OrnamentKernel/stream/PolylineGraphicsKitStream.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace Vel;
using namespace Vel::OrnamentKernel;
using Stream = PolylineGraphicsKitStream;

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

char* write(const FeatureLineSymbol* symbol)
{
    char* text = Stream::saveFeatureLineSingleSymbolToXML(symbol);
    return text != nullptr ? text : Stream::saveFeatureScarpSingleSymbolToXML(symbol);
}

void checkRoundTrip(const FeatureLineSymbol* symbol)
{
    char* first = write(symbol);
    if (first == nullptr)
        return;
    FeatureLineSymbol* again = Stream::loadPolylineSymbolFromXML(first);
    Stream::freeString(first);
    if (again == nullptr)
        fail("a written symbol does not read back");
    if (again->getFeatureLineSymbolType() != symbol->getFeatureLineSymbolType() ||
        again->getSymbolName() != symbol->getSymbolName())
        fail("a symbol reads back with another kind or name");
    char* second = write(again);
    if (second == nullptr)
        fail("a symbol read back does not write");
    Stream::freeString(second);
    FeatureLineSymbol::destroy(again);
}

void checkGeometry(const Geometries::Geometry* geometry)
{
    char* first = Stream::saveGeometryToXML(geometry);
    if (first == nullptr)
        return;
    const std::string written = first;
    Geometries::Geometry* again = Stream::loadGeometryFromXML(first);
    Stream::freeString(first);
    char* second = Stream::saveGeometryToXML(again);
    // A polygon without rings writes an empty element, which reads as nothing.
    if (again != nullptr && (second == nullptr || written != second))
        fail("a geometry read back writes another text");
    Stream::freeString(second);
    Geometries::GeometryFactory::destoryGeometry(again);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const Fuzz::ScratchFolder scratch;
    if (chdir(scratch.path().c_str()) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string text = input;
    if (FeatureLineSymbolManager* library = Stream::loadFeatureLineSymbolManagerFromXML(text.data())) {
        for (std::uint64_t i = 0; i < library->getChildCount(); ++i)
            checkRoundTrip(library->getChild(i));
        FeatureLineSymbolManager::destroy(library);
    }
    text = input;
    if (FeatureLineSymbol* symbol = Stream::loadPolylineSymbolFromXML(text.data())) {
        checkRoundTrip(symbol);
        if (auto* line = dynamic_cast<LineLocationSymbol*>(symbol))
            checkGeometry(line->getSymbolGeometry());
        FeatureLineSymbol::destroy(symbol);
    }
    text = input;
    Geometries::Geometry* geometry = Stream::loadGeometryFromXML(text.data());
    checkGeometry(geometry);
    Geometries::GeometryFactory::destoryGeometry(geometry);
    // The log only grows; start each input with an empty one.
    std::remove("GraphicsKitError.text");
    return 0;
}
