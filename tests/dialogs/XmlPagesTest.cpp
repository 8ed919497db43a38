// The kind pages of the XML, add-project, split, Creo and Korvenda actions
// without widgets: each page's rules, ranges and refusals, and the
// Korvenda sheet's own record (Cancel keeps the action's settings).
#include "actions/ACreo.h"
#include "actions/korvenda/AKorvendaPublish.h"
#include "actions/quorvane/AAddProject.h"
#include "actions/quorvane/AXMLQuorvane.h"
#include "actions/split/ASplit.h"
#include "app/CWException.h"
#include "dialogs/actionsheet/MoveCopyPages.h"
#include "dialogs/prefixes/PrefixTargets.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "dialogs/xmlpages/KindPages.h"
#include "dialogs/xmlpages/KorvendaPages.h"
#include "dialogs/xmlpages/XmlActionPages.h"
#include "support/TestSupport.h"
#include "ActionSheetFixture.h"
#include "ScriptedSubDialogs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace dialogs;
using actionsheettest::Fixture;
using testsupport::refusal;

// Builds the sheet for one action kind on the fixture's template and host. The pages are built
// before begin() starts the editing, and openPage() later picks one of them. Callers declare the
// fixture first, so it is destroyed after the sheet that was built on it.
std::unique_ptr<CActionPage> openSheet(Fixture& f, int kind) {
  std::unique_ptr<CActionPage> sheet = newActionSheet({kind, true, false, {}}, *f.fileTemplate, f.host);
  sheet->buildPages();
  sheet->begin();
  return sheet;
}

// Gets a sub page of an already opened sheet as its concrete type and runs its onInit(), which
// fills the controls from the action. Anything a test wants the page to show must therefore be set
// in the action before this call. A page of another type ends in std::bad_cast, not in a wrong
// reference.
template <class Page>
Page& openPage(CActionPage& sheet, ActionSheetPage entry) {
  auto& page = dynamic_cast<Page&>(*sheet.pageFor(entry));
  page.onInit();
  return page;
}

// Plays a click in a radio group: each id from first to last is set, and just the given radio ends
// up checked. It relies on the ids of a group being consecutive. The rules run once, after the
// loop, so they see the finished choice and never a group with two radios or none.
void choose(ControlFields& page, int first, int last, int radio) {
  for (int id = first; id <= last; ++id) page.setChecked(id, id == radio);
  page.updateRules();
}

// Walks through the project radios and checks what each writes into the action and which controls
// it switches, then the group controls, which depend on both the project and the group choice.
TEST(XmlPages, TheProjectChoiceDecidesTheGroupControlsAndTheTemplateFlag) {
  Fixture f;
  std::unique_ptr<CActionPage> sheet = openSheet(f, actionXmlToQuorvane);
  // The cast is unchecked, so it has to match the kind given to openSheet(). The reference is to
  // the action being edited, so xml shows each change as soon as the rules have run.
  auto& xml = static_cast<actions::AXMLQuorvane&>(sheet->work());
  using Page = CXMLQuorvaneActionPage;
  struct Case {
    int radio, setPc;
    bool groupOn, noProjectTemplate;
  };
  // The group radios are usable with no project (0) or a project from the file name (3), and off
  // for an existing item (4) or a looked-up one (5). The template flag splits the cases
  // differently: the file name choice alone clears it.
  for (const Case& c : {Case{Page::noProjectRadio, 0, true, true}, Case{Page::fileNameProjectRadio, 3, true, false},
                        Case{Page::existingItemRadio, 4, false, true}, Case{Page::lookUpRadio, 5, false, true}}) {
    choose(*sheet, Page::noProjectRadio, Page::lookUpRadio, c.radio);
    EXPECT_EQ(xml.setPc, c.setPc);
    for (int id : {CActionPage::noGroupRadio, CActionPage::setGroupRadio, CActionPage::prefixGroupRadio}) {
      EXPECT_EQ(sheet->control(id).enabled, c.groupOn) << c.radio << " " << id;
    }
    EXPECT_EQ((xml.flags & actions::capNoProjectCodeTemplate) != 0, c.noProjectTemplate) << c.radio;
  }
  // "Create project group" only without a group of the action's own; when
  // on, the parent group is chosen with the group button.
  choose(*sheet, Page::noProjectRadio, Page::lookUpRadio, Page::noProjectRadio);
  choose(*sheet, CActionPage::noGroupRadio, CActionPage::templateGroupRadio, CActionPage::setGroupRadio);
  EXPECT_FALSE(sheet->control(Page::createGroupCheck).enabled);
  choose(*sheet, CActionPage::noGroupRadio, CActionPage::templateGroupRadio, CActionPage::noGroupRadio);
  EXPECT_TRUE(sheet->control(Page::createGroupCheck).enabled);
  EXPECT_FALSE(sheet->control(CActionPage::groupButton).enabled);
  sheet->setChecked(Page::createGroupCheck, true);
  // Without widgets no click arrives, so the rules are run by hand. This run carries the check
  // into createProjectGroup and switches on the group button, which was still off two lines
  // earlier.
  sheet->updateRules();
  EXPECT_TRUE(xml.createProjectGroup);
  EXPECT_TRUE(sheet->control(CActionPage::groupButton).enabled);
  choose(*sheet, Page::noItemCodeRadio, Page::fileNameItemCodeRadio, Page::fileNameItemCodeRadio);
  EXPECT_EQ(xml.setItemCode, 3);
}

