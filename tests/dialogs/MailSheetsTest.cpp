// The Send Email and Get Email sheets without widgets: each page's refusals
// when it is left, the rows of the metadata rules, the folder choices, and
// what a page that was left keeps in the record.
#include "app/CWException.h"
#include "dialogs/mail/CGetEmailPage.h"
#include "dialogs/mail/CSendEmailPage.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/settings/MailSettings.h"

#include "ScriptedSubDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using dialogs::CGetEmailPage;
using dialogs::CMailAttachPage;
using dialogs::CMailFoldersPage;
using dialogs::CMailMetaDataPage;
using dialogs::CMailNamingPage;
using dialogs::CSendEmailPage;

using testsupport::refusal;

// Fills the sheet as an operator would and looks at the record after OK. Two texts are typed too
// long on purpose, to show the limits kept on the way into the record.
TEST(MailSheets, SendEmailPagesAreServerEmailAndAttachFileAndMaskThePassword) {
  emailSendStruct record;
  CSendEmailPage sheet(record);
  ASSERT_EQ(sheet.pages().size(), 3U);
  EXPECT_EQ(sheet.caption(), QStringLiteral("Send Email"));
  EXPECT_EQ(sheet.pages()[0]->title(), QStringLiteral("Server"));
  EXPECT_EQ(sheet.pages()[1]->title(), QStringLiteral("Email"));
  EXPECT_EQ(sheet.pages()[2]->title(), QStringLiteral("Attach file"));
  const auto& controls = sheet.controls();
  // Looks the control up by its id, not its position, so the order of the server page's controls
  // may change.
  const auto password = std::find_if(controls.begin(), controls.end(), [](const auto& c) { return c.id == 1004; });
  ASSERT_NE(password, controls.end());
  EXPECT_EQ(password->kind, dialogs::ControlKind::password);

  sheet.begin();
  sheet.setText(1212, QString(60, u's'));
  sheet.setText(1088, QStringLiteral("587"));
  sheet.setText(1004, QStringLiteral("secret"));
  sheet.setChecked(1078, true);
  // The message fields belong to the second page, so the first is left here with its values typed
  // in.
  ASSERT_TRUE(sheet.activate(1));
  auto& message = *sheet.pages()[1];
  message.setText(1188, QStringLiteral("anna@example.com"));
  message.setText(1190, QString(120, u'x'));
  message.setText(1310, QStringLiteral("Your proof is ready"));
  ASSERT_TRUE(sheet.confirm());
  // 60 characters were typed and 49 are kept; the subject below goes from 120 to 99. Too long a
  // text is cut without a refusal.
  EXPECT_EQ(record.server.size(), 49);
  EXPECT_EQ(record.port, 587);
  EXPECT_EQ(record.password, QStringLiteral("secret"));
  EXPECT_TRUE(record.SSL);
  EXPECT_EQ(record.to, QStringLiteral("anna@example.com"));
  EXPECT_EQ(record.subject.size(), 99);
  EXPECT_EQ(record.text, QStringLiteral("Your proof is ready"));
}

// First the lower limit of the wait, which counts only while collecting is on, then the chosen
// mode going through the record into a new page.
TEST(MailSheets, CollectingNeedsAWaitOfTenSecondsAndTheModeIsKept) {
  struct Case {
    bool collect;
    const char* wait;
    bool refused;
  };
  // A wait of 5 is refused with collecting on and taken with it off; 10 is the smallest value
  // taken with it on.
  for (const Case c : {Case{true, "5", true}, Case{false, "5", false}, Case{true, "10", false}}) {
    SCOPED_TRACE(c.wait);
    emailSendStruct record;
    CMailAttachPage page(record);
    page.onInit();
    page.setChecked(CMailAttachPage::collectCheck, c.collect);
    page.setText(CMailAttachPage::waitEdit, QLatin1String(c.wait));
    int code = 0;
    // The helper gives the text of the refusal, or an empty string if the page could be left, and
    // passes the refusal's code out through its second argument. For this page the code is the id
    // of the field at fault.
    const QString text = refusal([&] { page.onKillActive(); }, &code);
    EXPECT_EQ(text, c.refused ? QStringLiteral("Wait must be at least 10 seconds") : QString());
    if (c.refused) {
      EXPECT_EQ(code, CMailAttachPage::waitEdit);
    }
  }
  emailSendStruct record;
  {
    CMailAttachPage page(record);
    page.onInit();
    EXPECT_TRUE(page.checked(1378)) << "Item Code by default";
    page.setChecked(1378, false);
    page.setChecked(1381, true);
    ASSERT_TRUE(page.onKillActive());
  }
  // The mode is kept as a number: choosing 1381 gives 3, which is also its distance from 1378, the
  // default choice. The new page below has to turn 3 back into the same button.
  EXPECT_EQ(record.collectMode, 3);
  CMailAttachPage again(record);
  again.onInit();
  EXPECT_TRUE(again.checked(1381)) << "File title shows selected again";
  EXPECT_FALSE(again.checked(1378));
}

