// The argument text of an external program becomes its arguments once, when
// the settings are read: blanks separate, double quotes group, nothing else
// is special.
#include "actions/AConvert.h"
#include "actions/ActionNodeXml.h"
#include "actions/CommandWords.h"
#include "model/settings/SettingsFile.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandWords, BlanksSeparateAndQuotesGroup) {
  const struct {
    const char* text;
    QStringList words;
  } cases[] = {
      {"", {}},
      {"  -in $in   -out $out ", {"-in", "$in", "-out", "$out"}},
      {"-o \"$out\" \"a b\"c", {"-o", "$out", "a bc"}},
      {"\"\" x", {"", "x"}},
      {"$(rm -rf x);`y` 'z'", {"$(rm", "-rf", "x);`y`", "'z'"}},
      {"\"open", {"open"}},
  };
  for (const auto& c : cases) EXPECT_EQ(actions::splitCommandLine(QString::fromUtf8(c.text)), c.words) << c.text;
}

TEST(CommandWords, TheActionSplitsItsCommandLineWhenRead) {
  actions::AConvert action;
  actions::ElementAttributes attributes(KeptAttributes{{QStringLiteral("converttype"), QStringLiteral("2")},
                                                      {QStringLiteral("commandline"), QStringLiteral("-in $in -out \"$out\"")}});
  actions::readActionAttributes(action, attributes, ActionElementContext{});
  EXPECT_EQ(action.commandArguments, (QStringList{"-in", "$in", "-out", "$out"}));
  EXPECT_EQ(action.commandLine, QStringLiteral("-in $in -out \"$out\""));
}

}  // namespace