// Runs the page with the program setting off and on. The upload check needs just storeCheck, while
// the status and move controls need storeCheck and itemcodeunique together.
TEST(XmlPages, StoreItemcodeOptionsNeedTheProgramsUniqueItemCodes) {
  for (const bool unique : {false, true}) {
    Fixture f;
    // Set before the sheet is opened, so that the page sees the value from its first rules on.
    f.settings.itemcodeunique = unique;
    std::unique_ptr<CActionPage> sheet = openSheet(f, actionXmlToQuorvane);
    auto& page = openPage<CStoreItemcodePage>(*sheet, ActionSheetPage::storeItemcode);
    EXPECT_FALSE(page.control(CStoreItemcodePage::noUploadCheck).enabled);
    page.setChecked(CStoreItemcodePage::storeCheck, true);
    page.setChecked(CStoreItemcodePage::oldStatusCheck, true);
    page.updateRules();
    EXPECT_TRUE(page.control(CStoreItemcodePage::noUploadCheck).enabled);
    for (int id : {CStoreItemcodePage::sameStatusCheck, CStoreItemcodePage::oldStatusCheck, CStoreItemcodePage::moveCheck,
                   CStoreItemcodePage::statusButton}) {
      EXPECT_EQ(page.control(id).enabled, unique) << id;
    }
    // The browse button hangs on moveCheck, which this test never checks, so it stays off even in
    // the round where the move itself is allowed.
    EXPECT_FALSE(page.control(CStoreItemcodePage::browseButton).enabled) << "the move is off";
    page.setChecked(CStoreItemcodePage::noUploadCheck, true);
    // Leaving the page is what takes its checks over; the option is read from the action only
    // after onKillActive() has accepted.
    EXPECT_TRUE(page.onKillActive());
    EXPECT_TRUE(static_cast<actions::AXMLQuorvane&>(sheet->work()).options[actions::AXMLQuorvane::noXmlUpload]);
  }
}

