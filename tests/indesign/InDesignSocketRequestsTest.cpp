// The "indesign" requests of the socket link against a running InDesign
// worker on the stand-in: the open and close queries, the items without a
// stored document, a stored path that is no plain file path, and a worker
// that does not run.
#include "indesign/InDesignSocketRequests.h"

#include "InDesignFixture.h"
#include "app/CWException.h"
#include "engine/socket/SocketLinkServices.h"
#include "indesign/CInDesign.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace indesign;

namespace {

class InDesignSocketRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    document_ = dir_.filePath(QStringLiteral("x.indd"));
    testsupport::writeFile(document_, indesigntest::sampleDocument(QString()));
    InDesignEnvironment environment;
    environment.launch = indesigntest::testLaunch(dir_.path());
    environment.launch.faultsFile = dir_.filePath(QStringLiteral("faults"));
    environment.waitTimeoutMs = 50;
    worker_ = std::make_shared<CInDesign>(std::move(environment));
    InDesignRequestEnvironment requests;
    requests.previewFolder = dir_.path();
    requests.waitTimeoutMs = 30'000;
    requests.findItem = [this](const QString& itemCode, const QString& projectCode) -> std::optional<StoredInDesignDocument> {
      if (projectCode != QLatin1String("P1")) return std::nullopt;
      if (itemCode == QLatin1String("ITEM1")) return StoredInDesignDocument{document_, QStringLiteral("x.indd"), {}};
      if (itemCode == QLatin1String("NOPATH")) return StoredInDesignDocument{{}, QStringLiteral("x.indd"), {}};
      if (itemCode == QLatin1String("NONAME")) return StoredInDesignDocument{document_, {}, {}};
      return StoredInDesignDocument{QStringLiteral("relative/../x.indd"), QStringLiteral("x.indd"), {}};
    };
    handler_ = std::make_unique<InDesignSocketRequests>(worker_, std::move(requests));
  }
  void TearDown() override { worker_->stop(true); }
  // The reply text of a request for `item`, or the failure's text; a
  // query's record has no GUID (there is nothing to fetch).
  QString ask(const char* item, const char* attributes = "", const char* project = "P1") {
    SocketRequestRecord record;
    QString reply;
    try {
      handler_->handle(record,
                       QStringLiteral("<indesign vandrel_identity_id=\"%1\" item_alias=\"%2\" %3/>")
                           .arg(QLatin1String(project), QLatin1String(item), QLatin1String(attributes))
                           .toUtf8(),
                       reply);
    } catch (const CWException& e) {
      return QStringLiteral("failed%1: ").arg(e.failNow() ? QStringLiteral(" (keep)") : QString()) + e.message();
    }
    EXPECT_TRUE(record.guid.isNull());
    return reply;
  }

  testsupport::ProgramFolder program_;
  QTemporaryDir dir_;
  QString document_;
  std::shared_ptr<CInDesign> worker_;
  std::unique_ptr<InDesignSocketRequests> handler_;
};

TEST_F(InDesignSocketRequestsTest, QueriesOpenAndCloseTheStoredDocument) {
  EXPECT_EQ(ask("ITEM1", "open=\"1\""), QStringLiteral("failed: InDesign is not running"));
  worker_->start();
  ASSERT_TRUE(testsupport::eventually([&] { return worker_->isRunning(); }));
  // Not open yet; the worker opens it once it has nothing else to do.
  EXPECT_EQ(ask("ITEM1", "open=\"1\""), QStringLiteral("<document_ready>0</document_ready>"));
  EXPECT_TRUE(testsupport::eventually([&] { return ask("ITEM1", "open=\"1\"") == QLatin1String("<document_ready>1</document_ready>"); }));
  EXPECT_EQ(ask("ITEM1", "open=\"2\""), QStringLiteral("<document_open>0</document_open>"));
  // Closed and forgotten: a second query finds it not open.
  EXPECT_EQ(ask("ITEM1", "open=\"2\""), QStringLiteral("<document_open>1</document_open>"));
  std::lock_guard guard(worker_->documentsLock);
  EXPECT_TRUE(worker_->documents.empty());
}

TEST_F(InDesignSocketRequestsTest, AChangeSetIsTriedOnceMoreInANewInDesignAfterACrash) {
  worker_->start();
  ASSERT_TRUE(testsupport::eventually([&] { return worker_->isRunning(); }));
  const pid_t first = worker_->processId();
  testsupport::writeFile(dir_.filePath(QStringLiteral("faults")), "crash-open once\n");
  SocketRequestRecord record;
  QString reply;
  handler_->handle(record,
                   R"(<indesign vandrel_identity_id="P1" item_alias="ITEM1"><page id="2"><textbox id="21">)"
                   R"(<text id="1" text="New"/></textbox></page></indesign>)",
                   reply);
  EXPECT_TRUE(testsupport::readFile(record.path).startsWith("\xFF\xD8")) << record.path.toStdString();
  EXPECT_TRUE(record.preview);
  EXPECT_NE(worker_->processId(), first);
  // Only the sample's fonts, which this InDesign does not have, are warned of.
  EXPECT_TRUE(reply.startsWith(QLatin1String("<warnings>Font ")) && !reply.contains(QLatin1String("error")))
      << reply.toStdString();
}

TEST_F(InDesignSocketRequestsTest, ItemsWithoutAStoredDocumentFail) {
  const struct {
    const char* item;
    const char* project;
    const char* failure;
  } cases[] = {
      {"ITEM1", "P2", "failed (keep): No stored data for itemcode ITEM1 projectcode P2"},
      {"NOPATH", "P1", "failed (keep): No path to indesign file stored for itemcode NOPATH projectcode P1"},
      {"NONAME", "P1", "failed (keep): No name for indesign file stored for itemcode NONAME projectcode P1"},
      {"RELATIVE", "P1", "failed (keep): The indesign file stored for itemcode RELATIVE projectcode P1 is no plain file path"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(ask(test.item, "", test.project), QLatin1String(test.failure));
  }
}

}  // namespace
