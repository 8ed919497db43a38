// Configurations for the flow export and import tests: settings texts read by
// the real settings reader, and the Quorvane lists they refer to.
#pragma once

#include "actions/ActionFactory.h"
#include "model/xml/CSave.h"
#include "model/flow/FlowModel.h"
#include "model/settings/MetaFields.h"
#include "model/quorvane/ProjectList.h"
#include "model/quorvane/QuorvaneReply.h"
#include "model/settings/SettingsFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

// A configuration of its own: model, fields and settings file in a fresh program folder.
struct Configuration {
  testsupport::ProgramFolder folder;
  FlowModel model;
  MetaFieldList fields;
  CSave writer;
  SettingsFile file{model, fields, writer, folder.path(), folder.path(), folder.file(QStringLiteral("Vandrel.ini"))};

  Configuration() {
    fields.makeBuiltIns();
    actions::installActionReader(file.hooks());
  }

  // A folder below the program folder, with its final "/".
  QString path(const QString& relative) const { return QDir(folder.path()).filePath(relative) + QLatin1Char('/'); }

  // Reads a settings text in which "@" stands for the program folder.
  void load(QString settings) {
    settings.replace(QLatin1Char('@'), folder.path());
    ASSERT_EQ(file.loadXMLData(settings.toUtf8()), settingsReadSettings);
  }

  // Status codes and project groups as Quorvane sends them: {id, name} pairs.
  void quorvaneLists(std::initializer_list<std::pair<int, const char*>> statusCodes,
                     std::initializer_list<std::pair<int, const char*>> groups) {
    QByteArray list = "<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">";
    for (const auto& [id, name] : statusCodes) {
      list += "<STATUSCODE name=\"" + QByteArray(name) + "\" id=\"" + QByteArray::number(id) +
              "\" bgcolor=\"255\" textcolor=\"1\"/>";
    }
    for (const auto& [id, name] : groups) {
      list += "<PROJECTGROUP name=\"" + QByteArray(name) + "\" id=\"" + QByteArray::number(id) + "\"/>";
    }
    list += "</Quorvane>";
    applyProjectList(model, QuorvaneReply::parse(list));
  }

  FlowGroup* flow(const QString& name) const {
    for (FlowGroup* flow : model.flows()) {
      if (flow->name == name) return flow;
    }
    return nullptr;
  }

  QString document() { return QString::fromUtf8(file.documentBytes()); }
};

// The exporting configuration: flow "Print" with a source folder whose
// template delivers to two folders and refers to status codes 5 and 7 and
// project groups 8 and 9; flow "Other" uses what "Print" must not take along.
inline const char* printSettings() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<vandrel type="vandrel_setup" gridsize="32">
<templatelist>
<template name="PDF" id="1" extension="*.PDF" pnall="1" nopccheck="1"/>
<template name="Text" id="2" extension="*.TXT" pnall="1" nopccheck="1"/>
</templatelist>
<folders>
<folder id="1" name="@/other/in/" flowx="48" flowy="48"/>
<folder id="2" name="@/jobs/in/" flowx="48" flowy="80" description="Incoming" ftppasswordc2="xx"/>
<folder id="3" name="@/jobs/out/" flowx="304" flowy="80"/>
<folder id="4" name="@/archive/" flowx="304" flowy="208"/>
</folders>
<groups>
<group id="1" name="Other"><folders>
<folder orgid="1"><templates>
<template orgid="2" expanded="1" flowx="50" flowy="60">
<actions>
<action type="MoveCopyFolder" displaynam="Keep" destinationfolderid="4" statusid="6" setstatus="1"/>
</actions>
</template>
</templates>
</folder>
</folders></group>
<group id="2" name="Print" description="Prints &amp; proofs"><folders>
<folder orgid="2"><templates>
<template orgid="1" expanded="1" flowx="50" flowy="91" failfolder="@/jobs/fail/" statusid="7">
<actions>
<action type="MoveCopyFolder" displaynam="To out" destinationfolderid="3" altdestinationfolderid="4" statusid="5" setstatus="1" flowx="176" flowy="80" emailpasswordc2="xx"/>
<action type="AddProject" displaynam="Project" projectgroup_id="8"><prefixes useprefix="1"><prefix prefix="B" prefixfolder="9"/></prefixes></action>
</actions>
</template>
</templates>
</folder>
<folder orgid="3"><templates>
</templates>
</folder>
</folders></group>
</groups>
</vandrel>
)";
}
