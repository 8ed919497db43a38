// The five flows a new operator builds in the window (moving PDFs with a
// fail folder, splitting with a rename rule, Create PDF, zipping, a mail when
// a file fails) survive a save, a restart and a second save: every folder,
// template and action is still in Vandrel.XML, and the second save equals
// the first. The fail folders are used only as fail folders.
#include "model/settings/SettingsFile.h"

#include "actions/ActionFactory.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/settings/MetaFields.h"
#include "model/xml/CSave.h"
#include "support/TestSupport.h"

#include <QPoint>

#include <gtest/gtest.h>

namespace {

// The groups refer to the lists above them by number: orgid names a folder or template, and
// destinationfolderid names the target of an action. The fail folder is given by path instead, so
// folders 3 and 12 are tied to their templates only through the text of failfolder. Template 4
// appears in two groups with different fail folders, which means that this setting belongs to the
// use in the flow and not to the template in the list.
const QByteArray operatorFlows = R"(<?xml version="1.0" encoding="UTF-8"?>
<vandrel type="vandrel_setup" gridsize="32" hostname="" minretries="10" retrytime="300000" failtime="1440" enableemail="1" emailserver="127.0.0.1" emailport="2525" emailfrom="vandrel@example.com" emailto="ops@example.com" defaultfailfolder="/srv/ops/fail/" tempfolder="/srv/ops/temp/">
<templatelist>
<template name="PDF files" id="1" extension="*.PDF" nopccheck="1" pnall="1"/>
<template name="Page ranges" id="2" extension="*.PDF" nopccheck="1" pnall="0" pnfrom="_" pnto="."/>
<template name="Images" id="3" extension="*.JPG" nopccheck="1" pnall="1"/>
<template name="All files" id="4" extension="*.*" nopccheck="1" pnall="1"/>
</templatelist>
<folders>
<folder id="1" name="/srv/ops/pdf-in/" flowx="90" flowy="90"/>
<folder id="2" name="/srv/ops/pdf-out/" flowx="330" flowy="90"/>
<folder id="3" name="/srv/ops/pdf-fail/" flowx="330" flowy="250" monitor="1" monitortime="5" urlalertoptions="1" urlalerttext="http://127.0.0.1:9/failed"/>
<folder id="4" name="/srv/ops/split-in/" flowx="90" flowy="90"/>
<folder id="5" name="/srv/ops/split-out/" flowx="330" flowy="90"/>
<folder id="6" name="/srv/ops/images/" flowx="90" flowy="90"/>
<folder id="7" name="/srv/ops/made-pdf/" flowx="330" flowy="90"/>
<folder id="8" name="/srv/ops/to-zip/" flowx="90" flowy="90"/>
<folder id="9" name="/srv/ops/zipped/" flowx="330" flowy="90"/>
<folder id="10" name="/srv/ops/orders/" flowx="90" flowy="90"/>
<folder id="11" name="/srv/ops/printed/" flowx="330" flowy="90"/>
<folder id="12" name="/srv/ops/orders-fail/" flowx="330" flowy="250" monitor="1" monitortime="1" emailalertoptions="13" emailalertto="ops@example.com" emailalertdelay="0"/>
</folders>
<groups>
<group id="1" name="Move PDFs" active="1"><folders>
<folder orgid="1"><templates>
<template orgid="1" failfolder="/srv/ops/pdf-fail/">
<actions>
<action displaynam="Deliver PDF" type="MoveCopyFolder" move="1" destinationfolderid="2" overwrite="1"/>
</actions>
</template>
</templates>
</folder>
<folder orgid="2"/>
<folder orgid="3"/>
</folders></group>
<group id="2" name="Split" active="0"><folders>
<folder orgid="4"><templates>
<template orgid="2" failfolder="/srv/ops/fail/">
<actions>
<action displaynam="Split pages" type="SplitFile" destinationfolderid="5" pageseparator="-" replacepagenumber="1" splitter="0" overwrite="1"><renamerules>
<renamerule type="2" search="_" insert="-page-"/>
</renamerules></action>
</actions>
</template>
</templates>
</folder>
<folder orgid="5"/>
</folders></group>
<group id="3" name="Create PDF" active="0"><folders>
<folder orgid="6"><templates>
<template orgid="3" failfolder="/srv/ops/fail/">
<actions>
<action displaynam="Make PDF" type="Convert" converttype="0" dpi="72" downsampletype="1" quality="85" destinationfolderid="7"/>
</actions>
</template>
</templates>
</folder>
<folder orgid="7"/>
</folders></group>
<group id="4" name="Zip" active="0"><folders>
<folder orgid="8"><templates>
<template orgid="4" failfolder="/srv/ops/fail/">
<actions>
<action displaynam="Zip them" type="Convert" converttype="11" zipdelay="0" filepath="$filetitle.zip" destinationfolderid="9" zipfolders="0"/>
</actions>
</template>
</templates>
</folder>
<folder orgid="9"/>
</folders></group>
<group id="5" name="Mail when a file fails" active="0"><folders>
<folder orgid="10"><templates>
<template orgid="4" failfolder="/srv/ops/orders-fail/">
<actions>
<action displaynam="Print" type="MoveCopyFolder" move="1" destinationfolderid="11" overwrite="1"/>
</actions>
</template>
</templates>
</folder>
<folder orgid="11"/>
<folder orgid="12"/>
</folders></group>
</groups>
</vandrel>
)";

