// The Options sheet and the Install dialog without widgets: the tabs per
// mode, the commit model (a page stores when it is left), the unit
// conversions, the proxy type map, the Miscellaneous page's ranges and
// autostart, the language ids, the folder rules, CONNECT on a changed
// account, and the temporary clean-up on a fixture folder.
#include "app/CWException.h"
#include "dialogs/options/CFailFoldersDlg.h"
#include "dialogs/options/CInstallDlg.h"
#include "dialogs/options/COptionServerPage.h"
#include "dialogs/options/OptionEditPage.h"
#include "dialogs/options/OptionFailPages.h"
#include "dialogs/options/OptionFtpPages.h"
#include "dialogs/options/OptionMiscPages.h"
#include "dialogs/options/OptionTempPage.h"
#include "dialogs/options/OptionsRules.h"
#include "dialogs/options/TempCleanup.h"
#include "model/settings/RootSettings.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"
#include "WaitWindowRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace dialogs;

// Settings, scripted prompts and a host that ties them together for the sheets and the dialog. The
// host holds plain pointers and lambdas bound to this fixture, so sheets built from it must not
// outlive it; here they are locals of the tests.
struct OptionsFixture : ::testing::Test {
  OptionsFixture() {
    // The folder settings end in a separator, which QTemporaryDir::path() does not supply.
    settings.tempfolder = temp.path() + u'/';
    host.settings = &settings;
    host.prompts = &prompts;
    // Takes the place of the account check. It reads accepted at the time of the call, so a test
    // can change the answer between two attempts, and the report carries a text only when the
    // account is refused.
    host.sendConnect = [this](const std::stop_token&) {
      ++connects;
      return QuorvaneConnectReport{accepted, accepted ? QString() : refusalText};
    };
    // Notes the mode and reports success, so no real log-on entry is touched.
    host.setAutostart = [this](int mode) {
      autostartCalls << mode;
      return true;
    };
  }
  QStringList titles(const COptionServerPage& sheet) const {
    QStringList shown;
    for (const CToolTipPage* page : sheet.pages()) shown << page->title();
    return shown;
  }
  // Opens the sheet (once) and shows the page of that title.
  CToolTipPage& show(COptionServerPage& sheet, const QString& title) {
    // begin() must run before a page can be activated, and once only; a negative active page means
    // it hasn't run yet.
    if (sheet.activePage() < 0) sheet.begin();
    for (std::size_t i = 0; i < sheet.pages().size(); ++i) {
      if (sheet.pages()[i]->title() == title) {
        // Activating a page first leaves the one on top, which stores that page's values. Many
        // checks in this file depend on this side effect: they look at the settings right after
        // showing another page.
        EXPECT_TRUE(sheet.activate(int(i)));
        return *sheet.pages()[i];
      }
    }
    // There is no page to return a reference to. The exception ends the test, and GoogleTest
    // reports it as a failure.
    throw std::runtime_error("no page " + title.toStdString());
  }

  QTemporaryDir temp;
  RootSettings settings;
  testsupport::ScriptedPrompts prompts;
  OptionsHost host;
  // Counts the account checks. With a wait window the increment happens on its worker, so tests
  // read it after the window has ended.
  int connects = 0;
  bool accepted = true;
  QString refusalText = QStringLiteral("Username, Password and folder combination is NOT correct");
  QList<int> autostartCalls;
};

TEST_F(OptionsFixture, TheTabsFollowTheModeAndTheUploadSwitch) {
  const QStringList advanced = {"General", "FTP",    "HTTP Proxy", "FTP Proxy", "Fail",         "Temporary",
                                "Backup",  "XML",    "Alert",      "Edit",      "Miscellaneous"};
  EXPECT_EQ(titles(COptionServerPage(host)), advanced);
  // Each check builds a new sheet, since the tabs are fixed by the host's switches at that moment.
  host.uploadToDll = true;
  QStringList withIis = advanced;
  // Position 8 puts the extra tab between XML and Alert.
  withIis.insert(8, QStringLiteral("External IIS"));
  EXPECT_EQ(titles(COptionServerPage(host)), withIis);
  // The upload switch is still on here, and the tab External IIS is missing all the same: simple
  // mode decides first and leaves six tabs.
  host.simpleMode = true;
  EXPECT_EQ(titles(COptionServerPage(host)),
            QStringList({"General", "FTP", "HTTP Proxy", "FTP Proxy", "Fail", "Miscellaneous"}));
  EXPECT_EQ(COptionServerPage(host).pageId(), COptionServerPage::pageIdServerSimple);
}

