// The frequency tables (--tables) of the built program: every row against
// the report text it stands for, the sums of each section, CSV quoting, the
// names and failures of the tables file and of the overview page, and the
// page's count of the records that hold an invalid value.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "format/catalogue.h"
#include "support/run_support.h"

namespace {

using csv_rows = std::vector<std::vector<std::string>>;

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}
std::string trim_right(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

std::vector<std::string> split_words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// One row as the tables give it, or as read back from a report's text.
struct row {
  std::string kind, value, label, frequency;
  bool operator==(const row&) const = default;
};
std::ostream& operator<<(std::ostream& os, const row& r) {
  return os << "{" << r.kind << "|" << r.value << "|" << r.label << "|" << r.frequency << "}";
}

struct section {
  std::string label, title;
  std::vector<row> rows;
};

// The section printer behind a heading label ("3", "05", "08a"; "08" of a
// race field is its race summary).
section_kind find_section_kind(char kind, const std::string& label) {
  for (const catalogue_entry& e : find_catalogue(kind)) {
    if (e.kind == tally_kind::race_combinations) continue;
    int element = e.kind == tally_kind::position ? e.number / 10 : e.number;
    std::string l = std::to_string(element);
    if (e.section != section_kind::county && l.size() < 2) l.insert(l.begin(), '0');
    if (e.kind == tally_kind::position) l += static_cast<char>('a' + e.number % 10);
    if (l == label) return e.section;
  }
  ADD_FAILURE() << "no section " << label;
  return section_kind::none;
}

// Where the count of a row begins: the `from_right`-th word from the right.
size_t word_start(const std::string& line, int from_right) {
  size_t end = line.size();
  size_t start = end;
  for (int k = 0; k < from_right; ++k) {
    end = line.find_last_not_of(" \t", start - 1);
    start = line.find_last_of(" \t", end);
    start = start == std::string::npos ? 0 : start + 1;
  }
  return start;
}
std::string word_at(const std::string& line, size_t start) {
  size_t end = line.find_first_of(" \t", start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Reads a report's text back into sections of rows, by the layout of each
// kind of section.
std::vector<section> read_report(const std::string& text, char kind) {
  const std::string heading = std::string(kind == 'F' ? "Foster Care" : "Adoption") + " Element #";
  std::vector<section> sections;
  section_kind sk = section_kind::none;
  bool invalid_block = false;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::string t = trim(line);
    if (line.rfind(heading, 0) == 0) {
      size_t colon = line.find(':');
      sections.push_back({line.substr(heading.size(), colon - heading.size()), line.substr(colon + 2), {}});
      sk = find_section_kind(kind, sections.back().label);
      invalid_block = false;
      continue;
    }
    if (sections.empty() || t.empty() || line.rfind("       Value", 0) == 0) continue;
    std::vector<row>& rows = sections.back().rows;
    std::vector<std::string> words = split_words(t);
    auto words_after = [&](const std::string& name) { return split_words(t.substr(name.size())); };
    if (t.rfind("Not Reported", 0) == 0) {
      rows.push_back({"not reported", "", "", words_after("Not Reported")[0]});
    } else if (t.rfind("Invalid Data", 0) == 0 || t.rfind("Invalid Values", 0) == 0) {
      invalid_block = true;
    } else if (t.rfind("Reported", 0) == 0) {
      rows.push_back({"reported", "", "", words_after("Reported")[0]});
      invalid_block = false;
    } else if (t.rfind("Total:", 0) == 0) {
      rows.push_back({"total", "", "", words_after("Total:")[0]});
    } else if (t.rfind("Mean:", 0) == 0 || t.rfind("Median:", 0) == 0) {
      std::string name = t.substr(0, t.find(':'));
      std::string number = trim(t.substr(name.size() + 1));
      if (!number.empty()) rows.push_back({name == "Mean" ? "mean" : "median", number, "", ""});
    } else if (t.rfind("Two or More Races", 0) == 0 || t.rfind("Unable to Determine plus Race", 0) == 0) {
      std::string name = t.rfind("Two", 0) == 0 ? "Two or More Races" : "Unable to Determine plus Race";
      rows.push_back({"summary", name, "", words_after(name)[0]});
    } else if (invalid_block) {
      // The text, then the count (and its percentage, but in the county section).
      size_t count_at = word_start(line, sk == section_kind::county ? 1 : 2);
      rows.push_back({"invalid", trim_right(line.substr(7, count_at - 7)), "", word_at(line, count_at)});
    } else if (sk == section_kind::county) {
      size_t count_at = word_start(line, 1);
      rows.push_back({"value", line.substr(7, 5), trim_right(line.substr(13, count_at - 13)), word_at(line, count_at)});
    } else if (sk == section_kind::code || sk == section_kind::flag) {
      size_t count_at = word_start(line, 3);
      rows.push_back({"value", line.substr(7, 1), trim_right(line.substr(9, count_at - 9)), word_at(line, count_at)});
    } else if (sk == section_kind::amount_bands) {
      rows.push_back({"band", trim(line.substr(7, 14)), "", word_at(line, word_start(line, 3))});
    } else {
      // A value or a year, right-aligned in four columns, blanks kept.
      rows.push_back({"value", line.substr(7, 4), "", word_at(line, word_start(line, 3))});
    }
  }
  return sections;
}

// The tables' sections of one report, rows as the report shows them: a
// county code and an invalid county text zero-filled, a value or year
// right-aligned in four columns, invalid texts without the blanks a row's
// padding hides.
std::vector<section> read_tables(const csv_rows& rows, const std::string& report, char kind) {
  std::vector<section> sections;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& r = rows[i];
    if (r[0] != report) continue;
    if (sections.empty() || sections.back().label != r[1] || sections.back().title != r[2])
      sections.push_back({r[1], r[2], {}});
    std::string value = r[4];
    if (r[1] == "3" && (r[3] == "value" || r[3] == "invalid") && value.size() < 5) value.insert(0, 5 - value.size(), '0');
    if (r[3] == "invalid") value = trim_right(value);
    section_kind sk = find_section_kind(kind, r[1]);
    if (r[3] == "value" && (sk == section_kind::value || sk == section_kind::date) && value.size() < 4)
      value.insert(0, 4 - value.size(), ' ');
    sections.back().rows.push_back({r[3], value, r[5], r[6]});
  }
  return sections;
}

// Every row of every section of the tables against the report text, and
// the sums that must hold in each section.
void check_tables_against_reports(const std::string& dir, bool adoption_written) {
  csv_rows rows = parse_csv(read_file(dir + "/tables.csv"));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], (std::vector<std::string>{"report", "element", "title", "row", "value", "label", "frequency"}));
  for (size_t i = 1; i < rows.size(); ++i) ASSERT_EQ(rows[i].size(), 7u) << "row " << i;

  struct report_file {
    const char* name;
    char kind;
    const char* report;
  };
  for (const report_file& rf : {report_file{"fc.txt", 'F', "Foster Care"}, report_file{"ad.txt", 'A', "Adoption"}}) {
    SCOPED_TRACE(rf.report);
    std::vector<section> tables = read_tables(rows, rf.report, rf.kind);
    if (rf.kind == 'A' && !adoption_written) {
      EXPECT_TRUE(tables.empty());
      continue;
    }
    std::vector<section> report = read_report(read_file(dir + "/" + rf.name), rf.kind);
    ASSERT_EQ(tables.size(), report.size());
    ASSERT_FALSE(report.empty());
    for (size_t s = 0; s < report.size(); ++s) {
      SCOPED_TRACE("section " + report[s].label);
      EXPECT_EQ(tables[s].label, report[s].label);
      EXPECT_EQ(tables[s].title, report[s].title);
      EXPECT_EQ(tables[s].rows, report[s].rows);

      std::map<std::string, long long> sums;
      for (const row& r : tables[s].rows)
        if (!r.frequency.empty()) sums[r.kind] += std::stoll(r.frequency);
      long long total = sums["total"];
      EXPECT_EQ(sums["reported"] + sums["not reported"], total);
      if (sums.count("summary")) {
        EXPECT_LE(sums["summary"], sums["reported"]);
      } else {
        EXPECT_EQ(sums["value"] + sums["band"] + sums["not reported"] + sums["invalid"], total);
      }
    }
  }
}

