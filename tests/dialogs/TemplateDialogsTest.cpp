// The filename-template dialogs without widgets: the position and pattern
// rules of the properties sheet, the test's texts through the intake's own
// checks, the order dialog and the select dialog's list commands.
#include "ScriptedSubDialogs.h"

#include "app/CWException.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "dialogs/templates/CProjectItemCodePage.h"
#include "dialogs/templates/CSelectTemplateDlg.h"
#include "dialogs/templates/CTemplateOrderDlg.h"
#include "dialogs/templates/CTemplatePropertiesPage.h"
#include "dialogs/templates/CTemplateTestDlg.h"
#include "dialogs/templates/TemplateDialogContext.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/QuorvaneRecords.h"

#include <gtest/gtest.h>

namespace {

using namespace dialogs;
using testsupport::refusal;


// Runs the filename-template dialogs against a real FlowModel holding one flow with one folder,
// while ScriptedSubDialogs plays the dialogs they open and a counter stands for saving.
// definition() puts a template into the model and node() hangs a use of it under the folder; the
// dialogs reach the model through the context. A test sets controls, sends commands or OK and then
// compares the model, the folder's order and the save count. refusal() yields the message of a
// refused step, or an empty string if it went through.
struct TemplateFixture {
  // Members are initialised in the order they are declared, so model and sub must stand before
  // context, and model before flow and folder. The save callback holds this, so a fixture must not
  // be copied or moved.
  FlowModel model;
  testsupport::ScriptedSubDialogs sub;
  int saves = 0;
  TemplateDialogContext context{model, sub, false, [this] { ++saves; }, {}};
  // The cast holds because the node just handed over is a FlowGroup; addFlowNode itself returns
  // the general node type.
  FlowGroup& flow = static_cast<FlowGroup&>(addFlowNode(model.root(), std::make_unique<FlowGroup>()));
  FolderNode& folder = model.newFolder(QStringLiteral("/srv/in/"));