// Covers the lookup of the internal sheet's name by id, the texts for an id that is not found, and
// a projects file that can't be loaded.
TEST(XmlPages, TheStylePageNamesTheInternalSheetOrSaysWhyNot) {
  QTemporaryDir folder;
  const QString projects = folder.filePath(QStringLiteral("Projects.XML"));
  // One sheet sits directly under the root and one inside a list element. The name shown for id 3
  // has to be "Orders", the entry under the root.
  testsupport::writeFile(projects, "<Quorvane><import_xsl id=\"3\" name=\"Orders\"/><list><import_xsl id=\"1\" "
                                   "name=\"Adverts\"/></list></Quorvane>");
  struct Case {
    QString file;
    unsigned id;
    QString shown;
    bool selectable;
  };
  // Id 3 is found and shows its name. Id 9 is not in the file and shows the "not valid" text, but
  // another sheet can still be selected. Id 0 means no sheet was chosen and leaves the name empty
  // without a complaint. The last case has a valid id but no file, so the select button is hidden.
  for (const Case& c : {Case{projects, 3, QStringLiteral("Orders"), true},
                        Case{projects, 9, QStringLiteral("Old XSL Style sheet not valid"), true},
                        Case{projects, 0, {}, true}, Case{folder.filePath(QStringLiteral("none.xml")), 3, {}, false}}) {
    Fixture f;
    f.host.projectsFile = c.file;
    std::unique_ptr<CActionPage> sheet = openSheet(f, actionXmlToQuorvane);
    auto& xml = static_cast<actions::AXMLQuorvane&>(sheet->work());
    // The id and the type go into the action before openPage(), because onInit() looks the name up
    // from them.
    xml.styleId = c.id;
    xml.styleSheetType = 1;
    auto& page = openPage<CStylePage>(*sheet, ActionSheetPage::style);
    EXPECT_EQ(page.text(CStylePage::internalName), c.shown) << c.id;
    EXPECT_EQ(page.control(CStylePage::selectButton).shown, c.selectable);
    // The message belongs to the missing file alone; an unknown id is reported in the name field
    // and not by a prompt.
    EXPECT_EQ(f.prompts.messages, c.selectable ? QStringList() : QStringList{QStringLiteral("Could not load projects.xml")});
    EXPECT_TRUE(page.control(CStylePage::testButton).enabled);
    EXPECT_FALSE(page.control(CStylePage::browseButton).enabled);
    // With no sheet there is nothing to test or to ignore, so both controls go off and the type
    // changes from 1 to 0.
    choose(page, CStylePage::noSheetRadio, CStylePage::externalRadio, CStylePage::noSheetRadio);
    EXPECT_FALSE(page.control(CStylePage::testButton).enabled);
    EXPECT_FALSE(page.control(CStylePage::ignoreEmptyCheck).enabled);
    EXPECT_EQ(xml.styleSheetType, 0);
  }
}

// Checks that the list positions and the sheet ids are kept apart, since sorting changes the
// positions.
TEST(XmlPages, SelectStylesheetListsByNameAndRefusesNoChoice) {
  CSelectStylesheetDlg dialog({{QStringLiteral("Orders"), 3}, {QStringLiteral("Adverts"), 1}}, 3);
  dialog.onInit();
  // Sorted by name, "Adverts" comes first although it was given last. Id 3 is therefore
  // preselected at position 1, and picking position 0 below must give id 1.
  EXPECT_EQ(dialog.control(CSelectStylesheetDlg::sheetList).items, QStringList({"Adverts", "Orders"}));
  EXPECT_EQ(dialog.control(CSelectStylesheetDlg::sheetList).current, 1);
  dialog.control(CSelectStylesheetDlg::sheetList).current = 0;
  dialog.onOK();
  EXPECT_EQ(dialog.chosenId(), 1u);

  CSelectStylesheetDlg unknown({{QStringLiteral("Orders"), 3}}, 9);
  // An id that is no longer in the list selects nothing (-1), so no other sheet is offered as if
  // it were the current one.
  unknown.onInit();
  EXPECT_EQ(unknown.control(CSelectStylesheetDlg::sheetList).current, -1);
  CSelectStylesheetDlg empty({}, 0);
  empty.onInit();
  // An empty list can't have a selection, so OK refuses. refusal() hands back the text of the
  // refusal, and an empty text when the call is accepted.
  EXPECT_EQ(refusal([&] { empty.onOK(); }), QStringLiteral("Please make a selection"));
}

