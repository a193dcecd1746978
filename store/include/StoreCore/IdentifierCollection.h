#ifndef VEL_STORECORE_IDENTIFIERCOLLECTION_H
#define VEL_STORECORE_IDENTIFIERCOLLECTION_H

#include <StoreCore/Collection.h>
#include <StoreCore/Identifier.h>

#include <map>
#include <memory>
#include <string>

namespace Vel {
namespace StoreCore {

// An ordered list of identifiers (not owned) with lookup by text, byte-exact
// or without regard to ASCII case. A list longer than 50 gets a name index on
// its first lookup; every later change keeps the index in step. A lookup
// gives the first identifier in list order with a matching text, with or
// without the index.
class IdentifierCollection : public Collection<Identifier> {
public:
    // Empty and case-sensitive.
    static IdentifierCollection* Create();
    IdentifierCollection();
    // Copies the list and the flag; the copy builds its own index.
    IdentifierCollection(const IdentifierCollection& other);
    IdentifierCollection& operator=(const IdentifierCollection& other);
    ~IdentifierCollection() override;

    void Dispose() override;
    void SetItem(int index, Identifier* item) override;
    int Add(Identifier* item) override;
    void Insert(int index, Identifier* item) override;
    void Clear() override;
    void Remove(Identifier* item) override;
    void RemoveAt(int index) override;
    // By text: whether an identifier with the text of item is listed.
    bool Contains(Identifier* item) override;
    bool Contains(const char* text);
    // Position of the first identifier with the text; -1 for none or null.
    int IndexOf(const char* text);
    using Collection<Identifier>::IndexOf;

    using Collection<Identifier>::GetItem;
    Identifier* GetItem(const char* text) { return FindItem(text); }
    // The first identifier whose text matches; null for none.
    Identifier* FindItem(const char* text);

protected:
    explicit IdentifierCollection(bool caseSensitive);
    // -1, 0 or 1: byte-wise, or without regard to ASCII case.
    int Compare(const char* a, const char* b) const;
    void CheckDuplicate(Identifier* item, int index);
    bool hasNameIndex() const { return m_index != nullptr; }

private:
    using NameIndex = std::map<std::string, Identifier*>;

    static const int kIndexThreshold = 50;

    std::string keyOf(const char* text) const;
    void buildIndexIfLong();
    void rebuildIndexIfPresent();

    bool m_caseSensitive;
    std::unique_ptr<NameIndex> m_index;
};

} // namespace StoreCore
} // namespace Vel

#endif
