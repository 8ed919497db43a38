// What the pages of an action sheet need of the window: the model they
// edit, the program-wide lists, the runner and prompts their dialogs run
// through, and the window's own steps (folder choice, saving, the check,
// SMS sending). The window fills it; tests fill it with their own steps.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stop_token>

class CPhotoShop;
class FlowModel;
class FlowNode;
class FolderNode;
struct MailEnvironment;
class MetaFieldList;
class QWidget;
struct PitstopResources;
struct RootSettings;
class waitFilesType;

namespace dialogs {

class DialogRunner;
class Prompts;
class SubDialogs;

struct ActionSheetHost {
  ActionSheetHost(FlowModel& model, MetaFieldList& metaFields, RootSettings& settings, DialogRunner& runner,
                  Prompts& prompts, QWidget* parent = nullptr)
      : model(model), metaFields(metaFields), settings(settings), runner(runner), prompts(prompts), parent(parent) {}

  FlowModel& model;
  MetaFieldList& metaFields;
  RootSettings& settings;
  DialogRunner& runner;
  Prompts& prompts;
  QWidget* parent = nullptr;
  // The window's simple mode (fewer pages and choices).
  bool simpleMode = false;
  // Processing runs (the SMS test is greyed then).
  bool processingOn = false;
  // Picks a folder of the folder list, starting at `current` and limited by
  // `mode` (CSelectFolderDlg's selection modes); null when cancelled.
  std::function<FolderNode*(FolderNode* current, int mode)> chooseFolder;
  // After a committed sheet: the configuration check of the node, and the save.
  std::function<void(FlowNode&)> recheck;
  std::function<void()> saveSettings;
  // Sends one SMS with `text` to each recipient now; throws a CWException
  // when sending fails. Runs under a wait window, whose Cancel stops it
  // through the token.
  std::function<void(const QStringList&, const QString&, const std::stop_token&)> sendSms;
  // What the mail workers share (the Email page's test mail); null: no test.
  std::shared_ptr<const MailEnvironment> mail;
  // The files waiting for a status code from Quorvane; null without an engine.
  waitFilesType* waitFiles = nullptr;
  // The program's icon collection (the description sheet's User Icons page).
  QString userIconsFolder;
  // Projects.XML, whose `import_xsl` elements are the internal style sheets.
  QString projectsFile;
  // The names of Distiller's job-options profiles (the Distiller settings).
  std::function<QStringList()> distillerProfiles;
  // The profiles and Action Lists the PitStop installation offers; null: none.
  std::shared_ptr<const PitstopResources> pitstopResources;
  // The nested dialogs of the pages (tests); null: the window's runner.
  SubDialogs* subDialogs = nullptr;
  // The PDF export presets InDesign offers (the InDesign PDF settings);
  // throws a CWException when InDesign cannot be reached. Called on a
  // thread of the page's own: it touches nothing of the window. Null: none.
  std::function<QStringList()> pdfPresets;
  // The Photoshop worker the Photoshop settings start and wait for; null: none.
  std::function<std::shared_ptr<CPhotoShop>()> photoshopWorker;
  // Shows the message window beside the dialogs with `text`; an empty text
  // closes it. Null: no message window.
  std::function<void(const QString&)> messageWindow;
};

}  // namespace dialogs
