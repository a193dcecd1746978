#ifndef VEL_STORECORE_SCHEMAEDITABLE_H
#define VEL_STORECORE_SCHEMAEDITABLE_H

namespace Vel {
namespace StoreCore {

class Field;

// A store whose provider can change the layer's columns itself: each
// provider knows its own files (a shapefile's table, a database's ALTER
// TABLE), so tools find this interface with one dynamic_cast on the store
// and never open a provider's files. It is a separate base, so the slot
// order of the store interfaces stays as it is.
class SchemaEditable {
public:
    virtual ~SchemaEditable();

    // Adds a column for the field (its name in the layer's code page) with
    // empty values in the features there are; the store stays bound to the
    // layer. False, with the reason in LastError, when a field of that name
    // exists, the kind of field has no column form or a file step fails;
    // the layer is then as it was.
    virtual bool AddField(const Field& field) = 0;
    // Removes the column of the field named name (in the layer's code page)
    // with its values. False, with the reason in LastError, when the layer
    // has no such field or a file step fails; the layer is then as it was.
    // Providers that cannot remove columns refuse.
    virtual bool DeleteField(const char* name);
    // Gives the column of the field named name the definition of field (its
    // name, kind, width and precision), keeping every value the new kind can
    // hold. False, with the reason in LastError, when the layer has no such
    // field, another field already has the new name, the kind has no column
    // form or a file step fails; the layer is then as it was. Providers that
    // cannot redefine columns refuse.
    virtual bool AlterField(const char* name, const Field& field);

protected:
    SchemaEditable() = default;
    SchemaEditable(const SchemaEditable&) = default;
    SchemaEditable& operator=(const SchemaEditable&) = default;
};

} // namespace StoreCore
} // namespace Vel

#endif
