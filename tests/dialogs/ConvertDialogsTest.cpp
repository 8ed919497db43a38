// The convert page and the convert types' dialogs and sheets without
// widgets: the page's type rules, each dialog's refusals and stored texts,
// and that nothing reaches the action before OK.
#include "ScriptedSubDialogs.h"

#include "actions/AConvert.h"
#include "actions/ActionNodeXml.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/convert/CConvertActionPage.h"
#include "dialogs/convert/ConvertDialogs.h"
#include "dialogs/convert/CPdfProfilePage.h"
#include "dialogs/convert/ConvertSheets.h"
#include "dialogs/forms/DialogRunner.h"
#include "dialogs/pitstop/PitstopDialogs.h"
#include "dialogs/prefixes/CPrefixListDlg.h"
#include "dialogs/prefixes/CPrefixPropertiesDlg.h"
#include "app/CWException.h"
#include "dialogs/convert/PitstopSheet.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "model/settings/PitstopSettings.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "model/settings/MetaFields.h"
#include "model/settings/RootSettings.h"
#include "model/xml/CSave.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using namespace dialogs;
using actions::AConvert;
using testsupport::refusal;

// Answers the dialogs that go through the host's runner with Cancel. The sub dialogs of the
// convert editors take another way, through ScriptedSubDialogs, where a test supplies a step for
// each one it wants to play.
struct ConvertNoDialogs final : DialogRunner {
  int run(QDialog&) override { return IDCANCEL; }
};

// Holds the model, the host and the scripted sub dialogs for the convert tests. The member order
// matters: the host is built from references to the members declared above it. The folder and
// template pointers refer to nodes reached through the model.
struct ConvertFixture {
  FlowModel model;
  MetaFieldList fields;
  RootSettings settings;
  ConvertNoDialogs runner;
  testsupport::ScriptedSubDialogs sub;
  ActionSheetHost host{model, fields, settings, runner, sub.scripted};
  QTemporaryDir disk;
  FolderNode* in;
  FolderNode* out;
  FolderNode* other;
  templateType* fileTemplate;
  // Stands outside the flow and is meant for dialogs that edit an action directly. Tests that need
  // a template and a destination around the action use addConvert() instead.
  AConvert action;

  ConvertFixture() {
    fields.makeBuiltIns();
    // Real folders: an action sheet's OK offers to make a destination that is missing.
    for (const char* name : {"in", "out", "other"}) QDir(disk.path()).mkpath(QLatin1String(name));
    in = &model.newFolder(disk.filePath(QStringLiteral("in/")));
    out = &model.newFolder(disk.filePath(QStringLiteral("out/")));
    other = &model.newFolder(disk.filePath(QStringLiteral("other/")));
    auto& flow = static_cast<FlowGroup&>(addFlowNode(model.root(), std::make_unique<FlowGroup>()));
    // Only the in folder is put into the flow; out and other are known to the model but belong to
    // no flow group.
    addFlowNode(flow, *in);
    in->flowLink = &flow;
    fileTemplate = &static_cast<templateType&>(addFlowNode(*in, std::make_unique<templateType>()));
    host.subDialogs = &sub;
    // Choosing a folder always gives the third folder, which differs from the source and from the
    // destination set by addConvert(). A folder choice that wrongly reached the action would
    // therefore be seen.
    host.chooseFolder = [this](FolderNode*, int) { return other; };
    host.distillerProfiles = [] { return QStringList{QStringLiteral("Press"), QStringLiteral("Screen")}; };
    // The tests rely on this order: the first preset is index 0, "[Press Quality]" index 1.
    host.pdfPresets = [] { return QStringList{QStringLiteral("[High Quality Print]"), QStringLiteral("[Press Quality]")}; };
  }

  ConvertEditors editors() { return {host, sub}; }

  // Each call adds a further action to the template and returns it in place, so its address can be
  // compared and its settings read after a dialog has run.
  AConvert& addConvert(ConvertType type) {
    auto& added = static_cast<AConvert&>(addFlowNode(*fileTemplate, std::make_unique<AConvert>()));
    added.setConversion(type);
    added.destinationFolder = out;
    return added;
  }
};

// Turns the action into the text of its XML, so that two states can be compared in one step. What
// the writer leaves out is not compared; tests that need such a field check it separately.
QString convertAttributes(const actions::ActionNode& action) {
  CSave out;
  actions::writeActionXml(action, out);
  return out.text();
}

// Runs `dialog` as its form would: init, then `fill`, then OK; the refusal's text.
template <class Dialog>
QString convertOkWith(Dialog& dialog, const std::function<void(Dialog&)>& fill) {
  // The rules run once after init and again after the fill, so onOK() meets the enabled states
  // that belong to the filled values. An empty result means that OK was accepted.
  dialog.onInit();
  dialog.updateRules();
  fill(dialog);
  dialog.updateRules();
  return refusal([&] { dialog.onOK(); });
}

// Runs the queued deliveries until the page has InDesign's answer.
bool presetsArrived(const CPdfProfilePage& page) {
  // The answer comes through the GUI thread's event queue, and no event loop runs in a test, so
  // the events have to be processed between the looks at waiting(). The result is false if the
  // page is still waiting when eventually() gives up.
  return testsupport::eventually([&] {
    QCoreApplication::processEvents();
    return !page.waiting();
  });
}

// A combo position is also the number of the convert type, so choosing entry 3 gives convertType
// 3. updateRules() carries the choice into the working copy, renames the action and decides on the
// properties button.
TEST(ConvertPage, TheTypeNamesTheActionAndEnablesPropertiesOnlyForTypesWithSettings) {
  ConvertFixture f;
  CConvertActionPage page(*f.fileTemplate, f.host);
  page.buildPages();
  page.onInit();
  ASSERT_EQ(page.control(CConvertActionPage::typeCombo).items.size(), 20);
  EXPECT_EQ(page.control(CConvertActionPage::typeCombo).items[13], QStringLiteral("Create PDF from InDesign document"));
  // Types 14 and 19 stand for those without settings and type 3 for those with them, so the button
  // has to go from disabled to enabled on the same page.
  for (const auto& [type, name, enabled] : {std::tuple{14, "Convert - Compare earlier version", false},
                                           std::tuple{19, "Convert - Encrypt PDF", false},
                                           std::tuple{3, "Convert - Render", true}}) {
    page.control(CConvertActionPage::typeCombo).current = type;
    page.updateRules();
    EXPECT_EQ(page.work().convertType, type);
    EXPECT_EQ(page.work().name, QString::fromLatin1(name));
    EXPECT_EQ(page.control(CConvertActionPage::propertiesButton).enabled, enabled) << type;
  }
}

