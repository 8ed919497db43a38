// A plain action for the model tests: its kind, copy flag and folders are set by hand.
#pragma once

#include "model/flow/ActionNodeBase.h"
#include "model/flow/FolderNode.h"

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

// Answers the model's questions about an action from values given to the constructor. The
// destination is a plain pointer to a folder that must outlive the action, and `links` is public
// so that a test can change it later.
class TestAction : public ActionNodeBase {
 public:
  TestAction(int kind, bool copies, FolderNode* destination = nullptr, bool waitsForStatus = false)
      : kind_(kind), copies_(copies), waits_(waitsForStatus) {
    links.destination = destination;
  }

  int kind() const override { return kind_; }
  // Worked out at each call, so setting or clearing the destination later changes the answer.
  int capabilities() const override { return links.destination ? capabilityDestination : 0; }
  bool copies() const override { return copies_; }
  bool waitsForStatusBeforeMove() const override { return waits_; }
  ActionFolderLinks folderLinks() const override { return links; }
  void replaceFolder(const FolderNode& gone, FolderNode& replacement) override {
    if (links.destination == &gone) links.destination = &replacement;
  }

  void writeElement(QString& text) const override {
    text += QStringLiteral("<action type=\"test%1\"/>\n").arg(kind_);
  }

  // The member-wise copy first points to the original's destination; that folder is then
  // duplicated with the same options and the copy is pointed at the result.
  NodeCopy duplicate(FlowModel& model, const DuplicateOptions& options) const override {
    // The copy constructor is private, so make_unique could not call it.
    std::unique_ptr<TestAction> copy(new TestAction(*this));
    if (links.destination) {
      NodeCopy folder = links.destination->duplicate(model, options);
      copy->links.destination = static_cast<FolderNode*>(folder.node);
    }
    // Taken before the move below, which leaves `copy` empty.
    FlowNode* node = copy.get();
    return {std::move(copy), node};
  }

  ActionFolderLinks links;

 private:
  TestAction(const TestAction&) = default;
  int kind_;
  bool copies_;
  bool waits_;
};
