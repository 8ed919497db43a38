// The action sheet without widgets: its pages per kind and mode, the shared
// kind-page controls, the common pages' rules and refusals, and OK's commit
// into the model (the files in work follow); nothing changes before OK.
#include "actions/ActionFactory.h"
#include "actions/AMoveCopyFolder.h"
#include "actions/MetaIdUsage.h"
#include "actions/quorvane/AMoveCopyQuorvane.h"
#include "app/CWException.h"
#include "app/cipher/PasswordCipher.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/actionpages/CommonPages.h"
#include "dialogs/actionsheet/MoveCopyPages.h"
#include "dialogs/forms/DialogRunner.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/FolderNode.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/flow/TemplateNode.h"
#include "model/settings/MetaFields.h"
#include "model/settings/RootSettings.h"
#include "model/flow/FilenameTemplate.h"
#include "model/quorvane/WaitFiles.h"
#include "model/xml/CSave.h"
#include "support/TestSupport.h"
#include "support/ScriptedPrompts.h"
#include "ActionSheetFixture.h"

#include <QDialog>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace dialogs;
using actionsheettest::Fixture;

// Gathers the page numbers in the order of sheet.pages(), unsorted, so position i in the result is
// the page that activate(i) opens. The e-mail test relies on this: it searches for a page id and
// uses the position found as the page index.
std::vector<int> pageIds(CActionPage& sheet) {
  std::vector<int> ids;
  for (const CToolTipPage* page : sheet.pages()) ids.push_back(page->pageId());
  return ids;
}

// Searches the declared control specs and not their state, so a hidden or disabled control still
// counts as present. Only the number is compared: when two kinds use one id for different
// controls, a hit does not tell which of them was found.
bool hasControl(const ControlFields& page, int id) {
  for (const ControlSpec& spec : page.controls()) {
    if (spec.id == id) return true;
  }
  return false;
}

// Each case builds the pages of a new action and compares them twice: pageOrder() against the
// roles and pageIds() against the numbers of the pages built. The two lists run side by side, so
// in the first case P::uploadWait in third place belongs to 300. A page added to a kind has to be
// entered in both lists.
TEST(ActionSheet, PagesFollowTheKindAndTheMode) {
  using P = ActionSheetPage;
  struct Case {
    NewActionKind kind;
    bool simple;
    std::vector<P> order;
    std::vector<int> shown;  // page ids; 0 the shared kind page of a kind without its own
  };
  // Status is 490 in each row, and the first number is the one that changes with the kind.
  // actionMoveCopyFolder has two kind pages: 148 for the flags true, false and 303 for false,
  // true. Where a kind is listed in both modes, simple mode drops the wait, e-mail, custom view,
  // notification, metadata and priority pages, while overwrite and rename stay.
  const Case cases[] = {
      {{actionUploadQuorvane, false, false, {}}, false,
       {P::kind, P::setStatus, P::uploadWait, P::notification, P::metaData, P::priority}, {151, 490, 300, 412, 482, 299}},
      {{actionUploadQuorvane, true, false, {}}, true, {P::kind, P::setStatus}, {151, 490}},
      {{actionMoveCopyFolder, true, false, {}}, false,
       {P::kind, P::setStatus, P::overwrite, P::rename, P::folderWait, P::email, P::notification, P::metaData, P::priority},
       {148, 490, 514, 246, 364, 384, 412, 482, 299}},
      {{actionMoveCopyFolder, false, true, {}}, true, {P::kind, P::setStatus, P::overwrite, P::rename}, {303, 490, 514, 246}},
      {{actionPublish, true, false, {}}, false,
       {P::kind, P::setStatus, P::notification, P::metaData, P::priority}, {546, 490, 412, 482, 299}},
      {{actionCreo, true, false, {}}, true, {P::kind, P::setStatus, P::overwrite}, {244, 490, 514}},
      {{actionPrefix, true, false, {}}, true, {P::kind, P::setStatus, P::overwrite, P::rename, P::duplicate},
       {251, 490, 514, 246, 407}},
      {{actionXmlToQuorvane, true, false, {}}, true, {P::kind, P::setStatus, P::style, P::storeItemcode}, {237, 490, 302, 313}},
      {{actionAddProject, true, false, {}}, false,
       {P::kind, P::setStatus, P::overwrite, P::rename, P::customView, P::notification, P::metaData, P::priority},
       {226, 490, 514, 246, 529, 412, 482, 299}},
      {{actionAddProject, true, false, {}}, true, {P::kind, P::setStatus, P::overwrite, P::rename}, {226, 490, 514, 246}},
      {{actionSplitFile, true, false, {}}, false,
       {P::kind, P::setStatus, P::overwrite, P::splitAdvanced, P::notification, P::metaData, P::priority},
       {224, 490, 514, 301, 412, 482, 299}},
  };
  for (const Case& c : cases) {
    // A fixture per case keeps the modes apart, and simpleMode is set before the sheet is made
    // because the choice of pages depends on it. The sheet is declared after the fixture, so it is
    // destroyed before the host and the template it was given.
    Fixture f;
    f.host.simpleMode = c.simple;
    std::unique_ptr<CActionPage> sheet = newActionSheet(c.kind, *f.fileTemplate, f.host);
    sheet->buildPages();
    EXPECT_EQ(sheet->pageOrder(), c.order) << "kind " << c.kind.kind << " simple " << c.simple;
    EXPECT_EQ(pageIds(*sheet), c.shown) << "kind " << c.kind.kind << " simple " << c.simple;
  }
}

