/*
 * Pins down the text and styling of single model cells: number formatting, amount items, the item
 * modifiers and the shared font cache. The formatting and amount tests run tables of cases, so a
 * new edge case is one more row. Amount items build on the formatting rules and add blanking and
 * colour. Font sizes are compared with the application font, so the expectations hold whatever its
 * size is.
 */
#include "models/cell_helpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardItem>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "core/definitions.h"
#include "models/font_cache.h"
#include "models/number_format.h"
#include "models/palette.h"

namespace corvanta {
namespace {

struct FormatCase {
  double value;
  const char* fmt;
  const char* expected;
};

TEST(FormatNumber, FixedPointWithCommaGroups) {
  const double inf = std::numeric_limits<double>::infinity();
  // Exact ties go to the even digit: 2.5 gives 2 and 1235.5 gives 1,236. Rounding comes before
  // grouping, so 999.999 gains a comma as 1,000.00. The sign survives rounding to zero, and 1e21
  // lies beyond 64-bit integers, so digits can't be taken from one.
  const FormatCase cases[] = {
      {0.0, ",.0f", "0"},
      {-0.0, ",.0f", "-0"},
      {-0.4, ",.0f", "-0"},
      {2.5, ",.0f", "2"},
      {1.5, ",.0f", "2"},
      {1234.5, ",.0f", "1,234"},
      {1235.5, ",.0f", "1,236"},
      {1234567.5, ",.0f", "1,234,568"},
      {-999999.5, ",.0f", "-1,000,000"},
      {100.0, ",.0f", "100"},
      {999.0, ",.0f", "999"},
      {1000.0, ",.0f", "1,000"},
      {1e21, ",.0f", "1,000,000,000,000,000,000,000"},
      {1234567.891, ",.2f", "1,234,567.89"},
      {-1234.5, ",.2f", "-1,234.50"},
      {1000000.5, ",.2f", "1,000,000.50"},
      {999.999, ",.2f", "1,000.00"},
      {0.001, ",.2f", "0.00"},
      {-0.001, ",.2f", "-0.00"},
      {0.125, ",.2f", "0.12"},  // exactly representable: the half goes to the even digit
      {0.375, ",.2f", "0.38"},
      {0.005, ",.2f", "0.01"},  // 0.005 is stored slightly above the half
      {1234.5, ".0f", "1234"},
      {inf, ",.2f", "inf"},
      {-inf, ",.0f", "-inf"},
      {std::nan(""), ",.2f", "nan"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(format_number(c.value, c.fmt).toStdString(), c.expected)
        << c.value << " with " << c.fmt;
  }
}

TEST(FormatNumber, RejectsOtherFormats) {
  // The comma is optional, but the point, the digits and the final f are required. The last two
  // entries are well formed and fail on their precision alone.
  for (const char* fmt : {"", ",", ".2", ",2f", "%d", ",.f", ",.2e", ",.123f", ",.99f"}) {
    EXPECT_THROW((void)format_number(1.0, fmt), std::invalid_argument) << fmt;
  }
  EXPECT_THROW((void)format_number(1.0, nullptr), std::invalid_argument);
}

struct AmountCase {
  double value;
  AmountItemOptions options;
  const char* text;
  const QColor* foreground;  // nullptr: none set
};

TEST(AmountItem, TextAndColourFollowThresholds) {
  const AmountItemOptions dflt;
  const AmountItemOptions cents{",.2f", 0.005, false, false};
  const AmountCase cases[] = {
      {0.004, dflt, "", nullptr},
      {0.01, dflt, "0", nullptr},
      {-0.01, dflt, "-0", nullptr},
      {0.4, dflt, "0", &SUMMARY_POS_FG},
      {-0.4, dflt, "-0", &SUMMARY_NEG_FG},
      {1234.5, dflt, "1,234", &SUMMARY_POS_FG},
      {1235.5, dflt, "1,236", &SUMMARY_POS_FG},
      {-1234.5, cents, "-1,234.50", &SUMMARY_NEG_FG},
      {0.005, cents, "0.01", nullptr},
      {0.004, cents, "", nullptr},
      {0.0, cents, "", nullptr},
  };
  for (const AmountCase& c : cases) {
    // The item joins no model that would delete it, so the test takes ownership.
    std::unique_ptr<QStandardItem> item(_amount_item(c.value, c.options));
    SCOPED_TRACE(c.value);
    EXPECT_EQ(item->text().toStdString(), c.text);
    EXPECT_EQ(item->textAlignment(), Qt::AlignRight | Qt::AlignVCenter);
    // QStandardItem is editable by default, so this proves that the helper cleared the flag.
    EXPECT_FALSE(item->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(item->data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(item->data(Qt::FontRole).isValid());
    if (c.foreground == nullptr) {
      // The raw role is queried because foreground() returns a default brush when none is set,
      // which would hide the difference.
      EXPECT_FALSE(item->data(Qt::ForegroundRole).isValid());
    } else {
      EXPECT_EQ(item->foreground().color(), *c.foreground);
    }
  }
}

TEST(AmountItem, BoldAndTotalBackground) {
  // Zero is included because a blank cell in a total row still needs the background and bold font.
  for (double value : {0.0, 12.0, -12.0}) {
    std::unique_ptr<QStandardItem> item(_amount_item(value, {",.2f", 0.005, true, true}));
    EXPECT_EQ(item->background().color(), SUMMARY_TOTAL_BG) << value;
    EXPECT_TRUE(item->font().bold());
    EXPECT_EQ(item->font().pointSize(), QApplication::font().pointSize());
  }
}

TEST(CellHelpers, BoldAddsOnlyWeightAndChains) {
  QStandardItem item("x");
  // Size, slant and family are set to distinct values first, so a helper that replaced the font
  // instead of adjusting it would fail.
  QFont font("Serif", 17);
  font.setItalic(true);
  item.setFont(font);
  EXPECT_EQ(_bold(&item), &item);
  EXPECT_TRUE(item.font().bold());
  EXPECT_TRUE(item.font().italic());
  EXPECT_EQ(item.font().pointSize(), 17);
  EXPECT_EQ(item.font().family(), font.family());

  // An item without a font of its own ends up at the application's size, with no enlargement,
  // unlike the fonts from _qfont.
  QStandardItem plain("y");
  _bold(&plain);
  EXPECT_EQ(plain.font().pointSize(), QApplication::font().pointSize());
}

TEST(CellHelpers, NoEditClearsOnlyTheEditableFlag) {
  QStandardItem item("x");
  item.setFlags(Qt::ItemIsEditable | Qt::ItemIsSelectable | Qt::ItemIsEnabled |
                Qt::ItemIsUserCheckable);
  EXPECT_EQ(_no_edit(&item), &item);
  EXPECT_EQ(item.flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
  // Both helpers return the item they were given, which allows nesting; a second pass changes no
  // flags.
  EXPECT_EQ(_no_edit(_bold(&item))->flags(), item.flags());
}

TEST(FontCache, OneEnlargedFontPerStyle) {
  // Addresses are compared, not values: a repeated style must return the same object. The
  // reference is also read after other styles were requested, so adding one must not move fonts
  // already handed out.
  const QFont& bold = _qfont(true, false);
  EXPECT_EQ(&bold, &_qfont(true, false));
  EXPECT_NE(&bold, &_qfont(true, true));
  EXPECT_NE(&bold, &_qfont(false, true));
  EXPECT_TRUE(bold.bold());
  EXPECT_FALSE(bold.italic());
  EXPECT_TRUE(_qfont(false, true).italic());
  EXPECT_FALSE(_qfont(false, true).bold());
  EXPECT_TRUE(_qfont(true, true).bold() && _qfont(true, true).italic());
  EXPECT_EQ(bold.pointSize(), QApplication::font().pointSize() + FONT_SIZE_OFFSET);
  EXPECT_EQ(bold.family(), QApplication::font().family());
}

}  // namespace
}  // namespace corvanta
