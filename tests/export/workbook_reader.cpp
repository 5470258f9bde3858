/*
 * Runs a Python script in a child process and turns the JSON it prints into the structs the export
 * tests compare. run_reader builds the command line and parses the output that run collects;
 * to_sheet, to_row and to_cell then build a workbook from the outside in. A failed command or
 * unparsable output ends in an exception instead of an empty workbook.
 */
#include "export/workbook_reader.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace corvanta::testing {
namespace {

// Inside single quotes the shell treats only the closing quote specially, so a quote in the text
// is written as close, escaped quote, reopen: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string run(const std::string& command) {
  // Closes the pipe only when an exception, such as a failed append, leaves the function early;
  // the normal path closes it by hand to get the exit status.
  struct PipeCloser {
    void operator()(FILE* pipe) const { (void)pclose(pipe); }
  };
  std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  std::array<char, 65536> buffer{};
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) {
    output.append(buffer.data(), n);
  }
  // release() gives up ownership first, so the pipe is closed once. A missing interpreter shows up
  // here as a non-zero status, since popen itself only starts the shell.
  const int status = pclose(pipe.release());
  if (status != 0) throw std::runtime_error("the workbook reader failed: " + command);
  return output;
}

XlsxCell to_cell(const QJsonValue& value) {
  if (value.isString()) return S(value.toString().toStdString());
  if (value.isDouble()) return Num(value.toDouble());
  if (value.isBool()) return {XlsxCell::Kind::Bool, value.toBool() ? "True" : "False", 0.0};
  return Blank;
}

XlsxRow to_row(const QJsonObject& object) {
  XlsxRow row;
  row.level = object["level"].toInt();
  row.hidden = object["hidden"].toBool();
  for (const QJsonValue& v : object["values"].toArray()) row.cells.push_back(to_cell(v));
  for (const QJsonValue& v : object["bold"].toArray()) row.bold.push_back(v.toBool());
  return row;
}

XlsxSheet to_sheet(const QJsonObject& object) {
  XlsxSheet sheet;
  sheet.name = object["name"].toString().toStdString();
  // A missing key reads as false, not as the struct's default of true, so the script has to write
  // this one.
  sheet.summary_below = object["summary_below"].toBool();
  for (const QJsonValue& v : object["rows"].toArray()) sheet.rows.push_back(to_row(v.toObject()));
  return sheet;
}

// arguments goes into the shell command as it stands, so callers must quote file names first.
QJsonDocument run_reader(const std::string& arguments) {
  const std::string output =
      run("/usr/bin/python3 " + shell_quoted(CORVANTA_WORKBOOK_READER) + " " + arguments);
  QJsonParseError error{};
  QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(output), &error);
  if (error.error != QJsonParseError::NoError) {
    throw std::runtime_error("unreadable reader output: " + error.errorString().toStdString());
  }
  return document;
}

}  // namespace

// GoogleTest finds this overload by argument type and uses it to print cells in failure messages.
void PrintTo(const XlsxCell& cell, std::ostream* out) {
  switch (cell.kind) {
    case XlsxCell::Kind::Empty:
      *out << "<blank>";
      return;
    case XlsxCell::Kind::Text:
      *out << "S(\"" << cell.text << "\")";
      return;
    case XlsxCell::Kind::Number:
      *out << "Num(" << cell.number << ")";
      return;
    case XlsxCell::Kind::Bool:
      *out << cell.text;
      return;
  }
}

std::vector<XlsxCell> XlsxSheet::column_below_header(std::size_t col) const {
  std::vector<XlsxCell> out;
  for (std::size_t r = 1; r < rows.size(); ++r) out.push_back(rows[r].cells.at(col));
  return out;
}

std::vector<std::string> XlsxWorkbook::sheet_names() const {
  std::vector<std::string> out;
  for (const XlsxSheet& s : sheets) out.push_back(s.name);
  return out;
}

// The reference points into this workbook and is valid only while it lives.
const XlsxSheet& XlsxWorkbook::sheet(const std::string& name) const {
  for (const XlsxSheet& s : sheets) {
    if (s.name == name) return s;
  }
  throw std::runtime_error("no sheet named " + name);
}

XlsxWorkbook read_workbook(const std::filesystem::path& file) {
  const QJsonDocument document = run_reader(shell_quoted(file.string()));
  XlsxWorkbook book;
  book.formulas = document["formulas"].toInt();
  for (const QJsonValue& v : document["sheets"].toArray())
    book.sheets.push_back(to_sheet(v.toObject()));
  return book;
}

std::vector<WorkbookParts> read_workbook_parts(const std::vector<std::filesystem::path>& files) {
  std::vector<WorkbookParts> out;
  // Command lines have a length limit; a few dozen files a run stay far below it.
  constexpr std::size_t kFilesPerRun = 64;
  // 130 files take three runs of 64, 64 and 2, with results appended in that order. An empty list
  // starts no run.
  for (std::size_t first = 0; first < files.size(); first += kFilesPerRun) {
    std::string arguments = "--parts";
    for (std::size_t i = first; i < std::min(files.size(), first + kFilesPerRun); ++i) {
      arguments.append(" ").append(shell_quoted(files[i].string()));
    }
    for (const QJsonValue& file : run_reader(arguments).array()) {
      WorkbookParts parts;
      const QJsonObject object = file.toObject();
      for (auto it = object.begin(); it != object.end(); ++it) {
        parts[it.key().toStdString()] = it.value().toString().toStdString();
      }
      out.push_back(std::move(parts));
    }
  }
  return out;
}

}  // namespace corvanta::testing
