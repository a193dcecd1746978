#pragma once

// Enumerations that cross library boundaries as plain integers. Each has a
// name table ("DataType_Int32" style) reached through TypeMapper. Their
// underlying type is int, so that any integer read from outside is a value
// the name tables and checks can refuse, not one the language leaves
// undefined.

namespace Vel {
namespace StoreCore {

// Access mode of a store.
enum Access : int {
    Access_ReadOnly = 0,
    Access_Update = 1,
};

// Result of comparing two items; 0 has no name.
enum CompareType : int {
    CompareType_Less = 1,
    CompareType_Greater = 2,
    CompareType_Equal = 3,
    CompareType_PartlyEqual = 4,
};

// Kind of a conflict reported by a store.
enum ConflictType : int {
    ConflictType_LockConflict = 0,
    ConflictType_VersionConflict = 1,
    ConflictType_Unsupported = 2,
};

// State of a connection.
enum ConnectionState : int {
    ConnectionState_Busy = 0,
    ConnectionState_Closed = 1,
    ConnectionState_Open = 2,
    ConnectionState_Pending = 3,
};

// What a store holds.
enum DataStoreSchemaType : int {
    DataStoreSchemaType_Feature = 0,
    DataStoreSchemaType_Raster = 1,
    DataStoreSchemaType_Topology = 2,
    DataStoreSchemaType_Network = 3,
    DataStoreSchemaType_Terrain = 4,
    DataStoreSchemaType_Table = 5,
};

// Type of a field or of a Variant.
enum DataType : int {
    DataType_Invalid = 0,
    DataType_Character = 1,
    DataType_WCharacter = 2,
    DataType_Boolean = 3,
    DataType_Byte = 4,
    DataType_DateTime = 5,
    DataType_Decimal = 6,
    DataType_Double = 7,
    DataType_Int16 = 8,
    DataType_Int32 = 9,
    DataType_Int64 = 10,
    DataType_UInt16 = 11,
    DataType_UInt32 = 12,
    DataType_UInt64 = 13,
    DataType_Single = 14,
    DataType_String = 15,
    DataType_WString = 16,
    DataType_BLOB = 17,
    DataType_CLOB = 18,
    DataType_Geometry = 19,
    DataType_Style = 20,
    DataType_UserType = 21,
};

// Kind of data source; 25 is the shapefile store, 26 the SQLite store.
enum DatastoreType : int {
    DatastoreType_Unknown = 0,
    DatastoreType_SDF_FDO = 1,
    DatastoreType_SHP_FDO = 2,
    DatastoreType_KML_FDO = 3,
    DatastoreType_Sqlite_FDO = 4,
    DatastoreType_Oracle_FDO = 5,
    DatastoreType_DB2_FDO = 6,
    DatastoreType_MySQL_FDO = 7,
    DatastoreType_PostgreSQL_FDO = 8,
    DatastoreType_Sybase_FDO = 9,
    DatastoreType_Informix_FDO = 10,
    DatastoreType_SQLServer_FDO = 11,
    DatastoreType_ODBC_FDO = 12,
    DatastoreType_SDE_FDO = 13,
    DatastoreType_WMS_FDO = 14,
    DatastoreType_WFS_FDO = 15,
    DatastoreType_OGR_FDO = 16,
    DatastoreType_GDAL_FDO = 17,
    DatastoreType_SHP_OGR = 18,
    DatastoreType_MapInfo_OGR = 19,
    DatastoreType_SDE_OGR = 20,
    DatastoreType_OCI_OGR = 21,
    DatastoreType_File_GDAL = 22,
    DatastoreType_SDE_GDAL = 23,
    DatastoreType_OCI_GDAL = 24,
    DatastoreType_SHP = 25,
    DatastoreType_Sqlite = 26,
    DatastoreType_Oracle = 27,
    DatastoreType_DB2 = 28,
    DatastoreType_MySQL = 29,
    DatastoreType_PostgreSQL = 30,
    DatastoreType_Sybase = 31,
    DatastoreType_Informix = 32,
    DatastoreType_SQLServer = 33,
    DatastoreType_BeyonDB = 34,
    DatastoreType_MongoDB = 35,
    DatastoreType_ODBC = 36,
    DatastoreType_SqliteSpatial = 37,
    DatastoreType_OracleSpatial = 38,
    DatastoreType_PostGIS = 39,
    DatastoreType_SQLServerSpatial = 40,
    DatastoreType_BeyonDBSpatial = 41,
    DatastoreType_SDE = 42,
    DatastoreType_WFS = 43,
    DatastoreType_WMS = 44,
    DatastoreType_WMTS = 45,
    DatastoreType_WMTS_Local = 46,
    DatastoreType_MapServer_Velmor = 47,
    DatastoreType_FeatureServer_Velmor = 48,
    DatastoreType_FME = 49,
    DatastoreType_FDE = 50,
    DatastoreType_SpatioTextual = 51,
    DatastoreType_DXF = 52,
    DatastoreType_DWG = 53,
    DatastoreType_VLGDB = 54,
    DatastoreType_EsriGDB = 55,
    DatastoreType_TrueCloud = 56,
    DatastoreType_Cassandra = 57,
    DatastoreType_EsriPGeo = 58,
    DatastoreType_PointCloud = 59,
};

// Encoding of a layer's texts; ASCII stands for the local 8-bit code page.
enum Encoding : int {
    Encoding_Unknown = 0,
    Encoding_ASCII = 1,
    Encoding_UTF8 = 2,
    Encoding_Unicode = 3,
};

// Kind of an expression item.
enum ExpressionItemType : int {
    ExpressionItemType_Identifier = 0,
    ExpressionItemType_ComputedIdentifier = 1,
    ExpressionItemType_SubSelectExpression = 2,
    ExpressionItemType_Parameter = 3,
    ExpressionItemType_Function = 4,
    ExpressionItemType_BinaryExpression = 5,
    ExpressionItemType_UnaryExpression = 6,
    ExpressionItemType_DataValue = 7,
    ExpressionItemType_GeometryValue = 8,
};

// Kind of a feature layer.
enum FeatureSchemaType : int {
    FeatureSchemaType_General = 0,
    FeatureSchemaType_Label_Static = 1,
    FeatureSchemaType_Label_Dynamic = 2,
    FeatureSchemaType_Label_Simple = 3,
    FeatureSchemaType_Symbol_Unique = 4,
};

// Kind of a literal value.
enum LiteralValueType : int {
    LiteralValueType_Data = 0,
    LiteralValueType_Geometry = 1,
};

// How much of a store a lock covers.
enum LockStrategy : int {
    LockStrategy_All = 0,
    LockStrategy_Partial = 1,
};

// Kind of a lock.
enum LockType : int {
    LockType_None = 0,
    LockType_Shared = 1,
    LockType_Exclusive = 2,
    LockType_Transaction = 3,
    LockType_Unsupported = 4,
    LockType_AllLongTransactionExclusive = 5,
    LockType_LongTransactionExclusive = 6,
};

// Sort direction.
enum OrderingOption : int {
    OrderingOption_Ascending = 0,
    OrderingOption_Descending = 1,
};

// Direction of a command parameter.
enum ParameterDirection : int {
    ParameterDirection_Input = 0,
    ParameterDirection_Output = 1,
    ParameterDirection_InputOutput = 2,
    ParameterDirection_Return = 3,
};

// Kind of a class property.
enum PropertyType : int {
    PropertyType_DataProperty = 0,
    PropertyType_ObjectProperty = 1,
    PropertyType_GeometricProperty = 2,
    PropertyType_AssociationProperty = 3,
    PropertyType_RasterProperty = 4,
};

// Where a provider's data lives; Unknown is the last value, not 0.
enum ProviderDatastoreType : int {
    ProviderDatastoreType_DatabaseServer = 0,
    ProviderDatastoreType_File = 1,
    ProviderDatastoreType_WebServer = 2,
    ProviderDatastoreType_Unknown = 3,
};

// Read or write.
enum ReadWriteFlag : int {
    ReadWriteFlag_Read = 0,
    ReadWriteFlag_Write = 1,
};

// Spatial relation of a filter.
enum SpatialOperations : int {
    SpatialOperations_Contains = 0,
    SpatialOperations_Crosses = 1,
    SpatialOperations_Disjoint = 2,
    SpatialOperations_Equals = 3,
    SpatialOperations_Intersects = 4,
    SpatialOperations_Overlaps = 5,
    SpatialOperations_Touches = 6,
    SpatialOperations_Within = 7,
    SpatialOperations_CoveredBy = 8,
    SpatialOperations_Inside = 9,
    SpatialOperations_EnvelopeIntersects = 10,
};

// Form of a spatial reference text; the name of 0 is spelled "Uknown".
enum SpatialReferenceType : int {
    SpatialReferenceType_Uknown = 0,
    SpatialReferenceType_Wkt = 1,
    SpatialReferenceType_PrettyWkt = 2,
    SpatialReferenceType_Proj4 = 3,
    SpatialReferenceType_XML = 4,
    SpatialReferenceType_EPSG = 5,
    SpatialReferenceType_ESRI = 6,
};

} // namespace StoreCore
} // namespace Vel
