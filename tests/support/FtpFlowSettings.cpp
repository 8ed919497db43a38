/*
 * Builds the settings XML by joining strings, from the attributes of one folder up to the whole
 * file. The folder attributes made by the first two functions are meant to be passed back in
 * through the settings. Nothing is escaped on the way, so values must already be valid inside XML
 * attributes.
 */
#include "support/FtpFlowSettings.h"

#include "app/cipher/PasswordCipher.h"

namespace testsupport {

QByteArray localFtpAttributes(int port, const QByteArray& remoteFolder) {
  // The password is written in its encoded form, as the attribute expects.
  return "ftphostname=\"127.0.0.1\" ftpport=\"" + QByteArray::number(port) +
         "\" ftpusername=\"vandrel\" ftppasswordc2=\"" + encodePassword(QStringLiteral("secret")).toLatin1() +
         "\" ftpfolder=\"" + remoteFolder + "\" passiveftp=\"1\"";
}

QByteArray localFtpFolder(int port, const QByteArray& remoteFolder, const QByteArray& extra) {
  QByteArray folder = "name=\"ftp://127.0.0.1" + remoteFolder + "\" " + localFtpAttributes(port, remoteFolder);
  if (!extra.isEmpty()) folder += ' ' + extra;
  return folder;
}

QByteArray ftpFlowSettingsFile(const QString& home, const FtpFlowSettings& settings) {
  const QByteArray poll = QByteArray::number(settings.pollInterval);
  QByteArray folders;
  QByteArray flowFolders;
  for (std::size_t i = 0; i < settings.folders.size(); ++i) {
    // Index 0 becomes id 1, and the same id links the folder element to its entry in the flow.
    const QByteArray id = QByteArray::number(qulonglong(i + 1));
    folders += "<folder id=\"" + id + "\" " + settings.folders[i] + "/>\n";
    flowFolders += "<folder orgid=\"" + id + "\"><templates>\n";
    // Only the first folder gets the template and its actions; the others are in the flow with an
    // empty template list.
    if (i == 0) {
      flowFolders += "<template orgid=\"1\" expanded=\"1\" failfolder=\"HOME/Failed/\">\n<actions>\n" +
                     settings.actions + "\n</actions>\n</template>\n";
    }
    flowFolders += "</templates>\n</folder>\n";
  }
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<vandrel type=\"vandrel_setup\" defaultfailfolder=\"HOME/Failed/\" tempfolder=\"HOME/TEMP/\" "
                   "pollinterval=\"" + poll + "\" remotepollinterval=\"" + poll + "\">\n"
                   "<templatelist>\n<template name=\"Files\" id=\"1\" " + settings.templateAttributes +
                   "/>\n</templatelist>\n"
                   "<folders>\n" + folders + "</folders>\n"
                   "<groups>\n<group id=\"1\" name=\"FTP flow\" active=\"1\"><folders>\n" + flowFolders +
                   "</folders></group>\n</groups>\n</vandrel>\n";
  // Replacing last also reaches "HOME" in the folders, actions and attributes passed in.
  return xml.replace("HOME", home.toUtf8());
}

}  // namespace testsupport