// The same bad value is tried with the custom view off and on, which shows that the check depends
// on enableCheck and not on the value alone.
TEST(XmlPages, CustomViewValuesAreCheckedOnlyWhenEnabled) {
  Fixture f;
  std::unique_ptr<CActionPage> sheet = openSheet(f, actionAddProject);
  auto& page = openPage<CCustomViewPage>(*sheet, ActionSheetPage::customView);
  auto& add = static_cast<actions::AAddProject&>(sheet->work());
  choose(page, CCustomViewPage::fromPdfRadio, CCustomViewPage::staticRadio, CCustomViewPage::dynamicRadio);
  EXPECT_TRUE(page.control(CCustomViewPage::waitEdit).enabled);
  EXPECT_FALSE(page.control(CCustomViewPage::maxPageEdit).enabled);
  // Zero is the first value outside the allowed range, as the rule asks for more than zero.
  page.setText(CCustomViewPage::areaEdit, QStringLiteral("0"));
  EXPECT_TRUE(page.onKillActive()) << "not enabled: not checked";
  page.setChecked(CCustomViewPage::enableCheck, true);
  EXPECT_EQ(refusal([&] { page.onKillActive(); }), QStringLiteral("All values must be greater then zero"));
  page.setText(CCustomViewPage::areaEdit, QStringLiteral("12"));
  EXPECT_TRUE(page.onKillActive());
  EXPECT_EQ(add.areaId, 12);
  // dynamicRadio was chosen at the start of the test and is expected as page range 1.
  EXPECT_EQ(add.pageRange, 1);
  EXPECT_TRUE(add.useCustomView);
}

// Each refused case has one bad field and a good value in the other, so the expected text can come
// from one rule only.
TEST(XmlPages, TheSplitPageRefusesPageNumberLengthsAndSeparators) {
  Fixture f;
  std::unique_ptr<CActionPage> sheet = openSheet(f, actionSplitFile);
  // The destination folder is given once, up front, which leaves length and separator as the only
  // things that differ between the cases.
  sheet->work().destinationFolder = f.out;
  auto& split = static_cast<actions::ASplit&>(sheet->work());
  struct Case {
    QString length, separator, refused;
    int code;
  };
  const QString badSeparator = QStringLiteral("Page number separator cannot be a number, a comma or empty");
  // 0 and 9 are the two ends of the digits, so they stand for the whole range. The comma and the
  // empty text are refused with the same text and code 1222, while the length refusal has code 0.
  // "3" with "_" is the accepted case and must come last, because the values checked after the
  // loop are the ones it stored.
  for (const Case& c : {Case{"0", "-", "Page number length must be a positive number", 0}, Case{"3", "0", badSeparator, 1222},
                        Case{"3", "9", badSeparator, 1222}, Case{"3", ",", badSeparator, 1222},
                        Case{"3", "", badSeparator, 1222}, Case{"3", "_", {}, 0}}) {
    sheet->setText(CSplitActionPage::lengthEdit, c.length);
    sheet->setText(CSplitActionPage::separatorEdit, c.separator);
    // Starts at 0 in each round, so a 1222 from the case before can't be taken for this one's
    // code.
    int code = 0;
    EXPECT_EQ(refusal([&] { sheet->onKillActive(); }, &code), c.refused) << c.separator.toStdString();
    EXPECT_EQ(code, c.code);
  }
  EXPECT_EQ(split.pageNumberLength, 3);
  EXPECT_EQ(split.pageSeparator, u'_');
  // The rules cut the length to its first character: "42" becomes "4".
  sheet->setText(CSplitActionPage::lengthEdit, QStringLiteral("42"));
  sheet->updateRules();
  EXPECT_EQ(sheet->text(CSplitActionPage::lengthEdit), QStringLiteral("4")) << "one character";
}

// Follows the At field through its states: off while replacing, a number, a text, empty, and
// finally stored in the action.
TEST(XmlPages, SplitAdvancedInsertsAtAPositionOrReplaces) {
  Fixture f;
  std::unique_ptr<CActionPage> sheet = openSheet(f, actionSplitFile);
  auto& page = openPage<CSplitAdvancedPage>(*sheet, ActionSheetPage::splitAdvanced);
  auto& split = static_cast<actions::ASplit&>(sheet->work());
  EXPECT_EQ(page.control(CSplitAdvancedPage::splitterCombo).items, QStringList({"Internal", "Acrobat", "Active Toolkit"}));
  EXPECT_FALSE(page.control(atEdit).enabled) << "replacing by default";
  choose(page, CSplitAdvancedPage::insertRadio, CSplitAdvancedPage::replaceRadio, CSplitAdvancedPage::insertRadio);
  EXPECT_TRUE(page.control(atEdit).enabled);
  // A number is already an exact position, so the left choice is hidden. A text such as "_p" can
  // be inserted before or after, so the choice appears.
  page.setText(atEdit, QStringLiteral("12"));
  page.updateRules();
  EXPECT_FALSE(page.control(atLeftRadio).shown);
  page.setText(atEdit, QStringLiteral("_p"));
  page.updateRules();
  EXPECT_TRUE(page.control(atLeftRadio).shown);
  // An empty field is answered with a prompt and a false result, not with an exception, so the
  // test looks at the recorded messages instead of refusal().
  page.setText(atEdit, QString());
  EXPECT_FALSE(page.onKillActive());
  EXPECT_EQ(f.prompts.messages, QStringList{QStringLiteral("Please fill out field At")});
  page.setText(atEdit, QStringLiteral("_p"));
  // The second direction entry is expected as pnForward true. Because At is a text, pnTo holds -1
  // and the text itself goes into pnToText.
  page.control(atDirectionCombo).current = 1;
  EXPECT_TRUE(page.onKillActive());
  EXPECT_FALSE(split.replacePageNumber);
  EXPECT_EQ(split.pnToText, QStringLiteral("_p"));
  EXPECT_EQ(split.pnTo, -1);
  EXPECT_TRUE(split.pnForward);
}

