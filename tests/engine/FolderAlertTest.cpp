// Folder alerts: the records' attributes, the raise and clear rules, the
// target-folder monitor's clearing, and the SMS and URL calls against the
// local Quorvane/SMS fake.
#include "engine/FolderAlertSender.h"
#include "engine/UrlAlert.h"
#include "engine/processing/CMonitorTargetFolders.h"
#include "engine/quorvane/CVandrelInternetSession.h"
#include "engine/quorvane/SmsGateway.h"
#include "model/flow/FlowModel.h"
#include "platform/Clock.h"

#include "EngineTestWorkers.h"
#include "support/PeerProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using enginetest::countContaining;
using enginetest::traceLines;
using enginetest::userLogLines;

constexpr std::uint64_t minute = 60'000;

// Installs the sender for one test, with a target-folder monitor that the
// test drives cycle by cycle, and removes it again.
class InstalledSender {
 public:
  InstalledSender(FlowModel& model, AlertDefaults defaults, SmsGateway* sms)
      : sender(std::make_shared<FolderAlertSender>(model, std::move(defaults), outbox, sms, 5)),
        monitor(std::make_shared<CMonitorTargetFolders>(model.sharedRunState(), sender->alertHooks())), model_(model) {
    // The monitor's cycle walks the folders only while processing runs.
    model.runState().processingRunning = true;
    sender->attachMonitor(monitor);
    model.setAlertServices(sender);
  }
  ~InstalledSender() { model_.setAlertServices(nullptr); }

  QueuedAlertMails outbox;
  std::shared_ptr<FolderAlertSender> sender;
  std::shared_ptr<CMonitorTargetFolders> monitor;

 private:
  FlowModel& model_;
};

class Fake {
 public:
  Fake() : peer_(QStringLiteral("quorvane_fake.py")) {}
  int port() const { return peer_.port(); }
  QuorvaneEndpoint endpoint() const {
    QuorvaneEndpoint e;
    e.hostname = QStringLiteral("127.0.0.1");
    e.port = port();
    return e;
  }
  void control(const QByteArray& json) const {
    CVandrelInternetSession(QStringLiteral("test"), endpoint()).post(QStringLiteral("/__control"), json);
  }
  // The recorded requests to `path`.
  std::vector<QJsonObject> requests(const QString& path) const {
    const QJsonArray all = QJsonDocument::fromJson(
        CVandrelInternetSession(QStringLiteral("test"), endpoint()).get(QStringLiteral("/__requests")).body).array();
    std::vector<QJsonObject> result;
    for (const QJsonValue& request : all) {
      if (request[QStringLiteral("path")].toString() == path) result.push_back(request.toObject());
    }
    return result;
  }
  SmsGatewaySettings gateway() const {
    SmsGatewaySettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port();
    settings.username = QStringLiteral("press");
    settings.password = QStringLiteral("smssecret");
    settings.timeoutSeconds = 5;
    return settings;
  }

 private:
  testsupport::PeerProcess peer_;
};

QString query(const QJsonObject& request, const char* name) {
  return request[QStringLiteral("query")][QLatin1String(name)].toString();
}

struct AlertSetup {
  enginetest::LoggedTest logs;
  Fake fake;
  platform::ManualClock clock{10 * minute};
  platform::ScopedClock scopedClock{clock};
  FlowModel model;
  FolderNode& folder = model.newFolder(QStringLiteral("/data/in put/"));
  SmsGateway gateway{fake.gateway()};
  AlertDefaults defaults = [] {
    AlertDefaults d;
    d.alertdelay = 10;
    d.alertsmsto = QStringLiteral("+4912345; +4912345");
    d.alertsmstext = QStringLiteral("Error in $description");
    return d;
  }();
  InstalledSender installed{model, defaults, &gateway};

