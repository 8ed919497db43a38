// The texts actions describe themselves with: the finished-list column, the
// arrow text, the logged name and the information text.
#include "ActionTestSupport.h"

#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/FolderNode.h"
#include "model/settings/MetaFields.h"
#include "model/flow/QuorvaneRecords.h"

#include <gtest/gtest.h>

namespace {

using actiontest::read;

// Status codes 3 "Approved" and 4 "Printed" and project group 7 "Magazines"
// in a model of the test's own, whose tree holds the actions.
class ActionTexts : public ::testing::Test {
 protected:
  ActionTexts() {
    // The order gives the list positions that `findIndex` returns: Approved is 0 and Printed is 1.
    for (auto [id, name] : {std::pair{3, "Approved"}, std::pair{4, "Printed"}}) {
      auto code = std::make_unique<statusCodeType>();
      code->id = id;
      code->name = QString::fromLatin1(name);
      model.statusCodes.push_back(std::move(code));
    }
    auto group = std::make_unique<serverFolderType>();
    group->id = 7;
    group->name = QStringLiteral("Magazines");
    model.projectGroups.push_back(std::move(group));
    out.name = QStringLiteral("/data/out/");
    file.name = QStringLiteral("job.pdf");
  }
  // Does by hand the linking that loading a settings file would do, then hands the action to the
  // model's tree, which keeps it for the rest of the test. The XML must be readable, since the
  // result is used without a check.
  actions::ActionNode* action(const char* xml) {
    auto made = read(QString::fromLatin1(xml));
    made->destinationFolder = &out;
    made->statusIndex = findIndex(made->statusId);
    // The cast to `AMoveCopyFolder` is made only for actions that wait for a status. The others
    // get -1, meaning no wait status.
    made->waitStatusIndex = findIndex(made->waitsForStatusBeforeMove()
                                          ? static_cast<actions::AMoveCopyFolder&>(*made).waitStatusId
                                          : -1);
    // Group 7 is the only one in the model, at position 0. Another id, such as the 8 used below,
    // counts as not found.
    made->projectGroupIndex = made->projectGroupId == 7 ? 0 : -1;
    return static_cast<actions::ActionNode*>(&addFlowNode(model.root(), std::move(made)));
  }
  // Tells two cases of "no position" apart: -1 when no status is set, and -2 when an id is set but
  // not in the list. Id 9 gives -2, and the texts then ask the user to select a status code.
  static int findIndex(int id) { return id == 3 ? 0 : id == 4 ? 1 : id == -1 ? -1 : -2; }

