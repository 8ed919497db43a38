// The support upload and upgrade dialogs without widgets: without an
// account in the settings they say so and ask nothing of any server.
#include "dialogs/tools/CDownloadUpgradeDlg.h"
#include "dialogs/tools/CUploadFilesDlg.h"
#include "support/ScriptedPrompts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Opens the upload and the upgrade dialog with empty account settings and checks that they put the
// missing ini section and keys into their status list. Both share one ScriptedPrompts, so its
// empty list at the end speaks for the two of them.
TEST(SupportDialogs, WithoutAnAccountTheyTellWhichSettingsAreMissing) {
  QTemporaryDir program;
  testsupport::ScriptedPrompts prompts;
  dialogs::CUploadFilesDlg upload({{}, QStringLiteral("/"), program.path(), program.path(), {}}, prompts);
  upload.onInit();
  upload.updateRules();
  EXPECT_FALSE(upload.acceptsDroppedFiles());
  EXPECT_FALSE(upload.control(dialogs::CUploadFilesDlg::addStandardFiles).enabled);
  EXPECT_EQ(upload.control(dialogs::CUploadFilesDlg::statusList).items,
            QStringList{"No upload account is set (Vandrel.ini, section Support: uploadhost, uploaduser, uploadpasswordc2)"});

  QStringList status;
  dialogs::CDownloadUpgradeDlg upgrade({{}, program.path(), QStringLiteral("1"), {}}, prompts,
                                       [&](const QString& text) { status << text; });
  upgrade.onInit();
  // The checks below come after this wait, so they cannot run ahead of work the dialog may still
  // have going.
  upgrade.waitForDownload();
  EXPECT_TRUE(upgrade.finished());
  EXPECT_EQ(upgrade.control(dialogs::CDownloadUpgradeDlg::statusList).items,
            QStringList{"Error : No upgrade account is set (Vandrel.ini, section Support: upgradehost, upgradeuser, "
                        "upgradepasswordc2)"});
  // The refusal goes to the status list only; the callback, which would append here, is not
  // called.
  EXPECT_TRUE(status.isEmpty());
  EXPECT_TRUE(prompts.opened.isEmpty());
}

}  // namespace
