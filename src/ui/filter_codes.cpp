/*
 * Builds the sorted code list of a table column, and picks from such a list the codes inside or
 * outside a given set.
 */
#include "ui/filter_codes.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace corvanta {

QStringList distinct_codes(const Table& table, std::string_view column, bool cut_at_dash) {
  QStringList listed;
  if (!table.has(column)) return listed;
  // Codes repeat on many rows; look at each distinct cell once.
  std::unordered_set<Value, ValueKeyHash, std::equal_to<>> seen_cells;
  // Different cells can end in one text, as when the cut turns "12-a" and "12-b" both into "12",
  // so texts are checked again.
  std::unordered_set<std::string> seen_texts;
  std::vector<std::string> codes;
  for (const Value& cell : table.column(column)) {
    if (cell.is_null() || !seen_cells.insert(cell).second) continue;
    std::string text = text_form_string(cell);
    // Without a dash, find gives npos and substr keeps the whole text.
    if (cut_at_dash) text = text.substr(0, text.find('-'));
    if (seen_texts.insert(text).second) codes.push_back(std::move(text));
  }
  std::sort(codes.begin(), codes.end());
  listed.reserve(static_cast<qsizetype>(codes.size()));
  for (const std::string& code : codes) listed.append(QString::fromStdString(code));
  return listed;
}

QStringList codes_in(const QStringList& listed, CodeList codes, bool excluding) {
  QStringList chosen;
  for (const QString& code : listed) {
    // With excluding set, a code that is found compares true with true and is left out.
    if (contains_code(codes, code.toStdString()) != excluding) chosen.append(code);
  }
  return chosen;
}

}  // namespace corvanta
