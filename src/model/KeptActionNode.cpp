/*
 * Carries an action as its raw XML element and interprets just its kind, name, status wait and
 * folder references. After reading, linkAfterRead turns folder numbers into pointers; replacing or
 * duplicating folders then changes those pointers, not the text. refreshStoredIds puts the
 * folders' current numbers back into the element and has to run before writeElement for them to be
 * saved. Both walk the references with forEachReference and match them by position.
 */
#include "model/KeptActionNode.h"

#include "model/ActionReferences.h"
#include "model/FlowModel.h"

#include <array>

KeptActionNode::KeptActionNode(KeptElement element) : element_(std::move(element)) {
  for (const KeptAttribute& attribute : element_.attributes) {
    if (attribute.name == QLatin1String("type")) kind_ = kindOfTypeName(attribute.value);
    if (attribute.name == QLatin1String("waitstatusid")) waits_ = true;
    if (attribute.name == QLatin1String("name")) name = attribute.value;
  }
  // Decided after the loop, because `type` may stand after `waitstatusid` among the attributes.
  waits_ = waits_ && kind_ == actionMoveCopyFolder;
}

void KeptActionNode::linkAfterRead(FlowModel& model) {
  links_.clear();
  const auto& folders = model.folders();
  int site = 0;
  forEachReference(element_, [&](const ActionReferenceSite& reference, QString& value) {
    // Counts each reference, also those that are not folders or resolve to none, so that
    // refreshStoredIds reaches the same positions by counting alike.
    const int position = site++;
    if (reference.kind != ActionReference::folder) return;
    const qint64 number = leadingDecimal(value);
    // A number outside the list (0 = no folder) stays as it was written.
    if (number < 1 || number > qint64(folders.size())) return;
    // Stored numbers start at 1: a value of 3 links to folders[2]. The pointer does not own the
    // folder.
    links_.push_back({position, reference.attributeName, reference.inPrefixEntry, reference.defaultEntry,
                      folders[std::size_t(number - 1)].get()});
  });
}

void KeptActionNode::refreshStoredIds() {
  if (links_.empty()) return;
  int site = 0;
  // links_ was filled in rising site order, so one iterator moving along with the walk finds each
  // link. References without a link keep their text.
  auto link = links_.begin();
  forEachReference(element_, [&](const ActionReferenceSite&, QString& value) {
    if (link != links_.end() && link->site == site) {
      value = QString::number(link->folder ? link->folder->id : 0);
      ++link;
    }
    ++site;
  });
}

// The first `useprefix` found decides, on the action element before its `prefixes` children, and
// only the value "1" means yes.
bool KeptActionNode::usesPrefixList() const {
  for (const KeptAttribute& attribute : element_.attributes) {
    if (attribute.name == QLatin1String("useprefix")) return attribute.value == QLatin1String("1");
  }
  for (const KeptElement& child : element_.children) {
    if (child.name != QLatin1String("prefixes")) continue;
    for (const KeptAttribute& attribute : child.attributes) {
      if (attribute.name == QLatin1String("useprefix")) return attribute.value == QLatin1String("1");
    }
  }
  return false;
}

ActionFolderLinks KeptActionNode::folderLinks() const {
  ActionFolderLinks result;
  for (const FolderLink& link : links_) {
    if (link.prefixEntry) {
      if (link.defaultEntry) {
        result.prefixDefaultFolder = link.folder;
      } else {
        result.prefixFolders.push_back(link.folder);
      }
    } else if (link.attributeName == QLatin1String("destinationfolderid")) {
      result.destination = link.folder;
    } else if (link.attributeName == QLatin1String("altdestinationfolderid")) {
      result.alternativeDestination = link.folder;
    } else if (link.attributeName == QLatin1String("notificationfolderid")) {
      result.notificationFolder = link.folder;
    } else if (link.attributeName == QLatin1String("olddestfolderid")) {
      result.ownTarget = link.folder;
    }
  }
  // The prefix list counts only if it is switched on and has at least one linked entry; otherwise
  // its folders are left out of the result.
  result.usesFolderPrefixList = (result.prefixDefaultFolder || !result.prefixFolders.empty()) && usesPrefixList();
  if (!result.usesFolderPrefixList) {
    result.prefixDefaultFolder = nullptr;
    result.prefixFolders.clear();
  }
  return result;
}

// Changes the pointers alone; the stored number follows at the next refreshStoredIds.
void KeptActionNode::replaceFolder(const FolderNode& gone, FolderNode& replacement) {
  for (FolderLink& link : links_) {
    if (link.folder == &gone) link.folder = &replacement;
  }
}

NodeCopy KeptActionNode::duplicate(FlowModel& model, const DuplicateOptions& options) const {
  std::unique_ptr<KeptActionNode> copy(new KeptActionNode(*this));
  for (FolderLink& link : copy->links_) {
    // The copy points to duplicates of its folders, except placeholders, which both actions go on
    // sharing.
    if (link.folder && !model.isPlaceholder(*link.folder)) {
      link.folder = static_cast<FolderNode*>(link.folder->duplicate(model, options).node);
    }
  }
  // Fetched before the move: the braces are evaluated left to right, so copy would already be
  // empty there.
  FlowNode* node = copy.get();
  return {std::move(copy), node};
}

// Matches the whole name: "creo" gives actionCreo, while an unknown name gives -1, which is no
// action kind.
int KeptActionNode::kindOfTypeName(const QString& typeName) {
  static constexpr std::array<std::pair<const char*, int>, 10> kinds{{
      {"MoveCopyQuorvane", actionUploadQuorvane},
      {"MoveCopyFolder", actionMoveCopyFolder},
      {"SplitFile", actionSplitFile},
      {"AddProject", actionAddProject},
      {"XML2Quorvane", actionXmlToQuorvane},
      {"CREO", actionCreo},
      {"Prefix", actionPrefix},
      {"Convert", actionConvert},
      {"Import", actionImport},
      {"Publish", actionPublish},
  }};
  for (const auto& [name, kind] : kinds) {
    if (typeName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return kind;
  }
  return -1;
}