// The sheet is itself the kind page, so its controls can be asked for without buildPages() or
// begin(). The test is about which controls exist for a kind, not about whether they are enabled.
TEST(ActionSheet, TheKindPageShowsTheSharedControlsByCapability) {
  struct Case {
    int kind;
    bool destination, projectGroup, from, to;
  };
  // The flags stand for the destination's browse button, the project group radios, the from field,
  // and the to field with its left and right radios. actionXmlToQuorvane has the group without a
  // destination, and actionAddProject has both.
  for (const Case& c : {Case{actionMoveCopyFolder, true, false, false, false}, Case{actionUploadQuorvane, false, false, false, false},
                        Case{actionCreo, true, false, true, true}, Case{actionXmlToQuorvane, false, true, false, false},
                        Case{actionAddProject, true, true, false, false}}) {
    Fixture f;
    std::unique_ptr<CActionPage> sheet = newActionSheet({c.kind, true, false, {}}, *f.fileTemplate, f.host);
    EXPECT_EQ(hasControl(*sheet, CActionPage::browseButton), c.destination) << c.kind;
    EXPECT_EQ(hasControl(*sheet, CActionPage::setGroupRadio), c.projectGroup) << c.kind;
    EXPECT_EQ(hasControl(*sheet, fromEdit), c.from) << c.kind;
    // (The XML page's item-code radio has the direction combo's id.)
    for (int id : {toEdit, leftRadio, rightRadio}) EXPECT_EQ(hasControl(*sheet, id), c.to) << c.kind;
  }
}

// Leaving the page is what parses the position fields and writes them into the working copy. A
// typed number counts from 1 and is stored from 0, so "5" and "2" become pnTo 4 and pnFrom 1. A
// text such as "_p" is stored as position -1.
TEST(ActionSheet, PositionFieldsAreValidatedAndStoredWhenThePageIsLeft) {
  Fixture f;
  std::unique_ptr<CActionPage> sheet = newActionSheet({actionCreo, true, false, {}}, *f.fileTemplate, f.host);
  sheet->buildPages();
  sheet->begin();
  // A destination is set first so that a missing folder cannot be the reason for a refusal; the
  // rows below are to differ by their position texts alone.
  sheet->work().destinationFolder = f.out;
  // The zeros in the refused row are fillers: the loop goes on to the next row before it compares
  // stored positions.
  for (const auto& [to, from, accepted, toPosition, fromPosition] :
       {std::tuple{QStringLiteral("5"), QStringLiteral("2"), true, 4, 1},
        std::tuple{QStringLiteral("_p"), QStringLiteral("3"), true, -1, 2},
        std::tuple{QStringLiteral("a/b"), QStringLiteral("1"), false, 0, 0}}) {
    // Cleared for each row, so that the count of one further down covers this row's refusal and
    // none from an earlier row.
    f.prompts.messages.clear();
    sheet->setText(toEdit, to);
    sheet->setText(fromEdit, from);
    // Entry 1 of the direction combo is the one stored as pnForward true.
    sheet->control(directionCombo).current = 1;
    EXPECT_EQ(sheet->onKillActive(), accepted) << to.toStdString();
    if (!accepted) {
      EXPECT_EQ(f.prompts.messages.size(), 1);
      continue;
    }
    EXPECT_EQ(sheet->work().pnTo, toPosition);
    EXPECT_EQ(sheet->work().pnFrom, fromPosition);
    EXPECT_TRUE(sheet->work().pnForward);
  }
}