// Changing the type replaces the type's own settings but keeps what belongs to the action in
// general. The destination and the arrow points must survive, the split dialog must open with its
// defaults, and the stored action must still be a render with separations.
TEST(ConvertPage, AChangedTypeOpensItsSettingsWithDefaultsAndKeepsTheDestinationAndArrows) {
  ConvertFixture f;
  AConvert& stored = f.addConvert(ConvertType::render);
  stored.typeSettings<actions::RenderSettings>().type = actions::RenderType::separations;
  stored.flowPoints = {1, 2, 3, 4};
  CConvertActionPage page(stored, f.host);
  page.buildPages();
  page.onInit();
  page.control(CConvertActionPage::typeCombo).current = int(ConvertType::splitPdf);
  page.updateRules();
  // Stays -1 if the step below is never run, so a dialog that did not open cannot pass for one
  // showing engine 2.
  int shown = -1;
  f.sub.steps.push_back([&](ControlFields& dialog) {
    shown = dialog.control(CSplitPropertiesDlg::engineCombo).current;
    return IDCANCEL;
  });
  page.onCommand(CConvertActionPage::propertiesButton);
  EXPECT_EQ(f.sub.opened, QStringList{QStringLiteral("Split properties")});
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(page.work().destinationFolder, f.out);
  EXPECT_EQ(page.work().flowPoints, (std::array<int, 4>{1, 2, 3, 4}));
  EXPECT_EQ(stored.typeSettings<actions::RenderSettings>().type, actions::RenderType::separations);
  // The working copy no longer holds settings of the old type, so asking for them gives a null
  // pointer.
  EXPECT_EQ(static_cast<const AConvert&>(page.work()).typeSettingsIf<actions::RenderSettings>(), nullptr);
}

// The dialog checks its fields in a fixed order and reports the first bad one. The first case has
// a bad zoom, quality and frame percentage together, and the zoom is the one named.
TEST(ConvertDialogs, RenderSwfRefusesTheZoomFirstAndAQualityOutOfRange) {
  ConvertFixture f;
  f.action.setConversion(ConvertType::renderSwf);
  CRenderSwfDlg zoom(f.action);
  EXPECT_EQ(convertOkWith<CRenderSwfDlg>(zoom, [](auto& d) {
              d.setText(CRenderSwfDlg::zoomEdit, QStringLiteral("-1"));
              d.setText(CRenderSwfDlg::qualityEdit, QStringLiteral("150"));
              d.setText(CRenderSwfDlg::framePctEdit, QStringLiteral("101"));
            }),
            QStringLiteral("Zoom should be a positive number"));
  CRenderSwfDlg quality(f.action);
  EXPECT_EQ(convertOkWith<CRenderSwfDlg>(quality, [](auto& d) { d.setText(CRenderSwfDlg::qualityEdit, QStringLiteral("150")); }),
            QStringLiteral("JPEG quality should be a number between 1 and 100"));
  // The refused dialog had 150 in its field; the action still has its 85, so nothing is stored on
  // a refusal.
  EXPECT_EQ(f.action.quality, 85);
  CRenderSwfDlg frame(f.action);
  EXPECT_EQ(convertOkWith<CRenderSwfDlg>(frame, [](auto& d) { d.setText(CRenderSwfDlg::singleFrameEdit, QStringLiteral("21")); }),
            QStringLiteral("Single frame position must number between 0 and 20"));
  CRenderSwfDlg good(f.action);
  EXPECT_EQ(convertOkWith<CRenderSwfDlg>(good, [](auto& d) { d.setText(CRenderSwfDlg::singleFrameEdit, QStringLiteral("4")); }),
            QString());
  // The field is typed in units of a thousand: 4 becomes 4000. Typing 21 went over the upper limit
  // of 20 above.
  EXPECT_EQ(f.action.typeSettings<actions::SwfRenderSettings>().singleFrameDelay, 4000);
}

// The ending is added unless the name already ends in ".zip", in capitals or not. The dot counts,
// so "zip" becomes "zip.zip", while ".zip" stays as it is.
TEST(ConvertDialogs, ZipNamesEndInZipAndADelayOutOfRangeKeepsTheOldOne) {
  for (const auto& [typed, stored] : {std::pair{"archive", "archive.zip"}, std::pair{"data.ZIP", "data.ZIP"},
                                      std::pair{"zip", "zip.zip"}, std::pair{".zip", ".zip"}}) {
    ConvertFixture f;
    f.action.setConversion(ConvertType::zipFiles);
    CZipDlg dialog(f.action);
    EXPECT_EQ(convertOkWith<CZipDlg>(dialog, [&](auto& d) {
                d.setText(CZipDlg::nameEdit, QString::fromLatin1(typed));
                // 121 is just over the limit. It does not refuse OK; the name is stored and the
                // delay keeps its earlier value of 300000.
                d.setText(CZipDlg::delayEdit, QStringLiteral("121"));
              }),
              QString());
    EXPECT_EQ(f.action.filePath, QString::fromLatin1(stored));
    EXPECT_EQ(f.action.zipDelay, 300000);
  }
  ConvertFixture f;
  f.action.setConversion(ConvertType::zipFiles);
  CZipDlg dialog(f.action);
  dialog.onInit();
  EXPECT_EQ(dialog.text(CZipDlg::nameEdit), QStringLiteral("$filetitle.zip"));
  EXPECT_EQ(dialog.text(CZipDlg::delayEdit), QStringLiteral("5"));
  dialog.setText(CZipDlg::delayEdit, QStringLiteral("120"));
  dialog.onOK();
  // The field holds minutes and the action milliseconds: the upper limit 120 is stored as 7200000,
  // and the default 5 shown above is 300000.
  EXPECT_EQ(f.action.zipDelay, 120 * 60000);
}