// Here a refusal is a prompt plus a false result from onKillActive(), which keeps the user on the
// page.
TEST(XmlPages, CreoRefusesAFromNotBeforeTheTo) {
  Fixture f;
  std::unique_ptr<CActionPage> sheet = openSheet(f, actionCreo);
  sheet->work().destinationFolder = f.out;
  // Two numbers are compared as numbers and must rise: 5 to 3 and 3 to 3 are refused, 2 to 5
  // passes. With "_x" as To there is no number to compare with, so 5 passes too.
  for (const auto& [from, to, accepted] : {std::tuple{"5", "3", false}, std::tuple{"3", "3", false},
                                           std::tuple{"2", "5", true}, std::tuple{"5", "_x", true}}) {
    // The prompts pile up in the fixture; without clearing them, value(0) would still give the
    // message of an earlier case. On an empty list value(0) gives an empty string, which is what
    // the accepted cases expect.
    f.prompts.messages.clear();
    sheet->setText(fromEdit, QString::fromLatin1(from));
    sheet->setText(toEdit, QString::fromLatin1(to));
    EXPECT_EQ(sheet->onKillActive(), accepted) << from << " " << to;
    EXPECT_EQ(f.prompts.messages.value(0),
              accepted ? QString() : QStringLiteral("Property Item Code: To field must be greater than From field"));
  }
}

// A new publish action sets its own prefix list, and its properties can be edited. Using an
// existing list takes the button away and makes the action report the destination list as in use.
TEST(XmlPages, KorvendaPublishSetsOrUsesThePrefixList) {
  Fixture f;
  std::unique_ptr<CActionPage> sheet = openSheet(f, actionPublish);
  using Page = CKorvendaPublishActionPage;
  EXPECT_TRUE(sheet->checked(Page::setRadio));
  EXPECT_TRUE(sheet->control(Page::propertiesButton).enabled);
  choose(*sheet, Page::setRadio, Page::useRadio, Page::useRadio);
  EXPECT_FALSE(sheet->control(Page::propertiesButton).enabled);
  EXPECT_TRUE(sheet->work().destinationListInUse());
}

