/*
 * Runs a table of texts through findFieldPosition, which looks for a marker or, when the marker is
 * empty, counts characters from the chosen end.
 */
#include "engine/FieldPosition.h"

#include <gtest/gtest.h>

TEST(FieldPosition, FindsByMarkerOrPositionFromEitherEnd) {
  struct Case {
    const char* text;
    bool forward;
    int position;
    const char* marker;
    bool include;
    bool found;
    int out;
  };
  // The text has 12 characters with underscores at 2 and 6, so a forward search gives 3, or 2 with
  // the marker included. Counting 4 from the back gives 11 - 4 = 7.
  const Case cases[] = {
      {"AB_123_x.pdf", true, -1, "_", false, true, 3},
      {"AB_123_x.pdf", true, -1, "_", true, true, 2},
      {"AB_123_x.pdf", false, -1, "_", false, true, 7},
      {"AB_123_x.pdf", false, -1, "_", true, true, 6},
      {"AB_123_x.pdf", true, -1, "#", false, false, -1},
      {"AB_123_x.pdf", false, -1, "#", false, false, -1},
      {"AB_123_x.pdf", true, 4, "", false, true, 4},
      {"AB_123_x.pdf", false, 4, "", false, true, 7},
      {"AB_123_x.pdf", true, 12, "", false, true, 12},
      {"AB_123_x.pdf", true, 13, "", false, false, 13},
      {"AB_123_x.pdf", false, 12, "", false, false, -1},
      {"end_", true, -1, "_", false, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.marker + " " + std::to_string(c.position));
    int out = -99;
    EXPECT_EQ(findFieldPosition(QString::fromLatin1(c.text), c.forward, c.position, QString::fromLatin1(c.marker), out,
                                c.include),
              c.found);
    // For a failed search the table's last column is not compared.
    if (c.found) {
      EXPECT_EQ(out, c.out);
    }
  }
}
