// The folder options sheet without widgets: the General page's choice of
// folder and its replacement of a source folder, each page's commit moment,
// the Monitor page's virtual actions over two leaves, the units.
#include "actions/ActionFactory.h"
#include "actions/ActionNode.h"
#include "app/CWException.h"
#include "dialogs/folders/CCleanUpPage.h"
#include "dialogs/folders/CFolderAdvancedPage.h"
#include "dialogs/folders/CFolderOptionsPage.h"
#include "dialogs/folders/CMirrorPage.h"
#include "dialogs/folders/CMonitorPage.h"
#include "dialogs/mail/CAlertPage.h"
#include "dialogs/mail/CFetchMailPage.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/TemplateNode.h"
#include "model/flow/VirtualAction.h"
#include "model/scan/FoundFile.h"
#include "model/scan/SubFolder.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {

using dialogs::CFolderOptionsPage;
using dialogs::CMonitorPage;

// Builds one small flow for the tests to open sheets on: source_ holds a template whose move
// action ends at target_, both folders are in flow_, and spare_ is known to the model but stands
// outside the flow. A test fills in the hooks it needs, builds a CFolderOptionsPage over one of
// the folders, calls begin, and then drives the sheet by activate, onCommand and confirm. Results
// are read back from the folder nodes themselves, so it shows at which of these calls a value
// reaches the model. Letting a sheet go out of scope without confirm stands for Cancel.
class FolderOptionsSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    // addFlowNode takes over the unique_ptr and hands the node back as its base type, so the cast
    // recovers the concrete type. flow_ is a plain pointer to a node the tree keeps.
    flow_ = static_cast<FlowGroup*>(&addFlowNode(model_.root(), std::make_unique<FlowGroup>()));
    model_.currentFlow = flow_;
    source_ = &model_.newFolder(QStringLiteral("/in/"));
    target_ = &model_.newFolder(QStringLiteral("/out/"));
    spare_ = &model_.newFolder(QStringLiteral("/spare/"));
    // Only these two folders are hung into the flow and linked back to it. spare_ is left out on
    // purpose: tests that choose it can then tell that confirm put it into the flow.
    for (FolderNode* folder : {source_, target_}) {
      addFlowNode(*flow_, *folder);
      folder->flowLink = flow_;
    }
    // The definition with the *.PDF extension is handed to the model, and the template only points
    // to it. That is why a later test can give a second template the same definition.
    auto definition = std::make_unique<filenameTemplateType>();
    definition->settings.extension = QStringLiteral("*.PDF");
    auto t = std::make_unique<templateType>();
    t->filenameTemplate = &model_.appendFilenameTemplate(std::move(definition));
    template_ = static_cast<templateType*>(&addFlowNode(*source_, std::move(t)));
    std::unique_ptr<actions::ActionNode> move = actions::createAction(actionMoveCopyFolder);
    // This is the one arrow of the basic flow, from the template under source_ to target_. It must
    // still end at target_ after source_ has been replaced by another folder.
    move->destinationFolder = target_;
    action_ = static_cast<actions::ActionNode*>(&addFlowNode(*template_, std::move(move)));
    hooks_.model = &model_;
    hooks_.prompts = &prompts_;
    // Counts the calls instead of writing anything, so a test can tell one save from none.
    hooks_.saveSettings = [this] { ++saves_; };
  }

  // Looks a page up by its id, so that tests don't depend on the order of the tabs. The result is
  // -1 when the sheet has no such page, as in simple mode, where only the General page exists.
  static int pageIndex(const CFolderOptionsPage& sheet, int pageId) {
    for (std::size_t i = 0; i < sheet.pages().size(); ++i) {
      if (sheet.pages()[i]->pageId() == pageId) return int(i);
    }
    return -1;
  }

  // Declared first and so destroyed last: hooks_ holds pointers to model_ and prompts_ and goes
  // before both. The raw pointers below own nothing and are valid only while their nodes live in
  // the model.
  FlowModel model_;
  FlowGroup* flow_ = nullptr;
  FolderNode *source_ = nullptr, *target_ = nullptr, *spare_ = nullptr;
  templateType* template_ = nullptr;
  actions::ActionNode* action_ = nullptr;
  testsupport::ScriptedPrompts prompts_;
  dialogs::FolderDialogHooks hooks_;
  // Number of saveSettings calls since SetUp. It is 1 after an accepted confirm of a new box and
  // stays 0 when a replacement is declined.
  int saves_ = 0;
};