// The same sheet is left three times: with no destination, with the template's own folder and with
// another one. A refusal here is a return value of false with a prompt, not an exception, and the
// working copy can be corrected and tried again.
TEST(ActionSheet, TheDestinationMustBeAnotherFolder) {
  Fixture f;
  std::unique_ptr<CActionPage> sheet = newActionSheet({actionMoveCopyFolder, false, false, {}}, *f.fileTemplate, f.host);
  sheet->buildPages();
  sheet->begin();
  EXPECT_FALSE(sheet->onKillActive());
  sheet->work().destinationFolder = f.in;
  EXPECT_FALSE(sheet->onKillActive());
  sheet->work().destinationFolder = f.out;
  EXPECT_TRUE(sheet->onKillActive());
  // Comparing the whole list also shows that the accepted third attempt prompted nothing.
  EXPECT_EQ(f.prompts.messages, QStringList({QStringLiteral("Please select a folder"),
                                             QStringLiteral("Destination and Source folders are the same. Please select new folder")}));
}

// Inserting an action can shift the positions in the template, while a file remembers its action
// by index. The commit therefore has to adjust the files in work: this file must still resolve to
// the existing action, wherever the new one was placed.
TEST(ActionSheet, ANewActionJoinsTheTemplateOnlyOnOkAndFilesKeepTheirAction) {
  Fixture f;
  actions::ActionNode& existing = f.addAction(actionMoveCopyFolder);
  existing.destinationFolder = f.out;
  // The length is passed because the byte is a zero: without it the literal would be read as a C
  // string and give an empty array. One byte stands for one action here, so the record has to grow
  // to two after the insertion.
  File& file = f.fileAt(0, QByteArray("\0", 1));
  std::unique_ptr<CActionPage> sheet = newActionSheet({actionMoveCopyFolder, true, false, {}}, *f.fileTemplate, f.host);
  sheet->buildPages();
  sheet->work().destinationFolder = f.out;
  EXPECT_EQ(f.fileTemplate->actions().size(), 1u) << "nothing before OK";
  // commit() returns the action as it now stands in the template, and the host's saveSettings hook
  // is called once for it.
  actions::ActionNode& added = sheet->commit();
  ASSERT_EQ(f.fileTemplate->actions().size(), 2u);
  EXPECT_EQ(added.destinationFolder, f.out);
  EXPECT_EQ(f.saves, 1);
  // The file is read under the lock, which is taken after commit() has done its changes to the
  // files. Being declared after the fixture, the lock is released before the fixture's destructor
  // takes it again to empty the list.
  const ActiveFilesLock lock = f.model.activeFiles().lock();
  EXPECT_EQ(file.getCurrentAction(), &existing);
  EXPECT_EQ(file.failure().actionsDone.size(), 2);
}

// Unlike a plain move, a new action with the flags false, true sends the template's files back to
// filePackageReady and clears their record of actions done. The file starts with one action marked
// done, so an empty record shows that it was reset and not merely extended.
TEST(ActionSheet, ANewWaitingMoveReportsTheTemplatesFilesAgain) {
  Fixture f;
  f.addAction(actionMoveCopyFolder).destinationFolder = f.out;
  File& file = f.fileAt(0, QByteArray("\1", 1));
  std::unique_ptr<CActionPage> sheet = newActionSheet({actionMoveCopyFolder, false, true, {}}, *f.fileTemplate, f.host);
  sheet->buildPages();
  // The position of the new action is looked up instead of assumed. commit() is called without
  // confirm(), so the page checks do not run and the destination can stay unset here.
  const int index = [&] {
    actions::ActionNode& added = sheet->commit();
    return int(std::find(f.fileTemplate->actions().begin(), f.fileTemplate->actions().end(), &added) -
               f.fileTemplate->actions().begin());
  }();
  const ActiveFilesLock lock = f.model.activeFiles().lock();
  EXPECT_EQ(file.state(), filePackageReady);
  EXPECT_TRUE(file.failure().actionsDone.isEmpty());
  // With two actions in the template, the one that is not new has index 1 if the new one went to
  // 0, otherwise 0. The file must point to that one.
  EXPECT_EQ(file.actionIndex(), index == 0 ? 1 : 0);
}

