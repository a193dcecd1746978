#ifndef VEL_STORECORE_REGISTRYUTILITY_H
#define VEL_STORECORE_REGISTRYUTILITY_H

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {

class Provider;

// Reads, searches and edits the provider registry file "dataproviders.xml",
// which lies beside the StoreCore library:
//
//   <FeatureProviderRegistry>
//       <FeatureProvider>
//           <Name>StoreCore.SHP.1.0</Name> <DisplayName/> <Description/>
//           <Managed>true</Managed> <Version/> <FeatureDataObjectsVersion/>
//           <LibraryPath>libShapeStore.so</LibraryPath>
//       </FeatureProvider>
//   </FeatureProviderRegistry>
//
// Every function reads the file anew. A missing or unreadable file yields
// nothing; a file that does not parse prints "can not open: <path>" and
// yields nothing. Names in the file are compared exactly.
class RegistryUtility {
public:
    // The "LibraryPath" text of the first entry named `name` that has one
    // (possibly empty). False for a null or empty name and when no entry
    // matches; `libraryPath` is then left as it was.
    static bool GetLibraryLocation(const char* name, std::string& libraryPath);

    // Appends a new provider for each entry, in file order; the caller owns
    // them and releases each with Dispose.
    static void GetProviderCollection(std::vector<Provider*>& providers);

    // Appends an entry to an existing file unless one of that name is
    // already there; never creates the file. Null texts other than the name
    // are written as empty texts.
    static void RegisterProvider(const char* name, const char* displayName, const char* description,
        const char* version, const char* featureDataObjectsVersion, const char* libraryPath, bool managed);

    // Removes the first entry of that name and writes the file back (also
    // when no entry matched).
    static void UnregisterProvider(const char* name);

    // Turns a library path read from the registry into one the loader can
    // open: "\" becomes "/", and a relative path is taken relative to the
    // folder of the registry file. An empty path stays empty.
    static std::string ResolveLibraryPath(const std::string& libraryPath);

    // Points the registry at another file (a host's or a test's own); null
    // or the empty text returns to the file beside the library.
    static void SetFileName(const char* path);

private:
    RegistryUtility() = delete;

    static bool FileExists(const char* path);

    // The registry path; the empty text when the library folder is unknown.
    static const char* GetFileName();
};

} // namespace StoreCore
} // namespace Vel

#endif
