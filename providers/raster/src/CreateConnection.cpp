#include <RasterStore/GDALConnection.h>

// The one entry point the provider registry looks up when it loads this
// library: a new, closed raster connection owned by the caller.
extern "C" Vel::StoreCore::Connection* CreateConnection()
{
    return Vel::StoreCore::GDALConnection::CreateConnection();
}