TEST_F(FolderOptionsSheet, ANewBoxNeedsAFolderAndGetsTheChosenOneIntoTheFlow) {
  // The expectations sit inside the hook because the arguments are what is tested: with a null
  // folder nothing can be preselected, and a box without templates may take any folder.
  hooks_.selectFolder = [this](FolderNode* preselected, int mode) {
    EXPECT_EQ(preselected, nullptr);
    EXPECT_EQ(mode, dialogs::selectAnyFolder);
    return spare_;
  };
  CFolderOptionsPage sheet(hooks_, nullptr, flow_, false);
  sheet.begin();
  EXPECT_FALSE(sheet.control(CFolderOptionsPage::editButton).enabled);
  // A refusal is an exception, not a false return. FAIL is reached only if confirm comes back
  // normally, which would mean that a box without a folder had been accepted.
  try {
    sheet.confirm();
    FAIL() << "no folder chosen";
  } catch (const CWException& error) {
    EXPECT_EQ(error.message(), QStringLiteral("You must select a folder"));
  }
  // The same sheet goes on after the refusal, so a failed confirm must leave it usable. Browsing
  // updates the label at once, while the flow changes only with the confirm below.
  sheet.onCommand(CFolderOptionsPage::browseButton);
  EXPECT_EQ(sheet.text(CFolderOptionsPage::pathLabel), QStringLiteral("/spare/"));
  sheet.setChecked(CFolderOptionsPage::deactivateCheck, true);
  ASSERT_TRUE(sheet.confirm());
  EXPECT_EQ(sheet.folder(), spare_);
  // SetUp left spare_ outside the flow, so both the membership and the link back to the flow must
  // come from confirm. Checking one alone would miss a half-made connection.
  EXPECT_TRUE(isInFlow(*flow_, *spare_));
  EXPECT_EQ(spare_->getFlow(), flow_);
  EXPECT_TRUE(spare_->settings.deactivated);
  EXPECT_EQ(saves_, 1);
}