// Shows that the pages don't store at the same moment: the naming page writes to the record when
// it is left, the server page when the sheet is confirmed.
TEST(MailSheets, GetEmailPagesAreServerNamingMetaDataAndFolders) {
  FlowModel model;
  emailReceiveStruct record;
  CGetEmailPage sheet(record, model, {});
  ASSERT_EQ(sheet.pages().size(), 4U);
  EXPECT_EQ(sheet.caption(), QStringLiteral("Get Email"));
  QStringList titles;
  for (const auto* page : sheet.pages()) titles << page->title();
  EXPECT_EQ(titles, QStringList({"Server", "Naming", "Meta Data", "Folders"}));
  sheet.begin();
  // An untouched record shows 110, the standard POP3 port.
  EXPECT_EQ(sheet.text(1088), QStringLiteral("110"));
  sheet.setText(1212, QStringLiteral("pop.example.com"));
  ASSERT_TRUE(sheet.activate(1));
  auto& naming = *sheet.pages()[1];
  EXPECT_EQ(naming.control(CMailNamingPage::ruleFieldCombo).items.size(), 9);
  EXPECT_EQ(naming.control(CMailNamingPage::multipleCombo).items,
            QStringList({"Single XML", "Counter, multiple XML", "Not allowed, Single XML"}));
  // The doubled backslash is C++ escaping; the page receives Order {\d+}.
  naming.setText(CMailNamingPage::ruleRegexEdit, QStringLiteral("Order {\\d+}"));
  // Going back to the first page is what leaves the naming page and stores its rule. The server
  // page was left earlier, yet its host name is still missing from the record until OK.
  ASSERT_TRUE(sheet.activate(0));
  EXPECT_EQ(record.filenameRule.regex, QStringLiteral("Order {\\d+}")) << "a page left keeps its values";
  EXPECT_TRUE(record.server.isEmpty()) << "the server page stores only on OK";
  ASSERT_TRUE(sheet.confirm());
  EXPECT_EQ(record.server, QStringLiteral("pop.example.com"));
}

TEST(MailSheets, NamingRefusesAnEmptyTimestampOrRule) {
  struct Case {
    const char* timestamp;
    const char* regex;
    const char* refusal;
  };
  // The first three rows each break one thing: no timestamp, no expression, an expression that
  // can't be parsed. The last row has an empty refusal, meaning the page can be left.
  for (const Case c : {Case{"", ".*", "Please enter a timestamp"}, Case{"%H", "", "Regular expression can't be empty"},
                       Case{"%H", "{(", "Regular expression could not be parsed"}, Case{"%H", ".*", ""}}) {
    SCOPED_TRACE(c.refusal);
    emailReceiveStruct record;
    CMailNamingPage page(record);
    page.onInit();
    page.setText(CMailNamingPage::timestampEdit, QLatin1String(c.timestamp));
    page.setText(CMailNamingPage::ruleRegexEdit, QLatin1String(c.regex));
    page.control(CMailNamingPage::multipleCombo).current = 2;
    EXPECT_EQ(refusal([&] { page.onKillActive(); }), QLatin1String(c.refusal));
    // Checked after refusals too: the choice in the list reaches the record even when the page
    // then refuses to be left. A refusal therefore doesn't mean an untouched record.
    EXPECT_EQ(record.multipleOption, 2);
  }
}

// Starts each test with one rule already in the record, so that adding, deleting and duplicates
// can be tried against a row the operator had before.
class MetaDataRows : public testing::Test {
 protected:
  void SetUp() override {
    // The rule is id 91, its expression and field kind 1. It has to be in the record before
    // onInit(), which builds the list's rows from it.
    record_.metaRules = {{91, QStringLiteral("{.*}@"), 1}};
    page_.onInit();
  }
  // The rows' ids as the list shows them.
  QStringList ids() const {
    QStringList shown;
    // A row is one string with its cells separated by tabs, in the order id, expression, field.
    // Section 0 is the id.
    for (const QString& row : page_.control(CMailMetaDataPage::ruleList).items) shown << row.section(u'\t', 0, 0);
    return shown;
  }
  // Declared before page_, which is built with a reference to it; members are initialised in the
  // order they are declared.
  emailReceiveStruct record_;
  CMailMetaDataPage page_{record_};
};

TEST_F(MetaDataRows, StandardFieldsComeOnceAndRowsPresentStay) {
  page_.onCommand(CMailMetaDataPage::standardFieldsButton);
  // The second press must add nothing. The record starts with 91, the first press brings the eight
  // other ids, and the count stays at nine.
  page_.onCommand(CMailMetaDataPage::standardFieldsButton);
  EXPECT_EQ(ids(), QStringList({"91", "90", "92", "97", "93", "94", "95", "96", "1128"})) << "in the table's order";
  ASSERT_TRUE(page_.onKillActive());
  ASSERT_EQ(record_.metaRules.size(), 9U);
  EXPECT_EQ(record_.metaRules[0].regex, QStringLiteral("{.*}@")) << "the row present is left alone";
  EXPECT_EQ(record_.metaRules[1].regex, QStringLiteral(".*"));
  EXPECT_EQ(record_.metaRules[3].field, 7) << "97, e-mail timestamp";
}

