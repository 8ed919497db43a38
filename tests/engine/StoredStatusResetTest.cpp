// A hot folder that resets stored status codes: each file it takes in
// removes the internal status stored for its item, or with the project code
// option every status of its project, so that the item starts afresh.
#include "IntakeFixture.h"

#include "engine/intake/Intake.h"
#include "model/files/StoredItemCodes.h"

#include <gtest/gtest.h>

using intaketest::IntakeFixture;

namespace {

struct ResetCase {
  const char* name;
  bool item;     // resetstoredstatuscodes
  bool project;  // resetstoredstatuscodespc
  QStringList left;
};

class StoredStatusReset : public ::testing::TestWithParam<ResetCase> {};

TEST_P(StoredStatusReset, AFileTakenInLeavesTheStatusesTheOptionKeeps) {
  const ResetCase& c = GetParam();
  IntakeFixture f;
  f.hot->settings.resetstoredstatuscodes = c.item;
  f.hot->settings.resetstoredstatuscodespc = c.project;
  storedItemCodesType& codes = f.model.statusCodeList();
  for (const auto& [item, project] : {std::pair{"12345", "SPR"}, {"67890", "SPR"}, {"12345", "AUT"}}) {
    codes.store(QString::fromLatin1(item), QString::fromLatin1(project));
  }
  // Saved: a removal must make the next save write the list again.
  ASSERT_TRUE(codes.save(f.program.path() + u'/'));

  auto file = std::make_unique<File>();
  file->name = QStringLiteral("SPR12345.pdf");
  file->folder = f.hotPath;
  file->itemCode = QStringLiteral("12345");
  file->projectCode = QStringLiteral("SPR");
  file->setFileTemplate(f.templateNode);
  file->hotFolder = f.hot;
  intake::addFile(f.model.activeFiles(), std::move(file), false);

  QStringList left;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const itemCodeEntry entry = codes.entryAt(i);
    left << entry.projectCode + u'/' + entry.itemCode;
  }
  EXPECT_EQ(left, c.left);
  // Something was removed: the next save writes the list.
  EXPECT_TRUE(codes.changed() || !(c.item || c.project));
}

INSTANTIATE_TEST_SUITE_P(
    Options, StoredStatusReset,
    ::testing::Values(ResetCase{"None", false, false, {"AUT/12345", "SPR/12345", "SPR/67890"}},
                      ResetCase{"Item", true, false, {"AUT/12345", "SPR/67890"}},
                      ResetCase{"Project", false, true, {"AUT/12345"}},
                      ResetCase{"ProjectFirst", true, true, {"AUT/12345"}}),
    [](const ::testing::TestParamInfo<ResetCase>& param) { return std::string(param.param.name); });

}  // namespace