  AlertSetup() {
    folder.settings.description = QStringLiteral("Press & proof");
    folderAlertStruct& url = folder.alerts[alertUrl];
    url.options = folderAlertStruct::optionEnabled | folderAlertStruct::optionOwnText |
                  folderAlertStruct::optionReportClearing;
    url.text = QStringLiteral("HTTP://alert:urlsecret@127.0.0.1:%1/alert?folder=in").arg(fake.port());
    url.to = QStringLiteral("127.0.0.1:%1/clear").arg(fake.port());
    folder.alerts[alertSms].options = folderAlertStruct::optionEnabled | folderAlertStruct::optionReportClearing;
  }

  // One cycle of the target-folder monitor.
  void monitorCycle() { installed.monitor->runCycle({&folder}); }
  std::size_t urlCalls(const QString& path) {
    installed.sender->waitForUrlCalls();
    return fake.requests(path).size();
  }
};

TEST(FolderAlerts, FolderErrorCallsTheUrlAtOnceAndSendsTheSmsAfterTheDelayThenClearsBoth) {
  AlertSetup s;
  s.folder.setFolderError(QStringLiteral("Cannot read folder"), 2);

  ASSERT_EQ(s.urlCalls(QStringLiteral("/alert")), 1u);
  const QJsonObject alert = s.fake.requests(QStringLiteral("/alert"))[0];
  EXPECT_EQ(query(alert, "folder"), QStringLiteral("in"));
  const QString auth = alert[QStringLiteral("headers")][QStringLiteral("authorization")].toString();
  EXPECT_EQ(auth, QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("alert:urlsecret").toBase64()));
  EXPECT_EQ(s.gateway.queued(), 0u);

  // The monitor raises the due alerts of a folder in error every cycle.
  s.clock.advance(9 * minute);
  s.monitorCycle();
  EXPECT_EQ(s.gateway.queued(), 0u);
  s.clock.advance(1 * minute);
  s.monitorCycle();
  ASSERT_EQ(s.gateway.queued(), 1u);  // the doubled recipient counts once
  EXPECT_EQ(s.gateway.sendSMS(false), 1);
  s.monitorCycle();
  s.folder.setFolderError(QStringLiteral("Cannot read folder"), 2);
  EXPECT_EQ(s.gateway.queued(), 0u);  // sent once per error
  EXPECT_EQ(s.urlCalls(QStringLiteral("/alert")), 1u);

  s.folder.clearFolderError();
  EXPECT_EQ(s.urlCalls(QStringLiteral("/clear")), 1u);
  EXPECT_EQ(s.installed.monitor->alertFolders(), std::vector<FolderNode*>{&s.folder});
  s.monitorCycle();
  EXPECT_EQ(s.gateway.sendSMS(false), 1);
  EXPECT_EQ(s.folder.alerts[alertSms].raised, 0);
  EXPECT_TRUE(s.installed.monitor->alertFolders().empty());

  const auto sms = s.fake.requests(QStringLiteral("/"));
  ASSERT_EQ(sms.size(), 2u);
  EXPECT_EQ(query(sms[0], "to"), QStringLiteral("+4912345"));
  EXPECT_EQ(query(sms[0], "message"), QStringLiteral("Error in Press & proof"));
  EXPECT_EQ(query(sms[1], "message"), QStringLiteral("All alerts have been cleared!"));

  const QStringList trace = traceLines();
  EXPECT_EQ(countContaining(trace, QStringLiteral("folderAlertStruct::sendAlert callURL host: 127.0.0.1:%1, url : /alert")
                                       .arg(s.fake.port())),
            1);
  EXPECT_EQ(countContaining(trace, QStringLiteral("urlsecret")), 0);
  EXPECT_EQ(countContaining(trace, QStringLiteral("smssecret")), 0);
}

