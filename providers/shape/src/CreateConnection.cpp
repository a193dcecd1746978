#include <ShapeStore/ShpConnection.h>

// The one entry point the provider registry looks up when it loads this
// library: a new, unopened shapefile connection owned by the caller.
extern "C" Vel::StoreCore::Connection* CreateConnection()
{
    return new Vel::StoreCore::ShpConnection();
}
