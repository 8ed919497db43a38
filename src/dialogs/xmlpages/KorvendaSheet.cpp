/*
 * Builds and runs the Korvenda settings sheet: a main page plus Language, From and Remove pages
 * that all edit one shared record. Each page fills its controls from the record in onInit, writes
 * radios and switches back in updateRules as they change, and stores typed text and list choices
 * in onKillActive. onOK copies the record to the caller's settings, and editKorvendaSettings
 * writes those to the attributes only on IDOK. The controls for cutting a value out of a file name
 * are the same on all four pages and go through CFromToControls.
 */
#include "actions/ActionXml.h"
#include "app/CWException.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "dialogs/xmlpages/KorvendaPages.h"

namespace dialogs {

namespace {

// Appends the position controls after the page's own. Their ids are the same wherever they are
// used, so a page can hold only one such group, and CFromToControls can serve any page that was
// built with it.
std::vector<ControlSpec> withPositionGroup(std::vector<ControlSpec> controls, const QString& groupTitle) {
  controls.push_back({0, ControlKind::group, groupTitle});
  controls.push_back({fromEdit, ControlKind::edit, QStringLiteral("From"), Place::row, Width::number});
  controls.push_back({toEdit, ControlKind::edit, QStringLiteral("To"), Place::row, Width::number});
  controls.push_back({directionCombo, ControlKind::combo, QStringLiteral("Direction")});
  controls.push_back({leftRadio, ControlKind::radio, QStringLiteral("Left")});
  controls.push_back({rightRadio, ControlKind::radio, QStringLiteral("Right")});
  controls.push_back({relativeToCheck, ControlKind::check, QStringLiteral("Relative To field")});
  return controls;
}

// The braces fill TextPosition by position, so the order must follow its declaration.
// numberForwards lands in the member called left, and storeKorvendaPosition copies it back from
// there.
TextPosition korvendaPosition(const forwardType& position) {
  return {position.from, position.to, position.fromText, position.toText, position.forward, position.numberForwards,
          position.relativeTo};
}

// Refuses (a message box) what the group's fields do not allow.
void storeKorvendaPosition(ControlFields& page, forwardType& position) {
  // Starting from the stored position means that whatever save leaves alone keeps its old value.
  // The record is assigned only after save returns, so an exception from save leaves it unchanged.
  TextPosition typed = korvendaPosition(position);
  CFromToControls(page).save(typed);
  position.from = typed.from;
  position.to = typed.to;
  position.fromText = typed.fromText;
  position.toText = typed.toText;
  position.forward = typed.forward;
  position.numberForwards = typed.left;
  position.relativeTo = typed.relativeTo;
}

// Both timestamp pages get the same radios, so a stored type selects the same radio on either one.
// Only the caption of the middle radio differs: it reads Never for removal and Immediately for
// publishing.
std::vector<ControlSpec> timestampControls(int pageId) {
  const bool removal = pageId == CKorvendaTimestampPage::pageIdRemove;
  std::vector<ControlSpec> controls{
      {CKorvendaTimestampPage::extractRadio, ControlKind::radio, QStringLiteral("Extract timestamp from filename")},
      {CKorvendaTimestampPage::addHoursEdit, ControlKind::edit, QStringLiteral("Add hours to time"), Place::row, Width::number},
      {CKorvendaTimestampPage::immediateRadio, ControlKind::radio, removal ? QStringLiteral("Never") : QStringLiteral("Immediately")},
      {CKorvendaTimestampPage::atRadio, ControlKind::radio, QStringLiteral("At")},
      {CKorvendaTimestampPage::hourCombo, ControlKind::combo, QStringLiteral("Hour")},
      {CKorvendaTimestampPage::dayCombo, ControlKind::combo, QStringLiteral("Day")}};
  // Only the Remove page has this box, which is why the page's methods touch deleteCheck behind a
  // removal() test.
  if (removal) controls.push_back({CKorvendaTimestampPage::deleteCheck, ControlKind::check, QStringLiteral("Delete on UnPublish")});
  return withPositionGroup(std::move(controls), QStringLiteral("Extract timestamp from filename"));
}

}  // namespace

// The sub pages are bound to record_, the sheet's own copy, and not to settings. Members are
// initialised in the order of their declaration, so record_ must stay declared before the three
// page pointers.
CKorvendaPage::CKorvendaPage(actions::korvendaStruct& settings)
    : CToolTipSheetPage(QStringLiteral("Korvenda"), pageIdKorvenda,
                        withPositionGroup({{0, ControlKind::group, QStringLiteral("Title")},
                                           {titleEdit, ControlKind::edit, QStringLiteral("Title")},
                                           {0, ControlKind::group, QStringLiteral("Static Link ID")},
                                           {staticLinkCheck, ControlKind::check, QStringLiteral("Use")},
                                           {staticLinkEdit, ControlKind::edit, QStringLiteral("Static Link ID"), Place::beside, Width::number},
                                           {0, ControlKind::group, QStringLiteral("Group ID")},
                                           {groupCheck, ControlKind::check, QStringLiteral("Use")},
                                           {groupEdit, ControlKind::edit, QStringLiteral("Group ID"), Place::beside, Width::number},
                                           {0, ControlKind::group, QStringLiteral("Skin ID")},
                                           {skinCheck, ControlKind::check, QStringLiteral("Use")},
                                           {skinEdit, ControlKind::edit, QStringLiteral("Skin ID"), Place::beside, Width::number},
                                           {vectorizeCheck, ControlKind::check, QStringLiteral("Vectorize")},
                                           {archiveCheck, ControlKind::check, QStringLiteral("Display archive")},
                                           {intoArchiveCheck, ControlKind::check, QStringLiteral("Display into archive")},
                                           {extractTitleCheck, ControlKind::check, QStringLiteral("Enable")}},
                                          QStringLiteral("Extract $title variable")),
                        false, QStringLiteral("Publish to Korvenda")),
      settings_(settings), record_(settings),
      language_(std::make_unique<CKorvendaLanguagePage>(record_)),
      from_(std::make_unique<CKorvendaTimestampPage>(record_, CKorvendaTimestampPage::pageIdFrom)),
      remove_(std::make_unique<CKorvendaTimestampPage>(record_, CKorvendaTimestampPage::pageIdRemove)) {
  // The unique_ptr members keep ownership of the pages; addPage is only given the objects they
  // point to.
  addPage(*language_);
  addPage(*from_);
  addPage(*remove_);
}

// The sub page types are only forward-declared where CKorvendaPage is defined. Defining the
// destructor here, where they are complete, lets unique_ptr delete them.
CKorvendaPage::~CKorvendaPage() = default;

void CKorvendaPage::onInit() {
  CFromToControls(*this).init(korvendaPosition(record_.titlePosition));
  // These boxes have to be filled before updateRules runs, because it copies four of them into the
  // record. Called earlier, it would replace the stored switches with whatever the unfilled boxes
  // show.
  setChecked(extractTitleCheck, record_.useExtractTitle);
  setChecked(staticLinkCheck, record_.useStaticLink);
  setChecked(groupCheck, record_.useGroup);
  setChecked(skinCheck, record_.useSkin);
  setChecked(vectorizeCheck, record_.vectorize);
  setChecked(archiveCheck, record_.displayArchive);
  setChecked(intoArchiveCheck, record_.displayIntoArchive);
  setText(titleEdit, record_.title);
  setText(staticLinkEdit, QString::number(record_.staticLinkId));
  setText(groupEdit, QString::number(record_.groupId));
  setText(skinEdit, QString::number(record_.skinId));
  updateRules();
}

void CKorvendaPage::updateRules() {
  record_.useExtractTitle = checked(extractTitleCheck);
  record_.useStaticLink = checked(staticLinkCheck);
  record_.useGroup = checked(groupCheck);
  record_.useSkin = checked(skinCheck);
  CFromToControls group(*this);
  group.update();
  // Comes after update so that the check box decides last whether the group can be used.
  group.enable(record_.useExtractTitle);
  setEnabled(staticLinkEdit, record_.useStaticLink);
  setEnabled(groupEdit, record_.useGroup);
  setEnabled(skinEdit, record_.useSkin);
}

bool CKorvendaPage::onKillActive() {
  // The position is checked and stored only while title extraction is on, so leftovers in the
  // disabled fields cannot cause a refusal.
  if (record_.useExtractTitle) storeKorvendaPosition(*this, record_.titlePosition);
  record_.vectorize = checked(vectorizeCheck);
  record_.displayArchive = checked(archiveCheck);
  record_.displayIntoArchive = checked(intoArchiveCheck);
  // A title longer than maxTitleLength is cut without a message.
  record_.title = text(titleEdit).left(actions::korvendaStruct::maxTitleLength);
  // The three ids are stored even when their Use box is off, so a number survives being switched
  // off and on again.
  record_.staticLinkId = actions::leadingNumber(text(staticLinkEdit));
  record_.groupId = actions::leadingNumber(text(groupEdit));
  record_.skinId = actions::leadingNumber(text(skinEdit));
  return true;
}

// Copies what the record holds at this moment. Title, ids and list choices get there through each
// page's onKillActive, so that has to run first. A page that was never opened keeps its values,
// since the record began as a copy of the settings.
void CKorvendaPage::onOK() { settings_ = record_; }

CKorvendaLanguagePage::CKorvendaLanguagePage(actions::korvendaStruct& record)
    : CToolTipPage(pageIdLanguage, QStringLiteral("Language"),
                   withPositionGroup({{useRadio, ControlKind::radio, QStringLiteral("Use")},
                                      {languageCombo, ControlKind::combo, QStringLiteral("Language")},
                                      {extractRadio, ControlKind::radio, QStringLiteral("Extract from filename")}},
                                     QStringLiteral("Extract from filename"))),
      record_(record) {}

void CKorvendaLanguagePage::onInit() {
  ControlState& languages = control(languageCombo);
  languages.items = actions::korvendaLanguages();
  // The stored language is an index into the list. One outside it, such as 5 in a list of five,
  // shows as no selection (-1), because the last valid index is 4.
  languages.current = record_.language >= 0 && record_.language < languages.items.size() ? record_.language : -1;
  setChecked(extractRadio, record_.useExtractLanguage);
  // The two radios are written as opposites, and updateRules reads only extractRadio back.
  setChecked(useRadio, !record_.useExtractLanguage);
  CFromToControls(*this).init(korvendaPosition(record_.languagePosition));
  updateRules();
}

void CKorvendaLanguagePage::updateRules() {
  record_.useExtractLanguage = checked(extractRadio);
  setEnabled(languageCombo, !record_.useExtractLanguage);
  CFromToControls group(*this);
  group.update();
  group.enable(record_.useExtractLanguage);
}

bool CKorvendaLanguagePage::onKillActive() {
  // As on the main page, the position is stored only when it is in use.
  if (record_.useExtractLanguage) storeKorvendaPosition(*this, record_.languagePosition);
  // With nothing selected the stored language stays, so an index the list does not cover survives
  // opening and leaving the page.
  if (control(languageCombo).current >= 0) record_.language = control(languageCombo).current;
  return true;
}

CKorvendaTimestampPage::CKorvendaTimestampPage(actions::korvendaStruct& record, int pageId)
    : CToolTipPage(pageId, pageId == pageIdRemove ? QStringLiteral("Remove") : QStringLiteral("From"), timestampControls(pageId)),
      record_(record) {}

// Picks the half of the record this page edits. The other methods go through it, which lets one
// class serve both pages.
actions::timestampStruct& CKorvendaTimestampPage::time() { return removal() ? record_.removeAt : record_.publishFrom; }

void CKorvendaTimestampPage::onInit() {
  actions::timestampStruct& t = time();
  ControlState& hours = control(hourCombo);
  hours.items.clear();
  // The list index is the hour itself, padded to two digits: index 7 shows as 07:00.
  for (int hour = 0; hour < 24; ++hour) hours.items << QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
  // An hour outside the list is moved to the nearest entry, so 24 becomes 23 and is stored that
  // way when the page is left.
  hours.current = std::clamp(t.hour, 0, 23);
  ControlState& days = control(dayCombo);
  days.items = {QStringLiteral("Any day"), QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday")};
  // Days are stored one lower than their list index: -1 is Any day at index 0, 0 is Sunday at
  // index 1 and 6 is Saturday at index 7. onKillActive subtracts the 1 again.
  days.current = std::clamp(t.day + 1, 0, 7);
  setText(addHoursEdit, QString::number(t.addHours));
  // The type is the radio's offset from extractRadio (1371), so type 2 checks atRadio (1373). The
  // clamp makes sure that one of the three radios is checked, and updateRules stores the clamped
  // value.
  const int type = std::clamp(t.type, 0, 2);
  for (int radio = extractRadio; radio <= atRadio; ++radio) setChecked(radio, radio == extractRadio + type);
  // Extraction stays checked where it was chosen before, but is not offered anew.
  setEnabled(extractRadio, false);
  CFromToControls(*this).init(korvendaPosition(t.position));
  if (removal()) setChecked(deleteCheck, record_.deleteOnUnpublish);
  updateRules();
}

void CKorvendaTimestampPage::updateRules() {
  actions::timestampStruct& t = time();
  for (int radio = extractRadio; radio <= atRadio; ++radio) {
    // The inverse of the mapping in onInit: radio 1372 gives type 1. The timestampStruct constants
    // compared below have to agree with these offsets.
    if (checked(radio)) t.type = radio - extractRadio;
  }
  // On the Remove page the type immediately is the radio labelled Never, and without a removal
  // time the delete choice is disabled.
  if (removal()) setEnabled(deleteCheck, t.type != actions::timestampStruct::immediately);
  CFromToControls group(*this);
  group.update();
  // Position and added hours belong to extraction from the file name, hour and day to the At
  // choice; with the middle radio both sets are disabled.
  group.enable(t.type == actions::timestampStruct::fromFileName);
  setEnabled(extractRadio, false);
  setEnabled(addHoursEdit, t.type == actions::timestampStruct::fromFileName);
  setEnabled(hourCombo, t.type == actions::timestampStruct::atHour);
  setEnabled(dayCombo, t.type == actions::timestampStruct::atHour);
}

bool CKorvendaTimestampPage::onKillActive() {
  actions::timestampStruct& t = time();
  // Position fields are checked only when the time comes from the file name. Day, hour and added
  // hours are stored for every type, so they are still there if the user switches back later.
  if (t.type == actions::timestampStruct::fromFileName) storeKorvendaPosition(*this, t.position);
  t.day = control(dayCombo).current - 1;
  // A list without a selection (-1) is stored as hour 0.
  t.hour = std::max(0, control(hourCombo).current);
  t.addHours = actions::leadingNumber(text(addHoursEdit));
  if (removal()) record_.deleteOnUnpublish = checked(deleteCheck);
  return true;
}

int editKorvendaSettings(KeptAttributes& attributes, SubDialogs& dialogs) {
  // A new action has no settings yet: it starts at the record's defaults
  // (published at once, never removed), not at what missing numbers read as.
  actions::korvendaStruct settings =
      attributes.empty() ? actions::korvendaStruct{} : actions::korvendaStruct::fromAttributes(attributes);
  // The sheet keeps a reference to the local settings, which is declared first and therefore
  // outlives it.
  CKorvendaPage sheet(settings);
  const int result = dialogs.run(sheet);
  // The sheet's onOK has changed only the local copy, so this is the step that makes the edit
  // last. After a cancel the attributes are untouched, and a new action's attributes stay empty,
  // so it starts from the defaults again next time.
  if (result == IDOK) settings.writeTo(attributes);
  return result;
}

}  // namespace dialogs
