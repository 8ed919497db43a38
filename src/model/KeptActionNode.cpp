#include "model/KeptActionNode.h"

#include <array>

KeptActionNode::KeptActionNode(KeptElement element) : element_(std::move(element)) {
  for (const KeptAttribute& attribute : element_.attributes) {
    if (attribute.name == QLatin1String("type")) kind_ = kindOfTypeName(attribute.value);
    if (attribute.name == QLatin1String("waitstatusid")) waits_ = true;
    if (attribute.name == QLatin1String("name")) name = attribute.value;
  }
  waits_ = waits_ && kind_ == actionMoveCopyFolder;
}

NodeCopy KeptActionNode::duplicate(FlowModel&, const DuplicateOptions&) const {
  std::unique_ptr<KeptActionNode> copy(new KeptActionNode(*this));
  FlowNode* node = copy.get();
  return {std::move(copy), node};
}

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
