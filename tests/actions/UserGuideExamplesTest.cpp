// Every complete example of docs/user-guide.md is read as the program reads
// Vandrel.XML and passes the configuration check. The examples are taken
// from the guide itself, so the guide and this test cannot drift apart.
#include "actions/ActionFactory.h"
#include "engine/ConfigurationCheck.h"
#include "engine/intake/IntakeServices.h"
#include "model/CSave.h"
#include "model/FlowModel.h"
#include "model/FolderRoles.h"
#include "model/MetaFields.h"
#include "model/RootSettings.h"
#include "model/SettingsFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The guide's folders live under this base; the test puts them in a scratch folder.
constexpr char guideBase[] = "/srv/vandrel";

// The fenced ```xml blocks of the guide that are whole settings files.
QStringList guideExamples() {
  const QString guide =
      QString::fromUtf8(testsupport::readFile(testsupport::sourceDir() + QStringLiteral("/docs/user-guide.md")));
  QStringList examples;
  const QRegularExpression block(QStringLiteral("```xml\\n(.*?)```"), QRegularExpression::DotMatchesEverythingOption);
  for (auto match = block.globalMatch(guide); match.hasNext();) {
    const QString text = match.next().captured(1);
    if (text.startsWith(QLatin1String("<?xml")) && text.contains(QLatin1String("<vandrel "))) examples << text;
  }
  return examples;
}

}  // namespace

TEST(UserGuide, EveryExampleLoadsWithoutConfigurationErrors) {
  const QStringList examples = guideExamples();
  ASSERT_GE(examples.size(), 6) << "the guide has an example per topic";
  for (qsizetype i = 0; i < examples.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "example " << i + 1 << ":\n" << examples[i].toStdString());
    testsupport::ProgramFolder program;
    const QString root = program.path();
    QString text = examples[i];
    text.replace(QLatin1String(guideBase), root);
    // The operator creates the folders the configuration names.
    const QRegularExpression folder(QStringLiteral("\"(%1/[^\"]*/)\"").arg(QRegularExpression::escape(root)));
    for (auto match = folder.globalMatch(text); match.hasNext();) ASSERT_TRUE(QDir().mkpath(match.next().captured(1)));

    FlowModel model;
    MetaFieldList fields;
    fields.makeBuiltIns();
    CSave writer;
    SettingsFile file{model, fields, writer, root, root};
    actions::installActionReader(file.hooks());
    // The defaults the program gives before reading: the program folder's TEMP.
    file.settings() = RootSettings(QDir(root).filePath(QStringLiteral("work/")), QDir(root).filePath(QStringLiteral("TEMP/")));
    ASSERT_EQ(file.loadXMLData(text.toUtf8()), settingsReadSettings);
    renumberFlowObjects(model);
    EXPECT_FALSE(model.flows().empty());

    CheckSettings settings = checkSettingsFrom(file.settings(), false, std::make_shared<intake::IntakeServices>());
    settings.currentTempFolder = QDir(root).filePath(QStringLiteral("TEMP/current/"));
    settings.renewTempSubFolder = nullptr;
    ASSERT_TRUE(QDir().mkpath(settings.currentTempFolder));
    if (!settings.tempFolder.isEmpty()) {
      ASSERT_TRUE(QDir().mkpath(settings.tempFolder));
    }
    CErrorCheck check(model, settings);
    check.setLogLines(false);
    const bool errors = check.Error(false);
    QStringList found;
    for (const CheckMessage& message : check.messages()) found << message.text;
    EXPECT_FALSE(errors) << found.join(u'\n').toStdString();
  }
}
