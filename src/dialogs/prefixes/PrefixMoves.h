// Moving the selected entries of a list one place up or down as the prefix
// list does it: a run of selected entries already at the top (or bottom)
// stays, every other selected entry swaps with its neighbour and the
// selection moves with it.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace dialogs {

template <class Entry>
void moveSelectedUp(std::vector<Entry>& entries, std::vector<int>& selected) {
  std::sort(selected.begin(), selected.end());
  int stay = 0;
  while (std::size_t(stay) < selected.size() && selected[std::size_t(stay)] == stay) ++stay;
  for (std::size_t at = std::size_t(stay); at < selected.size(); ++at) {
    const int index = selected[at];
    std::swap(entries[std::size_t(index)], entries[std::size_t(index - 1)]);
    selected[at] = index - 1;
  }
}

template <class Entry>
void moveSelectedDown(std::vector<Entry>& entries, std::vector<int>& selected) {
  std::sort(selected.begin(), selected.end(), std::greater<>());
  int stay = 0;
  const int last = int(entries.size()) - 1;
  while (std::size_t(stay) < selected.size() && selected[std::size_t(stay)] == last - stay) ++stay;
  for (std::size_t at = std::size_t(stay); at < selected.size(); ++at) {
    const int index = selected[at];
    std::swap(entries[std::size_t(index)], entries[std::size_t(index + 1)]);
    selected[at] = index + 1;
  }
}

}  // namespace dialogs