// The values take two steps: leaving a page stores its controls in the working copy, and commit()
// carries the working copy into the action. Checking the action between the two steps shows that
// the first leaves it alone.
TEST(ActionSheet, EditingWorksOnACopyUntilOk) {
  Fixture f;
  actions::ActionNode& action = f.addAction(actionMoveCopyFolder);
  // The kind page checks the destination when it is left, so without this the first activate()
  // would be refused.
  action.destinationFolder = f.out;
  std::unique_ptr<CActionPage> sheet = editActionSheet(action, f.host);
  sheet->buildPages();
  sheet->begin();
  ASSERT_TRUE(sheet->activate(2));  // Overwrite
  auto& overwrite = static_cast<COverwritePage&>(*sheet->pageFor(ActionSheetPage::overwrite));
  // setChecked() changes just the control named, so the radio that was on has to be switched off
  // by hand. The second radio is the default overwrite, and the fifth stands for versionExisting.
  overwrite.setChecked(COverwritePage::firstRadio + 1, false);
  overwrite.setChecked(COverwritePage::firstRadio + 4, true);
  // The enabled states are worked out here and not in setChecked(), so the version field opens
  // only after this call.
  overwrite.updateRules();
  EXPECT_TRUE(overwrite.control(COverwritePage::versionEdit).enabled);
  // Going back to the first page leaves the overwrite page, and that stores the chosen rule in the
  // working copy.
  ASSERT_TRUE(sheet->activate(0));
  EXPECT_EQ(action.overwriteRule, OverwriteMode::overwrite) << "the action itself waits for OK";
  // An edited action keeps its address: commit() writes into the existing node, so pointers to it
  // stay valid.
  EXPECT_EQ(&sheet->commit(), &action);
  EXPECT_EQ(action.overwriteRule, OverwriteMode::versionExisting);
  EXPECT_EQ(action.destinationFolder, f.out);
}

// The project group and the status each have a prefix mode with its own list and button. Both
// buttons follow the same rule: enabled with the prefix radio, and in simple mode also hidden
// until that radio is chosen.
TEST(ActionSheet, PrefixesEditsTheListOfTheChosenModeAndHidesWithItInSimpleMode) {
  for (const bool simple : {false, true}) {
    Fixture f;
    f.host.simpleMode = simple;
    std::unique_ptr<CActionPage> sheet = newActionSheet({actionAddProject, true, false, {}}, *f.fileTemplate, f.host);
    // Asserted because the list is dereferenced below; a kind without a destination list would end
    // the test here instead of crashing it.
    ASSERT_TRUE(sheet->work().destinationPrefixes);
    sheet->buildPages();
    sheet->begin();
    EXPECT_FALSE(sheet->control(CActionPage::prefixesButton).enabled);
    EXPECT_EQ(sheet->control(CActionPage::prefixesButton).shown, !simple) << "simple mode shows it for the prefix mode only";
    sheet->setChecked(CActionPage::noGroupRadio, false);
    sheet->setChecked(CActionPage::prefixGroupRadio, true);
    sheet->updateRules();
    EXPECT_TRUE(sheet->control(CActionPage::prefixesButton).enabled);
    // updateRules() itself writes the mode into the working copy, without the page being left.
    EXPECT_TRUE(sheet->work().destinationPrefixes->usePrefix);
    sheet->onCommand(CActionPage::prefixesButton);

    auto& status = static_cast<CSetStatusPage&>(*sheet->pageFor(ActionSheetPage::setStatus));
    // The status page is initialised directly and not through activate(), so the kind page is not
    // left and its destination check does not run.
    status.onInit();
    EXPECT_FALSE(status.control(CSetStatusPage::prefixesButton).enabled);
    EXPECT_EQ(status.control(CSetStatusPage::prefixesButton).shown, !simple);
    status.setChecked(CSetStatusPage::noStatusRadio, false);
    status.setChecked(CSetStatusPage::prefixStatusRadio, true);
    status.updateRules();
    EXPECT_TRUE(status.control(CSetStatusPage::prefixesButton).enabled);
    status.onCommand(CSetStatusPage::prefixesButton);
    // The runner cancels both dialogs and keeps their captions. One caption from each button shows
    // that both commands really opened a list.
    EXPECT_EQ(f.runner.opened, (QStringList{QStringLiteral("Prefix"), QStringLiteral("Prefix")}));
  }
}