// A settings file over a model of its own, as a start of the program makes it.
struct Program {
  // The order of the members matters. The settings file is initialised from the folder, model,
  // fields and writer, so these must be declared before it; they are then also destroyed after it.
  testsupport::ProgramFolder folder;
  FlowModel model;
  MetaFieldList fields;
  CSave writer;
  SettingsFile file{model, fields, writer, folder.path(), folder.path(), folder.file(QStringLiteral("Vandrel.ini"))};

  Program() {
    // The built-in fields and the action reader are in place before anything is loaded. The reader
    // is attached through the hooks of the settings file, so loading a document with actions has
    // to come after this.
    fields.makeBuiltIns();
    actions::installActionReader(file.hooks());
  }
  // Reads `xml` and saves: the bytes Vandrel.XML would hold.
  QByteArray loadAndSave(const QByteArray& xml) {
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns something. After a failed load the bytes are therefore still returned, and the
    // comparisons in the caller fail too.
    EXPECT_EQ(file.loadXMLData(xml), settingsReadSettings);
    return file.documentBytes();
  }
};

TEST(OperatorFlowsRoundTrip, EveryFolderTemplateAndActionSurvivesASaveARestartAndASecondSave) {
  Program before;
  // The first save is not compared with the input, since saving may order the attributes
  // differently: the rename rule above has search before insert, and the check below looks for
  // insert first.
  const QByteArray first = before.loadAndSave(operatorFlows);
  // A second Program stands for the restart. It has its own model and folder, so whatever it knows
  // comes from the saved bytes.
  Program after;
  const QByteArray second = after.loadAndSave(first);
  // Equality alone is not enough. A folder dropped by the first save would be missing from both
  // texts and they would still match, which is why the names are looked up one by one below.
  EXPECT_EQ(second, first);
  // Stops here on a wrong count, because the last folder is taken from the list further down and
  // an empty list has none.
  ASSERT_EQ(after.model.folders().size(), 12u) << second.toStdString();
  for (const char* folder : {"pdf-in", "pdf-out", "pdf-fail", "split-in", "split-out", "images", "made-pdf", "to-zip",
                             "zipped", "orders", "printed", "orders-fail"}) {
    // The slash and the closing quote make the match exact: without them, orders would also be
    // found in orders-fail.
    EXPECT_TRUE(second.contains(QByteArray("name=\"/srv/ops/") + folder + "/\"")) << folder;
  }
  // One text or more from each of the five flows, written as they stand in the saved file. An
  // entry that holds two attributes, such as the rename rule, also fixes their order.
  for (const char* kept :
       {"name=\"Move PDFs\"", "name=\"Split\"", "name=\"Create PDF\"", "name=\"Zip\"", "name=\"Mail when a file fails\"",
        "displaynam=\"Deliver PDF\"", "displaynam=\"Split pages\"", "insert=\"-page-\" search=\"_\"",
        "displaynam=\"Make PDF\"", "displaynam=\"Zip them\"", "filepath=\"$filetitle.zip\"", "displaynam=\"Print\"",
        "failfolder=\"/srv/ops/pdf-fail/\"", "failfolder=\"/srv/ops/orders-fail/\"",
        "urlalerttext=\"http://127.0.0.1:9/failed\"", "emailalertto=\"ops@example.com\""}) {
    EXPECT_TRUE(second.contains(kept)) << kept << "\n" << second.toStdString();
  }
  // The fail folders keep their places in the diagram and their options.
  const FolderNode& ordersFail = *after.model.folders().back();
  // Folder 12 comes last in the input, so finding it at the back shows that loading and saving
  // kept it in that place.
  EXPECT_EQ(ordersFail.name, QStringLiteral("/srv/ops/orders-fail/"));
  // The folder has no templates of its own and no action names it as a destination; it counts as
  // used because a template sends its failed files there.
  EXPECT_EQ(ordersFail.inUse, 4) << "a target: the template puts its failed files there";
  EXPECT_TRUE(ordersFail.settings.monitor);
  // The place is compared as a point so that a failure covers both coordinates at once. They are
  // the flowx and flowy given for folder 12 in the input.
  EXPECT_EQ(QPoint(ordersFail.flowx, ordersFail.flowy), QPoint(330, 250));
}

