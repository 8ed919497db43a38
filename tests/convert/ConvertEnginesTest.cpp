// The engine slots: made once when first needed, released all at once, a
// missing component fails the file with its text, and an Acrobat crash
// retries a file once. The bodies' trace counts belong to the worker too.
#include "convert/ConvertEngines.h"

#include "ConvertJobParts.h"
#include "convert/ConvertTypes.h"

#include "actions/AConvert.h"
#include "app/CWException.h"
#include "model/files/File.h"

#include <gtest/gtest.h>

namespace {

struct CountingEngine : ConvertEngine {
  explicit CountingEngine(int& alive, int& conversionsEnded) : alive(alive), conversionsEnded(conversionsEnded) { ++alive; }
  ~CountingEngine() override { --alive; }
  void releaseConversion() override { ++conversionsEnded; }
  int& alive;
  int& conversionsEnded;
};

actions::AConvert actionOfType(int type, int splitType = 0) {
  actions::AConvert action;
  action.setConversion(ConvertType(type));
  if (action.conversion() == ConvertType::splitPdf) {
    action.typeSettings<actions::SplitPdfSettings>().type = actions::SplitType(splitType);
  }
  return action;
}

TEST(ConvertEngines, ASlotIsMadeOnceAndReleasedWhole) {
  ConvertEngines engines;
  int made = 0, alive = 0, ended = 0;
  engines.setFactory(EngineSlot::pdfLibrary, [&] {
    ++made;
    return std::make_unique<CountingEngine>(alive, ended);
  });
  const actions::AConvert split = actionOfType(4, 0);
  engines.initEngines(split);
  engines.initEngines(split);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(alive, 1);
  engines.releaseEngines(false);
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(ended, 1);
  engines.releaseEngines(true);
  EXPECT_EQ(alive, 0);
  engines.releaseEngines(true);  // a second full release does nothing
  EXPECT_EQ(alive, 0);
  engines.initEngines(split);
  EXPECT_EQ(made, 2);
}

TEST(ConvertEngines, AMissingComponentFailsTheFileWithItsText) {
  ConvertEngines engines;
  const struct {
    int type, splitType;
    const char* text;
  } cases[] = {
      {4, 2, "Could not load APTOOLKIT.OCX 3.5.2 SP6 (5208)"},
      {4, 3, "Could not load APTK4S.dll"},
      {10, 0, "Could not init dynapdf"},
      {1, 0, "Could not initialize distiller"},
      {6, 0, "Could not init XML interface"},
      {9, 0, "Could not Init AcroExch.App (not installed)"},
  };
  for (const auto& c : cases) {
    try {
      engines.initEngines(actionOfType(c.type, c.splitType));
      ADD_FAILURE() << c.text;
    } catch (const CWException& e) {
      EXPECT_TRUE(e.failNow());
      EXPECT_EQ(e.message(), QString::fromLatin1(c.text));
    }
  }
  // Types without components need nothing.
  EXPECT_NO_THROW(engines.initEngines(actionOfType(2)));
}

TEST(ConvertEngines, AnAcrobatCrashRetriesAFileOnceAndDropsTheAcrobatSlots) {
  ConvertEngines engines;
  int alive = 0, ended = 0;
  engines.setFactory(EngineSlot::acrobatDocument, [&] { return std::make_unique<CountingEngine>(alive, ended); });
  engines.setFactory(EngineSlot::pdfLibrary, [&] { return std::make_unique<CountingEngine>(alive, ended); });
  engines.initEngines(actionOfType(4, 1));
  engines.initEngines(actionOfType(10));
  ASSERT_EQ(alive, 2);
  File file;
  EXPECT_TRUE(engines.handleAcrobatCrash(QStringLiteral("gone"), "go", file));
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(engines.held(EngineSlot::acrobatDocument), nullptr);
  EXPECT_NE(engines.held(EngineSlot::pdfLibrary), nullptr);
  EXPECT_FALSE(engines.handleAcrobatCrash(QStringLiteral("gone again"), "go", file));
}

class ConvertTotalsTest : public ConvertJobParts {
 protected:
  ConvertTotalsTest() { action_.setConversion(ConvertType::zipFiles); }

  // Runs the zip body, which counts the run before it finds that the
  // action belongs to no flow.
  void zipOnce(ConvertTotals& totals) {
    ConvertJob job{file_, action_, tempFolder_, QString(), limits_, engines_, stop_, run_, totals};
    EXPECT_THROW(convertTypeEntry(ConvertType::zipFiles)->body(job), CWException);
  }
};

// Two engines in one process (or two workers) never add to each other's counts.
TEST_F(ConvertTotalsTest, EachWorkerCountsItsOwnRuns) {
  ConvertTotals first;
  ConvertTotals second;
  zipOnce(first);
  zipOnce(first);
  zipOnce(second);
  EXPECT_EQ(first.zipRuns, 2);
  EXPECT_EQ(second.zipRuns, 1);
}

}  // namespace