TEST_F(FolderOptionsSheet, ReplacingASourceFolderMovesItsTemplatesAndArrowsUnlessDeclined) {
  // A second source whose action delivers into the folder replaced.
  FolderNode& feeder = model_.newFolder(QStringLiteral("/feeder/"));
  addFlowNode(*flow_, feeder);
  auto t = std::make_unique<templateType>();
  // Both templates point to the same definition in the model. Replacing the folder moves template
  // nodes and has no need to copy what they refer to.
  t->filenameTemplate = template_->filenameTemplate;
  auto& feederTemplate = static_cast<templateType&>(addFlowNode(feeder, std::move(t)));
  std::unique_ptr<actions::ActionNode> copy = actions::createAction(actionMoveCopyFolder);
  // This arrow ends at the folder about to be replaced, while action_ starts below it. The two
  // cases differ: this destination has to be redirected, and that of action_ must stay as it is.
  copy->destinationFolder = source_;
  auto& feeding = static_cast<actions::ActionNode&>(addFlowNode(feederTemplate, std::move(copy)));
  // A position that is easy to recognise. At the end spare_ must stand at 320, 160, so the box
  // doesn't jump when its folder is exchanged.
  source_->flowx = 320;
  source_->flowy = 160;
  hooks_.selectFolder = [this](FolderNode*, int mode) {
    EXPECT_EQ(mode, dialogs::selectNonSourceFolder) << "a source folder's templates need a folder without";
    return spare_;
  };
  // The hook captures this by reference, so the same hook declines for the first sheet and agrees
  // for the second once the value is switched.
  bool answer = false;
  QStringList questions;
  hooks_.listAffectedFiles = [&](const QString& question, FolderNode& folder) {
    // Question and folder name are joined, so one comparison checks both: "Change folder?" asked
    // about source_ gives "Change folder? /in/", which also shows that it is the old folder that
    // is asked about.
    questions << question + u' ' + folder.name;
    return answer;
  };
  {
    CFolderOptionsPage declined(hooks_, source_, flow_, false);
    declined.begin();
    declined.onCommand(CFolderOptionsPage::browseButton);
    // Sets a second, unrelated option to show that declining the question drops the whole page and
    // not just the new folder.
    declined.setChecked(CFolderOptionsPage::deactivateCheck, true);
    // confirm still returns true after the No: the sheet closes normally, although nothing is
    // stored and no settings are saved. Callers can't read a change of the model out of this
    // result.
    ASSERT_TRUE(declined.confirm());
  }
  EXPECT_EQ(questions, QStringList{QStringLiteral("Change folder? /in/")});
  EXPECT_EQ(template_->parent, source_);
  EXPECT_FALSE(source_->settings.deactivated) << "nothing of the page is stored";
  EXPECT_EQ(saves_, 0);

  answer = true;
  // The position has to be taken before confirm, because afterwards source_ is no longer among the
  // children and could not be found.
  const std::size_t index = std::size_t(std::find(flow_->children().begin(), flow_->children().end(), source_) -
                                        flow_->children().begin());
  CFolderOptionsPage sheet(hooks_, source_, flow_, false);
  sheet.begin();
  sheet.onCommand(CFolderOptionsPage::browseButton);
  ASSERT_TRUE(sheet.confirm());
  EXPECT_EQ(sheet.folder(), spare_);
  EXPECT_EQ(template_->parent, spare_);
  // source_ stops being a source folder because its template has moved to spare_. The node itself
  // stays usable here, although it has left the flow.
  EXPECT_FALSE(source_->isSourceFolder());
  EXPECT_EQ(flow_->children()[index], spare_) << "the chosen folder takes the replaced one's place";
  EXPECT_FALSE(isInFlow(*flow_, *source_));
  EXPECT_EQ(spare_->getFlow(), flow_);
  EXPECT_EQ(feeding.destinationFolder, spare_) << "the arrow that ended at the replaced folder follows";
  EXPECT_EQ(action_->destinationFolder, target_);
  EXPECT_EQ(std::make_pair(spare_->flowx, spare_->flowy), std::make_pair(320, 160));
}

TEST_F(FolderOptionsSheet, SimpleModeShowsTheGeneralPageOnlyAndARunningFlowRefuses) {
  // The last argument selects simple mode; the same folder gives one page with true and seven with
  // false.
  CFolderOptionsPage simple(hooks_, target_, flow_, true);
  EXPECT_EQ(simple.pages().size(), 1u);
  CFolderOptionsPage full(hooks_, target_, flow_, false);
  QStringList titles;
  for (const dialogs::CToolTipPage* page : full.pages()) titles << page->title();
  EXPECT_EQ(titles, QStringList({"General", "Advanced", "Mirror", "Monitor", "Alert", "Clean Up", "Fetch Mail"}));
  // refusal returns its reason as text, and an empty text means that the folder may be edited.
  // With true as second argument the answer follows flow_->stopped: refused while it is false,
  // allowed again once it is true.
  EXPECT_TRUE(CFolderOptionsPage::refusal(target_, false).isEmpty());
  flow_->stopped = false;
  EXPECT_EQ(CFolderOptionsPage::refusal(target_, true), QStringLiteral("You must disconnect or stop the flow to edit it"));
  flow_->stopped = true;
  EXPECT_TRUE(CFolderOptionsPage::refusal(target_, true).isEmpty());
}