TEST(FolderAlerts, AServerErrorIsLoggedAsAFailedAlert) {
  AlertSetup s;
  s.fake.control(R"({"mode": "http500", "sms_status": 503})");
  s.folder.setFolderError(QStringLiteral("Cannot read folder"), 2);
  s.clock.advance(10 * minute);
  s.monitorCycle();
  EXPECT_EQ(s.gateway.sendSMS(false), 0);
  s.installed.sender->waitForUrlCalls();

  const QStringList log = userLogLines();
  EXPECT_EQ(countContaining(log, QStringLiteral("folderAlertStruct::sendAlert callURL (host: 127.0.0.1:%1, url : "
                                                "/alert?folder=in), failed: the server answered HTTP 500")
                                     .arg(s.fake.port())),
            1);
  EXPECT_EQ(countContaining(log, QStringLiteral("SMS to +4912345 failed, the gateway answered HTTP 503")), 1);
  EXPECT_EQ(countContaining(traceLines(), QStringLiteral("folderAlertStruct::sendAlert callURL host:")), 0);
}

TEST(FolderAlerts, AnUnreachableServerIsAnInternetError) {
  enginetest::LoggedTest logs;
  UrlAlertTarget target = parseAlertAddress(QStringLiteral("127.0.0.1:1/x"));
  EXPECT_FALSE(sendAlert(target, 5));
  EXPECT_EQ(countContaining(userLogLines(),
                            QStringLiteral("folderAlertStruct::sendAlert callURL (host: 127.0.0.1:1, url : /x), internet error (7)")),
            1);
}

