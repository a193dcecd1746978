#pragma once

// Ordered list of member geometries, owned by the collection. A member is
// either taken over (take-over flag true) or a clone made by the collection.
// Null entries may be stored; copying, clearing, removing and measuring pass
// over them. Nothing checks that members have the class a multi class names.

#include <cstdint>

#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/PreparedEnvelopeCache.h>

namespace Vel {
namespace Geometries {

class GeometryFactory;

class GeometryCollection : public Geometry {
    friend class GeometryFactory;

public:
    using GeometryVector = GeoVectorT<Geometry*>;
    using iterator = GeometryVector::iterator;
    using const_iterator = GeometryVector::const_iterator;

    GeometryCollection& operator=(const GeometryCollection&) = delete;

    GeometryType getGeometryType() const override { return GeometryType_GeometryCollection; }
    GeometryType getFlattenGeometryType() const override { return GeometryType_GeometryCollection; }
    // The largest member dimension; -1 without non-null members.
    DimensionType getDimension() const override;
    // Union of the members' envelopes; empty members add nothing.
    Envelope getEnvelope() const override;
    const Envelope* getPreparedEnvelope() const override { return m_preparedEnvelope.get(); }
    Envelope* getPreparedEnvelope() override;
    GeometryCollection* clone() const override;
    // Deletes the non-null members when deleteMembers is true, then empties
    // the list; SRID and prepared envelope stay.
    void clear(bool deleteMembers) override;

    // Entries, null entries included.
    std::uint64_t getCount() const { return m_members.size(); }
    bool isEmpty() const { return m_members.empty(); }
    iterator begin() { return m_members.begin(); }
    iterator end() { return m_members.end(); }
    const_iterator begin() const { return m_members.begin(); }
    const_iterator end() const { return m_members.end(); }
    // Unchecked.
    const Geometry* getGeometry(std::uint64_t index) const { return m_members[index]; }
    Geometry* getGeometry(std::uint64_t index) { return m_members[index]; }
    const Geometry* operator[](std::uint64_t index) const { return m_members[index]; }
    Geometry* operator[](std::uint64_t index) { return m_members[index]; }

    // Appends g itself (takeOver true) or its clone (null stays null). The
    // SRID is not changed.
    void addGeometry(Geometry* g, bool takeOver);
    // Appends a clone of every member of other.
    void addGeometries(const GeometryCollection& other);
    // Moves other's member pointers here; other is left empty with its SRID.
    void addGeometries(GeometryCollection&& other);
    void addGeometries(const GeoVectorT<Geometry*>& members, bool takeOver);
    // An index at or past the count does nothing.
    void removeGeometry(std::uint64_t index, bool deleteMember);

protected:
    GeometryCollection();
    // Adds each pointer in order and takes the SRID of the last one; the
    // pointers must not be null.
    GeometryCollection(const GeoVectorT<Geometry*>& members, bool takeOver);
    GeometryCollection(const GeometryCollection& other);
    ~GeometryCollection() override;

    // Appends an entry without cloning (the list constructors of the multi
    // classes and the typed add members use it).
    void appendMember(Geometry* g) { m_members.push_back(g); }

private:
    GeometryVector m_members;
    PreparedEnvelopeCache m_preparedEnvelope;
};

} // namespace Geometries
} // namespace Vel