// Two commit moments meet in one sheet: Advanced waits for OK, whereas Clean Up writes to the
// folder when it is left. Cancel therefore takes back the first and not the second, and moving a
// page from one kind to the other changes what Cancel means.
TEST_F(FolderOptionsSheet, PagesStoringOnOkChangeNothingOnCancelWhileLeftPagesHaveStored) {
  {
    CFolderOptionsPage cancelled(hooks_, target_, flow_, false);
    cancelled.begin();
    auto& advanced = *cancelled.pages()[std::size_t(pageIndex(cancelled, dialogs::CFolderAdvancedPage::pageIdAdvanced))];
    ASSERT_TRUE(cancelled.activate(pageIndex(cancelled, dialogs::CFolderAdvancedPage::pageIdAdvanced)));
    advanced.setChecked(dialogs::CFolderAdvancedPage::recursiveCheck, true);
    const int cleanUpIndex = pageIndex(cancelled, dialogs::CCleanUpPage::pageIdCleanUp);
    ASSERT_TRUE(cancelled.activate(cleanUpIndex));
    auto& cleanUp = *cancelled.pages()[std::size_t(cleanUpIndex)];
    cleanUp.setText(dialogs::CCleanUpPage::maxSizeEdit, QStringLiteral("250"));
    cleanUp.setText(dialogs::CCleanUpPage::maxAgeEdit, QStringLiteral("7"));
    // The test sets both radios of the pair itself, the chosen one on and the other off, to bring
    // the page into the state a click would leave.
    cleanUp.setChecked(dialogs::CCleanUpPage::deleteRadio, true);
    cleanUp.setChecked(dialogs::CCleanUpPage::moveToFailRadio, false);
    // Going back to the General page is what leaves Clean Up and stores its values. The block then
    // ends without confirm, which is the Cancel.
    ASSERT_TRUE(cancelled.activate(0));
  }  // cancelled
  EXPECT_FALSE(target_->settings.recursive) << "Advanced stores on OK";
  EXPECT_EQ(target_->settings.maxsize, 250) << "Clean Up stored when it was left (MB)";
  EXPECT_EQ(target_->settings.maxage, 7);
  EXPECT_TRUE(target_->settings.maxagedelete);

  // The folder keeps this size in bytes and the page shows megabytes of 1,000,000 bytes, so
  // 3,000,000 must appear as 3. The maxsize checked above is different: it is kept in megabytes,
  // and 250 stays 250.
  target_->settings.maxtempsize = 3'000'000;
  CFolderOptionsPage sheet(hooks_, target_, flow_, false);
  sheet.begin();
  const int advancedIndex = pageIndex(sheet, dialogs::CFolderAdvancedPage::pageIdAdvanced);
  ASSERT_TRUE(sheet.activate(advancedIndex));
  auto& advanced = *sheet.pages()[std::size_t(advancedIndex)];
  EXPECT_EQ(advanced.text(dialogs::CFolderAdvancedPage::tempSizeEdit), QStringLiteral("3"));
  // 5000 MB are 5,000,000,000 bytes, more than the 4,294,967,295 an unsigned 32-bit number can
  // hold. A conversion done in 32 bits would wrap before it reached the wider field.
  advanced.setText(dialogs::CFolderAdvancedPage::tempSizeEdit, QStringLiteral("5000"));
  advanced.setChecked(dialogs::CFolderAdvancedPage::recursiveCheck, true);
  advanced.setChecked(dialogs::CFolderAdvancedPage::processAllRadio, false);
  advanced.setChecked(dialogs::CFolderAdvancedPage::replaceSameNameRadio, true);
  ASSERT_TRUE(sheet.confirm());
  EXPECT_EQ(target_->settings.maxtempsize, 5'000'000'000ULL) << "MB into bytes, past 32 bits";
  EXPECT_TRUE(target_->settings.recursive);
  EXPECT_EQ(target_->settings.replaceexisting, replaceSameName);
}

TEST_F(FolderOptionsSheet, TheMirrorPageStoresItsTypeAndTheSynchronisedFoldersOnOk) {
  target_->synchronizeFolders = {source_, spare_};
  hooks_.selectFolder = [this](FolderNode*, int mode) {
    EXPECT_EQ(mode, dialogs::selectMirrorTarget);
    return spare_;
  };
  CFolderOptionsPage sheet(hooks_, target_, flow_, false);
  sheet.begin();
  const int mirrorIndex = pageIndex(sheet, dialogs::CMirrorPage::pageIdMirror);
  ASSERT_TRUE(sheet.activate(mirrorIndex));
  auto& mirror = static_cast<dialogs::CMirrorPage&>(*sheet.pages()[std::size_t(mirrorIndex)]);
  EXPECT_EQ(mirror.control(dialogs::CMirrorPage::syncList).items, QStringList({"/in/", "/spare/"}));
  // Row 1 is /spare/, so Remove leaves only /in/. The first Add brings /spare/ back through the
  // hook, and the second offers the same folder again and must not add another row.
  mirror.control(dialogs::CMirrorPage::syncList).current = 1;
  mirror.onCommand(dialogs::CMirrorPage::removeButton);
  mirror.onCommand(dialogs::CMirrorPage::addButton);
  mirror.onCommand(dialogs::CMirrorPage::addButton);
  EXPECT_EQ(mirror.control(dialogs::CMirrorPage::syncList).items, QStringList({"/in/", "/spare/"})) << "listed once";
  // Picks the third entry, which confirm has to store as mirrorLeaveFile. The position in the
  // combo is tied to the stored value, so reordering the entries changes what gets saved.
  mirror.control(dialogs::CMirrorPage::typeCombo).current = 2;
  EXPECT_EQ(target_->synchronizeFolders.size(), 2u) << "nothing before OK";
  ASSERT_TRUE(sheet.confirm());
  // Compares the pointers in order: the folders in the list are the model's own nodes, and their
  // sequence is kept.
  EXPECT_EQ(target_->synchronizeFolders, (std::vector<FolderNode*>{source_, spare_}));
  EXPECT_EQ(target_->settings.mirror, mirrorLeaveFile);
}

TEST_F(FolderOptionsSheet, TheDuplicateCheckIsOnlyForReplacingBySameCodes) {
  int checks = 0;
  // Counts the runs and ignores the deleting callback, since only the decision to start a check is
  // tested here.
  hooks_.checkDuplicates = [&](FolderNode&, const dialogs::RunDeleting&) { ++checks; };
  CFolderOptionsPage sheet(hooks_, source_, flow_, false);
  sheet.begin();
  const int advancedIndex = pageIndex(sheet, dialogs::CFolderAdvancedPage::pageIdAdvanced);
  ASSERT_TRUE(sheet.activate(advancedIndex));
  auto& advanced = *sheet.pages()[std::size_t(advancedIndex)];
  EXPECT_FALSE(advanced.control(dialogs::CFolderAdvancedPage::checkButton).shown) << "no action waits for a status";
  try {
    // The command is sent directly although the button is hidden, so the refusal must come from
    // the command itself and not from the state of the control.
    advanced.onCommand(dialogs::CFolderAdvancedPage::checkButton);
    FAIL() << "the check needs the same-codes option";
  } catch (const CWException& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Option is only valid for repalce files with same itemcode and projectcode"));
  }
  // Switches from one replace option to another as a click would: the old radio is cleared and the
  // new one set. It is this change, confirmed below, that starts the check.
  advanced.setChecked(dialogs::CFolderAdvancedPage::processAllRadio, false);
  advanced.setChecked(dialogs::CFolderAdvancedPage::replaceSameCodesRadio, true);
  ASSERT_TRUE(sheet.confirm());
  EXPECT_EQ(source_->settings.replaceexisting, replaceSameItemCode);
  // Exactly one run also shows that the refused button press above never reached the hook.
  EXPECT_EQ(checks, 1) << "a change to the same-codes option runs the check";
}

TEST_F(FolderOptionsSheet, TheMonitorPageKeepsTheVirtualActionsOverTwoLeavesAndShowsWhatTheFolderHolds) {
  // The returned reference is kept so that the test can later compare addresses and tell the
  // original link from an equal copy.
  auto& first = target_->addVirtualAction(std::make_unique<virtualAction>(*target_, spare_, flow_));
  first.name = QStringLiteral("to spare");
  first.needfile = true;
  target_->addVirtualAction(std::make_unique<virtualAction>(*target_, source_, flow_)).name = QStringLiteral("back");
  CFolderOptionsPage sheet(hooks_, target_, flow_, false);
  sheet.begin();
  const int monitorIndex = pageIndex(sheet, CMonitorPage::pageIdMonitor);
  auto& monitor = *sheet.pages()[std::size_t(monitorIndex)];
  ASSERT_TRUE(sheet.activate(monitorIndex));
  // A row is the name, the destination and whether a file is needed, separated by tabs. The second
  // link never had needfile set and so shows No.
  EXPECT_EQ(monitor.control(CMonitorPage::linkList).items,
            QStringList({"to spare\t/spare/\tYes", "back\t/in/\tNo"}));
  monitor.control(CMonitorPage::linkList).current = 1;
  monitor.onCommand(CMonitorPage::deleteButton);
  // Leaving the page carries the deletion over to the folder. Until then only the page's list has
  // lost the row.
  ASSERT_TRUE(sheet.activate(0));
  // An ASSERT, because front() on an empty list in the next line would be undefined.
  ASSERT_EQ(target_->virtualActions().size(), 1u);
  EXPECT_EQ(target_->virtualActions().front().get(), &first) << "a kept link is the folder's own";

  // Enters and leaves the page again without an edit and then confirms while it is showing. Each
  // of these commits must find the kept link in place; a page that gave its links away on the
  // first leave would lose or double them here.
  ASSERT_TRUE(sheet.activate(monitorIndex));
  EXPECT_EQ(monitor.control(CMonitorPage::linkList).items, QStringList({"to spare\t/spare/\tYes"}));
  ASSERT_TRUE(sheet.activate(0));
  ASSERT_TRUE(sheet.activate(monitorIndex));
  ASSERT_TRUE(sheet.confirm());
  ASSERT_EQ(target_->virtualActions().size(), 1u);
  EXPECT_EQ(target_->virtualActions().front()->name, QStringLiteral("to spare"));
  EXPECT_EQ(target_->virtualActions().front()->destination, spare_);
}

TEST_F(FolderOptionsSheet, MonitoringWithZeroMinutesCannotBeLeftAndTheEnableBoxesStoreAtOnce) {
  CFolderOptionsPage sheet(hooks_, target_, flow_, false);
  sheet.begin();
  const int monitorIndex = pageIndex(sheet, CMonitorPage::pageIdMonitor);
  auto& monitor = *sheet.pages()[std::size_t(monitorIndex)];
  ASSERT_TRUE(sheet.activate(monitorIndex));
  // The same 0 is typed once and tried twice. It passes while monitoring is off and is refused
  // once it is on, so the limit depends on the check box and not on the number alone.
  monitor.setText(CMonitorPage::monitorTimeEdit, QStringLiteral("0"));
  EXPECT_TRUE(sheet.activate(0)) << "with monitoring off 0 is accepted";
  ASSERT_TRUE(sheet.activate(monitorIndex));
  monitor.setChecked(CMonitorPage::monitorCheck, true);
  // Works out again which controls are enabled after the click; the time field is expected to be
  // open for input once monitoring is on.
  monitor.updateRules();
  EXPECT_TRUE(target_->settings.monitor) << "stored at the click";
  EXPECT_TRUE(monitor.control(CMonitorPage::monitorTimeEdit).enabled);
  try {
    // The page vetoes being left by throwing, so activate doesn't return at all. The sheet must
    // stay on the Monitor page, where the value can be corrected.
    sheet.activate(0);
    FAIL() << "0 minutes with monitoring on";
  } catch (const CWException& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Time values must be at least 1 minute"));
  }
  EXPECT_EQ(sheet.activePage(), monitorIndex);
  monitor.setText(CMonitorPage::monitorTimeEdit, QStringLiteral("15"));
  ASSERT_TRUE(sheet.activate(0));
  EXPECT_EQ(target_->settings.monitortime, 15);

  // A source folder cannot be monitored.
  CFolderOptionsPage sourceSheet(hooks_, source_, flow_, false);
  sourceSheet.begin();
  // The index from the first sheet is reused: both are full sheets and have their pages in the
  // same order.
  ASSERT_TRUE(sourceSheet.activate(monitorIndex));
  EXPECT_FALSE(sourceSheet.pages()[std::size_t(monitorIndex)]->control(CMonitorPage::monitorCheck).enabled);
  // Only the end of the text is compared: the reason is appended on a line of its own after
  // whatever the tip says otherwise.
  EXPECT_TRUE(sourceSheet.pages()[std::size_t(monitorIndex)]
                  ->getToolTipText(CMonitorPage::monitorCheck)
                  .endsWith(QStringLiteral("\nThis option is not compatible with a Vandrel source folder")));
}

}  // namespace