// Two files wait, one from the action's source folder and one from elsewhere. Confirming the sheet
// with the same status must leave both alone; a different status must release the first and keep
// the second.
TEST(ActionSheet, AnotherWaitedForStatusSendsTheSourceFoldersWaitingFilesBackIntoWork) {
  Fixture f;
  QTemporaryDir temp;
  CSave writer;
  waitFilesType waiting{f.model, writer};
  f.host.waitFiles = &waiting;
  auto definition = std::make_unique<filenameTemplateType>();
  // The pattern is in capitals while the waiting file is JOB1.pdf, and the file is still expected
  // to end at this template's action.
  definition->settings.extension = QStringLiteral("*.PDF");
  ASSERT_TRUE(definition->compile());
  f.fileTemplate->filenameTemplate = &f.model.appendFilenameTemplate(std::move(definition));
  auto created = std::make_unique<actions::AMoveCopyFolder>(false, true);
  created->destinationFolder = f.out;
  // The status is held as an id and as a position in statusCodes. Id 7 is the fixture's code at
  // position 0; the code with id 8 is appended below and gets position 1.
  created->waitStatusId = 7;
  created->waitStatusIndex = 0;
  auto& action = static_cast<actions::AMoveCopyFolder&>(addFlowNode(*f.fileTemplate, std::move(created)));
  auto other = std::make_unique<statusCodeType>();
  other->name = QStringLiteral("Plates ready");
  other->id = 8;
  f.model.statusCodes.push_back(std::move(other));
  for (const auto& [name, folder] : {std::pair{QStringLiteral("JOB1.pdf"), f.in->path()},
                                     std::pair{QStringLiteral("JOB2.pdf"), QStringLiteral("/tmp/elsewhere/")}}) {
    File file;
    file.name = name;
    file.folder = folder;
    file.tempName = QDir(temp.path()).filePath(file.name);
    testsupport::writeFile(file.tempName, "%PDF");
    // The list of waiting files has its own mutex, held here around the insertion.
    const std::lock_guard lock(waiting.mutex());
    ASSERT_TRUE(waiting.addWaitFile(file, replaceNone));
  }
  // Plays a whole edit with OK: the status is changed in the working copy by position and id
  // together, confirm() runs the page checks, and commit() applies it. The assertion inside leaves
  // just the lambda, so a refused sheet shows up as a failure there and in the counts that follow.
  const auto okWith = [&](int statusIndex, int statusId) {
    std::unique_ptr<CActionPage> sheet = editActionSheet(action, f.host);
    sheet->buildPages();
    sheet->begin();
    auto& work = static_cast<actions::AMoveCopyFolder&>(sheet->work());
    work.waitStatusIndex = statusIndex;
    work.waitStatusId = statusId;
    ASSERT_TRUE(sheet->confirm());
    sheet->commit();
  };
  okWith(0, 7);
  EXPECT_EQ(waiting.size(), 2u) << "the same status: the files keep waiting";
  okWith(1, 8);
  // Asserted, because front() on the next line needs an entry.
  ASSERT_EQ(waiting.size(), 1u) << "the other folder's file keeps waiting";
  EXPECT_EQ(waiting.entries().front()->name, QStringLiteral("JOB2.pdf"));
  const ActiveFilesLock lock = f.model.activeFiles().lock();
  ASSERT_EQ(f.model.activeFiles().records().size(), 1u);
  const File& back = *f.model.activeFiles().records().front();
  EXPECT_EQ(back.name, QStringLiteral("JOB1.pdf"));
  EXPECT_EQ(back.state(), filePackageReady) << "to be reported to Quorvane again";
  EXPECT_EQ(back.getCurrentAction(), &action);
}