  FlowModel model;
  FolderNode out;
  File file;
};

TEST_F(ActionTexts, FinishedListTextsOfEveryKind) {
  struct Row {
    const char* xml;
    const char* packageName;
    const char* text;
  };
  // The tab parts the two columns of the finished list. The package name is shown only if it
  // differs from job.pdf in more than case: JOB.PDF adds nothing, "page 1.pdf" adds "(as page
  // 1.pdf)".
  const Row rows[] = {
      {"<action type=\"MoveCopyQuorvane\" move=\"1\"/>", "", "Move to\tQuorvane"},
      {"<action type=\"MoveCopyQuorvane\" move=\"0\"/>", "JOB.PDF", "Copy to\tQuorvane"},
      {"<action type=\"MoveCopyQuorvane\" move=\"1\"/>", "page 1.pdf", "Move to\tQuorvane (as page 1.pdf)"},
      {"<action type=\"Publish\"/>", "", "Publish\tKorvenda"},
      {"<action type=\"XML2Quorvane\"/>", "", "XML to\tQuorvane"},
      {"<action type=\"MoveCopyFolder\" move=\"0\"/>", "", "Copy to\t/data/out/"},
      {"<action type=\"MoveCopyFolder\" move=\"1\" waitstatusid=\"4\"/>", "", "Move to (Printed)\t/data/out/"},
      {"<action type=\"SplitFile\"/>", "", "Split To\t/data/out/"},
      {"<action type=\"AddProject\"/>", "", "New Project To\t/data/out/"},
      {"<action type=\"CREO\"/>", "", "CREO code to\t/data/out/"},
      {"<action type=\"Prefix\"/>", "", "Prefix distribution to\t/data/out/"},
      {"<action type=\"Convert\" converttype=\"0\"/>", "", "Convert : Create PDF\t/data/out/"},
      {"<action type=\"Convert\" converttype=\"1\" filepath=\"Press\"/>", "",
       "Convert : Acrobat Distiller\t/data/out/ (distiller profile Press)"},
      {"<action type=\"Import\" importtype=\"2\"/>", "", "Imported Store Link\tjob.pdf"},
  };
  for (const Row& row : rows) {
    // The rows share one file, so the name is set each time. An empty one clears what the row
    // before left behind.
    file.editExtras().packageName = QString::fromUtf8(row.packageName);
    EXPECT_EQ(action(row.xml)->getListText(file), QString::fromUtf8(row.text)) << row.xml;
  }
  // The flag stays set on the shared file, so this case has to come after the table.
  file.editExtras().compareVersionFlag = true;
  EXPECT_EQ(action("<action type=\"Convert\" converttype=\"14\"/>")->getListText(file),
            QStringLiteral("Convert : Compare earlier version\tSame as earlier version"));
}

TEST_F(ActionTexts, TheLoggedNameIsTheUploadNameWhenItDiffers) {
  const auto copy = action("<action type=\"MoveCopyFolder\" move=\"0\"/>");
  EXPECT_EQ(copy->getLogName(file), QString());
  file.editExtras().uploadName = QStringLiteral("job.pdf");
  EXPECT_EQ(copy->getLogName(file), QString());
  // Case counts here, unlike for the package name above: Job.pdf against job.pdf is enough to be
  // logged as renamed.
  file.editExtras().uploadName = QStringLiteral("Job.pdf");
  EXPECT_EQ(copy->getLogName(file), QStringLiteral("Job.pdf (renamed)"));
}

TEST_F(ActionTexts, ArrowTextsFillInGroupAndStatus) {
  struct Row {
    const char* xml;
    const char* text;
  };
  // The value 1 takes the name from the id, 2 refers to the prefix list, and 0 leaves the
  // placeholder as it is. An id that is not in the model gives a request to select one. In the
  // fifth row the wait status 4 wins over the status 3 to be set, so the text is Printed and not
  // Approved.
  const Row rows[] = {
      {"<action type=\"XML2Quorvane\" setprojectgroup=\"1\" projectgroup_id=\"7\" setstatus=\"1\" statusid=\"3\"/>",
       "Magazines / Approved"},
      {"<action type=\"XML2Quorvane\" setprojectgroup=\"1\" projectgroup_id=\"8\" setstatus=\"1\" statusid=\"9\"/>",
       "please select a projectgroup / please select a statuscode"},
      {"<action type=\"XML2Quorvane\" setprojectgroup=\"2\" setstatus=\"2\"/>",
       "Projectgroup is selected from prefix list / Status is selected from prefix list"},
      {"<action type=\"MoveCopyFolder\" setstatus=\"0\"/>", "$projectgroup / $status"},
      {"<action type=\"MoveCopyFolder\" setstatus=\"1\" statusid=\"3\" waitstatusid=\"4\"/>", "$projectgroup / Printed"},
      {"<action type=\"MoveCopyFolder\" waitstatusid=\"12\"/>", "$projectgroup / Plese select a wait status"},
  };
  for (const Row& row : rows) {
    // `getGroupText` replaces the placeholders in place, so each row needs a fresh text.
    QString text = QStringLiteral("$projectgroup / $status");
    action(row.xml)->getGroupText(text);
    EXPECT_EQ(text, QString::fromUtf8(row.text)) << row.xml;
  }
}

TEST_F(ActionTexts, InformationTexts) {
  // The counts are zero because the actions are new and have processed nothing. This block follows
  // the general part of the text, and what is special to a kind comes after it.
  const QString processed = QStringLiteral("\nProcessed by action: 0 files (0 MB), last 30 days: 0 files (0 MB)\n");
  struct Row {
    const char* xml;
    QString text;
  };
  // The texts are compared in full, so spaces and line breaks count, as do places where two parts
  // join without a space. Some rows show defaults: a SplitFile without attributes reports a length
  // of 4. Rename rules are numbered from 1 in the order they are read and stand before the
  // processed block.
  const Row rows[] = {
      {"<action type=\"MoveCopyFolder\" move=\"1\" setstatus=\"1\" statusid=\"12\"/>",
       "Move to folder statuscode=please select a statuscode" + processed},
      {"<action type=\"MoveCopyFolder\" move=\"1\" waitstatusid=\"4\"/>",
       "Move to folder do not set status code" + processed + " waitStatus=Printed"},
      {"<action type=\"MoveCopyQuorvane\" uploadtype=\"1\" waitfile=\"1\" timeout=\"30\" tofail=\"1\" setstatus=\"0\"/>",
       "Page/Item - Private wait timeout=30move to fail if timeoutMove to Quorvane do not set status code" + processed},
      {"<action type=\"XML2Quorvane\" setprojectgroup=\"1\" projectgroup_id=\"7\" setstatus=\"1\" statusid=\"3\"/>",
       "XML to Quorvane projectgroup=Magazines statuscode=Approved" + processed},
      {"<action type=\"SplitFile\"/>",
       "Split PDF do not set status code" + processed + " split page number length=4 replace page number in filename"},
      {"<action type=\"Prefix\" distributetype=\"11\"/>",
       "Distribute to folder do not set status code" + processed + " [Timestamp]"},
      {"<action type=\"Convert\" converttype=\"1\" filepath=\"Press\"/>",
       "Convert - Acrobat Distiller do not set status code" + processed + " profile : Press"},
      {"<action type=\"Import\" importtype=\"5\"/>",
       "Import - Activate other file do not set status code" + processed + " [Activate other file]"},
      {"<action type=\"MoveCopyFolder\" move=\"1\"><renamerules><renamerule type=\"2\" search=\"a\" insert=\"b\" "
       "mustmatch=\"1\"/><renamerule type=\"13\" insert=\"2\"/></renamerules></action>",
       "Move to folder do not set status code rename file:\n1. REPLACE ALL 'a' With 'b'\n2. Insert name of subfolder "
       "with depth 2\n" + processed},
  };
  for (const Row& row : rows) EXPECT_EQ(action(row.xml)->getInfoText(), row.text) << row.xml;
}

TEST_F(ActionTexts, AnInsertMetadataRuleNamesTheFieldsOfItsId) {
  MetaFieldList fields;
  fields.makeBuiltIns();
  // The rule stores only the id 60. The name in "60 (Press run)" has to come from this entry of
  // the list.
  fields.append({60, QStringLiteral("Press run")});
  // The model gets the address of a local list, so the information text must be fetched before the
  // test body ends.
  model.metaFields = &fields;
  const QString text = action("<action type=\"MoveCopyFolder\" move=\"1\"><renamerules><renamerule type=\"7\" "
                              "insert=\"60\"/></renamerules></action>")
                           ->getInfoText();
  EXPECT_TRUE(text.contains(QStringLiteral("1. INSERT alias : '60 (Press run)' At"))) << text.toStdString();
}

}  // namespace
