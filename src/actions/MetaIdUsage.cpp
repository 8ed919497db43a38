/*
 * Counts the actions in a flow tree that use a metadata field id and, on request, deletes uses
 * during the same walk. metaIdUsage recurses through other nodes and stops at an action, which
 * adds 0 or 1 however many uses it has.
 */
#include "actions/MetaIdUsage.h"

#include "actions/ActionNode.h"
#include "actions/quorvane/AXMLQuorvane.h"

#include <algorithm>

namespace actions {

namespace {

// True when `ids` holds `id`; with `remove` it leaves the list.
bool takeId(std::vector<int>& ids, int id, bool remove) {
  const auto found = std::find(ids.begin(), ids.end(), id);
  if (found == ids.end()) return false;
  if (remove) ids.erase(found);
  return true;
}

bool usedByPrefixes(prefixListType& list, int id, bool remove) {
  // A list with its prefixes switched off counts as no use, and its entries stay even with
  // `remove`.
  if (!list.usePrefix) return false;
  prefixListType::Entries entries = *list.entries();
  const auto uses = [id](const prefixStruct& entry) { return entry.source == prefixFromMetadata && entry.lookupId == id; };
  if (std::none_of(entries.begin(), entries.end(), uses)) return false;
  if (remove) {
    std::erase_if(entries, uses);
    list.setEntries(std::move(entries));
  }
  return true;
}

int actionUsage(ActionNode& action, int id, bool remove) {
  if (takeId(action.metaIds, id, remove)) return 1;
  bool used = false;
  // Walking backwards keeps erasing valid: erase returns the position after the removed rule, and
  // the next `--rule` steps to the one before it. With rules A, B, C, erasing B yields C's
  // position, then A is tested.
  for (auto rule = action.renameRules.end(); rule != action.renameRules.begin();) {
    --rule;
    if (rule->type != renameInsertMetadata || leadingNumber(rule->insert) != id) continue;
    used = true;
    if (remove) rule = action.renameRules.erase(rule);
  }
  // The call stands left of `||` so it still runs, and removes, when `used` is already true.
  if (action.destinationPrefixes) used = usedByPrefixes(*action.destinationPrefixes, id, remove) || used;
  used = usedByPrefixes(action.statusPrefixes, id, remove) || used;
  if (auto* xml = dynamic_cast<AXMLQuorvane*>(&action)) {
    used = takeId(xml->storeIds, id, remove) || used;
    used = takeId(xml->uploadIds, id, remove) || used;
  }
  return used ? 1 : 0;
}

}  // namespace

int metaIdUsage(FlowNode& node, int id, bool remove) {
  if (auto* action = dynamic_cast<ActionNode*>(&node)) return actionUsage(*action, id, remove);
  int count = 0;
  const std::vector<FlowNode*> children = node.children();
  for (auto child = children.rbegin(); child != children.rend(); ++child) count += metaIdUsage(**child, id, remove);
  return count;
}

}  // namespace actions