// An upload has no "no status" choice, so its radio is hidden, but both kinds must refuse the set
// radio while no code is selected.
TEST(ActionSheet, SetStatusRefusesSetWithoutACode) {
  Fixture f;
  for (int kind : {actionUploadQuorvane, actionMoveCopyFolder}) {
    std::unique_ptr<CActionPage> sheet = newActionSheet({kind, true, false, {}}, *f.fileTemplate, f.host);
    sheet->buildPages();
    auto& page = static_cast<CSetStatusPage&>(*sheet->pageFor(ActionSheetPage::setStatus));
    page.onInit();
    EXPECT_EQ(page.control(CSetStatusPage::noStatusRadio).shown, kind != actionUploadQuorvane);
    page.setChecked(CSetStatusPage::noStatusRadio, false);
    page.setChecked(CSetStatusPage::setStatusRadio, true);
    page.updateRules();
    // This page refuses by throwing, where the destination check returns false. The exception's
    // code is the id of the control concerned, here the status button; reaching the line after the
    // call means that the page was left.
    try {
      page.onKillActive();
      ADD_FAILURE() << "accepted";
    } catch (const CWException& error) {
      EXPECT_EQ(error.code(), CSetStatusPage::statusButton);
      EXPECT_EQ(error.message(), QStringLiteral("Please select a statuscode"));
    }
    // Position 0 is the fixture's one status code. Set in the working copy, it is enough for the
    // same page to be left.
    sheet->work().statusIndex = 0;
    EXPECT_TRUE(page.onKillActive());
  }
}

// Deleting a custom field affects the shared field list and the actions that use it, so the page
// only notes it and commit() carries it out. The field list and the other action are compared
// before and after for that reason.
TEST(ActionSheet, MetaDataRefusesAnIdTwiceAndDeletesCustomIdsOnlyOnOk) {
  Fixture f;
  f.fields.append({100, QStringLiteral("Customer")});
  actions::ActionNode& other = f.addAction(actionMoveCopyFolder);
  other.destinationFolder = f.out;
  other.metaIds = {100, 3};
  std::unique_ptr<CActionPage> sheet = newActionSheet({actionMoveCopyFolder, true, false, {}}, *f.fileTemplate, f.host);
  sheet->buildPages();
  auto& page = static_cast<CMetaDataPage&>(*sheet->pageFor(ActionSheetPage::metaData));
  page.onInit();
  // The custom field follows the built-in ones, so its row index equals builtInCount, which is
  // used below to select it.
  ASSERT_EQ(page.rows().size(), std::size_t(MetaFieldList::builtInCount) + 1);
  // After this command the list holds ID 100 twice, which is refused when the page is left.
  page.onCommand(CMetaDataPage::addButton);
  try {
    page.onKillActive();
    ADD_FAILURE() << "accepted";
  } catch (const CWException& error) {
    EXPECT_EQ(error.code(), CMetaDataPage::fieldList);
    EXPECT_EQ(error.message(), QStringLiteral("ID 100 is more than once in list"));
  }
  // The custom field used by another action: asked, then deleted at OK only.
  page.control(CMetaDataPage::fieldList).current = MetaFieldList::builtInCount;
  page.updateRules();
  page.onCommand(CMetaDataPage::deleteButton);
  EXPECT_TRUE(f.prompts.messages.last().startsWith(QStringLiteral("ID 100 (Customer) is used in 1 other actions")));
  // Two rows carry ID 100, so the deletion is done twice, with the selection and the rules set
  // anew each time.
  page.control(CMetaDataPage::fieldList).current = MetaFieldList::builtInCount;
  page.updateRules();
  page.onCommand(CMetaDataPage::deleteButton);
  EXPECT_TRUE(page.onKillActive());
  EXPECT_TRUE(f.fields.contains(100));
  EXPECT_EQ(other.metaIds, (std::vector<int>{100, 3}));
  sheet->work().destinationFolder = f.out;
  sheet->commit();
  EXPECT_FALSE(f.fields.contains(100));
  EXPECT_EQ(other.metaIds, std::vector<int>{3});
}

