#pragma once

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {

// The files of one shapefile set: the ".shp" and its sidecars, handled
// together when a set is copied, deleted or renamed. The ".cpg" travels with
// the set, since it says how the set's texts are to be read.
class ShapeFileSet {
public:
    // Sidecar extensions, in the order they are handled after the ".shp".
    static const std::vector<std::string>& sidecarExtensions();
    // Stale files of an older set that a newly created set replaces or drops.
    static const std::vector<std::string>& staleExtensions();

    // A layer name joined to a folder must name a file in that folder:
    // not empty, no folder separator, no "..".
    static bool isPlainLayerName(const char* name);

    static bool fileExists(const std::string& path);

    // stem is a path without extension. Copy and rename refuse (and touch
    // nothing) when any file of the destination set exists, so a set is
    // never overwritten nor mixed with the files of another; a failure part
    // way undoes what was done.
    static bool copySet(const std::string& fromStem, const std::string& toStem);
    static bool renameSet(const std::string& fromStem, const std::string& toStem);
    // Deletes the ".shp" and, when that succeeded, every sidecar there is.
    static bool deleteSet(const std::string& stem);

    // A name beside stem that no file uses yet, for writing a new set before
    // it takes the place of the old one; "" when none can be found.
    static std::string temporaryStem(const std::string& stem);

    // Copies a file to a path that must not exist yet; on failure nothing
    // is left at the destination.
    static bool copyFile(const std::string& from, const std::string& to);

    ShapeFileSet() = delete;

private:
    static std::vector<std::string> allExtensions();
    static bool anyExists(const std::string& stem);
};

}  // namespace StoreCore
}  // namespace Vel
