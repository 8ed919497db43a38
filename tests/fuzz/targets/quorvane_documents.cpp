// Documents from Quorvane applied one after another (parts split at "%%"
// lines) to a configuration of its own: a hot folder whose template waits
// for a status and passes it on, and two files waiting for it. The root
// rules, project lists, packages, receipts, replacements and item
// properties meet files in work and waiting files as the client's replies do.
// The waiting files are fixed: their temp paths lie in the scratch folder.
#include "FuzzSupport.h"

#include "actions/ActionFactory.h"
#include "model/settings/ModelServices.h"
#include "model/quorvane/QuorvaneDocuments.h"
#include "model/settings/SettingsFile.h"
#include "model/quorvane/WaitFiles.h"

namespace {

QString quorvaneConfiguration(const QString& scratch) {
  return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<vandrel type="vandrel_setup">
<templatelist><template name="PDF" id="1" extension="*.PDF" pnall="1" nopccheck="1"/></templatelist>
<folders><folder id="1" name="%1in/"/><folder id="2" name="%1out/"/></folders>
<groups><group id="1" name="Flow"><folders><folder orgid="1"><templates>
<template orgid="1"><actions>
<action type="MoveCopyFolder" displaynam="Wait" destinationfolderid="2" copy="1" waitstatusid="5" waitactivate="1"/>
<action type="MoveCopyFolder" displaynam="Move" destinationfolderid="2"/>
</actions></template>
</templates></folder></folders></group></groups>
</vandrel>
)")
      .arg(scratch);
}

QByteArray waitingFiles(const QString& scratch) {
  const QString line = QStringLiteral("%1\t%2in/\tP1\t%3\t%2temp/%1\t0123456789ABCDEF0123456789ABCDEF\t100\t0\t0\t%4\r\n");
  return (QStringLiteral("000002\r\n") +
          line.arg(QStringLiteral("AB12345CD.pdf"), scratch, QStringLiteral("12345"),
                   QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0")) +
          line.arg(QStringLiteral("AB12345EF.pdf"), scratch, QStringLiteral("12345"),
                   QStringLiteral("1f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0")))
      .toUtf8();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const QString scratch = fuzzsupport::scratchFolder();
  fuzzsupport::writeScratchFile(QStringLiteral("temp/AB12345CD.pdf"), "%PDF-1.4\n");
  fuzzsupport::writeScratchFile(QStringLiteral("temp/AB12345EF.pdf"), "%PDF-1.4\n");
  fuzzsupport::writeScratchFile(QStringLiteral("waitFiles.dat"), waitingFiles(scratch));

  ModelServices services;
  services.metaFields.makeBuiltIns();
  actions::installActionReader(services.settingsFile.hooks());
  services.settingsFile.loadXMLData(quorvaneConfiguration(scratch).toUtf8());
  WaitFilesSettings settings;
  settings.dbFilesFolder = scratch;
  settings.defaultFailFolder = scratch + QStringLiteral("fail/");
  settings.tempFolder = scratch + QStringLiteral("temp/");
  services.waitFiles.setSettings(settings);
  services.waitFiles.load();

  QuorvaneDocumentHooks hooks;
  hooks.projectsFile = scratch + QStringLiteral("Projects.XML");
  QuorvaneDocuments documents(services.quorvaneDocumentParts(), hooks);
  for (const QByteArray& part : fuzzsupport::splitParts(fuzzsupport::bytes(data, size), 4)) {
    documents.read(part, true);
  }
  documents.loadProjectsFile();
  return 0;
}
