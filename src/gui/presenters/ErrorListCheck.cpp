/*
 * Works through queued check requests one at a time, repeating a pass for the front one until its
 * file-system questions are all answered. An incomplete pass puts the node marks back and sends
 * the open questions to the probe worker, whose reply is merged into answers_ and calls pass()
 * again. A complete pass closes the old list, shows a new one if its lines call for it, reports to
 * the request's callback and goes on to the next request.
 */
#include "gui/presenters/ErrorListCheck.h"

#include "dialogs/presenters/Prompts.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/CErrorCheck.h"
#include "model/flow/FlowModel.h"
#include "model/flow/VirtualAction.h"

#include <utility>

namespace gui {

namespace {

// The marks a pass of the check writes (CErrorCheck::add, checkNode), kept
// so that a pass whose questions were not all answered leaves none of them.
class MarksKept {
 public:
  explicit MarksKept(FlowModel& model) {
    keep(model.root());
    const std::lock_guard lock(model.foldersLock);
    for (const auto& folder : model.folders()) keep(*folder);
  }
  void restore() const {
    for (const Mark& mark : marks_) {
      mark.node->errorMark = mark.errorMark;
      mark.node->errorTime = mark.errorTime;
    }
    for (const auto& [flow, hasError] : flows_) flow->hasError = hasError;
  }

 private:
  // Plain node pointers: restore() must run before the tree can lose a node, which holds because
  // pass() calls it before returning to the event loop.
  struct Mark {
    FlowNode* node;
    bool errorMark;
    std::uint64_t errorTime;
  };
  void keep(FlowNode& node) {
    marks_.push_back({&node, node.errorMark, node.errorTime});
    if (node.type == nodeTypeFlow) {
      auto& flow = static_cast<FlowGroup&>(node);
      flows_.emplace_back(&flow, flow.hasError);
    }
    // A folder's virtual actions are walked through their own list, beside the children() walk
    // below.
    if (node.type == nodeTypeFolder) {
      for (const auto& link : static_cast<FolderNode&>(node).virtualActions()) keep(*link);
    }
    for (FlowNode* child : node.children()) keep(*child);
  }

  std::vector<Mark> marks_;
  std::vector<std::pair<FlowGroup*, bool>> flows_;
};

}  // namespace

ErrorListCheck::ErrorListCheck(FrameBackend& backend, dialogs::Prompts& prompts, View view)
    : backend_(backend), prompts_(prompts), view_(std::move(view)) {}

void ErrorListCheck::check(bool forStart, Checked checked) {
  queue({forStart, [checked = std::move(checked)](bool hasError, bool) {
           if (checked) checked(hasError);
         }});
}

void ErrorListCheck::queue(Request request) {
  requests_.push_back(std::move(request));
  // Only a request that finds the queue empty starts a pass. One added from inside a done callback
  // is just stored, as the pass that made the call looks at the queue again afterwards.
  if (requests_.size() == 1 && !reporting_) pass();
}

void ErrorListCheck::pass() {
  FlowModel* model = backend_.flowModel();
  std::optional<MarksKept> marks;
  // Copied before the check runs, since the check itself overwrites these marks.
  if (model) marks.emplace(*model);
  // On the window's thread: the check walks the model the operator edits
  // and marks the nodes the diagram paints.
  const std::shared_ptr<CErrorCheck> check = backend_.checkConfigurationForList(PathProbes::answeredFrom(answers_));
  if (check && !check->probes().complete()) {
    if (marks) marks->restore();
    if (view_.waiting) view_.waiting(true);
    probes_.probe(check->probes().unanswered(), [this](PathProbes::Answers answers) {
      answers_.merge(answers);
      pass();
    });
    return;
  }
  if (view_.waiting) view_.waiting(false);
  view_.closeList();
  bool hasError = false;
  bool listShown = false;
  // The request leaves the queue before its callback runs, so waiting() then counts later requests
  // only. Its answers go too: the next request probes the folders afresh.
  Request request = std::move(requests_.front());
  requests_.pop_front();
  answers_.clear();
  if (check) {
    hasError = check->hasError();
    // With the scheduler running, three messages and a stopped count of three show no list, while
    // a stopped count of two does. With the scheduler off, one message or one missing folder is
    // enough.
    const bool linesShow = !(check->messages().empty() && check->missingFolders().isEmpty()) &&
                           // While processing runs, lines of stopped flows alone show no list.
                           !(backend_.schedulerRunning() && int(check->messages().size()) <= check->stoppedCount());
    if (linesShow) {
      List list{{}, check->missingFolders(), request.forStart};
      for (const CheckMessage& message : check->messages()) list.lines.push_back({message.text, message.node});
      view_.showList(std::move(list));
      listShown = true;
    }
  }
  reporting_ = true;
  if (request.done) request.done(hasError, listShown);
  reporting_ = false;
  if (!requests_.empty()) pass();
}

void ErrorListCheck::drop() {
  // The callbacks of dropped requests are not called, so whoever asked gets no answer.
  probes_.drop();
  requests_.clear();
  answers_.clear();
  if (view_.waiting) view_.waiting(false);
}

void ErrorListCheck::checkAsked() {
  if (backend_.schedulerRunning()) return;
  queue({false, [this](bool, bool listShown) {
           if (!listShown && backend_.flowModel()) prompts_.message(QStringLiteral("No errors found"));
         }});
}

void ErrorListCheck::checkAgain(std::function<void(bool startNow)> startNow) {
  // Code 6 has other senders: only the list's own button goes on with a Start.
  const bool startWaits = std::exchange(startWaits_, false);
  backend_.checkConfiguration();
  if (backend_.schedulerRunning()) {
    if (startNow) startNow(false);
    return;
  }
  // startWaits is passed on as forStart, so if errors remain, the new list carries stoppedStart
  // again and its own Check Again can still go on with the Start.
  check(startWaits, [startWaits, startNow = std::move(startNow)](bool hasError) {
    if (startNow) startNow(!hasError && startWaits);
  });
}

}  // namespace gui