TEST_F(FolderOptionsSheet, AlertAndFetchMailEditTheFolderChosenOnTheGeneralPage) {
  using dialogs::CAlertPage;
  using dialogs::CFetchMailPage;
  // Gives both folders the four alert kinds, each at the place equal to its number, so that
  // alerts[alertUrl] below addresses the right entry.
  for (FolderNode* folder : {target_, spare_}) {
    for (int kind = 0; kind < 4; ++kind) folder->alerts[std::size_t(kind)].init(kind);
  }
  // The two folders get different addresses, so the text the page shows tells which folder it was
  // filled from. The start address is kept in text and the stop address in to.
  target_->alerts[alertUrl].text = QStringLiteral("http://127.0.0.1/target");
  spare_->alerts[alertUrl].text = QStringLiteral("http://127.0.0.1/spare");
  hooks_.selectFolder = [this](FolderNode*, int) { return spare_; };
  CFolderOptionsPage sheet(hooks_, target_, flow_, false);
  sheet.begin();
  const int alertIndex = pageIndex(sheet, CAlertPage::pageIdAlert);
  const int mailIndex = pageIndex(sheet, CFetchMailPage::pageIdFetchMail);
  auto& alert = *sheet.pages()[std::size_t(alertIndex)];
  ASSERT_TRUE(sheet.activate(alertIndex));
  EXPECT_EQ(alert.text(CAlertPage::urlStart), QStringLiteral("http://127.0.0.1/target"));
  alert.setText(CAlertPage::urlStop, QStringLiteral("http://127.0.0.1/target-ok"));
  ASSERT_TRUE(sheet.activate(mailIndex));
  EXPECT_EQ(target_->alerts[alertUrl].to, QStringLiteral("http://127.0.0.1/target-ok")) << "stored on leaving";
  // The folder can be changed only from the General page, and going there also leaves Fetch Mail,
  // so what the pages hold for target_ is dealt with before spare_ is chosen.
  ASSERT_TRUE(sheet.activate(0));
  // Another folder: the pages show and store that one, not what they showed before.
  sheet.onCommand(CFolderOptionsPage::browseButton);
  ASSERT_TRUE(sheet.activate(alertIndex));
  EXPECT_EQ(alert.text(CAlertPage::urlStart), QStringLiteral("http://127.0.0.1/spare"));
  auto& mail = *sheet.pages()[std::size_t(mailIndex)];
  ASSERT_TRUE(sheet.activate(mailIndex));
  mail.setChecked(CFetchMailPage::enableCheck, true);
  ASSERT_TRUE(sheet.activate(0));
  // The stop address typed for target_ must not turn up here. An empty value shows that the page
  // was refilled for spare_ before it was stored again.
  EXPECT_EQ(spare_->alerts[alertUrl].to, QString());
  // Switching mail fetching on shows up as an entry among the folder's kept attributes. It has to
  // be found on the folder chosen last and not on the one the sheet was opened with.
  EXPECT_TRUE(emailReceiveStruct::isPresentIn(spare_->keptAttributes));
  EXPECT_FALSE(emailReceiveStruct::isPresentIn(target_->keptAttributes));
}