TEST(Tables, EveryRowEqualsTheReportsOnGeneratedAndSampleData) {
  const std::vector<std::string> sources = list_input_folders();
  int checked = 0;
  for (const std::string& src : sources) {
    SCOPED_TRACE(src);
    scratch_dir dir;
    copy_input_folder(src, dir.path);
    program_result r = run_program_args(dir.path, {"--tables", "tables.csv", "input.txt", "fc.txt", "ad.txt"});
    if (r.status != 0 || !file_exists(dir.file("fc.txt"))) {
      // A case made to fail leaves no tables.
      EXPECT_FALSE(file_exists(dir.file("tables.csv")));
      continue;
    }
    check_tables_against_reports(dir.path, file_exists(dir.file("ad.txt")));
    ++checked;
  }
  EXPECT_GE(checked, 2);
}

TEST(Tables, FieldsWithCommasQuotesAndLineEndsAreQuoted) {
  scratch_dir dir;
  write_reference_files(dir.path);
  // A title with a comma and quotes, one with a carriage return inside;
  // the first line of an element gives its title.
  write_file(dir.file("elements_race"),
             "F 07 Sex, \"as recorded\"\nF 19 Removals\rcounted\n" + read_file(dir.file("elements_race")));
  std::string f = blank_record('F');
  put_at(f, 1, "22202409");
  put_at(f, 9, "2a,01");  // county code, not a number, with a comma
  put_at(f, 42, "\"");    // element 7, a double quote
  put_at(f, 66, "0,");    // element 19, a comma
  write_file(dir.file("input.txt"), "@FC\ndropped\n" + f + "\n#END\n");
  program_result r = run_program_args(dir.path, {"--tables=tables.csv", "input.txt", "fc.txt", "ad.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string text = read_file(dir.file("tables.csv"));
  for (const char* expected : {
           "Foster Care,3,Title of F 03,invalid,\"2a,01\",,1\n",
           "Foster Care,3,Title of F 03,reported,,,1\n",
           "Foster Care,07,\"Sex, \"\"as recorded\"\"\",value,1,Male,0\n",
           "Foster Care,07,\"Sex, \"\"as recorded\"\"\",invalid,\"\"\"\",,1\n",
           "Foster Care,19,\"Removals\rcounted\",invalid,\"0,\",,1\n",
           "Foster Care,19,\"Removals\rcounted\",total,,,1\n",
       })
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  // Read back, the fields are the texts as held.
  bool found = false;
  for (const std::vector<std::string>& row : parse_csv(text))
    if (row.size() == 7 && row[1] == "07" && row[3] == "invalid") {
      EXPECT_EQ(row[2], "Sex, \"as recorded\"");
      EXPECT_EQ(row[4], "\"");
      found = true;
    }
  EXPECT_TRUE(found);
  check_tables_against_reports(dir.path, false);
}

// The options and the names their messages give them.
struct output_option {
  const char* option;
  const char* what;
};
const output_option output_options[] = {
    {"--tables", "frequency tables"},
    {"--overview", "overview page"},
};

TEST(TablesAndOverview, NeverWrittenOverAFileTheRunNeedsOrWrites) {
  struct name_case {
    const char* name;
    std::vector<std::string> more;  // other options of the run
    const char* why;                 // the line that follows the refusal
  };
  const name_case cases[] = {
      {"input.txt", {}, "is the input file"},
      {"./input.txt", {}, "is the input file"},
      {"hard-link.txt", {}, "is the input file"},
      {"elements_race", {}, "is a reference file"},
      {"./county_names", {}, "is a reference file"},
      {"fc.txt", {}, "is a report"},
      {"./ad.txt", {}, "is a report"},
      {"link-to-fc", {}, "is a report"},
      {"list.csv", {"--invalid-list", "list.csv"}, "is another output"},
      {"out", {"--invalid-list", "sub/../out"}, "is another output"},
  };
  for (const output_option& o : output_options) {
    for (const name_case& c : cases) {
      SCOPED_TRACE(std::string(o.option) + " " + c.name);
      scratch_dir dir;
      write_reference_files(dir.path);
      write_file(dir.file("input.txt"), one_record_input_with_invalid_code());
      ASSERT_EQ(link(dir.file("input.txt").c_str(), dir.file("hard-link.txt").c_str()), 0);
      ASSERT_EQ(symlink("fc.txt", dir.file("link-to-fc").c_str()), 0);
      ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
      std::vector<std::string> before = list_dir(dir.path);
      std::vector<std::string> args = {o.option, c.name, "input.txt", "fc.txt", "ad.txt"};
      args.insert(args.end(), c.more.begin(), c.more.end());
      program_result r = run_program_args(dir.path, args);
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.out, progress_line_ended);
      // The listing is checked first: where it takes this output's name, it
      // is the one refused.
      std::string what = c.more.empty() ? o.what : "invalid-value list";
      std::string name = c.more.empty() ? c.name : c.more[1];
      EXPECT_EQ(r.err, "\nUnable to open " + what + " " + name + ".\n" + name + " " + c.why + ".\nTerminating program.\n");
      EXPECT_EQ(list_dir(dir.path), before) << "no file is created";
      EXPECT_EQ(read_file(dir.file("input.txt")), one_record_input_with_invalid_code());
    }
  }
  // The two outputs may not share a name either.
  scratch_dir dir;
  write_reference_files(dir.path);
  write_file(dir.file("input.txt"), one_record_input_with_invalid_code());
  program_result r = run_program_args(dir.path, {"--tables", "x", "--overview", "./x", "input.txt", "fc.txt", "ad.txt"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "\nUnable to open frequency tables x.\nx is another output.\nTerminating program.\n");
  EXPECT_FALSE(file_exists(dir.file("x")));
}

TEST(TablesAndOverview, AFailedRunLeavesNeitherAndOldOnesUnchanged) {
  scratch_dir dir;
  write_reference_files(dir.path);
  write_file(dir.file("input.txt"), one_record_input_with_invalid_code());
  write_file(dir.file("tables.csv"), "kept\n");
  write_file(dir.file("page.html"), "kept\n");
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  const std::vector<std::string> both = {"--tables", "tables.csv", "--overview", "page.html"};
  struct failing_run {
    const char* what;
    std::vector<std::string> args;
    bool without_county_names;
  };
  const failing_run runs[] = {
      {"a reference file missing", {"input.txt", "fc.txt", "ad.txt"}, true},
      {"the foster care report cannot be opened", {"input.txt", "folder", "ad.txt"}, false},
  };
  for (const failing_run& run : runs) {
    SCOPED_TRACE(run.what);
    if (run.without_county_names) unlink(dir.file("county_names").c_str());
    std::vector<std::string> args = both;
    args.insert(args.end(), run.args.begin(), run.args.end());
    program_result r = run_program_args(dir.path, args);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(read_file(dir.file("tables.csv")), "kept\n");
    EXPECT_EQ(read_file(dir.file("page.html")), "kept\n");
    for (const std::string& f : list_dir(dir.path)) EXPECT_EQ(f.find(".morvel-"), std::string::npos) << f;
    write_reference_files(dir.path);
  }
  // A run that succeeds replaces them.
  std::vector<std::string> args = both;
  args.insert(args.end(), {"input.txt", "fc.txt", "ad.txt"});
  program_result r = run_program_args(dir.path, args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("tables.csv")).rfind("report,element,title,row,value,label,frequency\n", 0), 0u);
  EXPECT_EQ(read_file(dir.file("page.html")).rfind("<!DOCTYPE html>", 0), 0u);
}

// The definitions of a term on the page, in its order (one per report).
std::vector<std::string> find_definitions(const std::string& page, const std::string& term) {
  std::vector<std::string> found;
  const std::string start = ">" + term + "</dt><dd>";
  for (size_t at = page.find(start); at != std::string::npos; at = page.find(start, at + 1)) {
    size_t from = at + start.size();
    found.push_back(page.substr(from, page.find("</dd>", from) - from));
  }
  return found;
}

TEST(Overview, CountsTheRecordsThatHoldAnInvalidValueWithOrWithoutTheListing) {
  scratch_dir dir;
  write_reference_files(dir.path);
  std::string clean = blank_record('F');
  put_at(clean, 1, "22202409");
  std::string two = clean, code = clean, date = clean;
  put_at(two, 9, "2a,01");     // county code, not a number
  put_at(two, 42, "7");        // and element 7, not an allowed code: one record
  put_at(code, 42, "7");
  put_at(date, 34, "2024AB01");  // element 6, not a date
  const std::vector<std::string> foster_care = {
      clean, two, code, date,
      code.substr(0, 41),  // a short line that ends before the invalid code
      code.substr(0, 42),  // one that ends with it
      two.substr(0, 20),   // one that ends after the invalid county code
  };
  std::string a = blank_record('A');
  put_at(a, 1, "22202409");
  std::string late = a;
  put_at(late, 22, "209912");  // element 5, after the run date
  std::string input = "@FC\ndropped\n";
  for (const std::string& r : foster_care) input += r + "\n";
  input += "$AD\ndropped\n" + late + "\n" + a + "\n" + late + "\n#END\n";
  write_file(dir.file("input.txt"), input);
  for (bool listing : {false, true}) {
    SCOPED_TRACE(listing ? "with the listing" : "without the listing");
    std::vector<std::string> args = {"--overview", "page.html", "input.txt", "fc.txt", "ad.txt"};
    if (listing) args.insert(args.end(), {"--invalid-list", "list.csv"});
    program_result r = run_program_args(dir.path, args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string whole = read_file(dir.file("page.html"));
    const std::string page = whole.substr(whole.find("<section"));  // the reports, not the page's header
    EXPECT_EQ(find_definitions(page, "Records with an invalid value"),
              (std::vector<std::string>{"5 (71.4% of records)", "2 (66.7% of records)"}));
    std::vector<std::string> invalid = find_definitions(page, "Invalid values");
    ASSERT_EQ(invalid.size(), 2u);
    EXPECT_EQ(invalid[0].substr(0, 2), "6 ");
    EXPECT_EQ(invalid[1].substr(0, 2), "2 ");
  }
}

TEST(TablesAndOverview, AnOpenFailureEndsTheRunBeforeAnyReport) {
  for (const output_option& o : output_options) {
    SCOPED_TRACE(o.option);
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("input.txt"), one_record_input_with_invalid_code());
    program_result r = run_program_args(dir.path, {o.option, "no-such-folder/x", "input.txt", "fc.txt", "ad.txt"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, progress_line_ended);
    EXPECT_EQ(r.err, std::string("\nUnable to open ") + o.what + " no-such-folder/x.\nTerminating program.\n");
    EXPECT_FALSE(file_exists(dir.file("fc.txt")));
  }
}

class TablesAndOverviewWriteFailure : public ::testing::TestWithParam<skip_reason> {};

// Each file on a full disk ends the run with its message; a listing on a
// full disk leaves neither file.
TEST_P(TablesAndOverviewWriteFailure, EndsTheRunWithItsMessage) {
  const skip_reason skip = find_dev_full_skip_reason();
  if (!skip.message.empty()) GTEST_SKIP() << skip.message;
  for (const output_option& o : output_options) {
    SCOPED_TRACE(o.option);
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("input.txt"), one_record_input_with_invalid_code());
    program_result r = run_program_args(dir.path, {o.option, "/dev/full", "input.txt", "fc.txt", "ad.txt"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, progress_line_ended);
    EXPECT_EQ(r.err, std::string("\nUnable to write ") + o.what + " /dev/full.\nTerminating program.\n");

    r = run_program_args(dir.path, {o.option, "out", "--invalid-list", "/dev/full", "input.txt", "fc.txt", "ad.txt"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\nUnable to write invalid-value list /dev/full.\nTerminating program.\n");
    EXPECT_FALSE(file_exists(dir.file("out")));
  }
}

INSTANTIATE_TEST_SUITE_P(, TablesAndOverviewWriteFailure, ::testing::Values(find_dev_full_skip_reason()),
                         skip_reason_name());

}  // namespace