TEST_F(OptionsFixture, ALeftPageKeepsItsValuesWhileThePageOnTopStoresNothingUntilLeft) {
  COptionServerPage sheet(host);
  CToolTipPage& ftp = show(sheet, QStringLiteral("FTP"));
  ftp.setText(1086, QStringLiteral("ftp.example.net"));
  CToolTipPage& fail = show(sheet, QStringLiteral("Fail"));
  // The FTP page was left when Fail was shown, so its host name is already in the settings while
  // the sheet is still open.
  EXPECT_EQ(settings.ftphostname, QStringLiteral("ftp.example.net"));
  fail.setText(COptionFailPage::minRetries, QStringLiteral("3"));
  // Cancel here: nothing runs, so the Fail page's edit is dropped.
  EXPECT_EQ(settings.minretries, 10u);
  // OK leaves the page on top as well, which is how the 3 gets stored in place of 10.
  ASSERT_TRUE(sheet.confirm());
  EXPECT_EQ(settings.minretries, 3u);
  // The account fields weren't changed, so OK doesn't check the account.
  EXPECT_EQ(connects, 0);
}

// The stored numbers are larger than the ones shown. The retry time is divided by 60000, so 300000
// shows as 5 and a typed 7 becomes 420000; the two FTP times are divided by 1000, so 2000 shows as
// 2 and a typed 3 becomes 3000.
TEST_F(OptionsFixture, PagesConvertUnitsBothWays) {
  settings.retrytime = 300000;
  settings.failmaxsize = 500;
  settings.backupmaxsize = 7;
  settings.ftpbusy = 2000;
  settings.ftprollback = 30000;
  COptionServerPage sheet(host);
  CToolTipPage& fail = show(sheet, QStringLiteral("Fail"));
  EXPECT_EQ(fail.text(COptionFailPage::retryTime), QStringLiteral("5"));
  // The clean-up sizes are megabytes on the page and in the file alike.
  EXPECT_EQ(fail.text(COptionFailPage::failMaxSize), QStringLiteral("500"));
  EXPECT_EQ(fail.text(COptionFailPage::backupMaxSize), QStringLiteral("7"));
  fail.setText(COptionFailPage::failMaxSize, QStringLiteral("2"));
  fail.setText(COptionFailPage::retryTime, QStringLiteral("7"));
  fail.setText(COptionFailPage::defaultFailFolder, QStringLiteral("/srv/fail"));
  // Leaves the Fail page, so the checks on its settings can follow at once. The backup size wasn't
  // edited and must come back as the same 7.
  CToolTipPage& ftp = show(sheet, QStringLiteral("FTP"));
  EXPECT_EQ(settings.retrytime, 420000);
  EXPECT_EQ(settings.failmaxsize, 2);
  EXPECT_EQ(settings.backupmaxsize, 7);
  // The folder was typed without its last slash, and storing adds it.
  EXPECT_EQ(settings.defaultfailfolder, QStringLiteral("/srv/fail/"));
  EXPECT_EQ(ftp.text(COptionFtpPage::busyTime), QStringLiteral("2"));
  EXPECT_EQ(ftp.text(COptionFtpPage::rollback), QStringLiteral("30"));
  ftp.setText(COptionFtpPage::busyTime, QStringLiteral("3"));
  ftp.setText(COptionFtpPage::rollback, QStringLiteral("12"));
  ASSERT_TRUE(sheet.confirm());
  EXPECT_EQ(settings.ftpbusy, 3000);
  EXPECT_EQ(settings.ftprollback, 12000u);
}

