/*
 * Loads a settings text through the real settings reader, writes the configuration out again and
 * checks the folder numbers inside the two actions against the folder list of the same document.
 * Configuration does the reading and writing, and actionsOf cuts out the part in which the numbers
 * are looked up, so an entry of the folder list cannot satisfy those checks. The test then deletes
 * a folder from the same model and writes once more, so its last check builds on the first load.
 */
#include "model/KeptActionNode.h"

#include "model/FlowGroup.h"
#include "FlowFiles.h"

#include <gtest/gtest.h>

namespace {

// Folder 2 is used by nothing; 3 and 4 only through the kept actions.
const char* keptSettings() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<vandrel type="vandrel_setup" gridsize="32">
<templatelist>
<template name="PDF" id="1" extension="*.PDF"/>
</templatelist>
<folders>
<folder id="1" name="/a/"/>
<folder id="2" name="/b/"/>
<folder id="3" name="/c/"/>
<folder id="4" name="/d/"/>
</folders>
<groups>
<group id="1" name="Flow"><folders>
<folder orgid="1"><templates>
<template orgid="1" expanded="1">
<actions>
<action type="MoveCopyFolder" displaynam="Copy" destinationfolderid="3" altdestinationfolderid="9"/>
<action type="Prefix" displaynam="Distribute"><prefixes useprefix="1"><prefix prefix="A" prefixfolder="4"/></prefixes></action>
</actions>
</template>
</templates>
</folder>
</folders></group>
</groups>
</vandrel>
)";
}

// The length is the end position less the start, so both tags of the actions element must be in
// the document; with several such elements only the first is returned.
QString actionsOf(const QString& document) {
  const qsizetype start = document.indexOf(QStringLiteral("<actions>"));
  return document.mid(start, document.indexOf(QStringLiteral("</actions>")) - start);
}

}  // namespace

TEST(KeptActionNode, FoldersOfKeptActionsStayInUseAndFollowTheNumbering) {
  Configuration c;
  c.load(QString::fromUtf8(keptSettings()));
  const QString document = c.document();
  EXPECT_FALSE(document.contains(QStringLiteral("name=\"/b/\""))) << "a folder nothing uses is dropped";
  // With /b/ left out the list closes up: /c/ goes from 3 to 2 and /d/ from 4 to 3, and the
  // numbers in the actions have to move with them.
  EXPECT_TRUE(document.contains(QStringLiteral("<folder id=\"2\" name=\"/c/\"")));
  EXPECT_TRUE(document.contains(QStringLiteral("<folder id=\"3\" name=\"/d/\"")));
  const QString actions = actionsOf(document);
  EXPECT_TRUE(actions.contains(QStringLiteral("destinationfolderid=\"2\" altdestinationfolderid=\"9\"")))
      << "a number outside the list stays as written: " << actions.toStdString();
  EXPECT_TRUE(actions.contains(QStringLiteral("prefixfolder=\"3\"")));

  // A deleted folder leaves the action without a folder.
  c.model.deleteFolder(*c.model.folders()[2]);
  // Index 2 counts from zero in the model's own list and must be /c/, the destination of "Copy",
  // so /b/ still holds its place there although the written document leaves it out.
  EXPECT_TRUE(actionsOf(c.document()).contains(QStringLiteral("destinationfolderid=\"0\"")));
}
