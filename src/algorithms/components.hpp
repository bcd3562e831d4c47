// Connected and strongly connected components, in the orders NetworkX's
// generators yield them.
#pragma once

#include "algorithms/level_bfs.hpp"
#include "graph/core_graph.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace fennel {

using Components = std::vector<std::vector<Node>>;

// The component search: NetworkX's _plain_bfs from each unseen node in
// position order, one component per step. A component lists its nodes in
// discovery order (level by level, rows in slot order, `back` rows after
// `out` rows when given: weakly connected components); components come in
// ascending order of their first node. The rows outlive the cursor.
class ComponentCursor {
public:
    ComponentCursor(const Csr& out, const Csr* back);

    // The next component in discovery order, its start first; empty once
    // every node is in one. Valid until the next call.
    std::span<const Node> next();
    // The same component, its large levels expanded on the pool
    // (level_bfs.hpp); fails only when the pool does (interrupted, out of
    // memory), leaving the cursor spent.
    Result<std::span<const Node>> next_on_pool();

    // The next component's members for callers to whom only membership
    // matters: found in NetworkX's discovery order, except that on a graph
    // of long rows a level that is a large share of the graph and of its
    // unreached rows is replaced by a sweep, in which every unreached node
    // joins once a neighbour is reached (it stops reading its row there).
    // Whether the order is still NetworkX's is `members_ordered()`. Large
    // levels go to the pool as in next_on_pool, with its failures.
    Result<std::span<const Node>> next_members();
    bool members_ordered() const { return members_ordered_; }
    // The component next_members returned last, put in NetworkX's discovery
    // order (the order next() returns).
    std::span<const Node> rediscover();

    // Nodes of the components returned so far, component after component.
    std::span<const Node> order() const { return {order_.data(), done_}; }
    std::size_t expanded() const { return done_; }

private:
    // Appends the unseen neighbours of order_[lo, hi) in NetworkX's order
    // (until every node is seen), a large level on the pool; a failure of
    // the pool leaves the cursor spent.
    Status expand(std::size_t lo, std::size_t hi);

    const Csr& out_;
    const Csr* back_;
    std::vector<std::uint8_t> seen_;
    std::vector<Node> order_;
    std::size_t done_ = 0;
    std::size_t last_begin_ = 0;  // where next_members' component starts in order_
    bool members_ordered_ = true;
    Node next_start_ = 0;
    std::unique_ptr<LevelExpander> expander_;  // made for the first large level
};

// Every component at once, by the cursor.
Components weak_components(const Csr& out, const Csr* back);

// Tarjan's algorithm as NetworkX runs it: depth-first over succ rows from
// each unvisited node in position order; components in the order their roots
// finish, each listing its root and then the members as they leave the
// component stack. With `shortcut` (NetworkX 3.7 on), the search stops once
// every node is visited and the current node links to the tree's root: the
// last component is then the component stack bottom to top followed by the
// open frames bottom to top.
Components strong_components(const Csr& succ, bool shortcut);

}  // namespace fennel