// The two fields make sense for picture formats only. The entries are found by their text, so the
// test does not depend on their order in the combo.
TEST(ConvertDialogs, SaveAsEnablesResolutionAndSizeOnlyForImages) {
  ConvertFixture f;
  f.action.setConversion(ConvertType::acrobatSaveAs);
  CAcrobatSaveAsDlg dialog(f.action);
  dialog.onInit();
  auto& combo = dialog.control(CAcrobatSaveAsDlg::typeCombo);
  for (const auto& [name, image] : {std::pair{"PNG (.png)", true}, std::pair{"PostScript (.ps)", false}}) {
    combo.current = int(combo.items.indexOf(QString::fromLatin1(name)));
    // indexOf() gives -1 for a text that is not in the list; stopping here keeps a renamed entry
    // from being tested as "nothing selected".
    ASSERT_GE(combo.current, 0) << name;
    dialog.updateRules();
    EXPECT_EQ(dialog.control(CAcrobatSaveAsDlg::dpiEdit).enabled, image) << name;
    EXPECT_EQ(dialog.control(CAcrobatSaveAsDlg::maxSizeEdit).enabled, image) << name;
  }
}

// The first dialog is confirmed untouched and refused, since the action names no program yet. The
// second gets its path from the browse button, which takes the scripted answer.
TEST(ConvertDialogs, ExternalProgramNeedsAnExistingProgramAndKeepsTheCommandAsTyped) {
  ConvertFixture f;
  CExternalProgramDlg none(f.action, f.editors());
  EXPECT_EQ(convertOkWith<CExternalProgramDlg>(none, [](auto&) {}), QStringLiteral("Please select an external program"));
  f.sub.scripted.answers.push_back(QStringLiteral("/bin/echo"));
  CExternalProgramDlg chosen(f.action, f.editors());
  EXPECT_EQ(convertOkWith<CExternalProgramDlg>(chosen, [](auto& d) {
              d.onCommand(CExternalProgramDlg::browseButton);
              d.setText(CExternalProgramDlg::commandEdit, QStringLiteral("$in; rm -rf $out"));
            }),
            QString());
  EXPECT_EQ(f.action.filePath, QStringLiteral("/bin/echo"));
  // The text is kept exactly as typed and is also split at the spaces. "$in; rm -rf $out" gives
  // the four words "$in;", "rm", "-rf" and "$out", with the semicolon as a part of the first.
  EXPECT_EQ(f.action.commandLine, QStringLiteral("$in; rm -rf $out"));
  // One argument per word: no shell sees the ";".
  EXPECT_EQ(f.action.commandArguments.size(), 4);
}

// Too long a script is no refusal: the user gets a message, OK goes on, and the text is cut. Of
// 10000 characters typed, 9998 are stored.
TEST(ConvertDialogs, ALongScriptIsCutAfterItsMessage) {
  ConvertFixture f;
  f.action.setConversion(ConvertType::executeScript);
  CExecuteScriptDlg dialog(f.action, f.editors());
  EXPECT_EQ(convertOkWith<CExecuteScriptDlg>(dialog, [](auto& d) { d.setText(CExecuteScriptDlg::scriptEdit, QString(10000, u'x')); }),
            QString());
  EXPECT_EQ(f.sub.scripted.messages, QStringList{QStringLiteral("Script too long has been truncated")});
  EXPECT_EQ(f.action.typeSettings<actions::ScriptSettings>().text, QString(9998, u'x'));
}

// The minutes field belongs to the wait radio, which is on for a new action, and closes when the
// project radio takes over. Both radios are set by hand because setChecked() does not clear the
// other one.
TEST(ConvertDialogs, MergeOpensWithThePartsCheckForANewActionAndRadiosEnableTheMinutes) {
  ConvertFixture f;
  f.action.setConversion(ConvertType::mergePdfs);
  CMergePdfDlg dialog(f.action);
  dialog.onInit();
  dialog.updateRules();
  EXPECT_TRUE(dialog.checked(CMergePdfDlg::partsOnlyCheck));
  EXPECT_TRUE(dialog.control(CMergePdfDlg::minutesEdit).enabled);
  dialog.setChecked(CMergePdfDlg::waitRadio, false);
  dialog.setChecked(CMergePdfDlg::projectRadio, true);
  dialog.updateRules();
  EXPECT_FALSE(dialog.control(CMergePdfDlg::minutesEdit).enabled);
  dialog.setChecked(CMergePdfDlg::partsOnlyCheck, false);
  dialog.onOK();
  EXPECT_EQ(f.action.typeSettings<actions::MergePdfsSettings>().type, 2);
  // The check box and the stored flag are opposites: a cleared parts check is stored as
  // useWholeFileName true.
  EXPECT_TRUE(f.action.typeSettings<actions::MergePdfsSettings>().useWholeFileName);
}

// The stored name is looked up without regard to case, so "screen" selects "Screen" at index 1. A
// name that is not in the list is reported with the name itself.
TEST(ConvertDialogs, DistillerChoosesTheStoredProfileOrSaysItIsMissing) {
  ConvertFixture f;
  f.action.filePath = QStringLiteral("screen");
  CDistillerDlg found(f.action, f.editors());
  found.onInit();
  EXPECT_EQ(found.control(CDistillerDlg::profileCombo).current, 1);
  f.action.filePath = QStringLiteral("Gone");
  CDistillerDlg missing(f.action, f.editors());
  missing.onInit();
  EXPECT_EQ(f.sub.scripted.messages, QStringList{QStringLiteral("Profile not found Gone")});
  // Takes away the source of the profiles itself. The action still names "Gone", but the message
  // is now about the empty list and not about the name.
  f.host.distillerProfiles = {};
  CDistillerDlg none(f.action, f.editors());
  none.onInit();
  EXPECT_EQ(f.sub.scripted.messages.last(), QStringLiteral("No distiller profiles found"));
}

