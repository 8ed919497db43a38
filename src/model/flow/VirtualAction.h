// A link drawn in one flow from a source folder to a destination folder. It
// moves nothing itself; with `needfile` the destination must receive an
// output file for every file of the source (the source's monitor files track
// that). The source folder owns its links; they are in no child list.
#pragma once

#include "model/xml/ElementWriting.h"
#include "model/flow/FlowNode.h"

class FolderNode;

class virtualAction : public FlowNode {
 public:
  virtualAction(FolderNode& source, FolderNode* destination, FlowGroup* flow);

  // Links are reached through their folders only, so a copy of a tree never
  // meets them: the link answers itself.
  NodeCopy duplicate(FlowModel& model, const DuplicateOptions& options) const override;
  QString getInfoText() const override;
  void check(CErrorCheck& check) override;

  // The `virtualaction` element (destination, source and flow by their ids).
  void writeXML(QString& text) const;
  // Reads a `virtualaction` element into a link held by its source folder.
  // Null (and a trace line) when its folder or flow number fits no position.
  static virtualAction* readXML(const XmlAttributes& element, FlowModel& model);

  FolderNode* source() const;

  bool needfile = false;
  int legacyDestinationId = -1;
  int flowpt1x = 0, flowpt1y = 0, flowpt2x = 0, flowpt2y = 0;
  FolderNode* destination;
  FlowGroup* flow;
};
