#ifndef VEL_STORECORE_LIBRARYMODULE_H
#define VEL_STORECORE_LIBRARYMODULE_H

namespace Vel {
namespace StoreCore {

// Where the StoreCore library itself lives. The provider registry reads
// "dataproviders.xml" from the module folder, and relative library paths
// found there are resolved against it.
//
// The path is taken from the dynamic loader (dladdr on a function of this
// library) on first use. When the library is unloaded, the provider
// machinery's singletons are released (FeatureAccessManager::Reset).
class LibraryModule {
public:
    // Full path of the library file; the empty text when the loader could
    // not tell it.
    static const char* GetModulePath();

    // Folder of the library file, ending with "/" so that file names can be
    // appended directly; the empty text when unknown.
    static const char* GetModuleFolder();

private:
    LibraryModule() = delete;
};

} // namespace StoreCore
} // namespace Vel

#endif