// Every type's editor: controls changed, then Cancel, leaves the action as it was.
TEST(ConvertDialogs, CancelAfterChangesLeavesTheActionUntouchedForEveryType) {
  // Goes through the types by number and skips those without an editor, so a newly added type with
  // settings is covered without a change here.
  for (int type = 0; type < convertTypeCount; ++type) {
    if (!hasConvertSettings(type)) continue;
    ConvertFixture f;
    AConvert& action = f.addConvert(ConvertType(type));
    const QString before = convertAttributes(action);
    // Changes each control that has an id in as many ways as it allows: text, check and selection,
    // and then presses it if it is a button. The values need not make sense, as the dialog is
    // cancelled afterwards.
    const auto scramble = [&f](ControlFields& fields) {
      for (const ControlSpec& spec : fields.controls()) {
        if (spec.id == 0) continue;
        ControlState& state = fields.control(spec.id);
        state.text = QStringLiteral("7");
        state.checked = !state.checked;
        // An empty list is skipped; for the others the last entry is chosen, which differs from
        // the default when there are several.
        if (!state.items.isEmpty()) state.current = int(state.items.size()) - 1;
        // The compare sheet's properties button is left out here. The nested dialog behind it and
        // the cancelling of its values have a test of their own below.
        if (spec.kind == ControlKind::button && spec.id != CComparePdfPage::propertiesButton) fields.onCommand(spec.id);
      }
      fields.updateRules();
    };
    f.sub.steps.push_back([&](ControlFields& fields) {
      // Some types open a sheet with pages and others a single dialog, and one step has to serve
      // both. On a sheet, going to the next page leaves the previous one and so stores its
      // scrambled values in the working copy, which is exactly what Cancel has to drop.
      if (auto* sheet = dynamic_cast<CToolTipSheetPage*>(&fields)) {
        for (int page = 0; page < int(sheet->pages().size()); ++page) {
          // Scrambled values can keep a page from being left; the pages changed up to then are
          // enough for the comparison.
          if (!sheet->activate(page)) break;
          scramble(*sheet->pages()[std::size_t(page)]);
        }
      } else {
        scramble(fields);
      }
      return IDCANCEL;
    });
    runConvertSettings(action, f.editors());
    EXPECT_EQ(convertAttributes(action), before) << type;
    // Checked on its own in addition to the XML, since the browse buttons pressed above can choose
    // a folder.
    EXPECT_EQ(action.altDestinationFolder, nullptr) << type;
  }
}

// Two types share the downsample page at index 1. A quality of 0 holds the sheet on that page,
// while 1 is taken, and OK stores it without another page being opened first.
TEST(ConvertSheets, DownsampleRefusesAQualityOfZeroAndOkOnThePageStoresIt) {
  for (int type : {int(ConvertType::createPdf), int(ConvertType::compareImage)}) {
    ConvertFixture f;
    AConvert& action = f.addConvert(ConvertType(type));
    f.sub.steps.push_back([](ControlFields& fields) {
      auto& sheet = dynamic_cast<CToolTipSheetPage&>(fields);
      EXPECT_TRUE(sheet.activate(1));
      sheet.pages()[1]->setText(CDownsamplePage::qualityEdit, QStringLiteral("0"));
      // Here the refusal comes out of activate() as an exception, and the active page stays 1.
      EXPECT_EQ(refusal([&] { sheet.activate(0); }), QStringLiteral("JPEG quality must be a number between 0 and 100"));
      EXPECT_EQ(sheet.activePage(), 1);
      sheet.pages()[1]->setText(CDownsamplePage::qualityEdit, QStringLiteral("1"));
      return sheet.confirm() ? IDOK : IDCANCEL;
    });
    // runConvertSettings() returns what the step returned, so IDOK also shows that confirm()
    // accepted the sheet.
    EXPECT_EQ(runConvertSettings(action, f.editors()), IDOK);
    EXPECT_EQ(action.quality, 1) << type;
  }
}

// Two levels of working copies are involved: OK in the nested dialog writes to the sheet's copy,
// and Cancel in the sheet must then keep both that value and the chosen folder away from the
// action.
TEST(ConvertSheets, CompareEnablesPropertiesForImagecompareAndCancelDropsItsDialogsValues) {
  ConvertFixture f;
  AConvert& action = f.addConvert(ConvertType::compareImage);
  f.sub.steps.push_back([&f](ControlFields& fields) {
    auto& sheet = dynamic_cast<CComparePdfPage&>(fields);
    auto& combo = sheet.control(CComparePdfPage::compareCombo);
    combo.current = 0;
    sheet.updateRules();
    EXPECT_FALSE(sheet.control(CComparePdfPage::propertiesButton).enabled);
    combo.current = 1;
    sheet.updateRules();
    EXPECT_TRUE(sheet.control(CComparePdfPage::propertiesButton).enabled);
    // Added while the outer step is still running, so it is there when the properties button opens
    // the nested dialog two statements later.
    f.sub.steps.push_back([](ControlFields& dialog) {
      dialog.setText(CImageCompareDlg::opacityEdit, QStringLiteral("9"));
      // A step plays the part of the form: returning IDOK stores nothing by itself, so onOK() has
      // to be called before it.
      dynamic_cast<CToolTipDlg&>(dialog).onOK();
      return IDOK;
    });
    sheet.onCommand(CComparePdfPage::propertiesButton);
    EXPECT_EQ(sheet.work().typeSettings<actions::CompareImageSettings>().opacity, 9);
    sheet.onCommand(CComparePdfPage::browseButton);
    return IDCANCEL;
  });
  runConvertSettings(action, f.editors());
  // The action still has its default of 50, although the sheet's copy had 9 a moment before.
  EXPECT_EQ(action.typeSettings<actions::CompareImageSettings>().opacity, 50);
  EXPECT_EQ(action.typeSettings<actions::CompareImageSettings>().type, 0);
  EXPECT_EQ(action.altDestinationFolder, nullptr);
}

