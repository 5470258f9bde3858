// A file read in pieces side by side reads exactly as it does in one piece: the same table, or
// the same failure with the same message and line, on random texts full of what makes cutting
// hard (quoted line breaks, CRLF, doubled quotes, blank lines, short and long rows, bad UTF-8,
// a quote left open at the end).

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <variant>

#include "table/csv_reader.h"

namespace corvanta {
namespace {

// A table, or the message of the failure.
using Outcome = std::variant<Table, std::string>;

Outcome read_in(std::string_view text, std::size_t pieces) {
  try {
    return parse_csv(text, "in.csv", pieces);
  } catch (const CsvError& e) {
    return std::string(e.what());
  }
}

struct TextShape {
  const char* name;
  int rows;
  // Chance in 1000 per field of a fault: bad UTF-8, a stray quote, an extra field.
  int faults_per_mille;
};

void PrintTo(const TextShape& shape, std::ostream* out) { *out << shape.name; }

class RandomCsv {
 public:
  explicit RandomCsv(unsigned seed) : random_(seed) {}

  std::string text(const TextShape& shape) {
    std::string out;
    if (chance(100)) out += "\xEF\xBB\xBF";
    const int width = 1 + pick(6);
    for (int c = 0; c < width; ++c) {
      if (c > 0) out += ',';
      out += chance(100) ? "dup" : "col" + std::to_string(c);
    }
    line_end(out);
    for (int r = 0; r < shape.rows; ++r) {
      if (chance(50)) line_end(out);                            // a blank line
      const int fields = chance(50) ? pick(width) + 1 : width;  // now and then a short row
      for (int f = 0; f < fields; ++f) {
        if (f > 0) out += ',';
        field(out, shape.faults_per_mille);
      }
      if (chance(shape.faults_per_mille)) out += ",extra";
      if (r + 1 < shape.rows || chance(500)) line_end(out);
    }
    if (chance(shape.faults_per_mille * 20)) out += "\"left open\nat the end";
    return out;
  }

 private:
  bool chance(int per_mille) { return pick(1000) < per_mille; }
  int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

  void line_end(std::string& out) { out += chance(300) ? "\r\n" : "\n"; }

  void field(std::string& out, int faults_per_mille) {
    if (chance(faults_per_mille)) {
      out += chance(500) ? "bad\xff" : "st\"ray";
      return;
    }
    switch (pick(9)) {
      case 0:
        return;  // empty
      case 1:
        out += std::to_string(pick(100000) - 500);
        return;
      case 2:
        out += std::to_string(pick(1000)) + "." + std::to_string(pick(100));
        return;
      case 3:
        out += chance(500) ? "true" : "FALSE";
        return;
      case 4:
        out += "007";
        return;
      case 5:
        out += "Birch " + std::to_string(pick(40));
        return;
      default: {
        // Quoted, with what only quoting allows.
        static const char* const kInside[] = {",", "\n", "\r\n", "\"\"", "\r", " ", "x"};
        out += '"';
        for (int i = pick(6); i >= 0; --i) out += kInside[pick(7)];
        out += '"';
        return;
      }
    }
  }

  std::mt19937 random_;
};

class CsvPieces : public ::testing::TestWithParam<TextShape> {};

TEST_P(CsvPieces, EveryPieceCountReadsAsOnePiece) {
  const TextShape& shape = GetParam();
  int failures = 0;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    RandomCsv random(seed);
    const std::string text = random.text(shape);
    const Outcome whole = read_in(text, 1);
    if (std::holds_alternative<std::string>(whole)) ++failures;
    for (std::size_t pieces : {2U, 3U, 5U, 16U}) {
      const Outcome cut = read_in(text, pieces);
      ASSERT_EQ(whole.index(), cut.index()) << "seed " << seed << ", " << pieces << " pieces";
      if (const auto* message = std::get_if<std::string>(&whole)) {
        EXPECT_EQ(std::get<std::string>(cut), *message) << "seed " << seed << ", " << pieces;
      } else {
        EXPECT_TRUE(std::get<Table>(cut) == std::get<Table>(whole))
            << "seed " << seed << ", " << pieces << " pieces";
      }
    }
  }
  // The shapes are meant to give both outcomes where they allow faults.
  if (shape.faults_per_mille > 0) {
    EXPECT_GT(failures, 0);
    EXPECT_LT(failures, 150);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CsvPieces,
    ::testing::Values(TextShape{"WellFormed", 60, 0}, TextShape{"SometimesFaulty", 60, 2},
                      TextShape{"OftenFaulty", 40, 20}, TextShape{"Long", 600, 0}),
    [](const ::testing::TestParamInfo<TextShape>& shape) { return std::string(shape.param.name); });

// The places where a cut could go wrong, each read whole and in every piece count up to its
// number of lines.
TEST(CsvPiecesEdges, CutsNeverChangeWhatIsRead) {
  const char* const kTexts[] = {
      "a,b\n1,\"two\nlines\"\n3,4\n5,6\n",    // a quoted break before a cut
      "a,b\n\"x\"\"\n\"\"y\",1\n2,3\n4,5\n",  // doubled quotes around a break
      "a,b\r\n1,2\r\n\r\n3,4\r\n5,6",         // CRLF, blank line, no last break
      "a,b\r1,2\n3,4\n5,6\n",                 // a bare CR ends the header
      "\"a\nb\",c\n1,2\n3,4\n",               // the header spans two lines
      "a,b\n1,2\n3,4\n5,\"open\n6,7\n",       // a quote open to the end
      "a,b\n1,2\n3,4\n5,6,7\n8,9\n\"x\"y\n",  // two faults: the first counts
      "a,b\n1,2\n3,4\n5,6\n\xc3\n",           // bad UTF-8 after everything else
      "a,b\n1,\"2\n3,4\n5,6\n7,8\"\n",        // one field over many lines
      "\n\n\na,b\n1,2\n",                     // blank lines before the header
      "\"a\",\"b\"",                          // a header alone, no break
      "",
  };
  for (const char* text : kTexts) {
    const Outcome whole = read_in(text, 1);
    for (std::size_t pieces = 2; pieces <= 8; ++pieces) {
      const Outcome cut = read_in(text, pieces);
      ASSERT_EQ(whole.index(), cut.index()) << text;
      if (const auto* message = std::get_if<std::string>(&whole)) {
        EXPECT_EQ(std::get<std::string>(cut), *message) << text;
      } else {
        EXPECT_TRUE(std::get<Table>(cut) == std::get<Table>(whole)) << text;
      }
    }
  }
}

// A text large enough to be cut by its own measure reads as it does in one piece.
TEST(CsvPiecesEdges, ALargeTextCutByItsSize) {
  std::string text = "ref,amount,name,note\n";
  for (int i = 0; i < 250'000; ++i) {
    text += "R-" + std::to_string(i) + "," + std::to_string(i % 977) + ".5,Name " +
            std::to_string(i % 300) + (i % 1000 == 0 ? ",\"a,\nb\"\n" : ",\n");
  }
  const Table whole = parse_csv(text, "big.csv", 1);
  const Table cut = parse_csv(text, "big.csv");
  EXPECT_EQ(cut.rows(), 250'000U);
  EXPECT_TRUE(cut == whole);
}

}  // namespace
}  // namespace corvanta
