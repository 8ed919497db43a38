// A flow: one diagram (one tab) holding the hot folders placed in it. The
// root node is a FlowGroup with type 0, named "Vandrel", whose children are
// the flows (it owns them). A flow only refers to its folders.
#pragma once

#include "model/xml/ElementWriting.h"
#include "model/flow/FlowNode.h"

#include <atomic>

class FlowGroup : public FlowNode {
 public:
  // A new flow is named "New Flow", not stopped, with empty texts.
  FlowGroup();
  // The root node of `model`'s tree.
  static std::unique_ptr<FlowGroup> makeRoot(FlowModel& model);
  // The model of the tree (the root node only; null for a flow).
  FlowModel* rootModel() const { return rootModel_; }

  NodeCopy duplicate(FlowModel& model, const DuplicateOptions& options) const override;
  QString getInfoText() const override;
  // A flow has nothing of its own to check.
  void check(CErrorCheck&) override {}

  // The `group` element with the flow forms of its folders in use: the
  // flow's own attributes, which the settings save reads under the settings
  // lock, then its folders.
  void writeXML(QString& text, const ElementWriteContext& context) const;
  void writeAttributes(QString& text, const ElementWriteContext& context) const;
  void writeFolders(QString& text, const ElementWriteContext& context) const;
  // Reads the `group` element; texts longer than their fields are cut.
  // `importing`: the base path is the import's. Returns whether the element
  // marks the flow shown in the diagram (active="1", outside an import).
  bool readXML(const XmlAttributes& element, bool importing);

  int id = 0;  // renumbered 1, 2, ... in tab order before every save
  // Both are read by the window and the workers: `stopped` is switched from
  // the window, `hasError` set by the configuration check on a worker's thread.
  std::atomic<bool> stopped{false};
  std::atomic<bool> hasError{false};
  // Alert: a hot folder of the flow is in error (set and cleared by any
  // thread that reports folder errors; the window's tab blinks with it).
  std::atomic<bool> alert{false};
  // The alert flag, or a node of the flow marked by the configuration check.
  // Walks the flow's tree: GUI thread (or while no one edits the tree).
  bool hasAlert() const;
  // The alert flag again from the folders of the model's folder list that
  // are in error and belong to this flow; returns it. Any thread.
  bool updateAlertFlag();
  bool stretchbackground = false;
  QString background;
  QString basepath;  // ";"-separated base folders of the flow's relative paths
  QString link;
  QString linkname;

 private:
  FlowModel* rootModel_ = nullptr;
};
