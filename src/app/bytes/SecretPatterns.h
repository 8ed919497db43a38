// Every form of every secret in one automaton (Aho-Corasick), so that a text
// is searched once for all of them, however many there are: a byte costs a
// step or two whether there are 10 forms or 3,000. A pattern's number is its
// rank: the order it was given in.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

class SecretPatterns {
 public:
  using State = std::uint32_t;
  static constexpr State start = 0;
  static constexpr std::uint32_t none = UINT32_MAX;

  // Patterns must be distinct and non-empty.
  explicit SecretPatterns(const std::vector<QByteArray>& patterns);

  // The state after `byte`: the longest end of the text read so far that
  // begins some pattern.
  State next(State state, unsigned char byte) const {
    for (;;) {
      const Node& node = nodes_[state];
      if (node.table != none) return tables_[node.table * 256 + byte];
      for (std::uint32_t e = node.firstEdge; e < node.firstEdge + node.edgeCount; ++e) {
        if (edges_[e].byte == byte) return edges_[e].target;
      }
      state = node.fallback;
    }
  }
  // Does some pattern begin with this byte?
  bool begins(unsigned char byte) const { return tables_[byte] != start; }
  // How many bytes the state stands for: no pattern that is still to be
  // found begins before the last `depth` bytes read.
  std::uint32_t depth(State state) const { return nodes_[state].depth; }
  // The first pattern that ends here (the longest), or none.
  std::uint32_t firstEnding(State state) const { return nodes_[state].firstEnding; }
  // The next shorter pattern ending where `pattern` ends, or none.
  std::uint32_t nextEnding(std::uint32_t pattern) const { return endings_[pattern]; }
  std::uint32_t length(std::uint32_t pattern) const { return lengths_[pattern]; }
  std::size_t count() const { return lengths_.size(); }

 private:
  struct Edge {
    unsigned char byte;
    State target;
  };
  struct Node {
    std::uint32_t firstEdge = 0;
    std::uint32_t edgeCount = 0;
    State fallback = start;
    std::uint32_t depth = 0;
    std::uint32_t firstEnding = none;
    std::uint32_t table = none;  // a node of many edges: its every next state
  };
  // From this many edges on, a node has a table (1 KiB) instead of a walk
  // through its edges and fallbacks: the start and the first letters of
  // thousands of forms, where most bytes go.
  static constexpr std::uint32_t edgesForTable = 4;

  std::vector<Node> nodes_;
  std::vector<Edge> edges_;  // each node's edges side by side
  std::vector<State> tables_;  // 256 next states per table
  std::vector<std::uint32_t> endings_;
  std::vector<std::uint32_t> lengths_;
};
