#include "app/bytes/SecretPatterns.h"

#include <algorithm>
#include <deque>
#include <map>

SecretPatterns::SecretPatterns(const std::vector<QByteArray>& patterns)
    : endings_(patterns.size(), none), lengths_(patterns.size()) {
  // The trie with ordered child maps while building; flat edges afterwards.
  std::vector<std::map<unsigned char, State>> children(1);
  std::vector<std::uint32_t> depths(1, 0);
  std::vector<std::uint32_t> ending(1, none);
  for (std::uint32_t p = 0; p < patterns.size(); ++p) {
    State state = start;
    for (const char c : patterns[p]) {
      const auto byte = static_cast<unsigned char>(c);
      auto found = children[state].find(byte);
      if (found == children[state].end()) {
        const auto added = static_cast<State>(children.size());
        children[state].emplace(byte, added);
        children.emplace_back();
        depths.push_back(depths[state] + 1);
        ending.push_back(none);
        state = added;
      } else {
        state = found->second;
      }
    }
    ending[state] = p;
    lengths_[p] = static_cast<std::uint32_t>(patterns[p].size());
  }

  nodes_.resize(children.size());
  for (State s = 0; s < children.size(); ++s) {
    nodes_[s].firstEdge = static_cast<std::uint32_t>(edges_.size());
    nodes_[s].edgeCount = static_cast<std::uint32_t>(children[s].size());
    nodes_[s].depth = depths[s];
    for (const auto& [byte, target] : children[s]) edges_.push_back({byte, target});
  }
  // The start's table: its edges, and itself for every other byte.
  nodes_[start].table = 0;
  tables_.assign(256, start);
  for (const auto& [byte, target] : children[start]) tables_[byte] = target;

  // Breadth first, so that a node's fallback is done before its children's.
  std::deque<State> queue;
  for (const auto& [byte, target] : children[start]) queue.push_back(target);
  while (!queue.empty()) {
    const State s = queue.front();
    queue.pop_front();
    Node& node = nodes_[s];
    // The longest pattern ending here is the node's own; shorter ones are
    // those of its fallback chain.
    const std::uint32_t shorter = nodes_[node.fallback].firstEnding;
    if (ending[s] != none) {
      node.firstEnding = ending[s];
      endings_[ending[s]] = shorter;
    } else {
      node.firstEnding = shorter;
    }
    for (const auto& [byte, target] : children[s]) {
      nodes_[target].fallback = next(node.fallback, byte);
      queue.push_back(target);
    }
    // Its fallback's table, if any, is complete already: fallbacks are
    // shallower, and shallower nodes come first.
    if (node.edgeCount >= edgesForTable) {
      node.table = static_cast<std::uint32_t>(tables_.size() / 256);
      for (unsigned byte = 0; byte < 256; ++byte) tables_.push_back(next(node.fallback, static_cast<unsigned char>(byte)));
      for (const auto& [byte, target] : children[s]) tables_[node.table * 256 + byte] = target;
    }
  }
}