  // Ties the folder to the flow in two ways, as its child in the tree and through flowLink, and
  // makes that flow the current one.
  TemplateFixture() {
    model.currentFlow = &flow;
    addFlowNode(flow, folder);
    folder.flowLink = &flow;
  }
  // compile() runs once the pattern is set and before the model takes ownership. The returned
  // reference is to the object the model now owns.
  filenameTemplateType& definition(const QString& name, const QString& pattern) {
    auto created = std::make_unique<filenameTemplateType>();
    created->settings.name = name;
    created->settings.extension = pattern;
    created->compile();
    return model.appendFilenameTemplate(std::move(created));
  }
  // The node only points to the definition, which stays with the model, and starts with the
  // definition's name. Two nodes could share one definition.
  templateType& node(filenameTemplateType& used) {
    auto created = std::make_unique<templateType>();
    created->filenameTemplate = &used;
    return static_cast<templateType&>(addFlowNode(folder, std::move(created), &used.settings.name));
  }
};

TEST(TemplatePropertiesPage, PositionFieldsAreReadAsTheValidatorsSay) {
  // An empty refused text means the row is accepted, and only then is storedFrom compared.
  struct Case {
    const char* from;
    const char* to;
    const char* refused;
    int storedFrom;
  };
  // Positions are typed from 1 and stored from 0, so "3" is kept as 2, and text that is no number
  // is kept as -1. From must be below To only when both are numbers: "5" to "5" is refused, while
  // "5" to "_" passes and stores 4.
  const Case cases[] = {
      {"0", "4", "In field Item Code From please enter a string or a number greater than zero", 0},
      {"-2", "4", "In field Item Code From please enter a string or a number greater than zero", 0},
      {"3", "5", "", 2},
      {"ABC", "2", "", -1},
      {"AB:C", "5", "Illegal character in field Item Code From : :", 0},
      {"5", "5", "Property Item Code: To field must be greater than From field", 0},
      {"5", "_", "", 4},
      {"3", "", "Please fill out field Item Code To", 0},
  };
  for (const Case& c : cases) {
    filenameTemplateType copy;
    CProjectItemCodePage page(copy);
    page.onInit();
    // The item code fields are read only while All is off, and it is on after onInit for a fresh
    // template.
    page.setChecked(CProjectItemCodePage::itemAll, false);
    page.setText(fromEdit, QString::fromUtf8(c.from));
    page.setText(toEdit, QString::fromUtf8(c.to));
    EXPECT_EQ(refusal([&] { page.onKillActive(); }), QString::fromUtf8(c.refused)) << c.from << " " << c.to;
    if (*c.refused != 0) {
      // All was unchecked on the page, yet pnall still has its starting value: nothing is written
      // until the fields have passed.
      EXPECT_TRUE(copy.settings.pnall) << "a refused page stores nothing";
      continue;
    }
    EXPECT_FALSE(copy.settings.pnall);
    EXPECT_EQ(copy.settings.pnfrom.position, c.storedFrom) << c.from;
    EXPECT_EQ(copy.settings.pnfrom.text, QString::fromUtf8(c.from));
  }
}

TEST(TemplatePropertiesPage, ProjectCodeIsCheckedOnlyWhenExtractedAndAllNeedsOverlap) {
  filenameTemplateType copy;
  CProjectItemCodePage page(copy);
  page.onInit();
  page.updateRules();
  EXPECT_FALSE(page.control(CProjectItemCodePage::projectFrom).enabled);
  EXPECT_FALSE(page.control(fromEdit).enabled) << "All is on";
  // This "0" is wrong from the start but is noticed only once extraction is checked, since a
  // disabled field is not read. The same text is refused a few lines down.
  page.setText(CProjectItemCodePage::projectFrom, QStringLiteral("0"));
  EXPECT_EQ(refusal([&] { page.onKillActive(); }), QString()) << "not extracted: not read";
  page.setChecked(CProjectItemCodePage::extractProjectCode, true);
  page.updateRules();
  EXPECT_TRUE(page.control(CProjectItemCodePage::projectFrom).enabled);
  EXPECT_EQ(refusal([&] { page.onKillActive(); }),
            QStringLiteral("In field Project Code From please enter a string or a number greater than zero"));
  page.setText(CProjectItemCodePage::projectFrom, QStringLiteral("1"));
  page.setText(CProjectItemCodePage::projectTo, QStringLiteral("4"));
  // All is still on for the item code, so it would cover the characters of the project code too;
  // with overlap off the two settings contradict each other.
  page.setChecked(CProjectItemCodePage::canOverlap, false);
  EXPECT_EQ(refusal([&] { page.onKillActive(); }),
            QStringLiteral("Itemcode all on is incompatible with fields can overlap option off"));
  page.setChecked(CProjectItemCodePage::canOverlap, true);
  EXPECT_TRUE(page.onKillActive());
  // The setting is the reverse of the check box: extracting the project code stores nopccheck as
  // false. The typed 1 and 4 become the positions 0 and 3.
  EXPECT_FALSE(copy.settings.nopccheck);
  EXPECT_EQ(copy.settings.pcfrom.position, 0);
  EXPECT_EQ(copy.settings.pcto.position, 3);
}

TEST(TemplatePropertiesPage, SearchPatternsAreCheckedAndOkAppendsTheTemplate) {
  TemplateFixture f;
  // No node and no definition are given, so the sheet describes a new template that enters the
  // model only with confirm().
  CTemplatePropertiesPage sheet(f.context, &f.folder, nullptr, nullptr);
  EXPECT_EQ(sheet.pages().size(), 3u);
  sheet.begin();
  EXPECT_EQ(sheet.control(CTemplatePropertiesPage::iconCombo).items.size(), 24);
  // The dot is checked before the asterisk: "PDF" lacks both and gets the message about the dot,
  // ".pdf" gets the one about the asterisk. A lone "*" is excused from the dot rule.
  const std::pair<const char*, const char*> patterns[] = {
      {"*", ""},
      {"PDF", "Extension must contain a '.' unless search pattern is '*'"},
      {".pdf", "Extension must contain a '*'"},
      {"*.pdf;*.eps", ""},
  };
  for (const auto& [pattern, refused] : patterns) {
    sheet.setText(CTemplatePropertiesPage::patternEdit, QString::fromUtf8(pattern));
    EXPECT_EQ(refusal([&] { sheet.onKillActive(); }), QString::fromUtf8(refused)) << pattern;
  }
  // The test sets both radios, so that the regular expression is the only kind chosen when the
  // pattern is checked.
  sheet.setChecked(CTemplatePropertiesPage::regexRadio, true);
  sheet.setChecked(CTemplatePropertiesPage::wildcardRadio, false);
  sheet.setText(CTemplatePropertiesPage::patternEdit, QStringLiteral("^job[0-9]+$"));
  sheet.setText(CTemplatePropertiesPage::nameEdit, QStringLiteral("Jobs"));
  EXPECT_TRUE(sheet.activate(1)) << "a regular expression needs neither dot nor asterisk";
  EXPECT_TRUE(f.model.filenameTemplates().empty()) << "nothing changes before OK";
  ASSERT_TRUE(sheet.confirm());
  ASSERT_EQ(f.model.filenameTemplates().size(), 1u);
  EXPECT_EQ(sheet.result(), f.model.filenameTemplates()[0].get());
  // The expression is anchored at the start and in small letters, so this match shows that the
  // folder part is left out and that case is ignored.
  EXPECT_TRUE(sheet.result()->matchFileName(QStringLiteral("/srv/in/JOB12")));
  EXPECT_EQ(f.saves, 1);
}

TEST(TemplatePropertiesPage, SimpleModeDropsTheGroupPageAndRenamingRenamesTheNodes) {
  TemplateFixture f;
  // Must be set before the sheet is made, because the constructor already decides which pages
  // there are.
  f.context.simpleMode = true;
  filenameTemplateType& pdf = f.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF"));
  templateType& node = f.node(pdf);
  CTemplatePropertiesPage sheet(f.context, &f.folder, &node, &pdf);
  EXPECT_EQ(sheet.pages().size(), 2u);
  sheet.begin();
  sheet.setText(CTemplatePropertiesPage::nameEdit, QStringLiteral("Print PDF"));
  ASSERT_TRUE(sheet.confirm());
  EXPECT_EQ(pdf.settings.name, QStringLiteral("Print PDF"));
  EXPECT_EQ(node.name, QStringLiteral("Print PDF"));
  // Editing changes the given definition in place, so the model still holds one, and the node that
  // uses it takes over the new name.
  EXPECT_EQ(f.model.filenameTemplates().size(), 1u);
}

TEST(TemplateTestDlg, TheTestSaysWhatTheIntakeWouldDo) {
  TemplateFixture f;
  // The project is found through filename_text: the coded template takes characters 0 to 3 of
  // "CAT1_page.pdf", which gives "CAT1".
  auto project = std::make_unique<ProjectType>();
  project->name = QStringLiteral("Spring catalogue");
  project->filename_text = QStringLiteral("CAT1");
  f.model.projects.push_back(std::move(project));
  filenameTemplateType& coded = f.definition(QStringLiteral("Coded"), QStringLiteral("*.PDF"));
  // With nopccheck off the intake looks for a project by the extracted code. The pair holds the
  // position counted from 0 and the text as typed, counted from 1.
  coded.settings.nopccheck = false;
  coded.settings.pcfrom = {0, QStringLiteral("1")};
  coded.settings.pcto = {3, QStringLiteral("4")};
  filenameTemplateType& plain = f.definition(QStringLiteral("Plain"), QStringLiteral("*.PDF"));
  // The plain template extracts no code, so its good line names no project. The small-letter names
  // fit the pattern "*.PDF", so case does not matter here either.
  const struct {
    filenameTemplateType* definition;
    const char* name;
    const char* line;
  } cases[] = {
      {&plain, "page.tif", "File is NOT OK fail reason : File does not match filename template"},
      {&plain, "/tmp/page.pdf", "File is OK"},
      {&coded, "CAT1_page.pdf", "File is OK it matches project : Spring catalogue"},
  };
  for (const auto& c : cases) {
    QString name = QString::fromUtf8(c.name);
    CTemplateTestDlg dialog(f.folder, *c.definition, nullptr, name);
    dialog.onInit();
    EXPECT_EQ(dialog.text(CTemplateTestDlg::fileNameEdit), name);
    dialog.onCommand(CTemplateTestDlg::testButton);
    EXPECT_EQ(dialog.control(CTemplateTestDlg::resultList).items, QStringList{QString::fromUtf8(c.line)}) << c.name;
  }
  // 401 letters and ".pdf" make 405 characters. The name fits the pattern, so the length is the
  // only thing that can be refused.
  QString tooLong = QString(401, u'x') + QStringLiteral(".pdf");
  CTemplateTestDlg dialog(f.folder, plain, nullptr, tooLong);
  EXPECT_EQ(dialog.testLine(tooLong), QStringLiteral("File is NOT OK fail reason : Maximum filename length in Vandrel is 400"));
}

TEST(TemplateOrderDlg, MovesEditsAndTestsOnACopyOfTheOrder) {
  TemplateFixture f;
  templateType& pdf = f.node(f.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  templateType& tif = f.node(f.definition(QStringLiteral("TIFF"), QStringLiteral("*.TIF")));
  CTemplateOrderDlg dialog(f.context, f.folder);
  dialog.onInit();
  EXPECT_EQ(dialog.control(CTemplateOrderDlg::templateList).items,
            (QStringList{QStringLiteral("1. : PDF (*.PDF)"), QStringLiteral("2. : TIFF (*.TIF)")}));
  // Types a name, presses Test and returns the output line, so the order in the dialog can be
  // asked for again after a move.
  const auto tested = [&dialog](const QString& name) {
    dialog.setText(CTemplateOrderDlg::testInput, name);
    dialog.onCommand(CTemplateOrderDlg::testButton);
    return dialog.text(CTemplateOrderDlg::testOutput);
  };
  EXPECT_EQ(tested(QStringLiteral("a.tif")), QStringLiteral("Match : 2. TIFF"));
  EXPECT_EQ(tested(QStringLiteral("a.doc")), QStringLiteral("file does not match any filename templates"));
  dialog.onCommand(CTemplateOrderDlg::upButton);  // no row selected: nothing
  // Rows count from 0, so this is TIFF, the lower of the two. Moving it up swaps it with PDF, and
  // the selection goes along to row 0.
  dialog.control(CTemplateOrderDlg::templateList).current = 1;
  dialog.onCommand(CTemplateOrderDlg::downButton);  // the last row: nothing
  dialog.onCommand(CTemplateOrderDlg::upButton);
  EXPECT_EQ(dialog.control(CTemplateOrderDlg::templateList).current, 0);
  EXPECT_EQ(tested(QStringLiteral("a.tif")), QStringLiteral("Match : 1. TIFF"));
  // The test above already answers from the new order while the folder still has the old one; only
  // onOK hands the order over.
  EXPECT_EQ(f.folder.children().front(), &pdf) << "the folder keeps its order until OK";
  dialog.onOK();
  EXPECT_EQ(f.folder.children(), (std::vector<FlowNode*>{&tif, &pdf}));
}

TEST(SelectTemplateDlg, NewCopyDeleteAndOkPlaceTheTemplate) {
  TemplateFixture f;
  filenameTemplateType& pdf = f.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF"));
  templateType& used = f.node(pdf);
  std::vector<filenameTemplateType*> placed;
  // No node is being edited, so OK passes the chosen definition to this callback. It records the
  // choice and returns a node that already exists instead of making one.
  CSelectTemplateDlg dialog(f.context, f.folder, nullptr, [&](FolderNode&, filenameTemplateType& chosen) {
    placed.push_back(&chosen);
    return &used;
  });
  dialog.onInit();
  EXPECT_EQ(dialog.control(CSelectTemplateDlg::templateList).current, 0);
  // Has to be queued before New is pressed: the step runs when the sheet opens and plays the user,
  // and it answers IDOK only if the sheet accepted the input.
  f.sub.steps.push_back([](ControlFields& fields) {
    auto& sheet = static_cast<CTemplatePropertiesPage&>(fields);
    sheet.setText(CTemplatePropertiesPage::nameEdit, QStringLiteral("TIFF"));
    sheet.setText(CTemplatePropertiesPage::patternEdit, QStringLiteral("*.TIF"));
    return sheet.confirm() ? IDOK : IDCANCEL;
  });
  dialog.onCommand(CSelectTemplateDlg::newButton);
  EXPECT_EQ(f.sub.opened, QStringList{QStringLiteral("Template properties")});
  EXPECT_EQ(dialog.control(CSelectTemplateDlg::templateList).items,
            (QStringList{QStringLiteral("PDF"), QStringLiteral("TIFF")}));
  EXPECT_EQ(dialog.control(CSelectTemplateDlg::templateList).current, 1);
  // Copy works on the selected row, which is the TIFF template that New has just added and
  // selected.
  dialog.onCommand(CSelectTemplateDlg::copyButton);
  EXPECT_EQ(dialog.control(CSelectTemplateDlg::templateList).items.back(), QStringLiteral("Copy of TIFF"));
  EXPECT_EQ(f.model.filenameTemplates().size(), 3u);

  // PDF is used by a node of this folder, so it can neither be deleted nor placed there a second
  // time.
  dialog.control(CSelectTemplateDlg::templateList).current = 0;
  dialog.onCommand(CSelectTemplateDlg::deleteButton);
  EXPECT_EQ(f.sub.scripted.messages, QStringList{QStringLiteral("Cannot delete template in use")});
  EXPECT_EQ(refusal([&] { dialog.onOK(); }), QStringLiteral("This template is allready associated with this folder"));
  // The copy is used nowhere, so Delete asks first. The scripted answer lets it go on, and the
  // model drops from three definitions to two.
  dialog.control(CSelectTemplateDlg::templateList).current = 2;
  dialog.onCommand(CSelectTemplateDlg::deleteButton);
  EXPECT_EQ(f.model.filenameTemplates().size(), 2u);
  EXPECT_EQ(f.sub.scripted.messages.last(), QStringLiteral("Delete template: \"Copy of TIFF\"?"));
  dialog.control(CSelectTemplateDlg::templateList).current = 1;
  dialog.onOK();
  // The callback ran once, for TIFF; the refused OK on PDF did not reach it.
  EXPECT_EQ(placed, std::vector<filenameTemplateType*>{f.model.filenameTemplates()[1].get()});
}

TEST(SelectTemplateDlg, EditingANodeRefusesToDeleteItsOwnTemplateAndSwitchesIt) {
  TemplateFixture f;
  filenameTemplateType& pdf = f.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF"));
  filenameTemplateType& tif = f.definition(QStringLiteral("TIFF"), QStringLiteral("*.TIF"));
  templateType& node = f.node(pdf);
  // With a node given, its own template starts out selected and OK changes the node itself, which
  // is why the callback can be empty.
  CSelectTemplateDlg dialog(f.context, f.folder, &node, {});
  dialog.onInit();
  EXPECT_EQ(dialog.control(CSelectTemplateDlg::templateList).current, 0);
  // The template of the edited node gets its own message here, not the one about a template in
  // use.
  dialog.onCommand(CSelectTemplateDlg::deleteButton);
  EXPECT_EQ(f.sub.scripted.messages,
            QStringList{QStringLiteral("Please select a new template before deleting the active template")});
  dialog.control(CSelectTemplateDlg::templateList).current = 1;
  dialog.onOK();
  // The node stays the same object: it points to the other definition, takes its name, and the
  // change is saved once.
  EXPECT_EQ(node.filenameTemplate, &tif);
  EXPECT_EQ(node.name, QStringLiteral("TIFF"));
  EXPECT_EQ(f.saves, 1);
  // -1 means that no row is selected, and OK refuses that instead of using it as an index.
  dialog.control(CSelectTemplateDlg::templateList).current = -1;
  EXPECT_EQ(refusal([&] { dialog.onOK(); }), QStringLiteral("Please select a filename template"));
}

}  // namespace
