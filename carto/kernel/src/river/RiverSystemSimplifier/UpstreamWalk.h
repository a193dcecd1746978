#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace CartoKernel {
namespace detail {

// Post-order walk over the up reaches of root. An up reach is entered when
// pending(up) holds and it was not entered in this walk (mark `walk`), which
// ends directed cycles; finish(reach) runs once all its up reaches are done.
template <class Reach, class Pending, class Finish>
void walkUpstreamPostOrder(Reach* root, std::uint64_t walk, Pending pending, Finish finish)
{
    struct Frame {
        Reach* reach;
        std::size_t next;
    };
    std::vector<Frame> stack;
    root->walkMark = walk;
    stack.push_back(Frame{root, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.reach->upReaches.size()) {
            Reach* up = frame.reach->upReaches[frame.next++];
            if (pending(up) && up->walkMark != walk) {
                up->walkMark = walk;
                stack.push_back(Frame{up, 0});
            }
            continue;
        }
        Reach* done = frame.reach;
        stack.pop_back();
        finish(done);
    }
}

} // namespace detail
} // namespace CartoKernel
} // namespace Vel
