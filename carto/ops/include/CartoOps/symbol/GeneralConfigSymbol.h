#pragma once

// Line features turned into the geometry of library line symbols chosen by
// attribute values. A single-value record symbolizes every feature whose
// up/down-line value equals its value; an up/down-value record pairs, among
// the features of one entity (equal entity values), an up line with a down
// line and symbolizes the pair. Lines go to the line result layer, polygons
// to the polygon result layer, each carrying the attributes of the feature
// it was made from (the up line's for a pair).
//
// Stores are the caller's; the records and the library are the operator's.
// symbolize prints nothing; a refused write leaves its reason in
// StoreCore::LastError.

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries
namespace OrnamentKernel {
class FeatureLineSymbol;
class FeatureLineSymbolManager;
} // namespace OrnamentKernel
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class SymbolConfigPara {
public:
    SymbolConfigPara() = default;
    SymbolConfigPara(const SymbolConfigPara&) = default;
    SymbolConfigPara& operator=(const SymbolConfigPara&) = default;
    virtual ~SymbolConfigPara() = default;

    // Null texts are stored as empty.
    void setFieldValue(const char* value) { m_fieldValue = value != nullptr ? value : ""; }
    const char* getFieldValue() const { return m_fieldValue.c_str(); }
    void setSymbolName(const char* name) { m_symbolName = name != nullptr ? name : ""; }
    const char* getSymbolName() const { return m_symbolName.c_str(); }
    void setSymbolScale(double scale) { m_symbolScale = scale; }
    double getSymbolScale() const { return m_symbolScale; }

private:
    std::string m_fieldValue;
    std::string m_symbolName;
    double m_symbolScale = 0.0;
};

// The field value is the down line's.
class DoubleSymbolConfigPara : public SymbolConfigPara {
public:
    void setUpFieldValue(const char* value) { m_upFieldValue = value != nullptr ? value : ""; }
    const char* getUpFieldValue() const { return m_upFieldValue.c_str(); }

private:
    std::string m_upFieldValue;
};

class GeneralConfigSymbol {
public:
    GeneralConfigSymbol() = default;
    ~GeneralConfigSymbol() = default;
    // Owns its records and library: one owner.
    GeneralConfigSymbol(const GeneralConfigSymbol&) = delete;
    GeneralConfigSymbol& operator=(const GeneralConfigSymbol&) = delete;

    static GeneralConfigSymbol* create() { return new GeneralConfigSymbol(); }
    // Null is fine; clears the pointer.
    static void destroy(GeneralConfigSymbol*& op);

    void setSourceLayer(StoreCore::DataStore* store) { m_source = store; }
    void setDstDataStore_Line(StoreCore::DataStore* store) { m_lineResult = store; }
    void setDstDataStore_Polygon(StoreCore::DataStore* store) { m_polygonResult = store; }
    // Null names are stored as empty.
    void setEntityFieldName(const char* name) { m_entityField = name != nullptr ? name : ""; }
    void setUpDownLineFieldName(const char* name) { m_upDownField = name != nullptr ? name : ""; }
    void setFeatureLineSymbolManagerFile(const char* path) { m_libraryPath = path != nullptr ? path : ""; }

    // Loads the library file; a failed load leaves no library.
    void initSymbolLib();
    bool hasSymbolLib() const { return m_library != nullptr; }
    // The record becomes the operator's; null is ignored.
    void addSymbolConfigPara(SymbolConfigPara* record);
    void addDoubleSymbolConfigPara(DoubleSymbolConfigPara* record);

    // Pairs and single records, in the order added; writes the results.
    // Nothing happens without a library.
    void symbolize();
    // Deletes every record and the library.
    void reset();

private:
    struct LibraryRelease {
        void operator()(OrnamentKernel::FeatureLineSymbolManager* library) const;
    };
    struct Made {
        Geometries::Geometry* geometry;
        int fid;
    };

    const OrnamentKernel::FeatureLineSymbol* findSymbol(const SymbolConfigPara& record) const;
    void noteScarpSpecial(const SymbolConfigPara& record);
    void makeSymbolGeometry(const OrnamentKernel::FeatureLineSymbol& symbol, double scale,
                            const Geometries::LineString* a, const Geometries::LineString* b, int fid,
                            std::vector<Made>& lines, std::vector<Made>& polygons) const;
    void symbolizePairs(const DoubleSymbolConfigPara& record, std::vector<Made>& lines,
                        std::vector<Made>& polygons);
    void symbolizeSingles(const SymbolConfigPara& record, std::vector<Made>& lines, std::vector<Made>& polygons);
    void write(StoreCore::DataStore* result, const std::vector<Made>& made) const;

    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_lineResult = nullptr;
    StoreCore::DataStore* m_polygonResult = nullptr;
    std::string m_entityField;
    std::string m_upDownField;
    std::vector<std::unique_ptr<SymbolConfigPara>> m_records;
    std::vector<std::unique_ptr<DoubleSymbolConfigPara>> m_doubleRecords;
    std::string m_libraryPath;
    std::unique_ptr<OrnamentKernel::FeatureLineSymbolManager, LibraryRelease> m_library;
    // The scarp table's values carry over from record to record; only
    // ScarpGroup symbols read them.
    int m_scarpSpecialType = 0;
    int m_lineMode = 0;
};

} // namespace CartoKernel
} // namespace Vel
