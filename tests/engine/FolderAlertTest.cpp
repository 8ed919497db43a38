// Folder alerts: the records' attributes, the raise and clear rules, and the
// SMS and URL calls against the local Quorvane/SMS fake.
#include "engine/FolderAlertSender.h"
#include "engine/UrlAlert.h"
#include "engine/quorvane/CVandrelInternetSession.h"
#include "engine/quorvane/SmsGateway.h"
#include "model/FlowModel.h"
#include "platform/Clock.h"

#include "EngineTestWorkers.h"
#include "support/PeerProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using enginetest::countContaining;
using enginetest::traceLines;
using enginetest::userLogLines;

constexpr std::uint64_t minute = 60'000;

// Installs the sender for one test and removes it again.
class InstalledSender {
 public:
  InstalledSender(FlowModel& model, AlertDefaults defaults, SmsGateway* sms)
      : sender(std::make_shared<FolderAlertSender>(model, std::move(defaults), outbox, sms)) {
    FolderAlertServices::install(sender);
  }
  ~InstalledSender() { FolderAlertServices::install(nullptr); }

  QueuedAlertMails outbox;
  std::shared_ptr<FolderAlertSender> sender;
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
    url.text = QStringLiteral("HTTP://alert:urlsecret@127.0.0.1:%1/alert?folder=$description").arg(fake.port());
    url.to = QStringLiteral("127.0.0.1:%1/clear").arg(fake.port());
    folder.alerts[alertSms].options = folderAlertStruct::optionEnabled | folderAlertStruct::optionReportClearing;
  }
};

TEST(FolderAlerts, FolderErrorCallsTheUrlAtOnceAndSendsTheSmsAfterTheDelayThenClearsBoth) {
  AlertSetup s;
  s.folder.setFolderError(QStringLiteral("Cannot read folder"), 2);

  auto alerts = s.fake.requests(QStringLiteral("/alert"));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0][QStringLiteral("query")][QStringLiteral("folder")].toString(), QStringLiteral("Press & proof"));
  const QString auth = alerts[0][QStringLiteral("headers")][QStringLiteral("authorization")].toString();
  EXPECT_EQ(auth, QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("alert:urlsecret").toBase64()));
  EXPECT_EQ(s.gateway.queued(), 0u);

  s.clock.advance(9 * minute);
  s.folder.setFolderError(QStringLiteral("Cannot read folder"), 2);
  EXPECT_EQ(s.gateway.queued(), 0u);
  s.clock.advance(1 * minute);
  s.folder.setFolderError(QStringLiteral("Cannot read folder"), 2);
  ASSERT_EQ(s.gateway.queued(), 1u);  // the doubled recipient counts once
  EXPECT_EQ(s.gateway.sendSMS(false), 1);
  s.folder.setFolderError(QStringLiteral("Cannot read folder"), 2);
  EXPECT_EQ(s.gateway.queued(), 0u);  // sent once per error
  EXPECT_EQ(s.fake.requests(QStringLiteral("/alert")).size(), 1u);

  s.folder.clearFolderError();
  EXPECT_EQ(s.fake.requests(QStringLiteral("/clear")).size(), 1u);
  s.installed.sender->sendQueuedClears();
  EXPECT_EQ(s.gateway.sendSMS(false), 1);
  EXPECT_EQ(s.folder.alerts[alertSms].raised, 0);

  const auto sms = s.fake.requests(QStringLiteral("/"));
  ASSERT_EQ(sms.size(), 2u);
  EXPECT_EQ(sms[0][QStringLiteral("query")][QStringLiteral("to")].toString(), QStringLiteral("+4912345"));
  EXPECT_EQ(sms[0][QStringLiteral("query")][QStringLiteral("message")].toString(), QStringLiteral("Error in Press & proof"));
  EXPECT_EQ(sms[1][QStringLiteral("query")][QStringLiteral("message")].toString(),
            QStringLiteral("Alert cleared!\nError in Press & proof"));

  const QStringList trace = traceLines();
  EXPECT_EQ(countContaining(trace, QStringLiteral("folderAlertStruct::sendAlert callURL host: 127.0.0.1:%1, url : /alert")
                                       .arg(s.fake.port())), 1);
  EXPECT_EQ(countContaining(trace, QStringLiteral("urlsecret")), 0);
  EXPECT_EQ(countContaining(trace, QStringLiteral("smssecret")), 0);
}