TEST(FolderAlerts, AddressForms) {
  struct Case {
    const char* address;
    const char* host;
    int port;
    const char* path;
    const char* user;
    const char* password;
    bool secure;
    bool valid;
  } const cases[] = {
      {"http://host/a/b?c=1", "host", 80, "/a/b?c=1", "", "", false, true},
      {"HTTP://u:p@host/path", "host", 80, "/path", "u", "p", false, true},
      {"u:p@host", "host", 80, "/", "u", "p", false, true},
      {"host:8080/x", "host", 8080, "/x", "", "", false, true},
      {"u@host/x", "host", 80, "/x", "u", "", false, true},
      {"https://u:p@host/x", "host", 443, "/x", "u", "p", true, true},
      {"HTTPS://host:8443", "host", 8443, "/", "", "", true, true},
      {"host:port/x", "", 80, "/x", "", "", false, false},
      {"", "", 80, "/", "", "", false, false},
  };
  for (const Case& c : cases) {
    const UrlAlertTarget t = parseAlertAddress(QString::fromLatin1(c.address));
    SCOPED_TRACE(c.address);
    EXPECT_EQ(t.valid, c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(t.host, QLatin1String(c.host));
    EXPECT_EQ(t.port, c.port);
    EXPECT_EQ(t.path, QLatin1String(c.path));
    EXPECT_EQ(t.user, QLatin1String(c.user));
    EXPECT_EQ(t.password, QLatin1String(c.password));
    EXPECT_EQ(t.secure, c.secure);
  }
  EXPECT_EQ(maskedAlertAddress(QStringLiteral("http://u:p@host/x")), QStringLiteral("http://u:****@host/x"));
  EXPECT_EQ(maskedAlertAddress(QStringLiteral("https://u:p@host/x")), QStringLiteral("https://u:****@host/x"));
}

// Services that record instead of sending; the folder questions go to a real sender.
class RecordingServices : public FolderAlertServices {
 public:
  AlertDefaults defaults() const override { return d; }
  void sendAlertMail(const QStringList& recipients, const QString& text) override {
    mails << recipients.join(',') + ':' + text;
  }
  void queueSms(const QString& recipient, const QString& text) override { sms << recipient + ':' + text; }
  void playSound(const QString& file) override { sounds << file; }
  void callUrl(const QString& address) override { urls << address; }
  void queueClear(FolderNode& folder) override { clears.push_back(&folder); }
  void forgetFolder(FolderNode&) override {}
  bool otherFolderClearsUrl(const FolderNode& folder, const QString& address) const override {
    return sender->otherFolderClearsUrl(folder, address);
  }

  AlertDefaults d;
  QStringList mails, sms, sounds, urls;
  std::vector<FolderNode*> clears;
  std::unique_ptr<FolderAlertSender> sender;
};

struct RecordingSetup {
  platform::ManualClock clock{10 * minute};
  platform::ScopedClock scopedClock{clock};
  FlowModel model;
  QueuedAlertMails outbox;
  std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
  RecordingSetup() {
    services->d.alertemailto = QStringLiteral("ops@example.com");
    services->d.alertemailtext = QStringLiteral("$path is in error");
    services->sender = std::make_unique<FolderAlertSender>(model, services->d, outbox, nullptr);
    model.setAlertServices(services);
  }
  ~RecordingSetup() { model.setAlertServices(nullptr); }
};

TEST(FolderAlerts, MailWaitsForTheDelayAndNothingIsSentWhenTheErrorEndsSooner) {
  RecordingSetup s;
  FolderNode& folder = s.model.newFolder(QStringLiteral("/hot/"));
  folder.alerts[alertEmail].options = folderAlertStruct::optionEnabled | folderAlertStruct::optionReportClearing;
  folder.setFolderError(QStringLiteral("x"), 2);
  s.clock.advance(9 * minute);
  folder.setFolderError(QStringLiteral("x"), 2);
  folder.clearFolderError();
  EXPECT_TRUE(s.services->mails.isEmpty());
  EXPECT_TRUE(s.services->clears.empty());  // never raised: nothing to clear

  folder.setFolderError(QStringLiteral("x"), 2);
  s.clock.advance(10 * minute);
  folder.setFolderError(QStringLiteral("x"), 2);
  EXPECT_EQ(s.services->mails, QStringList(QStringLiteral("ops@example.com:/hot/ is in error")));
  folder.clearFolderError();
  EXPECT_EQ(s.services->clears, std::vector<FolderNode*>{&folder});
}

TEST(FolderAlerts, SoundRepeatsOnlyWithAnOwnDelay) {
  RecordingSetup s;
  FolderNode& folder = s.model.newFolder(QStringLiteral("/hot/"));
  folderAlertStruct& sound = folder.alerts[alertSound];
  sound.options = folderAlertStruct::optionEnabled | folderAlertStruct::optionOwnDelay;
  sound.text = QStringLiteral("/sounds/bell.wav");
  sound.delay = 30;
  folder.setFolderError(QStringLiteral("x"), 2);
  s.clock.advance(29'000);
  folder.setFolderError(QStringLiteral("x"), 2);
  s.clock.advance(1'000);
  folder.setFolderError(QStringLiteral("x"), 2);
  EXPECT_EQ(s.services->sounds.size(), 2);

  sound.delay = -1;
  s.clock.advance(60'000);
  folder.setFolderError(QStringLiteral("x"), 2);
  EXPECT_EQ(s.services->sounds.size(), 2);
}

// A player as the desktop program plugs in: it only keeps the files.
struct RecordingPlayer : AlertSoundPlayer {
  void play(const QString& soundFile) override { played << soundFile; }
  QStringList played;
};

TEST(FolderAlerts, SoundsGoToThePlayerAndWithoutOneOnlyTheFirstIsLogged) {
  enginetest::LoggedTest logs;
  platform::ManualClock clock{10 * minute};
  platform::ScopedClock scopedClock{clock};
  FlowModel model;
  FolderNode& folder = model.newFolder(QStringLiteral("/hot/"));
  folderAlertStruct& sound = folder.alerts[alertSound];
  sound.options = folderAlertStruct::optionEnabled | folderAlertStruct::optionOwnDelay;
  sound.text = QStringLiteral("/sounds/bell.wav");
  sound.delay = 1;
  InstalledSender installed(model, {}, nullptr);
  const auto raiseTwice = [&] {
    for (int i = 0; i < 2; ++i) {
      clock.advance(2'000);
      folder.setFolderError(QStringLiteral("x"), 2);
    }
  };
  raiseTwice();
  const QString silent = QStringLiteral("Sound alert /sounds/bell.wav is not played: a service has no sound output");
  EXPECT_EQ(countContaining(userLogLines(), silent), 1);
  EXPECT_EQ(countContaining(traceLines(), QStringLiteral("folderAlertStruct::raise sound /sounds/bell.wav")), 2);

  auto player = std::make_shared<RecordingPlayer>();
  installed.sender->setSoundPlayer(player);
  raiseTwice();
  EXPECT_EQ(player->played, QStringList(2, sound.text));
  EXPECT_EQ(countContaining(userLogLines(), silent), 1);
}

TEST(FolderAlerts, TwoFoldersWithOneClearUrlClearItWhenTheLastErrorEnds) {
  RecordingSetup s;
  FolderNode* folders[] = {&s.model.newFolder(QStringLiteral("/a/")), &s.model.newFolder(QStringLiteral("/b/"))};
  for (FolderNode* folder : folders) {
    folderAlertStruct& url = folder->alerts[alertUrl];
    url.options = folderAlertStruct::optionEnabled | folderAlertStruct::optionReportClearing;
    url.text = QStringLiteral("http://monitor/down?folder=$path");
    url.to = QStringLiteral("http://monitor/clear");
    folder->setFolderError(QStringLiteral("x"), 2);
  }
  // The address is called as entered: no variables are put into it.
  EXPECT_EQ(s.services->urls, QStringList({QStringLiteral("http://monitor/down?folder=$path"),
                                           QStringLiteral("http://monitor/down?folder=$path")}));
  s.services->urls.clear();
  folders[0]->clearFolderError();
  EXPECT_TRUE(s.services->urls.isEmpty());
  folders[1]->clearFolderError();
  EXPECT_EQ(s.services->urls, QStringList(QStringLiteral("http://monitor/clear")));
}

TEST(FolderAlerts, MessageVariablesAreReplaced) {
  RecordingSetup s;
  FolderNode& folder = s.model.newFolder(QStringLiteral("/hot/"));
  folder.settings.description = QStringLiteral("Hot");
  folderAlertStruct& mail = folder.alerts[alertEmail];
  mail.options = folderAlertStruct::optionEnabled | folderAlertStruct::optionOwnText;
  mail.text = QStringLiteral("$description at $path since $time");
  mail.raise(&folder, QStringLiteral("Test\n"));
  ASSERT_EQ(s.services->mails.size(), 1);
  static const QRegularExpression expected(
      QStringLiteral("^ops@example.com:Test\nHot at /hot/ since \\d\\d:\\d\\d:\\d\\d$"));
  EXPECT_TRUE(expected.match(s.services->mails.front()).hasMatch()) << s.services->mails.front().toStdString();
}

// The monitor's clearing with the real sender: alert mails land in its outbox.
struct ClearingSetup {
  platform::ManualClock clock{10 * minute};
  platform::ScopedClock scopedClock{clock};
  FlowModel model;
  AlertDefaults defaults = [] {
    AlertDefaults d;
    d.alertdelay = 0;
    d.alertemailto = QStringLiteral("ops@example.com");
    d.alertemailtext = QStringLiteral("$path is in error");
    return d;
  }();
  InstalledSender installed{model, defaults, nullptr};
  FolderNode& a = folder(QStringLiteral("/a/"));
  FolderNode& b = folder(QStringLiteral("/b/"));

  FolderNode& folder(const QString& path) {
    FolderNode& f = model.newFolder(path);
    f.alerts[alertEmail].options = folderAlertStruct::optionEnabled | folderAlertStruct::optionReportClearing;
    return f;
  }
  QStringList mails() {
    QStringList texts;
    for (const AlertMail& mail : installed.outbox.take()) texts << mail.recipients.join(',') + ':' + mail.text;
    return texts;
  }
  void cycle() { installed.monitor->runCycle({&a, &b}); }
};

TEST(FolderAlerts, TheMonitorClearsEachFolderWhileOthersAreInErrorThenSendsTheAllClear) {
  ClearingSetup s;
  s.a.setFolderError(QStringLiteral("x"), 2);
  s.b.setFolderError(QStringLiteral("x"), 2);
  EXPECT_EQ(s.mails(), QStringList({QStringLiteral("ops@example.com:/a/ is in error"),
                                    QStringLiteral("ops@example.com:/b/ is in error")}));

  s.a.clearFolderError();
  s.cycle();
  EXPECT_EQ(s.mails(), QStringList(QStringLiteral("ops@example.com:Alert cleared!\n/a/ is in error")));
  EXPECT_EQ(s.a.alerts[alertEmail].raised, 0);

  s.b.clearFolderError();
  s.cycle();
  EXPECT_EQ(s.mails(), QStringList(QStringLiteral("ops@example.com:All alerts have been cleared!")));
  s.cycle();
  EXPECT_TRUE(s.mails().isEmpty());
}

TEST(FolderAlerts, ADestroyedFolderLeavesTheMonitorsList) {
  ClearingSetup s;
  FolderNode& gone = s.model.newFolder(QStringLiteral("/gone/"));
  gone.alerts[alertEmail].options = folderAlertStruct::optionEnabled;
  gone.setFolderError(QStringLiteral("x"), 2);
  gone.clearFolderError();
  ASSERT_EQ(s.installed.monitor->alertFolders().size(), 1u);
  s.model.deleteFolder(gone);
  EXPECT_TRUE(s.installed.monitor->alertFolders().empty());
}

TEST(FolderAlerts, AttributesAreWrittenAndReadBack) {
  FolderNode folder;
  folderAlertStruct& mail = folder.alerts[alertEmail];
  mail.options = 1 | 2 | 16;
  mail.text = QStringLiteral("Folder \"$path\" stopped");
  mail.to = QStringLiteral("a@b.c");  // not written: bit 4 is not set
  folderAlertStruct& sms = folder.alerts[alertSms];
  sms.options = 1 | 4 | 8;
  sms.to = QStringLiteral("+1;+2");
  sms.delay = 5;
  sms.text = QStringLiteral("not written: bit 2 is not set");
  folderAlertStruct& url = folder.alerts[alertUrl];
  url.options = 1;
  url.text = QStringLiteral("http://monitor/down");  // the address: kept without bit 2
  QString text;
  for (const folderAlertStruct& alert : folder.alerts) alert.writeXML(text);
  EXPECT_EQ(text.toStdString(),
            " emailalertoptions=\"19\"  emailalerttext=\"Folder &quot;$path&quot; stopped\"  smsalertoptions=\"13\" "
            " smsalertto=\"+1;+2\"  smsalertdelay=\"5\"  soundalertoptions=\"0\"  urlalertoptions=\"1\" "
            " urlalerttext=\"http://monitor/down\" ");

  FolderNode read;
  const XmlAttributeMap element{{QStringLiteral("emailalertoptions"), QStringLiteral("19")},
                                {QStringLiteral("emailalerttext"), mail.text},
                                {QStringLiteral("smsalertoptions"), QStringLiteral("13")},
                                {QStringLiteral("smsalertto"), sms.to},
                                {QStringLiteral("smsalertdelay"), QStringLiteral("5")},
                                {QStringLiteral("urlalerttext"), url.text}};
  for (folderAlertStruct& alert : read.alerts) alert.readXML(element);
  EXPECT_EQ(read.alerts[alertEmail].options, 19u);
  EXPECT_EQ(read.alerts[alertEmail].text, mail.text);
  EXPECT_EQ(read.alerts[alertSms].to, sms.to);
  EXPECT_EQ(read.alerts[alertSms].delay, 5);
  EXPECT_EQ(read.alerts[alertSound].options, 0u);
  EXPECT_EQ(read.alerts[alertUrl].delay, -1);
  EXPECT_EQ(read.alerts[alertUrl].text, url.text);
}

}  // namespace
