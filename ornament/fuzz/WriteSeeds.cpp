// Writes the starting corpus of the line-symbol stream's fuzz target:
//   SymbolStreamSeeds <corpus root> [shared data folder]
// <root>/SymbolStreamFuzz/ gets a library of both single kinds, each single
// symbol alone, and one symbol geometry of each kind.

#include "FuzzInput.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The geometry is a polygon with an inner ring, so this seed covers the polygon type, which
// kGeometries does not list.
const char* const kLine =
    "<PolylineSymbol type=\"FeatureLineSymbolType_LineSimple\" id=\"0\" name=\"dam\">"
    "<SymbolInterval>5</SymbolInterval><LineStartOffset>1</LineStartOffset><LineEndOffset>1</LineEndOffset>"
    "<SymbolGeometry type=\"GeometryType_Polygon\"><Polygon><LinearRing>0 0,1 0,0.5 1,0 0</LinearRing>"
    "<LinearRing>0.4 0.2,0.6 0.2,0.5 0.4,0.4 0.2</LinearRing></Polygon></SymbolGeometry>"
    "<LocatePoint>0.5 0 </LocatePoint><RotateTheta>90</RotateTheta><ScaleXTheta>1</ScaleXTheta>"
    "<ScaleYTheta>2</ScaleYTheta><IsMapScale>true</IsMapScale></PolylineSymbol>";
// Switches come in two spellings here: Flag, Mode and OppositeMode hold digits, while
// OppositeDirection and IsMapScale hold true or false.
const char* const kScarp =
    "<PolylineSymbol type=\"FeatureLineSymbolType_ScarpSimple\" id=\"2\" name= \"slope\">"
    "<LongLineStartOffset>0.5</LongLineStartOffset><LongLineEndOffset>0.5</LongLineEndOffset>"
    "<LongLineInterval>2</LongLineInterval><ShortLineOffset>1</ShortLineOffset>"
    "<LongLineSymbolPrickInterval>0.4</LongLineSymbolPrickInterval>"
    "<LongLineSymbolPrickLength>0.2</LongLineSymbolPrickLength><LongLineSymbolLength>0.75</LongLineSymbolLength>"
    "<ShortLineSymbolLength>0.3</ShortLineSymbolLength><Radius>0.1</Radius><PointCount>6</PointCount>"
    "<PointAngle>45</PointAngle><StartToPosition>0.2</StartToPosition>"
    "<CenterToShortExtremityLength>0.1</CenterToShortExtremityLength><Flag>1</Flag><Mode>1</Mode>"
    "<OppositeDirection>false</OppositeDirection><OppositeMode>0</OppositeMode>"
    "<IsMapScale>true</IsMapScale></PolylineSymbol>";
// Each entry has SymbolGeometry as its root, the form the fuzz target hands to
// loadGeometryFromXML, rather than being nested in a symbol as in kLine.
const char* const kGeometries[] = {
    "<SymbolGeometry type=\"GeometryType_Point\"><Point>1 2</Point></SymbolGeometry>",
    "<SymbolGeometry type=\"GeometryType_LineString\"><LineString>0 0,1 1,2 0</LineString></SymbolGeometry>",
    "<SymbolGeometry type=\"GeometryType_MultiPoint\"><MultiPoint><Point>1 2</Point><Point>3 4</Point>"
    "</MultiPoint></SymbolGeometry>",
    "<SymbolGeometry type=\"GeometryType_MultiLineString\"><MultiLineString><LineString>0 0,1 1</LineString>"
    "</MultiLineString></SymbolGeometry>",
    "<SymbolGeometry type=\"GeometryType_MultiPolygon\"><MultiPolygon><Polygon><LinearRing>0 0,1 0,0 1,0 0"
    "</LinearRing></Polygon></MultiPolygon></SymbolGeometry>",
};

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 marks a missing corpus root, distinct from 1 for a failed write.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus root>\n", argv[0]);
        return 2;
    }
    const std::string corpus = std::string(argv[1]) + "/SymbolStreamFuzz";
    // Passing an error code keeps create_directories from throwing on a file system error; the
    // code is not examined, so the writes below decide the result.
    std::error_code error;
    std::filesystem::create_directories(corpus, error);
    // The library seed starts with a UTF-8 byte order mark, a declaration and a comment, so the
    // corpus exercises the text around the root element too. The explicit std::string is needed
    // because two character pointers cannot be added.
    std::vector<std::string> seeds = {
        std::string("\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- library -->\n<PolylineSymbolStream>") + kLine + "\n" +
            kScarp + "</PolylineSymbolStream>",
        kLine, kScarp};
    // The three symbol seeds take indices 0 to 2, so the five geometries become seed-3.xml to
    // seed-7.xml.
    for (const char* geometry : kGeometries)
        seeds.push_back(geometry);
    bool ok = true;
    // The write stands left of the && so that it runs even when ok is already false: one failure
    // does not skip the remaining seeds, and a later success cannot hide it.
    for (std::size_t i = 0; i < seeds.size(); ++i)
        ok = Vel::Fuzz::writeFile(corpus + "/seed-" + std::to_string(i) + ".xml", seeds[i]) && ok;
    if (!ok)
        std::fprintf(stderr, "cannot write the seeds under %s\n", corpus.c_str());
    return ok ? 0 : 1;
}
