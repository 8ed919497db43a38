// The lock dialog, the name dialog and the link rules without widgets.
#include "app/CWException.h"
#include "dialogs/flows/CAutoLayoutDlg.h"
#include "dialogs/flows/CEditActionNameDlg.h"
#include "dialogs/presenters/WebLink.h"
#include "dialogs/tools/CLockGuiDlg.h"
#include "model/flow/FlowGroup.h"
#include "model/settings/RootSettings.h"

#include <gtest/gtest.h>

namespace {

using dialogs::CEditActionNameDlg;
using dialogs::CLockGuiDlg;

// Drives small dialogs as plain objects: a test sets controls by id, calls onInit and onOK itself
// and then looks at the settings or flow it handed in. The dialogs work on the test's own object,
// so a stored value shows up there at once and a refused or unrelated one must leave it as it was.
// The link tests need no dialog and call storedLink and isWebLink directly with strings.
TEST(LockGuiDlg, OnlyTheLockPasswordTogglesTheLock) {
  RootSettings settings;
  settings.guilockpassword = QStringLiteral("Secret");
  CLockGuiDlg dialog(settings);
  dialog.onInit();
  dialog.setText(CLockGuiDlg::passwordEdit, QStringLiteral("secret"));
  // If onOK returns without throwing, FAIL leaves the test at once, so the checks further down run
  // only after a refusal.
  try {
    dialog.onOK();
    FAIL() << "a wrong password is refused";
  } catch (const CWException& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Incorrect lock password"));
    EXPECT_EQ(error.code(), 0) << "shown in a message box";
  }
  EXPECT_FALSE(settings.guilocked);
  dialog.setText(CLockGuiDlg::passwordEdit, QStringLiteral("Secret"));
  dialog.onOK();
  EXPECT_TRUE(settings.guilocked);
  // The password is not typed again before this call: the text from the last onOK still counts,
  // and the accepted password flips guilocked back to false.
  dialog.onOK();
  EXPECT_FALSE(settings.guilocked) << "the same dialog unlocks";
}

TEST(EditActionNameDlg, RenamesTheNodeOnlyInModeOne) {
  FlowGroup flow;
  flow.name = QStringLiteral("Old");
  // Mode 0 is not renameNode, so the flow's name is neither shown nor changed and the typed text
  // comes out only through typed(). The empty caption argument gives the default caption.
  CEditActionNameDlg other(0, &flow, {}, {});
  other.onInit();
  EXPECT_EQ(other.text(CEditActionNameDlg::nameEdit), QString());
  other.setText(CEditActionNameDlg::nameEdit, QStringLiteral("New"));
  other.onOK();
  EXPECT_EQ(flow.name, QStringLiteral("Old"));
  EXPECT_EQ(other.typed(), QStringLiteral("New"));
  EXPECT_EQ(other.caption(), QStringLiteral("Edit action name"));

  // In this mode onInit fills the field from flow.name and onOK writes it back, and a caption that
  // is given replaces the default.
  CEditActionNameDlg rename(CEditActionNameDlg::renameNode, &flow, QStringLiteral("Flow name"), {});
  rename.onInit();
  EXPECT_EQ(rename.text(CEditActionNameDlg::nameEdit), QStringLiteral("Old"));
  EXPECT_EQ(rename.caption(), QStringLiteral("Flow name"));
  rename.setText(CEditActionNameDlg::nameEdit, QStringLiteral("Renamed"));
  rename.onOK();
  EXPECT_EQ(flow.name, QStringLiteral("Renamed"));
}

TEST(AutoLayoutDlg, ShowsAndStoresTheLayoutsSettings) {
  using dialogs::CAutoLayoutDlg;
  RootSettings settings;
  // The values differ from one another, so two fields bound to the wrong settings would show.
  settings.flowiterations = 200;
  settings.flowdistance1 = 100;
  settings.flowdistance2 = 70;
  settings.flowalgorithm = 1;
  CAutoLayoutDlg dialog(settings);
  dialog.onInit();
  EXPECT_EQ(dialog.text(CAutoLayoutDlg::iterationsEdit), QStringLiteral("200"));
  EXPECT_EQ(dialog.text(CAutoLayoutDlg::distance2Edit), QStringLiteral("70"));
  // The radio's id is gridRadio plus the stored algorithm number: 1 is shown at gridRadio + 1, and
  // checking gridRadio + 3 below stores 3.
  EXPECT_TRUE(dialog.checked(CAutoLayoutDlg::gridRadio + 1));
  dialog.setText(CAutoLayoutDlg::iterationsEdit, QStringLiteral("many"));
  dialog.setText(CAutoLayoutDlg::distance1Edit, QStringLiteral(" 120 "));
  // The test clears the old radio itself, so that just one of the two it touches is checked when
  // onOK looks for the choice.
  dialog.setChecked(CAutoLayoutDlg::gridRadio + 1, false);
  dialog.setChecked(CAutoLayoutDlg::gridRadio + 3, true);
  dialog.onOK();
  EXPECT_EQ(settings.flowiterations, 0) << "no number stores 0";
  EXPECT_EQ(settings.flowdistance1, 120);
  EXPECT_EQ(settings.flowdistance2, 70);
  EXPECT_EQ(settings.flowalgorithm, 3U);
}

TEST(WebLink, StoredLinksGetTheSchemeAndAreCut) {
  const struct {
    QString typed, stored;
  } cases[] = {
      {{}, {}},
      {QStringLiteral("example.com/job"), QStringLiteral("http://example.com/job")},
      {QStringLiteral("HTTP://Example.com"), QStringLiteral("HTTP://Example.com")},
      {QStringLiteral("https://example.com"), QStringLiteral("https://example.com")},
  };
  for (const auto& c : cases) EXPECT_EQ(dialogs::storedLink(c.typed), c.stored) << c.typed.toStdString();
  // The scheme adds 7 characters to the 600, and the 607 are cut to maxLinkLength. The intact
  // start shows that the cut takes the end and comes after the scheme is added.
  const QString stored = dialogs::storedLink(QString(600, u'a'));
  EXPECT_EQ(stored.size(), dialogs::maxLinkLength);
  EXPECT_TRUE(stored.startsWith(QStringLiteral("http://aaa")));
}

TEST(WebLink, OnlyWebAddressesOpen) {
  EXPECT_TRUE(dialogs::isWebLink(QStringLiteral("http://example.com")));
  EXPECT_TRUE(dialogs::isWebLink(QStringLiteral("HTTPS://example.com/a?b=c")));
  for (const char* link : {"", "file:///etc/passwd", "ftp://user:pw@host/", "javascript:alert(1)", "http://",
                           "-oProxyCommand=x", "/usr/bin/xterm"}) {
    EXPECT_FALSE(dialogs::isWebLink(QString::fromLatin1(link))) << link;
  }
}

}  // namespace
