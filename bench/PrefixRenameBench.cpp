// Names through a prefix list of 1,000 entries (wild cards and regular
// expressions, matched on a part of the name) and 10 rename rules; reports
// names per second. The expressions are compiled once, not per name.
#include "actions/distribute/PrefixList.h"
#include "actions/rename/RenameRules.h"
#include "model/files/File.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace actions;

namespace {

// Sends made-up file names through a prefix list and then through rename rules, as one chain per
// name. The list, the rules and the names are built before the timed loop, so only matching and
// renaming are measured. The names are shaped to fit the entries of makeList(), so a change to the
// patterns there needs the same change in the names.
constexpr int prefixCount = 1000;
constexpr int nameCount = 100'000;

prefixListType makeList() {
  prefixListType list(prefixEntryText);
  prefixListType::Entries entries;
  for (int i = 0; i < prefixCount; ++i) {
    prefixStruct entry(prefixEntryText);
    entry.setFrom(QStringLiteral("_"));
    entry.setTo(QStringLiteral("."));
    // Every other entry is an expression of the dialect.
    entry.regexp = i % 2 == 1;
    entry.prefix = entry.regexp ? QStringLiteral("^P%1\\d+$").arg(i) : QStringLiteral("Q%1??").arg(i);
    // The entry's number is its text, never empty, which the benchmark relies on when it counts
    // matches.
    entry.text = QString::number(i);
    entries.push_back(entry);
  }
  list.setEntries(std::move(entries));
  list.useDefaultPrefix = true;
  return list;
}

std::vector<renameRuleStruct> makeRules() {
  std::vector<renameRuleStruct> rules(10);
  const auto marker = [](renameRuleStruct& r, const char* at) {
    r.atText = QString::fromLatin1(at);
    // Set with the text in every rule that uses a marker, so that no position is left beside it.
    r.atPosition = -1;
  };
  rules[0].type = renameReplaceAll, rules[0].search = QStringLiteral("JOB"), rules[0].insert = QStringLiteral("print");
  rules[1].type = renameInsert, rules[1].insert = QStringLiteral("-x"), marker(rules[1], ".");
  rules[1].left = true;
  // Looks for the -x that rule 1 inserts, so it has to come after it.
  rules[2].type = renameReplaceOne, rules[2].search = QStringLiteral("-x"), rules[2].insert = QStringLiteral("-y");
  rules[3].type = renameInsertCounter, rules[3].counterLength = 6, marker(rules[3], "."), rules[3].left = true;
  rules[4].type = renameDelete, rules[4].fromText = QStringLiteral("#"), rules[4].toText = QStringLiteral("#");
  // The generated names hold no #, so this rule finds nothing to delete and must not insist on a
  // match.
  rules[4].mustMatch = false;
  rules[5].type = renamePageNumberWidth, rules[5].fromText = QStringLiteral("_"), rules[5].toText = QStringLiteral("-");
  rules[6].type = renameMovePart, rules[6].fromPosition = 0, rules[6].toPosition = 1, marker(rules[6], ".");
  rules[7].type = renameInsert, rules[7].insert = QStringLiteral("v2"), marker(rules[7], "_");
  rules[8].type = renameReplaceAll, rules[8].search = QStringLiteral("--"), rules[8].insert = QStringLiteral("-");
  rules[9].type = renameInsertCounter, rules[9].counterType = 1, rules[9].counterLength = 3, marker(rules[9], "_");
  return rules;
}

void BM_PrefixListAndRenameRules(benchmark::State& state) {
  const prefixListType list = makeList();
  const std::vector<renameRuleStruct> rules = makeRules();
  QStringList names;
  for (int i = 0; i < nameCount; ++i) {
    // Most names match late in the list, some only the default entry.
    const int entry = prefixCount - 1 - (i % 97);
    names << (entry % 2 == 1 ? QStringLiteral("JOB%1_P%2%3.pdf").arg(i).arg(entry).arg(i % 1000)
                             : QStringLiteral("JOB%1_Q%2ab.pdf").arg(i).arg(entry));
  }
  File file;
  RenameSettings settings;
  std::size_t matched = 0;
  for (auto _ : state) {
    for (const QString& original : names) {
      file.name = original;
      QString name;
      const auto entry = list.findMatch(file, &name, false, nullptr);
      // Counts a match only if its entry carries text, as each numbered entry does.
      matched += entry && !entry->text.isEmpty();
      // Declared inside the loop, so every name starts again from zero and no count passes from
      // one name to the next.
      int increment = 0, number = 0;
      applyRenameRules(name, rules, file, settings, increment, number);
      benchmark::DoNotOptimize(name);
    }
  }
  state.counters["names/s"] = benchmark::Counter(double(state.iterations()) * nameCount, benchmark::Counter::kIsRate);
  state.counters["matched"] = double(matched) / double(state.iterations());
}
BENCHMARK(BM_PrefixListAndRenameRules)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