// One stored type number stands for an entry in a list whose content depends on the authentication
// box. The number must therefore be found through the list that is shown, not through a fixed
// position.
TEST_F(OptionsFixture, TheFtpProxyTypeMapsToTheListAndTheAuthenticationBox) {
  settings.ftpProxy.type = 7;
  COptionServerPage sheet(host);
  CToolTipPage& proxy = show(sheet, QStringLiteral("FTP Proxy"));
  EXPECT_FALSE(proxy.checked(COptionFtpProxyPage::authentication));
  EXPECT_EQ(proxy.control(COptionFtpProxyPage::type).items.value(proxy.control(COptionFtpProxyPage::type).current),
            QStringLiteral("Open"));
  proxy.setChecked(COptionFtpProxyPage::authentication, true);
  // Setting the box doesn't change the list by itself; updateRules() fills it with the types for
  // the new state. The old entry Open, type 7, gives way to a list of six.
  proxy.updateRules();
  EXPECT_EQ(proxy.control(COptionFtpProxyPage::type).items.size(), 6);
  // Calls the page's own leave step without switching tabs, which stores the values and keeps the
  // page on top for the next round.
  ASSERT_TRUE(proxy.onKillActive());
  EXPECT_EQ(settings.ftpProxy.type, 0);
  // A checked box is stored as -1 and an unchecked one as 0, so code that reads the setting must
  // not compare it with 1.
  EXPECT_EQ(settings.ftpProxy.ftpAuthentication, -1);

  struct Case {
    bool authentication;
    const char* chosen;
    int type;
    int stored;
  };
  for (const Case& c : {Case{false, "Site", 6, 0}, Case{true, "Host Proxy User", 4, -1}}) {
    proxy.setChecked(COptionFtpProxyPage::authentication, c.authentication);
    // Has to come before the lookup below, or the name would be searched in the list of the
    // previous authentication state.
    proxy.updateRules();
    ControlState& list = proxy.control(COptionFtpProxyPage::type);
    // The entry is found by its name, so the test fixes which type number belongs to which name
    // and leaves the position free.
    list.current = int(list.items.indexOf(QString::fromLatin1(c.chosen)));
    ASSERT_TRUE(proxy.onKillActive());
    EXPECT_EQ(settings.ftpProxy.type, c.type) << c.chosen;
    EXPECT_EQ(settings.ftpProxy.ftpAuthentication, c.stored) << c.chosen;
  }
}

// The time-outs and proxies are shown from their rows and what is typed is
// kept in their ranges: seconds in 32 bits, a port up to 65535, a proxy's
// texts cut to 49 characters.
TEST_F(OptionsFixture, TheTimeOutAndProxyFieldsShowAndTakeTheirRows) {
  settings.httpTimeOuts.connect = 9;
  settings.ftpTimeOuts.receive = 33;
  settings.httpProxy.port = 3128;
  settings.httpProxy.enabled = true;
  settings.ftpProxy.ftpAuthentication = -1;
  COptionServerPage sheet(host);
  sheet.begin();
  EXPECT_EQ(sheet.text(COptionServerPage::connectTimeout), QStringLiteral("9"));
  // 20 is the default; the test gave a value of its own to the connect time-out only.
  EXPECT_EQ(sheet.text(COptionServerPage::sendTimeout), QStringLiteral("20"));
  // Out-of-range numbers are brought to the nearest limit and not refused: -5 is stored as 0, and
  // 99999999999 as 4294967295, the largest 32-bit value.
  sheet.setText(COptionServerPage::sendTimeout, QStringLiteral("-5"));
  sheet.setText(COptionServerPage::receiveTimeout, QStringLiteral("99999999999"));
  CToolTipPage& ftp = show(sheet, QStringLiteral("FTP"));
  EXPECT_EQ(settings.httpTimeOuts.send, 0u);
  EXPECT_EQ(settings.httpTimeOuts.receive, std::numeric_limits<quint32>::max());
  EXPECT_EQ(ftp.text(COptionFtpPage::receiveTimeout), QStringLiteral("33"));
  ftp.setText(COptionFtpPage::connectTimeout, QStringLiteral("12"));
  CToolTipPage& http = show(sheet, QStringLiteral("HTTP Proxy"));
  EXPECT_EQ(settings.ftpTimeOuts.connect, 12u);
  EXPECT_EQ(http.text(COptionHttpProxyPage::port), QStringLiteral("3128"));
  EXPECT_TRUE(http.checked(COptionHttpProxyPage::enable));
  // 70000 doesn't fit a port and is stored as 65535. The host name of 60 characters typed next is
  // cut in the same silent way.
  http.setText(COptionHttpProxyPage::port, QStringLiteral("70000"));
  http.setText(COptionHttpProxyPage::hostname, QString(60, u'h'));
  http.setChecked(COptionHttpProxyPage::authentication, true);
  CToolTipPage& ftpProxy = show(sheet, QStringLiteral("FTP Proxy"));
  EXPECT_EQ(settings.httpProxy.port, 65535);
  EXPECT_EQ(settings.httpProxy.host, QString(proxyType::maxTextLength, u'h'));
  EXPECT_TRUE(settings.httpProxy.authentication);
  EXPECT_TRUE(ftpProxy.checked(COptionFtpProxyPage::authentication));
  ftpProxy.setText(COptionFtpProxyPage::username, QStringLiteral("proxyuser"));
  // Switching authentication off stores 0 but keeps the user name typed just before, so it is
  // there when the box is checked again.
  ftpProxy.setChecked(COptionFtpProxyPage::authentication, false);
  ASSERT_TRUE(sheet.confirm());
  EXPECT_EQ(settings.ftpProxy.user, QStringLiteral("proxyuser"));
  EXPECT_EQ(settings.ftpProxy.ftpAuthentication, 0);
}

