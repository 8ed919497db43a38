// The one Graphviz context of the process, lent to one layout at a time.
// Graphviz (2.42) cannot take a context per layout: freeing a context loses
// the text of its plugin configuration (3.6 KiB each time), and its Pango
// text plugin keeps a pointer into the freed context's font table that the
// next context's text measuring reads. So the context is made on first use
// and kept until the process ends. The library's other state (cgraph's
// attribute defaults, the layout engines' own statics) is process-wide as
// well, so a lease holds one lock from the graph's creation to its close:
// any thread may lay out, one layout at a time.
#pragma once

#include <mutex>

struct GVC_s;

namespace controls {

class GraphvizLease {
 public:
  GraphvizLease();
  GraphvizLease(const GraphvizLease&) = delete;
  GraphvizLease& operator=(const GraphvizLease&) = delete;

  // Valid while the lease lives; never freed by the caller.
  GVC_s* context() const { return context_; }

 private:
  std::unique_lock<std::mutex> lock_;
  GVC_s* context_;
};

}  // namespace controls
