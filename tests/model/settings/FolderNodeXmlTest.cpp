/*
 * Builds a small flow model with known ids, writes its folders as XML text and compares that text,
 * then reads elements back into bare FolderNode objects. The Folders fixture supplies a fully
 * configured local folder and an FTP folder, writeContext supplies recognisable callbacks, and
 * attributesOf turns an element into the map the reader takes. Reading yields ids instead of
 * pointers for linked folders and flows, so a caller has to resolve them before the node can be
 * written again. The last two tests leave XML aside and check node behaviour: server comparison,
 * duplication, flow points, temp room and the tooltip.
 */
#include "model/settings/FolderNodeXml.h"
#include "model/SampleFlow.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The attributes of one element, for feeding readFolderXml.
XmlAttributeMap attributesOf(const QString& element) {
  // The leading space in the pattern skips the tag name, so <folder id="3" yields id and 3. The re
  // delimiter is needed because the pattern itself contains a parenthesis followed by a quote,
  // which would end a plain raw string. Entities are not decoded: &quot; stays as those six
  // characters.
  static const QRegularExpression attribute(QStringLiteral(R"re( (\w+)="([^"]*)")re"));
  XmlAttributeMap values;
  for (const auto& match : attribute.globalMatch(element)) values.set(match.captured(1), match.captured(2));
  return values;
}

// The base SampleFlow is constructed before the members, so flow() and folder() can be called in
// their initialisers. The members are references to what those calls return, not copies, so the
// constructor below changes those very nodes.
struct Folders : SampleFlow {
  FlowGroup& first = flow(QStringLiteral("First"));
  FlowGroup& second = flow(QStringLiteral("Second"));
  FolderNode& local = folder(QStringLiteral("/hot/in/"));
  FolderNode& ftp = folder(QStringLiteral("/cache/out/"));
  FolderNode& syncA = folder(QStringLiteral("/sync/a/"));
  FolderNode& syncB = folder(QStringLiteral("/sync/b/"));

  Folders() {
    // Fixed ids make the expected texts predictable, and they are what orgid, flowpointflowid and
    // synchronizefolderid print.
    first.id = 1;
    second.id = 2;
    local.id = 3;
    ftp.id = 4;
    syncA.id = 5;
    syncB.id = 6;
    FolderSettings& s = local.settings;
    s.replaceexisting = replaceSameName;
    s.movefail = true;
    s.monitor = true;
    s.monitortime = 15;
    s.maxuploadthreads = 2;
    s.maxage = 7;
    s.maxsize = 100;
    // Larger than 32 bits can hold, so a narrowing anywhere on the way to the text would change
    // the expected 5000000000.
    s.maxtempsize = 5'000'000'000ULL;
    s.cleanuprecursive = true;
    s.monitorrecursive = true;
    s.readhiddensystem = true;
    s.checkchange = 2;
    // The quotes must come out as &quot;, or they would end the attribute early.
    s.description = QStringLiteral("Input \"A\"");
    local.flowx = 48;
    local.flowy = 80;
    local.itemdescription = QStringLiteral("In");
    local.iconpath = QStringLiteral("press.png");
    // The expected text numbers these points by position but lists the highest index first:
    // flowpointflowid1 is 2 for second, then flowpointflowid0 is 1 for first. The synchronize
    // folders follow the same pattern, 6 before 5.
    local.flowPoints = {{&first, 16, 16}, {&second, 48, 80}};
    local.synchronizeFolders = {&syncA, &syncB};

    FolderSettings& f = ftp.settings;
    f.remote = f.ftpServer = f.passiveftp = f.deactivated = true;
    f.ftpfolder = QStringLiteral("/out/");
    f.ftphostname = QStringLiteral("ftp.example.org");
    f.ftpusername = QStringLiteral("press");
    f.ftppassword = QStringLiteral("secret");
    f.ftpport = 2121;
    f.ftpbusy = 3000;
    f.tcpwindow = 64000;
    f.ftpdownloadthreads = 2;
    // This single point at 0, 0 leaves no trace in the expected FTP text, which has neither
    // flowpoints nor flowx.
    ftp.flowPoints = {{&first, 0, 0}};
  }
};

ElementWriteContext writeContext() {
  ElementWriteContext context;
  // Wrapping the password shows in the text that it went through the encoder: secret becomes
  // ENC(secret).
  context.encodePassword = [](const QString& password) { return QStringLiteral("ENC(%1)").arg(password); };
  // The marker shows where the mail attributes land, directly before the closing of the element.
  context.writeMailFetch = [](QString& text, const FolderNode&) { text += QStringLiteral(" MAIL"); };
  return context;
}

}  // namespace

TEST(FolderNodeXml, LocalFolderElementEqualsGoldenText) {
  Folders f;
  QString text;
  // The context has no callbacks set, so a local folder has to be writable without a password
  // encoder or a mail writer.
  writeFolderXml(text, f.local, ElementWriteContext{});
  // The comparison is exact, including the doubled spaces between some attributes; a change in
  // spacing or order fails here even if the XML means the same.
  EXPECT_EQ(text.toStdString(),
            "<folder id=\"3\" name=\"/hot/in/\" replaceexisting=\"1\" movefail=\"1\" recursive=\"0\" mirror=\"0\" "
            "writethrough=\"0\" resetstoredstatuscodes=\"0\" resetstoredstatuscodespc=\"0\" monitor=\"1\" "
            "monitortime=\"15\" monitortarget=\"0\" monitortargettime=\"10\" nomove=\"0\" ftpsizecheck=\"0\" "
            "recursivescanonce=\"0\" maxuploadthreads=\"2\" macinfoconvert=\"0\""
            " flowx=\"48\" flowy=\"80\" itemdescription=\"In\"  iconpath=\"press.png\" "
            " description=\"Input &quot;A&quot;\""
            " maxage=\"7\" maxsize=\"100\" vandrelmaxage=\"0\" maxagedelete=\"0\"  maxtempsize=\"5000000000\" "
            "cleanuprecursive=\"1\" monitorrecursive=\"1\" "
            " flowpoints=\"2\" flowpointflowid1=\"2\" flowpointx1=\"48\" flowpointy1=\"80\""
            " flowpointflowid0=\"1\" flowpointx0=\"16\" flowpointy0=\"16\""
            " fullimage=\"0\"  synchronizefolderid1=\"6\"  synchronizefolderid0=\"5\" "
            " checkchange=\"2\" emailalertoptions=\"0\"  smsalertoptions=\"0\"  soundalertoptions=\"0\" "
            " urlalertoptions=\"0\"  readhiddensystem=\"1\" />\n");
}

TEST(FolderNodeXml, FtpFolderElementEqualsGoldenText) {
  Folders f;
  QString text;
  writeFolderXml(text, f.ftp, writeContext());
  EXPECT_EQ(text.toStdString(),
            "<folder id=\"4\" name=\"/cache/out/\" replaceexisting=\"0\" movefail=\"0\" recursive=\"0\" mirror=\"0\" "
            "writethrough=\"0\" resetstoredstatuscodes=\"0\" resetstoredstatuscodespc=\"0\" monitor=\"0\" "
            "monitortime=\"10\" monitortarget=\"0\" monitortargettime=\"10\" nomove=\"0\" ftpsizecheck=\"0\" "
            "recursivescanonce=\"0\" maxuploadthreads=\"0\" macinfoconvert=\"0\" ftpdownloadthreads=\"2\""
            " itemdescription=\"\" "
            " maxage=\"0\" maxsize=\"0\" vandrelmaxage=\"0\" maxagedelete=\"0\"  maxtempsize=\"0\" cleanuprecursive=\"0\""
            " ftpfolder=\"/out/\" ftphostname=\"ftp.example.org\" ftpusername=\"press\" ftppasswordc2=\"ENC(secret)\""
            " ftpport=\"2121\" ftpbusy=\"3000\" tcpwindow=\"64000\" passiveftp=\"1\""
            " checkchange=\"0\" emailalertoptions=\"0\"  smsalertoptions=\"0\"  soundalertoptions=\"0\" "
            " urlalertoptions=\"0\"  deactivated=\"1\"  MAIL/>\n");
}

TEST(FolderNodeXml, FlowFormListsTemplatesOnlyInTheParentFlow) {
  Folders f;
  ElementWriteContext context;
  // Writing just the name keeps the expected text down to what the folder element itself adds
  // around its templates.
  context.writeTemplate = [](QString& text, const templateType& node) { text += "<template n=\"" + node.name + "\"/>\n"; };
  // The folder sits in both flows, yet only the write for first produces an element; for second
  // the text stays empty.
  addFlowNode(f.second, f.local);
  addFlowNode(f.first, f.local);
  f.templateNode(f.local, f.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  QString text;
  writeFolderXml(text, f.local, context, &f.second);
  EXPECT_TRUE(text.isEmpty());
  writeFolderXml(text, f.local, context, &f.first);
  EXPECT_EQ(text, QStringLiteral("<folder orgid=\"3\"><templates>\n<template n=\"PDF\"/>\n</templates>\n</folder>\n"));

  text.clear();
  // With no templates to list, the flow form closes itself and has no line end, unlike the form
  // with templates above.
  f.link(f.syncA, f.syncB, f.first, false);
  writeFolderXml(text, f.syncA, context, &f.first);
  EXPECT_EQ(text, QStringLiteral("<folder orgid=\"5\"/>"));
}

TEST(FolderNodeXml, ReadingRestoresWhatWasWritten) {
  Folders f;
  // The fixture's quotes would be written as &quot; and attributesOf would not turn them back, so
  // the round trip uses a text without them.
  f.local.settings.description = QStringLiteral("Input A");
  QString written;
  writeFolderXml(written, f.local, ElementWriteContext{});
  FolderNode copy;
  FolderReadContext context;
  context.noFolder = &f.model.noFolder();
  const FolderReadIds ids = readFolderXml(copy, attributesOf(written), context);
  EXPECT_EQ(ids.id, 3);
  // The text holds 6 under index 1 ahead of 5 under index 0; the reader puts them back in index
  // order.
  EXPECT_EQ(ids.synchronizeFolders, (std::vector<int>{5, 6}));
  ASSERT_EQ(ids.flowPoints.size(), 2u);
  EXPECT_EQ(ids.flowPoints[0].first, 1);
  // Resolve the ids and read the legacy option as the settings reader does.
  copy.settings.movefail = true;
  copy.id = 3;
  copy.synchronizeFolders = {&f.syncA, &f.syncB};
  copy.flowPoints[0].flow = &f.first;
  copy.flowPoints[1].flow = &f.second;
  QString again;
  writeFolderXml(again, copy, ElementWriteContext{});
  // Comparing a second write covers every attribute in the text at once, so a value lost in
  // reading shows up without a check of its own.
  EXPECT_EQ(again, written);
}

TEST(FolderNodeXml, ReadingAppliesTheLegacyAndLimitRules) {
  FlowModel model;
  FolderReadContext context;
  context.noFolder = &model.noFolder();
  // Lower-casing makes the decoded password differ from the stored one, SECRET to secret, so
  // skipping the decoder would be noticed.
  context.decodePassword = [](const QString& stored) { return std::optional<QString>(stored.toLower()); };
  FolderNode ftp;
  readFolderXml(ftp, attributesOf(QStringLiteral(
                  R"(<folder id="1" name="/c/" monitortime="0" ftpfolder="/x\y" ftpport="21" ftpbusy="6000" )"
                  R"(ftppasswordc2="SECRET" singlecopy="1" nopccheck="0" virtualdestidlen="2" virtualdest0="4" )"
                  R"(virtualtext0="zero" virtualdest1="7" virtualtext1="one" virtualneedfile1="1"/>)")),
              context);
  EXPECT_EQ(ftp.settings.monitortime, 10);
  EXPECT_EQ(ftp.settings.ftpbusy, 2000);
  EXPECT_EQ(ftp.settings.ftppassword, QStringLiteral("secret"));
  // The element has singlecopy but no maxuploadthreads, and the result is 1, where the untouched
  // FTP folder of the expected text above writes 0.
  EXPECT_EQ(ftp.settings.maxuploadthreads, 1);
  EXPECT_EQ(ftp.settings.folderProjectCodeFlag, 2);
  // The only backslash in the element is the one in ftpfolder, /x\y.
  EXPECT_EQ(ftp.settings.separator, QLatin1Char('\\'));
  // With no itemdescription in the element, the description falls back to the name.
  EXPECT_EQ(ftp.description(), QStringLiteral("/c/"));
  ASSERT_EQ(ftp.virtualActions().size(), 2u);
  // The actions come out in reverse index order: virtualtext1 is first, and the one with
  // destination 4, from index 0, is second.
  EXPECT_EQ(ftp.virtualActions()[0]->name, QStringLiteral("one"));
  EXPECT_TRUE(ftp.virtualActions()[0]->needfile);
  EXPECT_EQ(ftp.virtualActions()[1]->legacyDestinationId, 4);

  FolderNode network;
  // The ftpfolder equals the name and no server attributes are present, which makes the folder
  // remote without being an FTP server.
  readFolderXml(network, attributesOf(QStringLiteral(R"(<folder id="2" name="/mnt/nas/in/" ftpfolder="/mnt/nas/in/" ftpbusy="900"/>)")),
                  context);
  EXPECT_TRUE(network.settings.remote);
  EXPECT_FALSE(network.settings.ftpServer);
  EXPECT_EQ(network.settings.ftpbusy, 2000);  // only read with server settings
  QString text;
  writeFolderXml(text, network, writeContext());
  // Finding checkchange right after ftpfolder proves that no server attribute was written between
  // them.
  EXPECT_TRUE(text.contains(QStringLiteral(" ftpfolder=\"/mnt/nas/in/\" checkchange=\"0\"")));
  EXPECT_FALSE(text.contains(QStringLiteral("ftphostname")));
  // The leading space matters: without it the search would also hit itemdescription=.
  EXPECT_FALSE(text.contains(QStringLiteral(" description=")));
}

TEST(FolderNode, DuplicateAndSameServerRules) {
  Folders f;
  FolderNode other;
  other.settings = f.ftp.settings;
  EXPECT_TRUE(f.ftp.isSameRemoteServer(other, false));
  other.settings.ftpfolder = QStringLiteral("/else/");
  EXPECT_FALSE(f.ftp.isSameRemoteServer(other, false));
  // With true the remote folder is left out of the comparison, so /else/ against /out/ no longer
  // matters.
  EXPECT_TRUE(f.ftp.isSameRemoteServer(other, true));
  other.settings.ftpServer = false;
  EXPECT_FALSE(f.ftp.isSameRemoteServer(other, true));

  FolderNode uncA, uncB;
  uncA.name = QStringLiteral("//nas/share/a/");
  uncB.name = QStringLiteral("//nas/other/b/");
  // For network paths the host decides when the flag is true: both start with //nas although the
  // shares differ.
  EXPECT_TRUE(uncA.isSameRemoteServer(uncB, true));
  EXPECT_FALSE(uncA.isSameRemoteServer(uncB, false));

  NodeCopy copy = f.ftp.duplicate(f.model, {false, QStringLiteral("out"), QStringLiteral("in")});
  auto* ftpCopy = static_cast<FolderNode*>(copy.node);
  // The replacement of out by in reaches the remote folder but not the name, which still contains
  // out.
  EXPECT_EQ(ftpCopy->settings.ftpfolder, QStringLiteral("/in/"));
  EXPECT_EQ(ftpCopy->name, f.ftp.name);
  EXPECT_EQ(f.model.folders().back().get(), ftpCopy);
  // Asking again with the same replacement returns the copy already in the model instead of adding
  // another.
  EXPECT_EQ(f.ftp.duplicate(f.model, {false, QStringLiteral("out"), QStringLiteral("in")}).node, ftpCopy);

  FlowPoint& point = f.local.getFlowPoint(&f.first);
  // The point stored for first was at 16, yet x is 48, the value of the folder's own flowx. The
  // unchanged size shows that no point was added.
  EXPECT_EQ(point.x, 48);
  EXPECT_EQ(f.local.flowPoints.size(), 2u);
  // A flow without a point, here null, gets a new one, so the list grows from 2 to 3.
  f.local.getFlowPoint(nullptr);
  EXPECT_EQ(f.local.flowPoints.size(), 3u);
  // The limit of 5000000000 is exclusive: one byte below it has room, the exact value has not.
  EXPECT_TRUE(f.local.hasTempRoom(4'999'999'999ULL));
  EXPECT_FALSE(f.local.hasTempRoom(5'000'000'000ULL));
}

TEST(FolderNode, TooltipShowsReadsErrorAndLastFiles) {
  Folders f;
  FolderNode& in = f.local;
  f.templateNode(in, f.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  in.setFolderError(QStringLiteral("Cannot read folder"), 2);
  // Six names are added and five are shown, so the oldest, 1.pdf, has dropped out.
  for (const char* file : {"1.pdf", "2.pdf", "3.pdf", "4.pdf", "5.pdf", "6.pdf"}) in.addLastFile(QString::fromUtf8(file));
  const QString info = in.getInfoText();
  EXPECT_TRUE(info.startsWith(QStringLiteral("/hot/in/\nRead from folder: ")));
  EXPECT_TRUE(info.contains(QStringLiteral("\nCannot read folder\n")));
  EXPECT_TRUE(info.endsWith(QStringLiteral("\nLast files processed : 2.pdf , 3.pdf , 4.pdf , 5.pdf , 6.pdf")));
  EXPECT_FALSE(info.contains(QStringLiteral("files have passed through")));
  in.clearFolderError();
  // The text is built anew here, because info still holds the one made before the error was
  // cleared.
  EXPECT_FALSE(in.getInfoText().contains(QStringLiteral("Cannot read folder")));
}