TEST_F(OptionsFixture, TheFtpProxyTestUsesTheProxyAsTypedOnAWorkerAndLeavesTheStoredOne) {
  // Filled in by the hook on the worker. It is declared before the sheet and so outlives the page
  // that runs the test.
  proxyType tested{QStringLiteral("ftp"), true};
  host.testFtpProxy = [&tested](const proxyType& proxy, const std::function<void(const QString&)>& status) {
    status(QStringLiteral("trying to establish connection to quorvane test server"));
    tested = proxy;
    return QStringLiteral("No Error");
  };
  COptionServerPage sheet(host);
  // The proxy page stays on top to the end. It is never left, so what is typed can reach the hook
  // only from the page's controls.
  CToolTipPage& proxy = show(sheet, QStringLiteral("FTP Proxy"));
  proxy.setText(COptionFtpProxyPage::hostname, QStringLiteral("proxy.example.net"));
  ControlState& list = proxy.control(COptionFtpProxyPage::type);
  list.current = int(list.items.indexOf(QStringLiteral("Site")));
  proxy.onCommand(COptionFtpProxyPage::test);
  // The button is greyed as soon as the test has started, and comes back when its result has been
  // shown.
  EXPECT_FALSE(proxy.control(COptionFtpProxyPage::test).enabled);
  // The result travels from the worker to the page as an event, so events must be handled while
  // waiting. Once the message is there, the hook has finished and tested may be read.
  ASSERT_TRUE(testsupport::eventually([&] {
    QCoreApplication::processEvents();
    return !prompts.messages.isEmpty();
  }));
  EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("No Error")});
  EXPECT_EQ(tested.host, QStringLiteral("proxy.example.net"));
  EXPECT_EQ(tested.type, 6);
  // The stored proxy still has no host: trying a proxy must not save it.
  EXPECT_TRUE(settings.ftpProxy.host.isEmpty());
  EXPECT_TRUE(proxy.control(COptionFtpProxyPage::test).enabled);
}

TEST_F(OptionsFixture, TheMiscellaneousPageRefusesValuesOutOfRange) {
  // A priority that isn't in the page's list. It shows as no selection, and storing the page must
  // leave the 5 alone and not write the -1 of the empty choice.
  settings.cpupriority = 5;
  COptionServerPage sheet(host);
  CToolTipPage& misc = show(sheet, QStringLiteral("Miscellaneous"));
  EXPECT_EQ(misc.control(COptionMiscPage::priority).current, -1);
  struct Case {
    int id;
    const char* typed;
    const char* refusal;  // empty: taken
  };
  // The order of the rows matters, because both fields are on one page and keep their text between
  // rows. The poll interval ends on the valid 200, so the refusal of 10 upload threads really
  // comes from that field.
  const Case cases[] = {
      {COptionMiscPage::pollInterval, "0", "New Poll Interval not accepted (must be between 1 and 200)!"},
      {COptionMiscPage::pollInterval, "201", "New Poll Interval not accepted (must be between 1 and 200)!"},
      {COptionMiscPage::pollInterval, "200", ""},
      {COptionMiscPage::uploadThreads, "10", "New Number of Upload threads not accepted (must be between 1 and 9)!"},
      {COptionMiscPage::uploadThreads, "9", ""},
  };
  for (const Case& c : cases) {
    misc.setText(c.id, QString::fromLatin1(c.typed));
    try {
      EXPECT_TRUE(misc.onKillActive());
      // Reached when the page could be left, so the row must not expect a refusal. The catch block
      // covers the opposite case by comparing the texts.
      EXPECT_STREQ(c.refusal, "") << c.typed;
    } catch (const CWException& refusal) {
      EXPECT_EQ(refusal.message(), QString::fromLatin1(c.refusal)) << c.typed;
    }
  }
  // The interval is stored times 1000: 200 typed gives 200000.
  EXPECT_EQ(settings.pollinterval, 200000);
  EXPECT_EQ(settings.uploadthreads, 9u);
  EXPECT_EQ(settings.cpupriority, 5);
}

