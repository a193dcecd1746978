// libFuzzer target for the mission-file reader. The input is a mission file
// (".xml"; built with VEL_FUZZ_ENCIPHERED: an enciphered ".mlib" under the
// fixed test key of MissionFuzzKey.h) run through FunctionsProcessing::
// DoXMLFile with every mission handler replaced by one that only reads: it
// walks the mission's elements through the parameter readers (settings,
// store references, envelopes, polygons, topology settings) and touches no
// store. Any bytes must be refused or read; nothing may read outside its
// buffers (AddressSanitizer watches).

#include "FuzzInput.h"
#include "MissionFuzzKey.h"

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/DataSpatialCheckSettings.h>
#include <TaskRunner/FunctionsProcessing.h>
#include <TaskRunner/MissionDispatch.h>
#include <TaskRunner/MissionParameterReaders.h>
#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Vel;
using namespace Vel::TaskRunner;

namespace {

// Elements read per mission; a larger mission is read in part.
constexpr size_t kMaxElements = 4096;

const Fuzz::ScratchFolder& folder()
{
    static const Fuzz::ScratchFolder scratch;
    return scratch;
}

const char* const kChildNames[] = {"FilePath", "Layers", "Parameter", "ParaIn", "ParaOut", "Field", "Content",
                                   "Method", "Tolerance", "DataSource", "Scale", "NameField", "Envelope"};

void readElement(const MissionElement* element, const std::string& base, int index)
{
    getAttributeText(element, nullptr);
    getAttributeText(element, "path");
    getAttributeDouble(element, "minx");
    getAttributeBool(element, "ignore");
    elementText(element);
    elementName(element);
    isFlatLayerElement(element);
    flatLayerElements(element);
    for (const char* name : kChildNames) {
        std::string text;
        readChildText(element, name, text);
        readChildNumber(element, name, 0.0);
        readChildInt(element, name, 0);
        readChildFlagWord(element, name, false);
        readChildList(element, name);
    }

    InputStoreReference input;
    resolveInputStoreReference(element, base, index, input);
    resolveOutputStoreReference(element, base, index);
    resolveNodeDataPath(element, base);
    resolveIndexedDataPath(element, base, index);
    referenceFileTitle(elementText(element));

    readEnvelopePoints(element);
    if (Geometries::Polygon* polygon = readPolygonFromText(element))
        Geometries::GeometryFactory::destoryGeometry(polygon);
    maxPointGroupBuffer(element);
    std::string field;
    std::string content;
    readFieldContent(element, field, content);
    readDataSpatialCheckSettings(element, base);
}

// Reads every element of the mission, breadth first.
bool readMission(const MissionElement* mission, const std::string& base)
{
    firstWindowsRootPath(mission);
    std::vector<const MissionElement*> queue{mission};
    for (size_t at = 0; at < queue.size() && at < kMaxElements; ++at) {
        readElement(queue[at], base, static_cast<int>(at));
        for (const MissionElement* child : childElements(queue[at]))
            queue.push_back(child);
    }
    return false;
}

bool readDefaultMission(const MissionElement* mission, int, const std::string& base)
{
    return readMission(mission, base);
}

#ifndef VEL_FUZZ_ENCIPHERED
// A file that repeats its missions more often than this is not run: the
// repetition is the caller's wish, not a fault of the reader.
constexpr int kMaxRepeat = 4;

// Whether the input may ask for more repetitions than that: some run of
// digits shortly after a MissionWhileNum names a larger number. Found
// without parsing, since the runner refuses some documents before it
// parses them; erring towards skipping.
bool asksForManyRepeats(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = text.find("MissionWhileNum"); at != std::string::npos;
         at = text.find("MissionWhileNum", at + 1)) {
        long long number = 0;
        for (size_t i = at; i < text.size() && i < at + 96; ++i) {
            if (text[i] >= '0' && text[i] <= '9') {
                number = number * 10 + (text[i] - '0');
                if (number > kMaxRepeat)
                    return true;
            } else {
                number = 0;
            }
        }
    }
    return false;
}
#endif

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const Fuzz::ScratchFolder& scratch = folder();
    // The batch log goes to the working folder.
    if (chdir(scratch.path().c_str()) != 0)
        std::abort();
#ifdef VEL_FUZZ_ENCIPHERED
    if (!Fuzz::useMissionTestKey(scratch))
        std::abort();
#endif
    for (int number = 0; number <= kLastTableNumber; ++number) {
        if (const char* name = missionHandlerName(number))
            setMissionHandler(name, &readMission);
    }
    setDefaultMissionHandler(&readDefaultMission);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
#ifdef VEL_FUZZ_ENCIPHERED
    const std::string path = folder().file("input.mlib");
#else
    if (asksForManyRepeats(data, size))
        return 0;
    const std::string path = folder().file("input.xml");
#endif
    if (!Fuzz::writeFile(path, data, size))
        return 0;
    FunctionsProcessing::DoXMLFile(path.c_str(), nullptr, false);
    // The log and the input go; the key stays.
    ::unlink(path.c_str());
    ::unlink(folder().file(kBatchLogFileName).c_str());
    return 0;
}
