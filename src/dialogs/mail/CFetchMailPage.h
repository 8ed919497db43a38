// Page 409 "Fetch Mail" of the folder options sheet: whether the folder
// fetches mail, its settings (the Get Email sheet on the page's working
// copy), the tests of the mailbox with that copy, and the processing of
// chosen .eml files into the folder. Stored into the folder when the page
// is left.
#pragma once

#include "dialogs/mail/CMailFoldersPage.h"
#include "dialogs/presenters/CToolTipPage.h"
#include "dialogs/workers/DialogWorker.h"
#include "mail/MailEnvironment.h"
#include "model/settings/MailSettings.h"

#include <functional>
#include <memory>
#include <optional>

class CFetchEmail;
class FolderNode;
enum class FetchMode : int;

namespace dialogs {

class CToolTipSheetPage;
class Prompts;

// What the page needs beside the folder and the prompts.
struct FetchMailServices {
  // The model whose folder list the folder references number; the page
  // writes the folder under its folder-list lock.
  FlowModel* model = nullptr;
  // The mail workers' environment for the page's own fetcher; none: Test,
  // Test eml and Open EML files are greyed.
  std::optional<MailEnvironment> mail;
  // Runs the Get Email sheet modally (the window's runner).
  std::function<void(CToolTipSheetPage&)> runSheet;
  // The folder picker of the Folders page; none: its Browse is greyed.
  ChooseMailFolder chooseFolder;
  // The open-file dialog of Open EML files: several .eml files ("EML
  // (*.eml)"), starting in the given folder; empty when cancelled. None:
  // the button is greyed.
  std::function<QStringList(const QString& start)> chooseEmlFiles;
};

class CFetchMailPage final : public CToolTipPage {
 public:
  static constexpr int pageIdFetchMail = 409;
  static constexpr int enableCheck = 1227;
  static constexpr int testButton = 1005;
  static constexpr int testEmlButton = 1006;
  static constexpr int settingsButton = 1007;
  static constexpr int openEmlButton = 1008;

  // `folder`: the sheet's folder slot (the folder chosen on its General
  // page), set whenever the page is shown.
  CFetchMailPage(FolderNode* const& folder, Prompts& prompts, FetchMailServices services);
  ~CFetchMailPage() override;
  void onInit() override;
  void onCommand(int id) override;
  bool onKillActive() override;

  // The settings the page edits (the folder's once the page is left).
  const emailReceiveStruct& workingCopy() const { return copy_; }
  // A Test, Test eml or Open EML files runs on the page's worker.
  bool fetchRunning() const { return fetch_.running(); }

 private:
  // Starts the page's fetcher on the working copy on the page's worker
  // (its buttons greyed meanwhile); a failure is shown when it ends. The
  // page going (or shown for another folder) aborts the fetch's connection.
  void runFetch(FetchMode mode, const QStringList& files = {});
  void fetchEnded(const QString& failure);
  void enableButtons();

  FolderNode* const& folder_;
  Prompts& prompts_;
  FetchMailServices services_;
  emailReceiveStruct copy_;
  std::unique_ptr<CFetchEmail> fetcher_;  // made at the first test, for the folder shown
  DialogWorker<QString> fetch_;  // last: stopped before the fetcher it runs
};

}  // namespace dialogs