// With the switch off, the position fields are not checked. The text "a/b" would be refused as a
// position, but here the sheet closes without a message, and the switch is stored as off.
TEST(ConvertSheets, UncheckingMultiLanguageIsStoredEvenWithAnInvalidPosition) {
  ConvertFixture f;
  AConvert& action = f.addConvert(ConvertType::indesignPdf);
  action.typeSettings<actions::InDesignPdfSettings>().pageNames.multiLanguage = true;
  f.sub.steps.push_back([](ControlFields& fields) {
    auto& sheet = dynamic_cast<CToolTipSheetPage&>(fields);
    EXPECT_EQ(sheet.pages().size(), 3u);
    // The first page cannot be left before the presets have arrived, because it needs a selected
    // preset. Without this wait, going to page 2 would be refused.
    EXPECT_TRUE(presetsArrived(dynamic_cast<CPdfProfilePage&>(*sheet.pages()[0])));
    EXPECT_TRUE(sheet.activate(2));
    CToolTipPage& languages = *sheet.pages()[2];
    languages.setText(fromEdit, QStringLiteral("a/b"));
    languages.setChecked(CLanguagesPage::enableCheck, false);
    return sheet.confirm() ? IDOK : IDCANCEL;
  });
  EXPECT_EQ(runConvertSettings(action, f.editors()), IDOK);
  EXPECT_FALSE(action.typeSettings<actions::InDesignPdfSettings>().pageNames.multiLanguage);
  EXPECT_TRUE(f.sub.scripted.messages.isEmpty());
}

// A bad position with the switch on gives one message but does not hold the sheet. The sheet
// closes with OK, and the language switch keeps its stored value, false.
TEST(ConvertSheets, AnInvalidLanguagePositionIsReportedButTheSheetCloses) {
  ConvertFixture f;
  AConvert& action = f.addConvert(ConvertType::indesignPdf);
  f.sub.steps.push_back([](ControlFields& fields) {
    auto& sheet = dynamic_cast<CToolTipSheetPage&>(fields);
    EXPECT_TRUE(presetsArrived(dynamic_cast<CPdfProfilePage&>(*sheet.pages()[0])));
    EXPECT_TRUE(sheet.activate(2));
    CToolTipPage& languages = *sheet.pages()[2];
    languages.setChecked(CLanguagesPage::enableCheck, true);
    languages.setText(fromEdit, QStringLiteral("a/b"));
    return sheet.confirm() ? IDOK : IDCANCEL;
  });
  EXPECT_EQ(runConvertSettings(action, f.editors()), IDOK);
  EXPECT_FALSE(action.typeSettings<actions::InDesignPdfSettings>().pageNames.multiLanguage);
  EXPECT_EQ(f.sub.scripted.messages.size(), 1);
  // A valid one is stored with the switch.
  f.sub.steps.push_back([](ControlFields& fields) {
    auto& sheet = dynamic_cast<CToolTipSheetPage&>(fields);
    EXPECT_TRUE(presetsArrived(dynamic_cast<CPdfProfilePage&>(*sheet.pages()[0])));
    EXPECT_TRUE(sheet.activate(2));
    CToolTipPage& languages = *sheet.pages()[2];
    languages.setChecked(CLanguagesPage::enableCheck, true);
    languages.setText(fromEdit, QStringLiteral("_"));
    languages.setText(toEdit, QStringLiteral("."));
    return sheet.confirm() ? IDOK : IDCANCEL;
  });
  // The second run edits the same action. This time both texts are valid positions, so the switch
  // is stored and the from text appears in the XML as indlngidfrom.
  EXPECT_EQ(runConvertSettings(action, f.editors()), IDOK);
  EXPECT_TRUE(action.typeSettings<actions::InDesignPdfSettings>().pageNames.multiLanguage);
  EXPECT_TRUE(convertAttributes(action).contains(QStringLiteral("indlngidfrom=\"_\""))) << convertAttributes(action).toStdString();
}

// Names are split at the slash into groups and entries and shown without their ending. The tree is
// flat, with a parent index per row: row 1 is the group "Print", and rows 2 and 3 name it as their
// parent.
TEST(PitstopDialogs, TheProfileTreeGroupsNamesAndOkNeedsAProfile) {
  ConvertFixture f;
  PitstopResources resources;
  resources.profileNames = {QStringLiteral("Loose.ppp"), QStringLiteral("Print/Coated.ppp"),
                            QStringLiteral("Print/Uncoated.ppp"), QStringLiteral("Web/Screen.ppp")};
  resources.actionListNames = {QStringLiteral("Fix/Black.eal")};
  pitstopSettingsType record;
  record.profile = QStringLiteral("print/coated.ppp");
  // Several Action Lists are kept in one text with "?" between them, so this record starts with
  // two.
  record.actionLists = QStringLiteral("a.eal?b.eal");
  CPitstopSettingsDlg dialog(record, resources, f.sub);
  dialog.onInit();
  const ControlState& tree = dialog.control(CPitstopSettingsDlg::tree);
  EXPECT_EQ(tree.items, (QStringList{QStringLiteral("Loose"), QStringLiteral("Print"), QStringLiteral("Coated"),
                                     QStringLiteral("Uncoated"), QStringLiteral("Web"), QStringLiteral("Screen")}));
  EXPECT_EQ(tree.itemParents, (std::vector<int>{-1, -1, 1, 1, -1, 4}));
  // "print/coated.ppp" is found without regard to case at row 2. On OK the record takes the
  // spelling of the list.
  EXPECT_EQ(tree.current, 2);
  // Row 1 is a group and not a profile, so OK is refused although something is selected. The
  // refusal names the tree as the control concerned.
  dialog.control(CPitstopSettingsDlg::tree).current = 1;
  int code = 0;
  EXPECT_EQ(refusal([&] { dialog.onOK(); }, &code), QStringLiteral("Please select a PDF profile"));
  EXPECT_EQ(code, CPitstopSettingsDlg::tree);
  // Move the second Action List up, add one from the installation's list.
  dialog.control(CPitstopSettingsDlg::actionList).current = 1;
  dialog.updateRules();
  // The second of two lists is selected, and as the last one it cannot go further down.
  EXPECT_FALSE(dialog.control(CPitstopSettingsDlg::downButton).enabled);
  dialog.onCommand(CPitstopSettingsDlg::upButton);
  f.sub.steps.push_back([](ControlFields& list) {
    // The one list name "Fix/Black.eal" makes two rows, the group at 0 and the entry at 1.
    list.control(CPitstopActionListDlg::tree).current = 1;
    dynamic_cast<CToolTipDlg&>(list).onOK();
    return IDOK;
  });
  dialog.onCommand(CPitstopSettingsDlg::newButton);
  dialog.control(CPitstopSettingsDlg::tree).current = 2;
  EXPECT_EQ(refusal([&] { dialog.onOK(); }), QString());
  // The listed name, as the installation spells it, passes the check.
  EXPECT_EQ(record.profile, QStringLiteral("Print/Coated.ppp"));
  // Moving the second up gives b before a, and the list chosen in the nested dialog is added at
  // the end.
  EXPECT_EQ(record.actionLists, QStringLiteral("b.eal?a.eal?Fix/Black.eal"));
}