TEST_F(OptionsFixture, TheTemporaryPageRefusesTooFewFilesAndRaisesTooFewPackages) {
  COptionServerPage sheet(host);
  CToolTipPage& page = show(sheet, QStringLiteral("Temporary"));
  EXPECT_EQ(page.text(COptionTempPage::maxFiles), QStringLiteral("2000"));
  EXPECT_EQ(page.text(COptionTempPage::maxPackageFiles), QStringLiteral("1000"));
  EXPECT_TRUE(page.getToolTipText(COptionTempPage::maxFiles).startsWith(QStringLiteral("Maximum number of files")));
  struct Case {
    const char* files;
    const char* packages;
    unsigned maxfiles;
    int maxpackagefiles;
    bool refused;
  };
  // The 150 row comes first, since it expects the default 2000 to survive the refusal; 50 package
  // files are raised to 200 in the same step. The second row sits exactly on the lower limit, and
  // in the third the package number is too large for an int and stops at its maximum.
  const Case cases[] = {
      {"150", "50", 2000, 200, true},
      {"200", "200", 200, 200, false},
      {"5000", "99999999999", 5000, std::numeric_limits<int>::max(), false},
  };
  for (const Case& c : cases) {
    prompts.messages.clear();
    page.setText(COptionTempPage::maxFiles, QString::fromLatin1(c.files));
    page.setText(COptionTempPage::maxPackageFiles, QString::fromLatin1(c.packages));
    // The page can be left in each of the three cases. Too few files bring a message, not an
    // exception, and the old value stays.
    EXPECT_TRUE(page.onKillActive());
    EXPECT_EQ(settings.maxfiles, c.maxfiles) << c.files;
    EXPECT_EQ(settings.maxpackagefiles, c.maxpackagefiles) << c.packages;
    EXPECT_EQ(prompts.messages,
              c.refused ? QStringList{QStringLiteral("Maximum files in Vandrel temporary folder must be at least 200")}
                        : QStringList())
        << c.files;
  }
}

TEST_F(OptionsFixture, AChangedLogSizeAsksForARestartUntilTheOldSizeIsBack) {
  COptionServerPage sheet(host);
  CToolTipPage& misc = show(sheet, QStringLiteral("Miscellaneous"));
  EXPECT_TRUE(misc.onKillActive());
  misc.setText(COptionMiscPage::logEntries, QStringLiteral("800"));
  // The first attempt already stores 800, so the second would pass if the page compared with the
  // settings. It throws again because the comparison is with the size from before the edit.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(misc.onKillActive(), CWException);
  }
  EXPECT_EQ(settings.filelogentries, 800);
  // 500 is the size the page started with; with it back, no restart is needed and the page can be
  // left.
  misc.setText(COptionMiscPage::logEntries, QStringLiteral("500"));
  EXPECT_TRUE(misc.onKillActive());
}

TEST_F(OptionsFixture, AutostartWritesTheLogOnEntryAndLeavesTheInstalledServiceAlone) {
  COptionServerPage sheet(host);
  CToolTipPage& misc = show(sheet, QStringLiteral("Miscellaneous"));
  misc.control(COptionMiscPage::autostart).current = 1;
  ASSERT_TRUE(misc.onKillActive());
  EXPECT_EQ(settings.autostart, 1);
  misc.control(COptionMiscPage::autostart).current = 0;
  ASSERT_TRUE(misc.onKillActive());
  // Each change of the choice called the hook once, with the new mode, in the order the page was
  // left.
  EXPECT_EQ(autostartCalls, QList<int>({1, 0}));

  // Mode 2 is shown but can't be changed. OK on the new sheet keeps it and must not call the hook,
  // which would write or remove an entry next to the installed service.
  settings.autostart = 2;
  autostartCalls.clear();
  COptionServerPage again(host);
  CToolTipPage& shown = show(again, QStringLiteral("Miscellaneous"));
  EXPECT_EQ(shown.control(COptionMiscPage::autostart).current, 2);
  EXPECT_FALSE(shown.control(COptionMiscPage::autostart).enabled);
  ASSERT_TRUE(again.confirm());
  EXPECT_EQ(settings.autostart, 2);
  EXPECT_TRUE(autostartCalls.isEmpty());
}

