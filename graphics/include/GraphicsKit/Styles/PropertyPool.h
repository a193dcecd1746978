#ifndef VEL_GRAPHICSKIT_STYLES_PROPERTYPOOL_H
#define VEL_GRAPHICSKIT_STYLES_PROPERTYPOOL_H

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace GraphicsKit {

class FillProperties;
class GraphicsProperties;
class LineProperties;
class PatternProperties;
class ShadowProperties;

// The styles of one family interned once, in the order they were added.
// Nothing leaves a pool before the pool itself goes; it holds no counts.
// Instances exist for the line, fill, pattern, shadow and graphics styles.
template <typename T>
class PropertyPool {
public:
    PropertyPool() = default;
    PropertyPool(const PropertyPool&) = delete;
    PropertyPool& operator=(const PropertyPool&) = delete;
    // Releases every member, without its sub-properties (those are members
    // of their own pools).
    ~PropertyPool();

    // The object the caller goes on with: `style` itself when it is a
    // member or new to the pool (then appended), else the newest member
    // equal to it, `style` being released. Members are found by a hash of
    // the compared fields; equal decides, as a walk from the newest member
    // to the oldest would.
    T* add(T* style);

    int getCount() const { return static_cast<int>(m_members.size()); }
    // Null past the end.
    T* get(int index) const;
    // The member's position (its id in a drawing document), -1 for none.
    int indexOf(const T* style) const;
    const std::vector<T*>& members() const { return m_members; }

private:
    // An open-addressed table of (hash, position), several positions per
    // hash allowed, at most half full.
    struct Slot {
        std::size_t hash;
        int position; // -1 for an empty slot
    };
    void indexMember(std::size_t hash, int position);

    std::vector<T*> m_members;
    std::vector<Slot> m_slots;
    std::unordered_map<const T*, int> m_positions;
};

extern template class PropertyPool<LineProperties>;
extern template class PropertyPool<FillProperties>;
extern template class PropertyPool<PatternProperties>;
extern template class PropertyPool<ShadowProperties>;
extern template class PropertyPool<GraphicsProperties>;

// The five pools and the pool switch of the process (one instance, reached
// through Context_Vel_Underground::getPropertyPoolManager).
class PropertyPoolManage {
public:
    // Five empty pools, the switch on.
    PropertyPoolManage();
    // Releases the members of the line, fill, pattern, shadow and graphics
    // pools in that order.
    ~PropertyPoolManage();
    PropertyPoolManage(const PropertyPoolManage&) = delete;
    PropertyPoolManage& operator=(const PropertyPoolManage&) = delete;

    PropertyPool<LineProperties>* getLinePropertiesPool() const { return m_linePool; }
    PropertyPool<FillProperties>* getFillPropertiesPool() const { return m_fillPool; }
    PropertyPool<PatternProperties>* getPatternPropertiesPool() const { return m_patternPool; }
    PropertyPool<ShadowProperties>* getShadowPropertiesPool() const { return m_shadowPool; }
    PropertyPool<GraphicsProperties>* getGraphicsPropertiesPool() const { return m_graphicsPool; }

    bool getUsePool() const { return m_usePool; }
    // Switching off is refused (false, the switch stays on) while any pool
    // holds a style: its holders' destructors would release pooled objects.
    bool setUsePool(bool usePool);
    // Gives every member of the five pools the id.
    void setAllID(int id);
    bool isEmpty() const;

private:
    PropertyPool<LineProperties>* m_linePool;
    PropertyPool<FillProperties>* m_fillPool;
    PropertyPool<PatternProperties>* m_patternPool;
    PropertyPool<ShadowProperties>* m_shadowPool;
    PropertyPool<GraphicsProperties>* m_graphicsPool;
    bool m_usePool = true;
};

} // namespace GraphicsKit
} // namespace Vel

#endif