// Each of the two radios needs its own kind of choice. With no resources and nothing browsed both
// are refused, and the code moves from the tree to the path name with the radio.
TEST(PitstopDialogs, AnActionListMustBeChosenOrBrowsed) {
  ConvertFixture f;
  PitstopResources resources;
  QString name;
  CPitstopActionListDlg listed(name, resources, f.sub);
  listed.onInit();
  int code = 0;
  EXPECT_EQ(refusal([&] { listed.onOK(); }, &code), QStringLiteral("Please select an Action List"));
  EXPECT_EQ(code, CPitstopActionListDlg::tree);
  listed.setChecked(CPitstopActionListDlg::listedRadio, false);
  listed.setChecked(CPitstopActionListDlg::externalRadio, true);
  EXPECT_EQ(refusal([&] { listed.onOK(); }, &code), QStringLiteral("Please browse for an Action List"));
  EXPECT_EQ(code, CPitstopActionListDlg::pathName);
}

// The report and the error text each have an insert rule. The page at index 2 must change the
// error's rule and leave the report's at its default ".".
TEST(PitstopDialogs, TheErrorPageEditsTheErrorInsertRuleAndCancelKeepsTheAction) {
  ConvertFixture f;
  AConvert& action = f.addConvert(ConvertType::pitstopPreflight);
  const QString before = convertAttributes(action);
  // Used by both runs. The first calls it and then answers Cancel all the same, so even values
  // that confirm() has accepted must not reach the action; the second returns its IDOK.
  const auto fill = [](ControlFields& fields) {
    auto& sheet = dynamic_cast<CToolTipSheetPage&>(fields);
    EXPECT_TRUE(sheet.activate(2));
    CToolTipPage& error = *sheet.pages()[2];
    error.setText(atEdit, QStringLiteral("_"));
    error.setText(CPitstopErrorPage::errorEdit, QStringLiteral("-bad"));
    return sheet.confirm() ? IDOK : IDCANCEL;
  };
  f.sub.steps.push_back([&](ControlFields& fields) {
    fill(fields);
    return IDCANCEL;
  });
  runConvertSettings(action, f.editors());
  EXPECT_EQ(convertAttributes(action), before);
  f.sub.steps.push_back(fill);
  EXPECT_EQ(runConvertSettings(action, f.editors()), IDOK);
  EXPECT_EQ(action.typeSettings<pitstopSettingsType>().errorInsert.atText, QStringLiteral("_"));
  EXPECT_EQ(action.typeSettings<pitstopSettingsType>().reportInsert.atText, QStringLiteral("."));
  EXPECT_EQ(action.typeSettings<pitstopSettingsType>().errorText, QStringLiteral("-bad"));
}