// Opens the settings twice on the same attributes. The first run is cancelled after a page change
// and must leave them as they were; the second is confirmed after a visit to each page and must
// write everything.
TEST(XmlPages, TheKorvendaSheetEditsItsOwnRecordUntilOk) {
  KeptAttributes attributes;
  setKeptValue(attributes, QStringLiteral("kvtitle"), QStringLiteral("Weekly"));
  // Published at once, never removed, any day.
  for (const char* name : {"kvfromtype", "kvtotype"}) setKeptValue(attributes, QLatin1String(name), QStringLiteral("1"));
  setKeptValue(attributes, QStringLiteral("kvtoday"), QStringLiteral("-1"));
  // Each step plays the user in one opened dialog, in the order the steps were added, and its
  // return value is the dialog's result.
  testsupport::ScriptedSubDialogs dialogs;
  // Cancel after pages were changed and left.
  dialogs.steps.push_back([](ControlFields& fields) {
    auto& sheet = static_cast<CKorvendaPage&>(fields);
    sheet.setText(CKorvendaPage::titleEdit, QStringLiteral("Daily"));
    // Going to page 1 leaves the title page, so the new title is accepted into the sheet's record.
    // Cancelling after that, and not before, is what shows that the record is a copy.
    EXPECT_TRUE(sheet.activate(1));
    return IDCANCEL;
  });
  EXPECT_EQ(editKorvendaSettings(attributes, dialogs), IDCANCEL);
  EXPECT_EQ(keptValue(attributes, u"kvtitle"), QStringLiteral("Weekly"));
  EXPECT_EQ(keptValue(attributes, u"kvtotype"), QStringLiteral("1"));
  // This value was never seeded. Finding it after Cancel would mean that the whole record had been
  // written back.
  EXPECT_FALSE(keptValue(attributes, u"kvskinid").has_value());

  dialogs.steps.push_back([](ControlFields& fields) {
    auto& sheet = static_cast<CKorvendaPage&>(fields);
    sheet.setText(CKorvendaPage::titleEdit, QStringLiteral("Daily"));
    sheet.setChecked(CKorvendaPage::skinCheck, true);
    sheet.updateRules();
    sheet.setText(CKorvendaPage::skinEdit, QStringLiteral("12"));
    EXPECT_TRUE(sheet.activate(1));
    auto& language = static_cast<CKorvendaLanguagePage&>(*sheet.pages()[1]);
    // Extracting the language makes the fixed choice pointless, so its combo goes off. The From
    // and To ids set next also exist on other pages; they are set on this page and must reach only
    // languagePosition.
    choose(language, CKorvendaLanguagePage::extractRadio, CKorvendaLanguagePage::useRadio, CKorvendaLanguagePage::extractRadio);
    EXPECT_FALSE(language.control(CKorvendaLanguagePage::languageCombo).enabled);
    language.setText(fromEdit, QStringLiteral("1"));
    language.setText(toEdit, QStringLiteral("3"));
    EXPECT_TRUE(sheet.activate(2));
    auto& from = static_cast<CKorvendaTimestampPage&>(*sheet.pages()[2]);
    EXPECT_FALSE(from.control(CKorvendaTimestampPage::extractRadio).enabled);
    choose(from, CKorvendaTimestampPage::extractRadio, CKorvendaTimestampPage::atRadio, CKorvendaTimestampPage::atRadio);
    EXPECT_TRUE(from.control(CKorvendaTimestampPage::dayCombo).enabled);
    // The combo starts with "Any day", so the stored day is the position less one: position 1 is
    // stored as 0, and "Any day" at position 0 as -1. The hour has no such extra entry, and
    // position 6 stays 6.
    from.control(CKorvendaTimestampPage::dayCombo).current = 1;  // Sunday
    from.control(CKorvendaTimestampPage::hourCombo).current = 6;
    EXPECT_TRUE(sheet.activate(3));
    auto& remove = static_cast<CKorvendaTimestampPage&>(*sheet.pages()[3]);
    EXPECT_FALSE(remove.control(CKorvendaTimestampPage::deleteCheck).enabled) << "never removed: nothing to delete";
    // With a removal time there is something to delete, so the check that was off a moment ago
    // becomes available.
    choose(remove, CKorvendaTimestampPage::extractRadio, CKorvendaTimestampPage::atRadio, CKorvendaTimestampPage::atRadio);
    EXPECT_TRUE(remove.control(CKorvendaTimestampPage::deleteCheck).enabled);
    remove.setChecked(CKorvendaTimestampPage::deleteCheck, true);
    // confirm() can refuse; turning that into IDCANCEL makes the ASSERT below fail instead of
    // comparing values that were never saved.
    return sheet.confirm() ? IDOK : IDCANCEL;
  });
  ASSERT_EQ(editKorvendaSettings(attributes, dialogs), IDOK);
  // Reads the values back from the attributes, so writing and reading are both covered.
  const actions::korvendaStruct saved = actions::korvendaStruct::fromAttributes(attributes);
  EXPECT_EQ(saved.title, QStringLiteral("Daily"));
  EXPECT_TRUE(saved.useSkin);
  EXPECT_EQ(saved.skinId, 12);
  EXPECT_TRUE(saved.useExtractLanguage);
  EXPECT_EQ(saved.languagePosition.toText, QStringLiteral("3"));
  EXPECT_EQ(saved.publishFrom.type, actions::timestampStruct::atHour);
  EXPECT_EQ(saved.publishFrom.day, 0);
  EXPECT_EQ(saved.publishFrom.hour, 6);
  EXPECT_EQ(saved.publishFrom.position.toText, QString()) << "the language position is its own";
  // The day on the remove page was not touched, so the -1 seeded at the start has to come through
  // unchanged.
  EXPECT_EQ(saved.removeAt.day, -1) << "Any day";
  EXPECT_TRUE(saved.deleteOnUnpublish);
}