// The result counts actions and not places: two rename rules and a prefix entry use ID 120, yet
// the answer is 1. With true as the last argument the same count is returned and the uses are
// removed, so the following query gives 0.
TEST(ActionSheet, MetaIdUsageFindsRulesAndPrefixEntries) {
  Fixture f;
  actions::ActionNode& action = f.addAction(actionMoveCopyFolder);
  actions::renameRuleStruct rule;
  rule.type = actions::renameInsertMetadata;
  // A rename rule holds the id as text, while a prefix entry holds it as a number; both forms have
  // to be found.
  rule.insert = QStringLiteral("120");
  action.renameRules = {rule, rule};
  actions::prefixStruct entry;
  entry.source = actions::prefixFromMetadata;
  entry.lookupId = 120;
  action.statusPrefixes.setEntries({entry});
  action.statusPrefixes.usePrefix = true;
  EXPECT_EQ(actions::metaIdUsage(f.model.root(), 120, false), 1);
  EXPECT_EQ(actions::metaIdUsage(f.model.root(), 120, true), 1);
  EXPECT_TRUE(action.renameRules.empty());
  EXPECT_EQ(action.statusPrefixes.size(), 0u);
  EXPECT_EQ(actions::metaIdUsage(f.model.root(), 120, false), 0);
}

TEST(ActionSheet, UploadPagesKeepNormalAndCheckTheWait) {
  Fixture f;
  std::unique_ptr<CActionPage> sheet = newActionSheet({actionUploadQuorvane, true, false, {}}, *f.fileTemplate, f.host);
  sheet->buildPages();
  sheet->begin();
  // Refers to the sheet's working copy, so what the pages store can be read here at once, and the
  // destination can be changed between attempts.
  auto& upload = static_cast<actions::AMoveCopyQuorvane&>(sheet->work());
  EXPECT_TRUE(sheet->checked(CMoveCopyQuorvaneActionPage::normalRadio));
  EXPECT_FALSE(sheet->control(CMoveCopyQuorvaneActionPage::noteCombo).enabled);
  sheet->setChecked(CMoveCopyQuorvaneActionPage::normalRadio, false);
  sheet->setChecked(CMoveCopyQuorvaneActionPage::noteRadio, true);
  sheet->updateRules();
  sheet->control(CMoveCopyQuorvaneActionPage::noteCombo).current = 1;
  sheet->onOK();
  EXPECT_EQ(upload.uploadType, 1);

  // The checks run in order and stop at the first refusal. With waiting on, -1 fails as a timeout;
  // 0 passes, and then the folder is looked at. The fixture's out folder belongs to no flow and is
  // refused, while the in folder is accepted.
  auto& wait = static_cast<CUploadWaitPage&>(*sheet->pageFor(ActionSheetPage::uploadWait));
  wait.onInit();
  wait.setText(CUploadWaitPage::timeoutEdit, QStringLiteral("-1"));
  EXPECT_TRUE(wait.onKillActive()) << "waiting off: nothing checked";
  wait.setChecked(CUploadWaitPage::enableCheck, true);
  EXPECT_FALSE(wait.onKillActive());
  wait.setText(CUploadWaitPage::timeoutEdit, QStringLiteral("0"));
  upload.destinationFolder = f.out;
  EXPECT_FALSE(wait.onKillActive()) << "not a source folder";
  upload.destinationFolder = f.in;
  EXPECT_TRUE(wait.onKillActive());
  EXPECT_EQ(upload.timeout, 0);
  EXPECT_EQ(f.prompts.messages, QStringList({QStringLiteral("Wait: Timeout must a number greater than or equal to zero"),
                                             QStringLiteral("Wait: The folder must be a source folder")}));
}

