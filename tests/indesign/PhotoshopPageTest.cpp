// The Photoshop settings page's logic on a running Photoshop worker: the
// page starts the worker, waits for its ready event in the background, and
// fills the action names and formats; the radio buttons and OK edit the
// action. A Photoshop that cannot start leaves an empty list and says so.
#include "actions/AConvert.h"
#include "engine/EngineServices.h"
#include "indesign/CPhotoShop.h"
#include "indesign/PhotoshopPage.h"
#include "platform/IniProfile.h"

#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class PhotoshopPageTest : public ::testing::Test {
 protected:
  std::shared_ptr<CPhotoShop> worker(const QString& program, std::uint32_t startTimeoutMs = 60'000) {
    testsupport::writeFile(home_.file(QStringLiteral("PhotoshopActions.txt")), "Small = resize 50%\nPrint = cmyk\n");
    PhotoshopEnvironment environment;
    environment.services = std::make_shared<EngineServices>();
    environment.registry = std::make_shared<platform::IniProfile>(home_.file(QStringLiteral("registry.ini")));
    environment.application.defaultProgram = program;
    environment.application.startTimeoutMs = startTimeoutMs;
    return std::make_shared<CPhotoShop>(environment);
  }
  // Opens the page and waits until its lists are filled.
  PhotoshopPage::Controls open(PhotoshopPage& page) {
    page.OnInitDialog();
    EXPECT_TRUE(testsupport::eventually([&] { return !page.controls().formatNames.isEmpty(); }));
    return page.controls();
  }

  testsupport::ProgramFolder home_;
  QStringList messages_;
  PhotoshopPage::Hooks hooks_{{}, [this](const QString& text) { messages_ << text; }};
};

TEST_F(PhotoshopPageTest, TheListsComeFromTheRunningApplication) {
  const auto photoshop = worker(
      QFileInfo(testsupport::VandrelProcess::programPath()).dir().filePath(QStringLiteral("vandrel-photoshop")));
  actions::AConvert action;
  action.setConversion(ConvertType::photoshopAction);
  {
    PhotoshopPage page(action, photoshop, hooks_);
    const PhotoshopPage::Controls controls = open(page);
    EXPECT_TRUE(photoshop->enabled());
    EXPECT_EQ(controls.actionNames, (QStringList{QStringLiteral("Small"), QStringLiteral("Print")}));
    // A new action: the first name, and the default format JPEG.
    EXPECT_EQ(controls.selectedAction, 0);
    EXPECT_EQ(controls.formatNames.size(), 22);
    EXPECT_EQ(controls.formatNames.at(controls.selectedFormat), QStringLiteral("JPEG"));
    EXPECT_EQ(controls.actionMode, PhotoshopPage::playNoAction);
    EXPECT_TRUE(controls.actionListEnabled);
    page.OnActionMode(PhotoshopPage::playNamedAction);
    page.OnOK(1, 3);
  }
  EXPECT_TRUE(action.typeSettings<actions::PhotoshopActionSettings>().usePsAction);
  EXPECT_EQ(action.filePath, QStringLiteral("Print"));
  EXPECT_EQ(action.typeSettings<actions::PhotoshopActionSettings>().saveFormat, 1347307334);  // "PNGF"
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'|').toStdString();

  // Opened again while Photoshop runs: an action it no longer has is named.
  action.filePath = QStringLiteral("Gone");
  {
    PhotoshopPage page(action, photoshop, hooks_);
    EXPECT_EQ(open(page).selectedAction, -1);
    page.OnActionMode(PhotoshopPage::playNoAction);
    page.OnOK(-1, 1);
  }
  EXPECT_EQ(messages_, QStringList{QStringLiteral("Profile not found Gone")});
  EXPECT_FALSE(action.typeSettings<actions::PhotoshopActionSettings>().usePsAction);
  EXPECT_EQ(action.filePath, QStringLiteral("Gone"));
  photoshop->stop(true);
}

TEST_F(PhotoshopPageTest, APhotoshopThatCannotStartLeavesAnEmptyList) {
  const auto photoshop = worker(home_.file(QStringLiteral("not-installed")));
  actions::AConvert action;
  action.setConversion(ConvertType::photoshopAction);
  {
    PhotoshopPage page(action, photoshop, hooks_);
    EXPECT_TRUE(open(page).actionNames.isEmpty());
  }
  EXPECT_EQ(messages_, QStringList{QStringLiteral("No photoshop actions found")});
  photoshop->stop(true);
}

TEST_F(PhotoshopPageTest, TheClassComesFromTheCurrentVersionInTheRegistry) {
  platform::IniProfile registry(home_.file(QStringLiteral("registry.ini")));
  const QString classId = QStringLiteral("{0A0B0C0D-1111-2222-3333-444444444444}");
  registry.writeString(QStringLiteral("HKEY_CLASSES_ROOT\\Photoshop.Application\\CurVer"), QStringLiteral("@"),
                       QStringLiteral("Photoshop.Application.60"));
  registry.writeString(QStringLiteral("HKEY_CLASSES_ROOT\\Photoshop.Application.60.1\\CLSID"), QStringLiteral("@"), classId);
  registry.writeString(QStringLiteral("HKEY_CLASSES_ROOT\\CLSID\\%1\\LocalServer32").arg(classId), QStringLiteral("@"),
                       QFileInfo(testsupport::VandrelProcess::programPath()).dir().filePath(QStringLiteral("vandrel-photoshop")));
  // Nothing beside the program: only the registered class can start.
  const auto photoshop = worker(home_.file(QStringLiteral("not-installed")));
  actions::AConvert action;
  action.setConversion(ConvertType::photoshopAction);
  {
    PhotoshopPage page(action, photoshop, hooks_);
    EXPECT_EQ(open(page).actionNames.size(), 2);
  }
  photoshop->stop(true);
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'|').toStdString();
}

TEST_F(PhotoshopPageTest, ClosingBeforePhotoshopIsReadyLeavesThePageAlone) {
  // A "Photoshop" that reads the requests and never answers.
  const auto photoshop = worker(QStringLiteral("/usr/bin/tail"), 2'000);
  actions::AConvert action;
  action.setConversion(ConvertType::photoshopAction);
  std::atomic<int> changes{0};
  {
    PhotoshopPage page(action, photoshop, {[&](const PhotoshopPage::Controls&) { ++changes; }, {}});
    page.OnInitDialog();
  }
  // Only the "Starting photoshop" state was shown; the wait ended with the page.
  EXPECT_EQ(changes.load(), 1);
  EXPECT_TRUE(photoshop->stop(true));
  EXPECT_EQ(changes.load(), 1);
}

}  // namespace
