// The `folder` element of the settings and flow files.
#pragma once

#include "model/flow/FolderNode.h"
#include "model/xml/ElementWriting.h"
#include "model/xml/ProxyType.h"
#include "model/xml/XmlAttributes.h"

#include <QString>

#include <cstddef>
#include <utility>
#include <vector>

class FlowGroup;
class virtualAction;

// What the folder reader needs from the settings reader.
struct FolderReadContext {
  FolderNode* noFolder = nullptr;  // the destination of legacy links until resolved
  // The clear text of a stored ("c2") password; nothing when it is damaged.
  PasswordDecoder decodePassword;
  QString importFolder;  // set during a flow import: replaces "?basepath?"
  int offsetX = 0;       // the import's position offset
  int offsetY = 0;
};

// The ids of a read folder element (legacy virtual destinations, synchronize
// folders, flow points), for the settings reader to resolve.
struct FolderReadIds {
  std::vector<std::pair<int, virtualAction*>> virtualDestinations;
  std::vector<int> synchronizeFolders;
  std::vector<std::pair<int, std::size_t>> flowPoints;  // flow id, index into the folder's flowPoints
  int id = 0;
};

// The full `folder` element (flow null) or the flow form inside a `group`.
void writeFolderXml(QString& text, const FolderNode& folder, const ElementWriteContext& context,
                    const FlowGroup* flow = nullptr);
// Reads the full form into `folder`.
FolderReadIds readFolderXml(FolderNode& folder, const XmlAttributes& element, const FolderReadContext& context);