// A mailbox whose attachments and backups go to folders nothing else names:
// those folders are kept too, or the next start would refuse the mailbox.
TEST(OperatorFlowsRoundTrip, TheFoldersAMailboxFillsAreKept) {
  // Folders 2 and 3 do not appear in the group and are not the target of an action. Only the
  // mailbox points to them, with attachmentsfolderid 2 and emailbackupfolderid 3, so a save that
  // keeps just the folders used in a flow would lose them.
  const QByteArray mailbox = R"(<?xml version="1.0" encoding="UTF-8"?>
<vandrel type="vandrel_setup" gridsize="32" hostname="">
<templatelist>
<template name="All files" id="1" extension="*.*" nopccheck="1" pnall="1"/>
</templatelist>
<folders>
<folder id="1" name="/srv/ops/mailbox/" emailget="1" emailserver="127.0.0.1" emailport="995" emailenablebackup="1" emailbackupfolderid="3" emailenableattachmentsfolder="1" attachmentsfolderid="2"/>
<folder id="2" name="/srv/ops/attachments/"/>
<folder id="3" name="/srv/ops/mail-backup/"/>
<folder id="4" name="/srv/ops/printed/"/>
</folders>
<groups>
<group id="1" name="Orders by mail" active="1"><folders>
<folder orgid="1"><templates>
<template orgid="1">
<actions>
<action displaynam="Print" type="MoveCopyFolder" move="1" destinationfolderid="4" overwrite="1"/>
</actions>
</template>
</templates>
</folder>
<folder orgid="4"/>
</folders></group>
</groups>
</vandrel>
)";
  Program before;
  const QByteArray first = before.loadAndSave(mailbox);
  Program after;
  const QByteArray second = after.loadAndSave(first);
  // As in the test above, two equal texts could both lack a folder, so the names are checked as
  // well.
  EXPECT_EQ(second, first);
  for (const char* folder : {"attachments", "mail-backup"}) {
    EXPECT_TRUE(second.contains(QByteArray("name=\"/srv/ops/") + folder + "/\"")) << folder << "\n" << second.toStdString();
  }
  // The reference must survive along with the folder: keeping the attachments folder would not
  // help if the mailbox no longer pointed to its id.
  EXPECT_TRUE(second.contains("attachmentsfolderid=\"2\"")) << second.toStdString();
}

}  // namespace