TEST_F(OptionsFixture, LanguageIdsAreStoredLowerCaseBetweenSeparators) {
  // The stored form has a separator on both sides of every id, the first and last included, so a
  // search for ;de; finds the whole id. The text on the page drops the outer two.
  EXPECT_EQ(languageIdsFromText(QStringLiteral("EN;de")), QStringLiteral(";en;de;"));
  EXPECT_EQ(languageIdsText(QStringLiteral(";en;de;")), QStringLiteral("en;de"));
  COptionServerPage sheet(host);
  CToolTipPage& edit = show(sheet, QStringLiteral("Edit"));
  edit.setText(COptionEditPage::languageIds, QStringLiteral("EN;de"));
  ASSERT_TRUE(sheet.confirm());
  // A new sheet reads the settings again, which shows that the lower-case form was stored and not
  // just displayed.
  COptionServerPage again(host);
  EXPECT_EQ(show(again, QStringLiteral("Edit")).text(COptionEditPage::languageIds), QStringLiteral("en;de"));
}

TEST(OptionsRules, FolderTexts) {
  const std::pair<const char*, const char*> server[] = {{"", "/"},
                                                        {"abc", "/abc/"},
                                                        {"\\abc", "\\abc\\"},
                                                        {"/abc\\", "/abc/"},
                                                        {"/", "/"},
                                                        {"projects\\2009", "/projects\\2009/"},
                                                        {"\\\\server\\", "\\\\server\\"}};
  for (const auto& [typed, stored] : server) {
    EXPECT_EQ(serverFolderFromText(QString::fromLatin1(typed)), QString::fromLatin1(stored)) << typed;
  }
  // The cut comes before the closing slash: 60 letters give a slash and 48 letters, 49 characters
  // in all, with no slash at the end.
  const std::pair<QString, QString> install[] = {{"abc", "/abc/"},
                                                 {"/abc", "/abc/"},
                                                 {"", "/"},
                                                 {QString(60, u'a'), u'/' + QString(48, u'a')}};
  for (const auto& [typed, stored] : install) EXPECT_EQ(installFolderFromText(typed), stored) << typed.toStdString();
}

TEST_F(OptionsFixture, AChangedAccountSendsConnectWhenTheServerPageIsLeftAndAgainOnOk) {
  // The wait window is run until its worker is done, so the account check has finished when
  // activate() or confirm() returns.
  host.runDialog = testsupport::runWaitToItsEnd;
  {
    COptionServerPage sheet(host);
    sheet.begin();
    // An account that wasn't edited is not checked, neither on leaving the page nor on OK.
    ASSERT_TRUE(sheet.activate(1));
    ASSERT_TRUE(sheet.confirm());
    EXPECT_EQ(connects, 0);
  }
  COptionServerPage sheet(host);
  sheet.begin();
  sheet.setText(COptionServerPage::password, QStringLiteral("secret"));
  ASSERT_TRUE(sheet.activate(1));
  EXPECT_EQ(connects, 1);
  // The count goes to 2: the account still differs from the one the sheet was opened with, so OK
  // checks it again even though it was accepted a moment ago.
  ASSERT_TRUE(sheet.confirm());
  EXPECT_EQ(connects, 2);
  EXPECT_EQ(settings.password, QStringLiteral("secret"));
}

TEST_F(OptionsFixture, TheServerPageStaysOnARefusedAccountOrTooSmallPackages) {
  host.runDialog = testsupport::runWaitToItsEnd;
  COptionServerPage sheet(host);
  sheet.begin();
  sheet.setText(COptionServerPage::maxPackageSize, QStringLiteral("12"));
  // 12 is below the smallest package size. The page sets 30, tells the operator and stays, so the
  // new value can be seen before going on.
  EXPECT_FALSE(sheet.activate(1));
  EXPECT_EQ(settings.maxpackagesize, 30);
  EXPECT_EQ(prompts.messages.value(0), QStringLiteral("Maximum package size has been set to 30"));
  // With the size valid again, the next attempt gets as far as the account check.
  sheet.setText(COptionServerPage::maxPackageSize, QStringLiteral("30"));
  sheet.setText(COptionServerPage::username, QStringLiteral("operator"));
  accepted = false;
  EXPECT_FALSE(sheet.activate(1));
  // The client's message first, shown here since the client ran on the wait window's worker.
  EXPECT_EQ(prompts.messages.mid(1), QStringList({refusalText, QStringLiteral("Quorvane username/password was not authenticated!")}));
  // The refused name is in the settings all the same; the values are stored before the account is
  // tried.
  EXPECT_EQ(settings.username, QStringLiteral("operator"));
}