// The record holds an attribute set from outside the page, "smsto". Leaving the unedited page must
// give back an equal record, so the page may not rewrite or drop attributes merely because it was
// shown.
TEST(ActionSheet, TheNotificationRecordChangesOnlyWhatWasEdited) {
  Fixture f;
  actions::ActionNode& action = f.addAction(actionMoveCopyFolder);
  setKeptValue(action.notification, QStringLiteral("smsto"), QStringLiteral("123"));
  const KeptAttributes before = action.notification;
  std::unique_ptr<CActionPage> sheet = editActionSheet(action, f.host);
  sheet->buildPages();
  auto& page = static_cast<CNotificationPage&>(*sheet->pageFor(ActionSheetPage::notification));
  page.onInit();
  page.onKillActive();
  EXPECT_EQ(sheet->work().notification, before);
  page.setChecked(CNotificationPage::createCheck, true);
  page.setText(CNotificationPage::fileNameEdit, QStringLiteral("done.txt"));
  page.onKillActive();
  EXPECT_EQ(keptValue(sheet->work().notification, u"notificationfilename"), QStringLiteral("done.txt"));
}

// The mail attributes are rewritten as a whole or not at all. Without a change, the old order and
// the old password attribute stay; after one change, the full set is written in fixed order with
// the password encoded.
TEST(ActionSheet, TheEmailPageStoresChangedMailSettingsIntoTheWorkingCopyOnly) {
  Fixture f;
  auto& action = static_cast<actions::AMoveCopyFolder&>(f.addAction(actionMoveCopyFolder));
  action.destinationFolder = f.out;
  // As an older file has them: out of order, the password in clear.
  action.email = {{QStringLiteral("emailto"), QStringLiteral("anna@example.com")},
                  {QStringLiteral("enableemail"), QStringLiteral("0")},
                  {QStringLiteral("emailpassword"), QStringLiteral("plain")}};
  const KeptAttributes asRead = action.email;
  std::unique_ptr<CActionPage> sheet = editActionSheet(action, f.host);
  sheet->buildPages();
  sheet->begin();
  const std::vector<int> ids = pageIds(*sheet);
  const int emailIndex = int(std::find(ids.begin(), ids.end(), CEmailActionPage::pageIdEmail) - ids.begin());
  // A search without a hit gives the size of the list, which must not be used as an index below.
  ASSERT_LT(emailIndex, int(ids.size()));
  CToolTipPage& page = *sheet->pages()[std::size_t(emailIndex)];
  // Returns a fresh copy of the working action's attributes at each call, so it shows the state
  // after the latest page change.
  const auto work = [&] { return static_cast<actions::AMoveCopyFolder&>(sheet->work()).email; };

  ASSERT_TRUE(sheet->activate(emailIndex));
  EXPECT_FALSE(page.checked(CEmailActionPage::enableCheck));
  EXPECT_FALSE(page.control(CEmailActionPage::testButton).enabled) << "no mail environment";
  page.onCommand(CEmailActionPage::settingsButton);  // cancelled
  ASSERT_TRUE(sheet->activate(0));
  EXPECT_EQ(work(), asRead) << "unchanged settings keep their attributes";

  ASSERT_TRUE(sheet->activate(emailIndex));
  page.setChecked(CEmailActionPage::enableCheck, true);
  // The mail page is left with a changed check box, and this makes it write all 14 attributes,
  // with emailpasswordc2 in place of emailpassword.
  ASSERT_TRUE(sheet->activate(0));
  QStringList names;
  for (const KeptAttribute& attribute : work()) names << attribute.name;
  EXPECT_EQ(names, QStringList({"enableemail", "emailserver", "emailusername", "emailpasswordc2", "emailport",
                                "emailssl", "enableemailcollectfiles", "emailcollectfiles", "emailcollectwait",
                                "emailto", "emailfrom", "emailsubject", "emailattach", "emailtext"}));
  EXPECT_EQ(keptValue(work(), u"enableemail"), QStringLiteral("1"));
  EXPECT_EQ(keptValue(work(), u"emailto"), QStringLiteral("anna@example.com"));
  // A missing attribute becomes an empty string here, so the comparison fails instead of an empty
  // optional being read.
  EXPECT_EQ(decodePassword(keptValue(work(), u"emailpasswordc2").value_or(QString())), QStringLiteral("plain"));
  EXPECT_EQ(action.email, asRead) << "the action changes on OK only";
}

}  // namespace