// Empty attributes must already show the immediate choice on both timestamp pages, and a plain OK
// writes that choice out as "1" for both.
TEST(XmlPages, ANewActionsKorvendaSettingsPublishAtOnceAndNeverRemove) {
  KeptAttributes none;
  testsupport::ScriptedSubDialogs dialogs;
  dialogs.steps.push_back([](ControlFields& fields) {
    auto& sheet = static_cast<CKorvendaPage&>(fields);
    // Pages 2 and 3 are the publish and the remove time. Each is activated before it is looked at,
    // as in the dialog.
    for (int page : {2, 3}) {
      EXPECT_TRUE(sheet.activate(page));
      EXPECT_TRUE(sheet.pages()[std::size_t(page)]->checked(CKorvendaTimestampPage::immediateRadio)) << page;
    }
    return sheet.confirm() ? IDOK : IDCANCEL;
  });
  ASSERT_EQ(editKorvendaSettings(none, dialogs), IDOK);
  EXPECT_EQ(keptValue(none, u"kvfromtype"), QStringLiteral("1"));
  EXPECT_EQ(keptValue(none, u"kvtotype"), QStringLiteral("1"));
}

// The settings belong to the prefix entry, so the title is looked for in its targetSettings and
// not in the action.
TEST(XmlPages, AKorvendaPrefixEntryIsSetInTheKorvendaSheet) {
  actions::AKorvendaPublish action;
  actions::prefixStruct entry;
  entry.type = actions::prefixEntryKorvenda;
  testsupport::ScriptedSubDialogs dialogs;
  dialogs.steps.push_back([](ControlFields& fields) {
    auto& sheet = static_cast<CKorvendaPage&>(fields);
    sheet.setText(CKorvendaPage::titleEdit, QStringLiteral("Entry"));
    return sheet.confirm() ? IDOK : IDCANCEL;
  });
  EXPECT_TRUE(chooseTarget(action, entry, dialogs).has_value());
  EXPECT_EQ(dialogs.opened, QStringList{QStringLiteral("Korvenda")});
  EXPECT_EQ(keptValue(entry.targetSettings, u"kvtitle"), QStringLiteral("Entry"));
  // The only step was used by the first call. This one has no script left and ends as a cancel,
  // which gives an empty result.
  EXPECT_FALSE(chooseTarget(action, entry, dialogs).has_value()) << "cancelled";
}

// Uses the sheet directly, without a dialog around it, to see the refusal when the first page is
// left.
TEST(XmlPages, AKorvendaTitleExtractionIsValidatedWhenTheSheetIsLeft) {
  actions::korvendaStruct settings;
  CKorvendaPage sheet(settings);
  sheet.begin();
  sheet.setChecked(CKorvendaPage::extractTitleCheck, true);
  sheet.updateRules();
  EXPECT_TRUE(sheet.control(fromEdit).enabled);
  // Positions count from 1, so "0" is neither a valid number nor taken as a text. "_" is a text
  // and passes.
  sheet.setText(fromEdit, QStringLiteral("0"));
  sheet.setText(toEdit, QStringLiteral("4"));
  EXPECT_EQ(refusal([&] { sheet.activate(1); }), QStringLiteral("In field From please enter a string or a number greater than zero"));
  sheet.setText(fromEdit, QStringLiteral("_"));
  EXPECT_TRUE(sheet.activate(1));
  EXPECT_EQ(sheet.record().titlePosition.fromText, QStringLiteral("_"));
  // The accepted value is in the sheet's record, while the struct given to the constructor is
  // still empty.
  EXPECT_EQ(settings.titlePosition.fromText, QString()) << "only OK copies the record back";
}

}  // namespace
