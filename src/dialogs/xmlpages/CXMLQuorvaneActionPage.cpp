/*
 * Settles whether an AXMLQuorvane action takes project, project group and item code from the XML,
 * the file name or a lookup. The constructor creates the work object, and the pages made by
 * makeKindPage edit that same object through this sheet. updateRules runs the base page's rules,
 * reads the radios into setPc and setItemCode, and goes on to applyProjectRule, which ends in
 * applyCreateGroupRule when the group can still be chosen here. The order matters, because later
 * steps override the enabling done by earlier ones.
 */
#include "actions/quorvane/AXMLQuorvane.h"
#include "dialogs/xmlpages/XmlActionPages.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/TemplateNode.h"

namespace dialogs {

namespace {

// `setpc` values beyond "none": by radio, 1071 + the value.
constexpr int projectRadioBase = 1071;
// setItemCode is the radio's id minus this base, with 0 kept for noItemCodeRadio.
constexpr int itemCodeRadioBase = 1078;
// From "Use existing itemcode/projectcode combination" on, the project
// (and so its group) comes from elsewhere.
constexpr int firstProjectFromElsewhere = 4;

}  // namespace

CXMLQuorvaneActionPage::CXMLQuorvaneActionPage(FlowNode& context, ActionSheetHost& host)
    : CActionPage(context, std::make_unique<actions::AXMLQuorvane>(), pageIdXml,
                  {{createGroupCheck, ControlKind::check, QStringLiteral("Create project group that does exist in parent folder")},
                   {0, ControlKind::group, QStringLiteral("Project")},
                   {noProjectRadio, ControlKind::radio, QStringLiteral("Do not set project (xml must contain project code)")},
                   {fileNameProjectRadio, ControlKind::radio, QStringLiteral("Use Project set in filename")},
                   {existingItemRadio, ControlKind::radio, QStringLiteral("Use existing itemcode/projectcode combination")},
                   {lookUpRadio, ControlKind::radio, QStringLiteral("Look up projectcode in Vandrel db")},
                   {0, ControlKind::group, QStringLiteral("Item code")},
                   {noItemCodeRadio, ControlKind::radio, QStringLiteral("Do not set item code (xml must contain item code)")},
                   {fileNameItemCodeRadio, ControlKind::radio, QStringLiteral("Use item code set in filename")}},
                  host) {}

// The cast holds because the constructor hands an AXMLQuorvane to the base page as its work.
actions::AXMLQuorvane& CXMLQuorvaneActionPage::action() { return static_cast<actions::AXMLQuorvane&>(work()); }

std::unique_ptr<CToolTipPage> CXMLQuorvaneActionPage::makeKindPage(ActionSheetPage page) {
  // Both pages refer back to this sheet and its work, so they must not outlive it.
  if (page == ActionSheetPage::style) return std::make_unique<CStylePage>(*this);
  if (page == ActionSheetPage::storeItemcode) return std::make_unique<CStoreItemcodePage>(*this);
  return nullptr;
}

void CXMLQuorvaneActionPage::onInit() {
  actions::AXMLQuorvane& a = action();
  setChecked(createGroupCheck, a.createProjectGroup);
  const filenameTemplateType* definition = fileTemplate().filenameTemplate;
  // A template without a filename definition counts as giving no group, which later disables
  // templateGroupRadio.
  templateGivesGroup_ = definition && definition->settings.pgcheck;
  for (int radio = noProjectRadio; radio <= lookUpRadio; ++radio) {
    // A setPc of 4 checks radio 1071 + 4 = 1075; 0 has no such id and is matched to noProjectRadio
    // by itself.
    setChecked(radio, radio == (a.setPc == 0 ? noProjectRadio : projectRadioBase + a.setPc));
  }
  setChecked(noItemCodeRadio, a.setItemCode == 0);
  // A nonzero value that fits no radio leaves both item code radios unchecked, and updateRules
  // then stores 0.
  setChecked(fileNameItemCodeRadio, a.setItemCode != 0 && itemCodeRadioBase + a.setItemCode == fileNameItemCodeRadio);
  // updateRules and applyCreateGroupRule copy the controls above back into the action, so they are
  // filled before the base page takes over.
  CActionPage::onInit();
}

void CXMLQuorvaneActionPage::onProcessModeChanged(int radioId) {
  CActionPage::onProcessModeChanged(radioId);
  // Runs after the base handler so that this rule has the last word on createGroupCheck.
  applyCreateGroupRule();
}

void CXMLQuorvaneActionPage::applyCreateGroupRule() {
  actions::AXMLQuorvane& a = action();
  // With setProjectGroup 3 and setPc 3 a group may be created; with setProjectGroup 1 it may not,
  // and createProjectGroup is stored as false even if the box is still checked.
  const bool allowed = (a.setProjectGroup == 0 || a.setProjectGroup == 3) && a.setPc < firstProjectFromElsewhere;
  setEnabled(createGroupCheck, allowed);
  a.createProjectGroup = allowed && checked(createGroupCheck);
  // The parent of the group to create is chosen with the group button.
  if (a.createProjectGroup) {
    setEnabled(groupButton, true);
    setEnabled(groupName, true);
  }
}

void CXMLQuorvaneActionPage::applyProjectRule() {
  actions::AXMLQuorvane& a = action();
  // The flag is derived from setPc and rewritten on each pass, so setting it elsewhere has no
  // lasting effect.
  if (a.setPc == 3) {
    a.flags &= ~unsigned(actions::capNoProjectCodeTemplate);
  } else {
    a.flags |= actions::capNoProjectCodeTemplate;
  }
  const bool groupOn = a.setPc < firstProjectFromElsewhere;
  for (int id : {noGroupRadio, setGroupRadio, prefixGroupRadio, templateGroupRadio, createGroupCheck}) setEnabled(id, groupOn);
  setEnabled(groupButton, groupOn && a.setProjectGroup == 1);
  setEnabled(groupName, groupOn && a.setProjectGroup == 1);
  if (!groupOn) return;
  // Narrows the loop above, which enabled this radio without looking at the template.
  setEnabled(templateGroupRadio, templateGivesGroup_);
  // Must come after the group button and name are set: with setProjectGroup 0 they were just
  // disabled, and a checked create box enables them again.
  applyCreateGroupRule();
}

void CXMLQuorvaneActionPage::updateRules() {
  CActionPage::updateRules();
  actions::AXMLQuorvane& a = action();
  for (int radio = noProjectRadio; radio <= lookUpRadio; ++radio) {
    // Reverses the mapping in onInit; with no radio checked, setPc keeps its value.
    if (checked(radio)) a.setPc = radio == noProjectRadio ? 0 : radio - projectRadioBase;
  }
  a.setItemCode = checked(fileNameItemCodeRadio) ? fileNameItemCodeRadio - itemCodeRadioBase : 0;
  applyProjectRule();
}

QString CXMLQuorvaneActionPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case noGroupRadio:
      return QStringLiteral("Vandrel checks that there is a valid id or name attribute in each project_group element in "
                            "the xml file");
    case noProjectRadio:
      return QStringLiteral("Project must be set in XML");
    case fileNameProjectRadio:
      return QStringLiteral("Projectcode extracted from filename will be sused as project");
    case existingItemRadio:
      return QStringLiteral("An itemcode in the XML will be matched to the first identical itemcode in Vandrel using the "
                            "latters project");
    case lookUpRadio:
      return QStringLiteral("Lookup projectcode in Vandrel db - if itemcode exists is more than 1 project all pages are "
                            "updated");
    default:
      return CActionPage::getToolTipText(controlId);
  }
}

}  // namespace dialogs
