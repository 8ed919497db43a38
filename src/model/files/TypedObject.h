// Root of the flow objects and the worker threads: every object that the
// flow lists, the monitor lists and the GUI messages carry answers getType()
// with one node type code.
#pragma once

#include <QString>

// The node type codes. The settings reader and the monitor items share this
// numbering (monitor items add 16 file and 26 waiting file).
enum NodeType : int {
  nodeTypeProjectGroup = -1,
  nodeTypeRoot = 0,
  nodeTypeFlow = 1,
  nodeTypeFolder = 2,
  nodeTypeTemplate = 3,
  nodeTypeAction = 4,
  nodeTypeSocketRequest = 8,
  nodeTypeSubFolder = 9,
  nodeTypeProject = 10,
  nodeTypeVirtualAction = 22,
  nodeTypeTransferWorker = 23,
  nodeTypeWorkerThread = 24,
  nodeTypeQuorvaneBox = 25,
};

class TypedObject {
 public:
  explicit TypedObject(int type) : type(type) {}
  TypedObject(const TypedObject&) = default;
  TypedObject& operator=(const TypedObject&) = default;
  virtual ~TypedObject() = default;

  virtual int getType() const { return type; }

  // Free text carried with the object and copied with it; the model reads it nowhere.
  QString text;
  int type;
};