// The page works directly on the action here, with no sheet and no copy between them, so the
// stored profile can be read as soon as onKillActive() has returned.
TEST(ConvertSheets, ThePdfProfilePageChoosesAPresetOrTheListAndSaysWhenInDesignFails) {
  struct Case {
    const char* name;
    const char* stored;     // pdfprofile before
    bool byPrefix;          // the list radio chosen
    int choose;             // the combo's selection before leaving (-2: as shown)
    int shown;              // what the combo showed
    const char* refusal;    // leaving the page
    const char* after;      // pdfprofile after OK
  };
  // A stored name is matched without regard to case and replaced by the listed spelling. A name
  // that is empty or not in the list shows the first preset. In prefix mode no preset is needed,
  // so -1 is accepted and the old name "gone" stays.
  const Case cases[] = {
      {"stored preset, case aside", "[press quality]", false, -2, 1, "", "[Press Quality]"},
      {"new action takes the first", "", false, -2, 0, "", "[High Quality Print]"},
      {"another chosen", "[press quality]", false, 0, 1, "", "[High Quality Print]"},
      {"nothing chosen", "", false, -1, 0, "Please select a valid PDF profile", ""},
      {"by prefix keeps the name", "gone", true, -1, 0, "", "gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConvertFixture f;
    AConvert& action = f.addConvert(ConvertType::indesignPdf);
    action.typeSettings<actions::InDesignPdfSettings>().pdfProfile = QString::fromLatin1(c.stored);
    CPdfProfilePage page(action, f.editors());
    page.onInit();
    ASSERT_TRUE(presetsArrived(page));
    page.updateRules();
    EXPECT_EQ(page.control(CPdfProfilePage::presetCombo).items.size(), 2);
    EXPECT_EQ(page.control(CPdfProfilePage::presetCombo).current, c.shown);
    page.setChecked(CPdfProfilePage::prefixRadio, c.byPrefix);
    page.setChecked(CPdfProfilePage::presetRadio, !c.byPrefix);
    page.setChecked(CPdfProfilePage::outputCheck, true);
    page.updateRules();
    EXPECT_EQ(page.control(CPdfProfilePage::prefixesButton).enabled, c.byPrefix);
    EXPECT_EQ(page.control(CPdfProfilePage::presetCombo).enabled, !c.byPrefix);
    // -2 leaves the combo as the page filled it, which tests the page's own choice; -1 is a real
    // value and clears the selection.
    if (c.choose != -2) page.control(CPdfProfilePage::presetCombo).current = c.choose;
    EXPECT_EQ(refusal([&] { page.onKillActive(); }), QString::fromLatin1(c.refusal));
    // For a refused row there is nothing stored to compare, so the rest is skipped.
    if (*c.refusal) continue;
    EXPECT_EQ(action.typeSettings<actions::InDesignPdfSettings>().pdfProfile, QString::fromLatin1(c.after));
    EXPECT_TRUE(action.typeSettings<actions::InDesignPdfSettings>().errorOutput);
    EXPECT_EQ(action.destinationPrefixes->usePrefix, c.byPrefix);
  }
  // InDesign that cannot be reached: said, and the page opens with an empty list.
  ConvertFixture f;
  // A failure ends the waiting just as a list does. The exception's text reaches the user with
  // "Error : " in front, and the combo stays empty.
  f.host.pdfPresets = []() -> QStringList { throw CWException(QStringLiteral("Could not init InDesign 1")); };
  AConvert& action = f.addConvert(ConvertType::indesignPdf);
  CPdfProfilePage page(action, f.editors());
  page.onInit();
  ASSERT_TRUE(presetsArrived(page));
  EXPECT_EQ(f.sub.scripted.messages, QStringList{QStringLiteral("Error : Could not init InDesign 1")});
  EXPECT_TRUE(page.control(CPdfProfilePage::presetCombo).items.isEmpty());
}

TEST(ConvertSheets, ThePdfProfilePageWaitsForInDesignOffTheGuiThread) {
  ConvertFixture f;
  std::promise<void> release;
  // Shared, because the lambda holding it must be copyable to be stored in the host's hook, and a
  // plain future can only be moved.
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> asked = false;
  f.host.pdfPresets = [released, &asked] {
    asked = true;
    released.wait();
    return QStringList{QStringLiteral("[Smallest File Size]"), QStringLiteral("[Press Quality]")};
  };
  QStringList shownTexts;
  f.host.messageWindow = [&](const QString& text) { shownTexts << text; };
  AConvert& action = f.addConvert(ConvertType::indesignPdf);
  action.typeSettings<actions::InDesignPdfSettings>().pdfProfile = QStringLiteral("[Press Quality]");
  CPdfProfilePage page(action, f.editors());
  int refreshed = 0;
  // The second of the three hooks counts how often the page asks its form to refresh; the other
  // two do nothing.
  page.setFormHooks({[] {}, [&] { ++refreshed; }, [](int) {}});
  // The page opens at once, says InDesign starts, and refuses to be left without a preset.
  page.onInit();
  page.updateRules();
  EXPECT_TRUE(page.waiting());
  EXPECT_EQ(shownTexts, QStringList{QStringLiteral("Starting InDesign")});
  EXPECT_TRUE(page.control(CPdfProfilePage::presetCombo).items.isEmpty());
  EXPECT_EQ(refusal([&] { page.onKillActive(); }), QStringLiteral("Please select a valid PDF profile"));
  // Waits until the worker has really asked, so the check after the next line is made during the
  // call and not before it has begun.
  ASSERT_TRUE(testsupport::eventually([&] { return asked.load(); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(page.waiting());
  // The list arrives later, through the GUI thread's events.
  release.set_value();
  ASSERT_TRUE(presetsArrived(page));
  // One delivery means one refresh. The empty text that follows "Starting InDesign" takes the
  // message away again.
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(shownTexts, (QStringList{QStringLiteral("Starting InDesign"), QString()}));
  EXPECT_EQ(page.control(CPdfProfilePage::presetCombo).items.size(), 2);
  // The stored name is second in this list, so the selection made on arrival is 1, and the page
  // that refused to be left before can now be left.
  EXPECT_EQ(page.control(CPdfProfilePage::presetCombo).current, 1);
  EXPECT_EQ(refusal([&] { page.onKillActive(); }), QString());
  EXPECT_EQ(action.typeSettings<actions::InDesignPdfSettings>().pdfProfile, QStringLiteral("[Press Quality]"));
  EXPECT_TRUE(f.sub.scripted.messages.isEmpty());
}

// Closing the page while the call still runs must neither refresh a form nor report the failure
// that arrives too late. The call ends with an exception here, so a late delivery would show up as
// a message.
TEST(ConvertSheets, ThePdfProfilePageClosedBeforeInDesignAnswersTouchesNothing) {
  ConvertFixture f;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> asked = false;
  f.host.pdfPresets = [released, &asked]() -> QStringList {
    asked = true;
    released.wait();
    throw CWException(QStringLiteral("Could not init InDesign 1"));
  };
  QStringList shownTexts;
  f.host.messageWindow = [&](const QString& text) { shownTexts << text; };
  AConvert& action = f.addConvert(ConvertType::indesignPdf);
  int refreshed = 0;
  // Declared outside the block because it must outlive the page: it is started just before the
  // page is destroyed and joined after that.
  std::thread answer;
  {
    CPdfProfilePage page(action, f.editors());
    page.setFormHooks({[] {}, [&] { ++refreshed; }, [](int) {}});
    page.onInit();
    ASSERT_TRUE(testsupport::eventually([&] { return asked.load(); }));
    // The form goes first; the page then waits for its thread, which ends when InDesign answers.
    page.setFormHooks({});
    // The page's destructor waits for its worker and blocks this thread, so the release has to
    // come from another one.
    answer = std::thread([&] { release.set_value(); });
  }
  answer.join();
  // Gives a delivery left in the queue the chance to run after the page is gone; the checks below
  // would notice it.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(refreshed, 0);
  EXPECT_TRUE(f.sub.scripted.messages.isEmpty());
  // The message window is still cleared when the page closes early, so "Starting InDesign" does
  // not stay on the screen.
  EXPECT_EQ(shownTexts, (QStringList{QStringLiteral("Starting InDesign"), QString()}));
}

// The prefix list opened from this page is given the presets as allowed values. The test waits for
// them first, since the page has none to pass on before InDesign has answered.
TEST(ConvertSheets, ThePdfProfilePagesPrefixesOfferThePresets) {
  ConvertFixture f;
  AConvert& action = f.addConvert(ConvertType::indesignPdf);
  // Set before the page is made, so that it opens in prefix mode and no radio has to be switched.
  action.destinationPrefixes->usePrefix = true;
  QStringList offered;
  f.sub.steps.push_back([&](ControlFields& list) {
    offered = list.control(CPrefixListDlg::allowedCombo).items;
    return IDCANCEL;
  });
  CPdfProfilePage page(action, f.editors());
  page.onInit();
  ASSERT_TRUE(presetsArrived(page));
  page.updateRules();
  page.onCommand(CPdfProfilePage::prefixesButton);
  EXPECT_EQ(f.sub.opened, QStringList{QStringLiteral("Prefix")});
  EXPECT_EQ(offered, (QStringList{QStringLiteral("[High Quality Print]"), QStringLiteral("[Press Quality]")}));
}

// Four dialogs open inside each other: the sheet, its prefix list, the entry and the PitStop
// settings. The whole chain is played twice with the same input. Only the answer of the outermost
// differs, so the first run must leave no trace and the second exactly one entry.
TEST(PitstopDialogs, APrefixEntryTakesItsProfileAndActionListsFromTheSettingsDialog) {
  ConvertFixture f;
  auto resources = std::make_shared<PitstopResources>();
  resources->profileNames = {QStringLiteral("Print/Coated.ppp"), QStringLiteral("Web/Screen.ppp")};
  f.host.pitstopResources = resources;
  AConvert& action = f.addConvert(ConvertType::pitstopPreflight);
  // Done before the text is taken for comparison, so what this call changes is not mistaken for an
  // effect of the dialogs.
  action.matchPrefixListToType();
  const QString before = convertAttributes(action);
  QString shownTarget;
  // Queues the four steps in the order in which the dialogs open and then starts the outermost
  // one. Each inner dialog runs inside an onCommand() call of the one before it, so the steps must
  // not be reordered.
  const auto addEntry = [&](int answer) {
    f.sub.steps.push_back([answer](ControlFields& fields) {
      auto& sheet = dynamic_cast<CToolTipSheetPage&>(fields);
      sheet.setChecked(CPitstopPage::setRadio, false);
      sheet.setChecked(CPitstopPage::useRadio, true);
      sheet.updateRules();
      EXPECT_TRUE(sheet.control(CPitstopPage::prefixesButton).enabled);
      sheet.onCommand(CPitstopPage::prefixesButton);
      // A sheet that refuses gives IDCANCEL whatever was asked for, so the IDOK expected from the
      // second run also proves that the sheet accepted its values.
      return sheet.confirm() ? answer : IDCANCEL;
    });
    f.sub.steps.push_back([](ControlFields& list) {
      list.onCommand(CPrefixListDlg::newButton);
      dynamic_cast<CToolTipDlg&>(list).onOK();
      return IDOK;
    });
    f.sub.steps.push_back([&](ControlFields& entry) {
      EXPECT_EQ(entry.control(CPrefixPropertiesDlg::targetButton).text, QString());
      entry.setText(CPrefixPropertiesDlg::prefixEdit, QStringLiteral("AB"));
      entry.setText(fromEdit, QStringLiteral("1"));
      entry.setText(toEdit, QStringLiteral("2"));
      entry.onCommand(CPrefixPropertiesDlg::targetButton);
      shownTarget = entry.text(CPrefixPropertiesDlg::targetText);
      dynamic_cast<CToolTipDlg&>(entry).onOK();
      return IDOK;
    });
    f.sub.steps.push_back([](ControlFields& settings) {
      // Two groups with one profile each make four rows: "Print", "Coated", "Web" and "Screen".
      // Row 1 is therefore the profile Print/Coated.ppp.
      EXPECT_EQ(settings.control(CPitstopSettingsDlg::tree).items.size(), 4);
      settings.control(CPitstopSettingsDlg::tree).current = 1;
      dynamic_cast<CToolTipDlg&>(settings).onOK();
      return IDOK;
    });
    return runConvertSettings(action, f.editors());
  };
  EXPECT_EQ(addEntry(IDCANCEL), IDCANCEL);
  EXPECT_EQ(convertAttributes(action), before);
  EXPECT_EQ(addEntry(IDOK), IDOK);
  // The first four captions belong to the cancelled run and are passed over.
  EXPECT_EQ(f.sub.opened.mid(4), (QStringList{QStringLiteral("Pitstop Preflight"), QStringLiteral("Prefix"),
                                              QStringLiteral("Prefix Properties"),
                                              QStringLiteral("Pitstop Preflight Settings")}));
  EXPECT_EQ(shownTarget, QStringLiteral("Coated"));
  // One entry, although the chain ran twice: the cancelled run added nothing. It is asserted
  // because front() follows.
  ASSERT_EQ(action.destinationPrefixes->entries()->size(), 1u);
  const actions::prefixStruct& entry = action.destinationPrefixes->entries()->front();
  EXPECT_EQ(entry.type, actions::prefixEntryPitStop);
  EXPECT_TRUE(action.destinationPrefixes->usePrefix);
  // Written and read again, the entry is a PitStop entry with its profile.
  const QString written = convertAttributes(action);
  EXPECT_TRUE(written.contains(QStringLiteral("pitstoppdf=\"Print/Coated.ppp\""))) << written.toStdString();
  pitstopSettingsType profiles;
  // Reads the profile back from the entry's own attributes, so the check covers what the entry
  // holds and not just the text written for the whole action.
  profiles.readProfileAttrs(entry.targetSettings);
  EXPECT_EQ(profiles.profile, QStringLiteral("Print/Coated.ppp"));
}

// Both types are chosen on one page, PitStop first. The second step shows that the entry type is
// changed back to text and does not stay at PitStop once it has been set.
TEST(ConvertPage, ThePitstopTypeKeepsPitstopEntriesAndTheOthersTextEntries) {
  ConvertFixture f;
  CConvertActionPage page(*f.fileTemplate, f.host);
  page.buildPages();
  page.onInit();
  for (const auto& [type, kind] : {std::pair{ConvertType::pitstopPreflight, int(actions::prefixEntryPitStop)},
                                   std::pair{ConvertType::distiller, int(actions::prefixEntryText)}}) {
    page.control(CConvertActionPage::typeCombo).current = int(type);
    page.updateRules();
    EXPECT_EQ(page.work().destinationPrefixes->entryType, kind) << int(type);
  }
}

}  // namespace