TEST_F(OptionsFixture, TheInstallDialogStoresFirstAndClosesOnlyWhenAccepted) {
  host.runDialog = testsupport::runWaitToItsEnd;
  CInstallDlg dialog(host);
  dialog.onInit();
  dialog.setText(CInstallDlg::folder, QStringLiteral("abc"));
  dialog.setText(CInstallDlg::username, QStringLiteral("shop"));
  accepted = false;
  try {
    // Must throw, which keeps the dialog open. The folder and user name are expected in the
    // settings afterwards, so a refusal doesn't undo what was stored.
    dialog.onOK();
    ADD_FAILURE() << "an account Quorvane refused was taken";
  } catch (const CWException& refusal) {
    EXPECT_EQ(refusal.message(),
              QStringLiteral("Vandrel could not be authenticated, please check the information you have entered"));
  }
  EXPECT_EQ(settings.quorvanefolder, QStringLiteral("/abc/"));
  EXPECT_EQ(settings.username, QStringLiteral("shop"));
  accepted = true;
  // The same dialog is confirmed a second time without typing anything again, and makes its own
  // second account check.
  EXPECT_NO_THROW(dialog.onOK());
  EXPECT_EQ(connects, 2);
  // Cancel asks before it closes: the first answer keeps the dialog, the second lets it go.
  prompts.yesNo = {false, true};
  EXPECT_FALSE(dialog.onCancel());
  EXPECT_TRUE(dialog.onCancel());
  EXPECT_EQ(prompts.messages.value(0), refusalText) << "the client's message, shown by the dialog";
  EXPECT_EQ(prompts.messages.value(1), QStringLiteral("Exit from Vandrel?"));
}

// Makes a file of an exact size, for the byte counts. The file is closed, and its data written
// out, when the local QFile goes out of scope.
void writeFile(const QString& path, qint64 size) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(size, 'x'));
}

