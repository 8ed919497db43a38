// The sample flows and files of the first start (codes 26 and 27), without
// widgets: where a sample is found (the program folder, an operator's own,
// before the one shipped beside the program), which flow becomes current,
// and the sample PDF copied into the work folder on a worker, so the window
// keeps answering. The window runs the import wizard and shows the guide.
// GUI thread only.
#pragma once

#include "dialogs/workers/DialogWorker.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace dialogs {
class Prompts;
}

namespace gui {

class FirstRunSamples {
 public:
  struct View {
    // The import wizard on a flow file; throws CWException when it refuses it.
    std::function<bool(const QString& path, bool makeCurrent)> importFlowFile;
    std::function<void(const QString&)> messageBox;
    // Posts the rest of the imports (code 27).
    std::function<void()> importMoreLater;
  };

  // `sampleFolders`: where samples are looked for, in order.
  FirstRunSamples(dialogs::Prompts& prompts, QString programFolder, QStringList sampleFolders, View view);

  // Code 26: the sample files' folder opens, the first sample flow becomes
  // current, the sample PDF goes where the operator's first files go (an
  // existing one stays), and the rest of the imports is posted.
  void importFirst();
  // Code 27: the other sample flows; the current flow stays.
  void importMore();
  // The sample at `relative` of the first sample folder holding it; empty when none does.
  QString sample(const QString& relative) const;
  // Until the sample PDF's copy has ended (the tests).
  void waitForCopy() { copier_.wait(); }

 private:
  void importSampleFlow(const QString& name, bool makeCurrent);

  dialogs::Prompts& prompts_;
  QString programFolder_;
  QStringList sampleFolders_;
  View view_;
  // Its report: what went wrong, empty when the copy went well. Last: stopped first.
  dialogs::DialogWorker<QString> copier_;
};

}  // namespace gui
