// The common base of every node of a flow tree: root, flows, hot folders,
// template nodes and actions (and the worker threads, which only use the
// typed part). A node keeps its children in order; whether it owns them
// depends on the holder: the root owns its flows, a folder its template
// nodes, a template node its actions, while a flow only refers to the folders
// that the folder list owns (a folder may stand in several flows).
#pragma once

#include "model/xml/KeptXml.h"
#include "model/files/TypedObject.h"
#include "model/xml/XmlAttributes.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CErrorCheck;
class FlowGroup;
class FlowModel;

// What a copy of a node should do with the hot folders it meets.
struct DuplicateOptions {
  bool clearFolders = false;  // every folder becomes the no-folder node
  QString search;             // otherwise folder paths get search -> replace
  QString replace;
};

// The result of FlowNode::duplicate: a new node the caller takes ownership of,
// or an existing node (a folder) that someone else owns.
struct NodeCopy {
  std::unique_ptr<class FlowNode> owned;
  FlowNode* node = nullptr;
};

class FlowNode : public TypedObject {
 public:
  static constexpr int gridSize = 32;

  explicit FlowNode(int type) : TypedObject(type) {}
  ~FlowNode() override;

  // A copy of this node (without its children) for duplicateTree().
  virtual NodeCopy duplicate(FlowModel& model, const DuplicateOptions& options) const = 0;
  // The diagram tooltip.
  virtual QString getInfoText() const { return {}; }
  // The node's part of the configuration check: every node reports an icon
  // that could not be loaded.
  virtual void check(CErrorCheck& check);

  // The flow the node belongs to: the first flow up the parent chain; a folder
  // that no flow holds answers its flow link.
  FlowGroup* getFlow() const;
  // The model whose tree holds the node (a folder outside every flow: its
  // flow link's model, else the model whose folder list holds it); null for
  // a node in no tree.
  FlowModel* flowModel() const;
  // The same for a node that must be in a tree (an action at work, its
  // template): fails with a CWException otherwise.
  FlowModel& ownModel() const;
  // True when the node has no flow or its flow is stopped.
  bool isFlowStopped() const;
  FlowNode* getGrandParent() const { return parent ? parent->parent : nullptr; }
  bool hasChildren() const { return !children_.empty(); }
  const std::vector<FlowNode*>& children() const { return children_; }

  // Appends ` flowx="x" flowy="y"` (only off the origin), `itemdescription`
  // and, when set, `iconpath`, each name behind `prefix`.
  void writePosition(QString& text, const QString& prefix = {}) const;
  // Sets the position read from a file: as saved, shifted by the import
  // offset (no position, 0 and 0, stays none).
  void setReadPosition(int x, int y, int offsetX = 0, int offsetY = 0);
  // Reads the common attributes (position, `itemdescription`, `iconpath`).
  void readPosition(const XmlAttributes& element, const QString& prefix = {}, int offsetX = 0, int offsetY = 0);
  // Cuts a stored icon path to the part after "usericons/" (or "usericons\").
  static QString storedIconPath(const QString& path);
  // One coordinate onto the 32-unit grid (the centre of its cell).
  static int snapToGrid(int v);

  QString name;
  QString itemdescription;
  QString iconpath;
  int flowx = 0;
  int flowy = 0;
  std::uint64_t errorTime = 0;
  FlowNode* parent = nullptr;
  bool visitMark = false;
  // Set by the configuration check (a worker's thread), read by the window as it draws.
  std::atomic<bool> errorMark{false};
  int animationKind = 0;  // 0 none, 1 alert, 2 busy
  // Attributes of the node's element that belong to records not built yet;
  // written back unchanged.
  KeptAttributes keptAttributes;

 protected:
  FlowNode(const FlowNode& other);  // copies the fields, not the tree links
  // Takes over the fields of another node; the tree links stay as they are.
  FlowNode& operator=(const FlowNode& other);

 private:
  friend FlowNode* insertChild(FlowNode& parent, FlowNode* child, std::unique_ptr<FlowNode> owned,
                               std::size_t position);
  friend std::unique_ptr<FlowNode> takeChild(FlowNode& holder, FlowNode* child);

  std::vector<FlowNode*> children_;
  std::vector<std::unique_ptr<FlowNode>> owned_;
};

// Low-level child list edits used by the tree operations (FlowTree.h).
// Inserts `child` at `position` (clamped); `owned` is null for a reference.
FlowNode* insertChild(FlowNode& parent, FlowNode* child, std::unique_ptr<FlowNode> owned, std::size_t position);
// Takes every occurrence of `child` out of `holder`'s list; returns it when
// `holder` owned it.
std::unique_ptr<FlowNode> takeChild(FlowNode& holder, FlowNode* child);