TEST_F(MetaDataRows, AddDeleteAndTheRowsCells) {
  page_.onCommand(CMailMetaDataPage::addButton);
  dialogs::ControlState& list = page_.control(CMailMetaDataPage::ruleList);
  // A new row starts with id 100, an expression that matches anything, and Subject as its field.
  EXPECT_EQ(list.items.back(), QStringLiteral("100\t.*\tSubject"));
  EXPECT_EQ(list.current, 1) << "the new row is selected";
  EXPECT_EQ(list.cellKinds.size(), 3U);
  // The third cell offers the field names, and a name's position is the number stored: Body stands
  // at 4, and the rule below ends up with field 4.
  EXPECT_EQ(list.cellChoices[2].value(4), QStringLiteral("Body")) << "the field is chosen from the kinds";
  // The operator changes the cells in place.
  list.items.back() = QStringLiteral("100\tJob {\\d+}\tBody");
  // Takes the typed cells over into the page before the next command, so that deleting the other
  // row doesn't lose them.
  page_.updateRules();
  // Delete works on the selected row. Selecting row 0 removes 91 and leaves the edited row 100.
  list.current = 0;
  page_.onCommand(CMailMetaDataPage::deleteButton);
  EXPECT_EQ(ids(), QStringList({"100"}));
  ASSERT_TRUE(page_.onKillActive());
  ASSERT_EQ(record_.metaRules.size(), 1U);
  EXPECT_EQ(record_.metaRules[0].id, 100);
  EXPECT_EQ(record_.metaRules[0].regex, QStringLiteral("Job {\\d+}"));
  EXPECT_EQ(record_.metaRules[0].field, 4);
}

TEST_F(MetaDataRows, RefusesARowWithoutIdAndTwoRowsWithOne) {
  page_.onCommand(CMailMetaDataPage::addButton);
  dialogs::ControlState& list = page_.control(CMailMetaDataPage::ruleList);
  list.items.back() = QStringLiteral("0\t.*\tSubject");
  EXPECT_EQ(refusal([&] { page_.onKillActive(); }), QStringLiteral("ID must be larger than 0"));
  // The same row is corrected to 91, an id the first row already has. Leaving the page reads the
  // list's cells again, so the second refusal is for the new id, not the old 0.
  list.items.back() = QStringLiteral("91\t.*\tSubject");
  EXPECT_EQ(refusal([&] { page_.onKillActive(); }), QStringLiteral("ID has allready be used in list"));
}

TEST(MailSheets, FoldersNeedAChosenFolderWhenSwitchedOn) {
  FlowModel model;
  auto folder = std::make_unique<FolderNode>();
  folder->name = QStringLiteral("/srv/hot/backup/");
  // The model takes ownership of the folder, so the local pointer is empty afterwards.
  model.appendFolder(std::move(folder));
  emailReceiveStruct record;
  std::vector<int> asked;
  // Stands in for the folder picker: it notes the id the page passes as the current choice and
  // answers with folder 1. An empty optional would be possible by its type, for a picker closed
  // without a choice.
  CMailFoldersPage page(record, model, [&](int current) -> std::optional<int> {
    asked.push_back(current);
    return 1;
  });
  page.onInit();
  page.setChecked(CMailFoldersPage::backupCheck, true);
  // The switch is on but no folder has been chosen yet. The same rule is tried for attachments
  // below, where switching the box off again is enough to leave the page.
  EXPECT_EQ(refusal([&] { page.onKillActive(); }), QStringLiteral("Please select a valid backup folder"));
  page.onCommand(CMailFoldersPage::backupBrowse);
  EXPECT_EQ(page.text(CMailFoldersPage::backupLabel), QStringLiteral("/srv/hot/backup/"));
  page.setChecked(CMailFoldersPage::attachmentsCheck, true);
  EXPECT_EQ(refusal([&] { page.onKillActive(); }), QStringLiteral("Please select a valid attachments folder"));
  page.setChecked(CMailFoldersPage::attachmentsCheck, false);
  page.setText(CMailFoldersPage::backupTimestampEdit, QStringLiteral("%Y%m%d"));
  ASSERT_TRUE(page.onKillActive());
  // The picker was opened once and was given 0, the value of a folder not yet chosen.
  EXPECT_EQ(asked, std::vector<int>{0});
  EXPECT_TRUE(record.enableBackup);
  EXPECT_EQ(record.backupFolderId, 1);
  EXPECT_EQ(record.backupTimestamp, QStringLiteral("%Y%m%d"));
  CMailFoldersPage without(record, model, {});
  without.onInit();
  EXPECT_FALSE(without.control(CMailFoldersPage::backupBrowse).enabled) << "no picker: Browse is greyed";
}

}  // namespace
