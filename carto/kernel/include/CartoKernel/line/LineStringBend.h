#pragma once

// The value records of a line's bend structure. Vertex indexes are
// positions in the structure's point vector; kNoIndex stands for a missing
// vertex or triangle.

#include <cstdint>
#include <limits>

namespace Vel {
namespace CartoKernel {

constexpr std::uint64_t kNoIndex = std::numeric_limits<std::uint64_t>::max();

// A side between two vertices, carried by the triangle on its far side.
struct Edge {
    std::uint64_t startIndex;
    std::uint64_t endIndex;
    std::uint64_t triangleIndex;
};

// The apex of an ear: the vertex consecutive to both other corners.
struct SkeletonCharacterPoint {
    std::uint64_t vertexIndex;
    std::uint64_t triangleIndex;
};

// One of the two sides of a junction triangle that are not its base.
struct BifurcateSide {
    std::uint64_t startIndex;
    std::uint64_t endIndex;
    std::uint64_t triangleIndex;
};

// A side of a hull triangle that closes the line's outer boundary.
struct TriangularSideBorder {
    std::uint64_t startIndex;
    std::uint64_t endIndex;
    std::uint64_t triangleIndex;
};

// A section of the line between two vertices; its base is the chord
// between them. The line simplifier sets isSimplified on bends it flattens.
class Bend {
public:
    Bend() : startIndex(0), endIndex(0), isSimplified(false) {}
    Bend(std::uint64_t start, std::uint64_t end, bool simplified = false)
        : startIndex(start), endIndex(end), isSimplified(simplified) {}

    std::uint64_t startIndex;
    std::uint64_t endIndex;
    bool isSimplified;
};

// One lobe of the line.
class BasicBend : public Bend {
public:
    using Bend::Bend;
};

// A section holding at least two basic bends.
class ComplexBend : public Bend {
public:
    using Bend::Bend;
};

} // namespace CartoKernel
} // namespace Vel