TEST_F(FolderOptionsSheet, SetDescriptionDescribesTheChosenFolder) {
  CFolderOptionsPage withoutHook(hooks_, target_, flow_, true);
  withoutHook.begin();
  // Two conditions govern this button: without a describeFolder hook it isn't shown at all, and
  // with the hook but no folder it is shown as disabled.
  EXPECT_FALSE(withoutHook.control(CFolderOptionsPage::describeButton).shown);
  FolderNode* described = nullptr;
  hooks_.describeFolder = [&described](FolderNode& folder) { described = &folder; };
  CFolderOptionsPage newBox(hooks_, nullptr, flow_, true);
  newBox.begin();
  EXPECT_FALSE(newBox.control(CFolderOptionsPage::describeButton).enabled) << "no folder yet";
  CFolderOptionsPage sheet(hooks_, target_, flow_, true);
  sheet.begin();
  ASSERT_TRUE(sheet.control(CFolderOptionsPage::describeButton).shown);
  sheet.onCommand(CFolderOptionsPage::describeButton);
  EXPECT_EQ(described, target_);
}

TEST_F(FolderOptionsSheet, RescanForgetsTheMirrorDatabaseAfterAskingButKeepsWhatAWorkerHolds) {
  subFolderType& root = target_->rootSubFolder;
  const auto addSub = [this](subFolderType& parent, const QString& name) -> subFolderType& {
    // The children are held by unique_ptr, so the references to sub folders returned here stay
    // valid when the vector grows with the next addSub.
    return *parent.children.emplace_back(std::make_unique<subFolderType>(target_, &parent, name, false));
  };
  subFolderType& done = addSub(root, QStringLiteral("done"));
  subFolderType& busy = addSub(root, QStringLiteral("busy"));
  root.scan.files.push_back(std::make_unique<FoundFile>(QStringLiteral("a.pdf"), 1, 1));
  done.scan.files.push_back(std::make_unique<FoundFile>(QStringLiteral("b.pdf"), 1, 1));
  busy.scan.files.push_back(std::make_unique<FoundFile>(QStringLiteral("c.pdf"), 1, 1));
  busy.scan.files.push_back(std::make_unique<FoundFile>(QStringLiteral("d.pdf"), 1, 1));
  // Only d.pdf is marked as being downloaded. c.pdf lies in the same sub folder without a worker,
  // which separates keeping a file from keeping its whole folder.
  busy.scan.files.back()->scanState = scanDownloading;
  done.record.archiveName = QStringLiteral("7.dat");
  // The answers are used in order: the first Rescan gets No and the second Yes, so one sheet
  // covers both outcomes.
  prompts_.yesNo = {false, true};
  CFolderOptionsPage sheet(hooks_, target_, flow_, false);
  sheet.begin();
  const int mirrorIndex = pageIndex(sheet, dialogs::CMirrorPage::pageIdMirror);
  ASSERT_TRUE(sheet.activate(mirrorIndex));
  auto& mirror = *sheet.pages()[std::size_t(mirrorIndex)];
  mirror.onCommand(dialogs::CMirrorPage::rescanButton);
  EXPECT_EQ(root.children.size(), 2u) << "No keeps the database";
  EXPECT_EQ(done.record.archiveName, QStringLiteral("7.dat"));
  mirror.onCommand(dialogs::CMirrorPage::rescanButton);
  EXPECT_EQ(prompts_.messages.last(), QStringLiteral("Really delete database all files will be copied again?"));
  EXPECT_TRUE(root.scan.files.empty());
  // done held no file in use and is gone with its record. The reference to it must not be used
  // from here on, while busy is still alive.
  ASSERT_EQ(root.children.size(), 1u) << "the sub folder a worker holds a file of stays";
  EXPECT_EQ(root.children.front().get(), &busy);
  // busy stays for the sake of d.pdf alone; c.pdf was dropped from it like the files elsewhere.
  ASSERT_EQ(busy.scan.files.size(), 1u);
  EXPECT_EQ(busy.scan.files.front()->name, QStringLiteral("d.pdf"));
}