// Sets up one folder per case: 1 holds a file in use, a stale one and a subfolder, 2 holds an
// active file, 3 holds nothing but a stale file, and one more file lies at the top.
TEST(TempCleanup, DeletesOnlyWhatNoListUsesAndRemovesFoldersLeftEmpty) {
  QTemporaryDir temp;
  const QDir base(temp.path());
  for (const char* folder : {"1", "2", "3", "1/deeper"}) ASSERT_TRUE(base.mkpath(QString::fromLatin1(folder)));
  writeFile(base.filePath("1/waiting.pdf"), 10);
  writeFile(base.filePath("1/stale.pdf"), 1'500'000);
  // No list names this file or top.txt, and both must survive. The clean-up looks at files
  // directly inside the first-level folders, neither above nor below them.
  writeFile(base.filePath("1/deeper/untouched.pdf"), 5);
  writeFile(base.filePath("2/active.tif"), 10);
  writeFile(base.filePath("3/stale.jpg"), 700'000);
  writeFile(base.filePath("top.txt"), 5);
  const std::atomic<bool> stop{false};
  // The first list holds waiting files, the second active ones. ACTIVE.tif is written differently
  // from the file on disk, which is kept nonetheless: names are compared without regard to case.
  const TempCleanupResult result = cleanUpTemporaryFolder(
      temp.path(), {{base.filePath("1/waiting.pdf"), base.filePath("gone.pdf")}, {base.filePath("2/ACTIVE.tif")}}, stop,
      {});
  EXPECT_EQ(result.deleted, 2);
  // 1,500,000 and 700,000 bytes from the two stale files.
  EXPECT_EQ(result.deletedBytes, 2'200'000u);
  // Folder 3 lost its last file and goes. Folders 1 and 2 still hold files, so they stay.
  EXPECT_EQ(result.removedFolders, QStringList({base.filePath("3")}));
  for (const char* kept : {"1/waiting.pdf", "1/deeper/untouched.pdf", "2/active.tif", "top.txt"}) {
    EXPECT_TRUE(base.exists(QString::fromLatin1(kept))) << kept;
  }
  EXPECT_FALSE(base.exists(QStringLiteral("1/stale.pdf")));
  // A waiting file that isn't on disk is reported by its path, since a job still counts on it; it
  // doesn't stop the clean-up.
  EXPECT_EQ(result.missingWaiting, QStringList({base.filePath("gone.pdf")}));
  // The size is given in whole megabytes, so 2,200,000 bytes read as 2 MB.
  EXPECT_EQ(tempCleanupReport(result),
            QStringLiteral("Deleted 2 files (2 MB)\n1 waiting files missing from Vandrel temporary folder:\n") +
                base.filePath("gone.pdf"));
}

TEST(TempCleanup, MoreThanTwentyMissingWaitingFilesAreOnlyCounted) {
  QTemporaryDir temp;
  TemporaryPathsInUse paths;
  // None of these files is created, so each one counts as missing. 21 is the first number above
  // the twenty named in the title, where the report gives the count in place of the paths.
  for (int i = 0; i < 21; ++i) paths.waiting << QDir(temp.path()).filePath(QStringLiteral("1/w%1.pdf").arg(i));
  const std::atomic<bool> stop{false};
  const TempCleanupResult result = cleanUpTemporaryFolder(temp.path(), paths, stop, {});
  EXPECT_EQ(result.missingWaiting.size(), 21);
  EXPECT_EQ(tempCleanupReport(result),
            QStringLiteral("21 waiting files not found in Vandrel temporary folder, check Vandrel.log for filenames"));
}

TEST(TempCleanup, AStopFlagEndsItBeforeTheNextFile) {
  QTemporaryDir temp;
  const QDir base(temp.path());
  ASSERT_TRUE(base.mkpath(QStringLiteral("1")));
  writeFile(base.filePath("1/a"), 1);
  // The flag is set before the call. The file is stale and would be deleted otherwise, so its
  // survival shows that the flag is looked at before the first deletion.
  const std::atomic<bool> stop{true};
  const TempCleanupResult result = cleanUpTemporaryFolder(temp.path(), {}, stop, {});
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(base.exists(QStringLiteral("1/a")));
}

TEST(TempCleanup, TheDialogRunsItOnItsWorkerAndEnablesOkWithTheReport) {
  QTemporaryDir temp;
  const QDir base(temp.path());
  ASSERT_TRUE(base.mkpath(QStringLiteral("1")));
  writeFile(base.filePath("1/stale.pdf"), 1'500'000);
  CTempCleanupDlg dialog(temp.path(), {});
  dialog.onInit();
  dialog.updateRules();
  EXPECT_FALSE(dialog.control(IDOK).enabled) << "greyed until the clean-up ends";
  // Blocks until the worker is done. The controls don't change by themselves after that; the
  // following updateRules() brings the report and the enabled OK button to the dialog.
  dialog.waitForCleanup();
  dialog.updateRules();
  EXPECT_TRUE(dialog.finished());
  EXPECT_EQ(dialog.result().deleted, 1);
  EXPECT_EQ(dialog.text(CTempCleanupDlg::resultText), QStringLiteral("Deleted 1 files (1 MB)"));
  EXPECT_TRUE(dialog.control(IDOK).enabled);
}

// What a fail folder holds: its own files, hidden ones too, without the
// folders in it; a stop ends the count.
TEST(FailFolders, TheCountTakesTheFolderOwnFilesAndEndsOnAStop) {
  QTemporaryDir dir;
  testsupport::writeFile(dir.filePath(QStringLiteral("a.pdf")), QByteArray(1'500, 'a'));
  testsupport::writeFile(dir.filePath(QStringLiteral(".hidden")), QByteArray(500, 'h'));
  testsupport::writeFile(dir.filePath(QStringLiteral("sub/c.pdf")), QByteArray(7'000, 'c'));
  const FailFolderContent counted = countFailFolder(dir.path() + u'/', {});
  EXPECT_TRUE(counted.found);
  EXPECT_EQ(counted.files, 2);
  // 1,500 and 500 bytes, the hidden file included. The 7,000 bytes in sub belong to another folder
  // and are left out.
  EXPECT_EQ(counted.bytes, 2'000);
  // A folder that doesn't exist gives found as false and a count of 0, so a caller can tell it
  // from an empty one.
  const FailFolderContent missing = countFailFolder(dir.filePath(QStringLiteral("gone/")), {});
  EXPECT_FALSE(missing.found);
  EXPECT_EQ(missing.files, 0);
  std::stop_source stopped;
  stopped.request_stop();
  // The stop was requested before the call, so not even the first of the two files is counted.
  EXPECT_EQ(countFailFolder(dir.path(), stopped.get_token()).files, 0);
}

}  // namespace
