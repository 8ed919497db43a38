/*
 * A splitter of two panes, each a stack of views of which one shows, and each able to hold a
 * nested splitter. One pane at a time can be hidden; the sizes from before are remembered so that
 * showing it again brings them back. Sizes are written to the profile on destruction and read by
 * restorePaneSizes, both of which go down through the nested splitters, so the profile must
 * outlive them all.
 */
#include "controls/ST_SplitterWnd.h"

#include "platform/Format.h"
#include "platform/IniProfile.h"

#include <QResizeEvent>
#include <QStackedWidget>

#include <cstdio>
#include <utility>

namespace controls {
namespace {
const QString profileSection = QStringLiteral("SplitterWnd");
}

ST_SplitterWnd::ST_SplitterWnd(int number, platform::IniProfile& profile, bool sideBySide, QWidget* parent)
    : QSplitter(sideBySide ? Qt::Horizontal : Qt::Vertical, parent), number_(number), profile_(profile) {
  setChildrenCollapsible(false);
  for (auto& pane : panes_) {
    pane = new QStackedWidget(this);
    pane->setMinimumSize(minimumSize, minimumSize);
    addWidget(pane);
  }
}

ST_SplitterWnd::~ST_SplitterWnd() { savePaneSizes(); }

QString ST_SplitterWnd::entryName() const { return platform::formatText("Panes_%d", number_); }

ST_SplitterWnd* ST_SplitterWnd::addSubDivision(int pane, bool sideBySide) {
  auto* splitter = new ST_SplitterWnd(number_ + 1, profile_, sideBySide, panes_[pane]);
  nested_[pane] = splitter;
  panes_[pane]->addWidget(splitter);
  return splitter;
}

// The returned index counts only views added here. A nested splitter sits in the same stack
// without being counted, which is why views are switched by widget and not by stack index.
int ST_SplitterWnd::addView(int pane, QWidget* view) {
  views_[pane].push_back(view);
  panes_[pane]->addWidget(view);
  current_[pane] = int(views_[pane].size()) - 1;
  panes_[pane]->setCurrentWidget(view);
  return current_[pane];
}

void ST_SplitterWnd::switchView(int pane, int view) {
  const int count = int(views_[pane].size());
  if (count == 0) return;
  // -1 means the next view, going round: with three views, 2 is followed by 0.
  if (view == -1) view = (current_[pane] + 1) % count;
  if (view < 0 || view >= count) return;
  current_[pane] = view;
  panes_[pane]->setCurrentWidget(views_[pane][view]);
}

QWidget* ST_SplitterWnd::currentView(int pane) const {
  return views_[pane].empty() ? nullptr : views_[pane][current_[pane]];
}

// While one pane is hidden, a call for the other does nothing.
void ST_SplitterWnd::togglePane(int pane) {
  if (hidden_ == -1) {
    if (laidOut_) {
      rememberPaneSizes();
      panes_[pane]->hide();
    } else {
      // Before the first layout there are no sizes to remember yet.
      hideWhenLaidOut_ = true;
    }
    hidden_ = pane;
  } else if (hidden_ == pane) {
    hidden_ = -1;
    // The pane was still waiting for the first layout and was never hidden, so dropping the
    // request is enough.
    if (std::exchange(hideWhenLaidOut_, false)) return;
    panes_[pane]->show();
    setSizes({sizes_[0], sizes_[1]});
  }
}

void ST_SplitterWnd::resizeEvent(QResizeEvent* event) {
  QSplitter::resizeEvent(event);
  if (laidOut_ || event->size().isEmpty()) return;
  laidOut_ = true;
  // The pane goes once this layout has reached the nested splitters too.
  if (hideWhenLaidOut_) QMetaObject::invokeMethod(this, [this] { hidePendingPane(); }, Qt::QueuedConnection);
}

void ST_SplitterWnd::hidePendingPane() {
  // A second toggle may have withdrawn the request while this call was queued.
  if (!std::exchange(hideWhenLaidOut_, false)) return;
  // Lifted for a moment, because rememberPaneSizes keeps the old sizes while a pane counts as
  // hidden.
  const int pane = std::exchange(hidden_, -1);
  rememberPaneSizes();
  hidden_ = pane;
  panes_[pane]->hide();
}

void ST_SplitterWnd::rememberPaneSizes() {
  for (ST_SplitterWnd* splitter : nested_) {
    if (splitter) splitter->rememberPaneSizes();
  }
  // With a pane hidden, or before the first layout, sizes() does not give the sizes to come back
  // to.
  if (hidden_ != -1 || !laidOut_) return;
  const QList<int> current = sizes();
  if (current.size() == 2) sizes_ = {current[0], current[1]};
}

void ST_SplitterWnd::savePaneSizes() {
  rememberPaneSizes();
  const int first = sizes_[0] == -1 ? defaultSize : sizes_[0];
  const int second = sizes_[1] == -1 ? defaultSize : sizes_[1];
  profile_.writeString(profileSection, entryName(), platform::formatText("%d %d", first, second));
  for (ST_SplitterWnd* splitter : nested_) {
    if (splitter) splitter->savePaneSizes();
  }
}

void ST_SplitterWnd::restorePaneSizes() {
  const QByteArray text = profile_.getString(profileSection, entryName(), QStringLiteral("150 150")).toLatin1();
  int first = 150, second = 150;
  // Numbers that cannot be read keep their preset: an entry of "200" gives 200 and 150.
  std::sscanf(text.constData(), "%d %d", &first, &second);
  sizes_ = {std::max(first, minimumSize), std::max(second, minimumSize)};
  setSizes({sizes_[0], sizes_[1]});
  for (ST_SplitterWnd* splitter : nested_) {
    if (splitter) splitter->restorePaneSizes();
  }
}

}  // namespace controls