TEST(FolderAlerts, AServerErrorIsLoggedAsAFailedAlert) {
  AlertSetup s;
  s.fake.control(R"({"mode": "http500", "sms_status": 503})");
  s.folder.setFolderError(QStringLiteral("Cannot read folder"), 2);
  s.clock.advance(10 * minute);
  s.folder.setFolderError(QStringLiteral("Cannot read folder"), 2);
  EXPECT_EQ(s.gateway.sendSMS(false), 0);

  const QStringList log = userLogLines();
  EXPECT_EQ(countContaining(log, QStringLiteral("folderAlertStruct::sendAlert callURL (host: 127.0.0.1:%1, url : "
                                                "/alert?folder=Press%20%26%20proof), failed: the server answered HTTP 500")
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
    bool valid;
  } const cases[] = {
      {"http://host/a/b?c=1", "host", 80, "/a/b?c=1", "", "", true},
      {"HTTP://u:p@host/path", "host", 80, "/path", "u", "p", true},
      {"u:p@host", "host", 80, "/", "u", "p", true},
      {"host:8080/x", "host", 8080, "/x", "", "", true},
      {"u@host/x", "host", 80, "/x", "u", "", true},
      {"host:port/x", "", 80, "/x", "", "", false},
      {"", "", 80, "/", "", "", false},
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
  }
  EXPECT_EQ(maskedAlertAddress(QStringLiteral("http://u:p@host/x")), QStringLiteral("http://u:****@host/x"));
}

// Services that record instead of sending.
class RecordingServices : public FolderAlertServices {
 public:
  AlertDefaults defaults() const override { return d; }
  void sendAlertMail(const QStringList& recipients, const QString& text) override { mails << recipients.join(',') + ':' + text; }
  void queueSms(const QString& recipient, const QString& text) override { sms << recipient + ':' + text; }
  void playSound(const QString& file) override { sounds << file; }
  bool sendUrlAlert(const QString& address) override {
    urls << address;
    return true;
  }
  void queueClear(FolderNode& folder) override { clears.push_back(&folder); }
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
    FolderAlertServices::install(services);
  }
  ~RecordingSetup() { FolderAlertServices::install(nullptr); }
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
  EXPECT_EQ(s.services->mails, QStringList{QStringLiteral("ops@example.com:/hot/ is in error")});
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

TEST(FolderAlerts, TwoFoldersWithOneClearUrlClearItWhenTheLastErrorEnds) {
  RecordingSetup s;
  FolderNode* folders[] = {&s.model.newFolder(QStringLiteral("/a/")), &s.model.newFolder(QStringLiteral("/b/"))};
  for (FolderNode* folder : folders) {
    folderAlertStruct& url = folder->alerts[alertUrl];
    url.options = folderAlertStruct::optionEnabled | folderAlertStruct::optionReportClearing;
    url.to = QStringLiteral("http://monitor/clear");
    folder->setFolderError(QStringLiteral("x"), 2);
  }
  folders[0]->clearFolderError();
  EXPECT_TRUE(s.services->urls.isEmpty());
  folders[1]->clearFolderError();
  EXPECT_EQ(s.services->urls, QStringList{QStringLiteral("http://monitor/clear")});
}

TEST(FolderAlerts, AttributesAreWrittenAndReadBack) {
  FolderNode folder;
  folderAlertStruct& mail = folder.alerts[alertEmail];
  mail.options = 1 | 2 | 16;
  mail.text = QStringLiteral("Folder $path stopped");
  mail.to = QStringLiteral("a@b.c");  // not written: bit 4 is not set
  folderAlertStruct& sms = folder.alerts[alertSms];
  sms.options = 1 | 4 | 8;
  sms.to = QStringLiteral("+1;+2");
  sms.delay = 5;
  QString text;
  writeFolderAlerts(text, folder);
  EXPECT_EQ(text, QStringLiteral(" emailalertoptions=\"19\"  emailalerttext=\"Folder $path stopped\"  smsalertoptions=\"13\" "
                                 " smsalertto=\"+1;+2\"  smsalertdelay=\"5\"  soundalertoptions=\"0\"  urlalertoptions=\"0\" "));

  FolderNode read;
  for (folderAlertStruct& alert : read.alerts) {
    alert.readXML(XmlAttributeMap{{QStringLiteral("emailalertoptions"), QStringLiteral("19")},
                                  {QStringLiteral("emailalerttext"), mail.text},
                                  {QStringLiteral("smsalertoptions"), QStringLiteral("13")},
                                  {QStringLiteral("smsalertto"), sms.to},
                                  {QStringLiteral("smsalertdelay"), QStringLiteral("5")}});
  }
  EXPECT_EQ(read.alerts[alertEmail].options, 19u);
  EXPECT_EQ(read.alerts[alertEmail].text, mail.text);
  EXPECT_EQ(read.alerts[alertSms].to, sms.to);
  EXPECT_EQ(read.alerts[alertSms].delay, 5);
  EXPECT_EQ(read.alerts[alertSound].options, 0u);
  EXPECT_EQ(read.alerts[alertUrl].delay, -1);
}

}  // namespace
