#pragma once

// A node of a network graph. Its id is the identity of what it stands for:
// in a dual graph over arcs the address of its topology arc, in a graph
// over name ids the name id (sign-extended to 64 bits).

#include <cstdint>

namespace Vel {
namespace Network {

class NetNode {
public:
    explicit NetNode(std::uint64_t id = 0) : m_id(id) {}

    std::uint64_t getID() const { return m_id; }

private:
    std::uint64_t m_id;
};

} // namespace Network
} // namespace Vel
