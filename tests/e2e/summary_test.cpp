// The run summary (--summary) of the built program, read back with the JSON
// library: every count against the frequency tables, the report headers
// and the invalid-value listing of the same run; the input's size and
// SHA-256 against the file and sha256sum; texts from the user's files;
// names it may not take, and what a failed run leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "support/run_support.h"

namespace {

using json = nlohmann::json;
using csv_rows = std::vector<std::vector<std::string>>;

// sha256sum's digest of a file: an implementation apart from the program's.
std::string sha256sum_of(const std::string& path) {
  // The single quotes keep a path with a space, such as "in put.txt", as one shell word. A path
  // that holds a single quote itself would end the quoting early, so callers must not pass one.
  std::FILE* p = popen(("sha256sum '" + path + "'").c_str(), "r");
  if (!p) return "no sha256sum";
  char digest[65] = {};
  // sha256sum prints the 64 hex digits first and the file's name after them, so reading 64 bytes
  // takes the digest alone. If the command fails, fewer bytes arrive and the shorter string makes
  // the caller's comparison fail.
  size_t got = std::fread(digest, 1, 64, p);
  pclose(p);
  return std::string(digest, got);
}

// The text after `key` on the report line that begins with it.
std::string header_value(const std::string& report, const std::string& key) {
  // The first match anywhere in the text is taken, not only one at the start of a line. "Date: "
  // is also the end of "Report Period Ending Date: ", so the run's date has to stand earlier in
  // the report for that key to find it.
  size_t at = report.find(key);
  if (at == std::string::npos) return "no " + key;
  at += key.size();
  // Without a line end after the value, find gives npos and substr takes all that is left of the
  // text.
  return report.substr(at, report.find('\n', at) - at);
}

// "12/22/2026 03:30PM" as "2026-12-22T15:30".
std::string iso_minute(const std::string& us) {
  // The pattern is exactly 18 characters, and the fixed offsets below rely on that. The "no Date:
  // " text of header_value is shorter, so it comes back as a "bad date" that equals no run date
  // instead of making substr throw.
  if (us.size() != 18) return "bad date " + us;
  // The remainder by 12 turns hour 12 into 0 before the afternoon's 12 is added: 12:05AM gives 0,
  // 12:05PM gives 12 and 03:30PM gives 3 + 12 = 15.
  int hour = std::stoi(us.substr(11, 2)) % 12 + (us.substr(16, 2) == "PM" ? 12 : 0);
  char text[32];
  std::snprintf(text, sizeof text, "%s-%s-%sT%02d:%s", us.substr(6, 4).c_str(), us.substr(0, 2).c_str(),
                us.substr(3, 2).c_str(), hour, us.substr(14, 2).c_str());
  return text;
}

json read_summary(const std::string& path) {
  // Strict UTF-8: a byte that is not UTF-8 fails the parse.
  return json::parse(read_file(path));
}

// A section of the tables: its rows, as (row, value, label, frequency).
struct table_section {
  std::string report, label, title;
  std::vector<std::vector<std::string>> rows;
};

// Groups the CSV's rows into sections in file order. Only neighbouring rows are compared, so a
// section whose rows were split by another one would come out twice. Row 0 holds the column names
// and is skipped.
std::vector<table_section> read_table_sections(const csv_rows& rows) {
  std::vector<table_section> sections;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& r = rows[i];
    if (sections.empty() || sections.back().report != r[0] || sections.back().label != r[1] ||
        sections.back().title != r[2])
      sections.push_back({r[0], r[1], r[2], {}});
    // Columns 3 to 6 of the CSV become indexes 0 to 3 here, so check_sections finds the frequency
    // at index 3.
    sections.back().rows.push_back({r[3], r[4], r[5], r[6]});
  }
  return sections;
}

// Compares a JSON number with the text the tables print for it, and lets that text decide the
// type: empty text needs null, text without a point needs an integer, and text with a point may
// match any JSON number.
void expect_number(const json& number, const std::string& printed) {
  if (printed.empty()) {
    EXPECT_TRUE(number.is_null()) << number;
  } else if (printed.find('.') == std::string::npos) {
    // The type is checked first because get<long long>() would also convert 3.0 to 3 and hide a
    // value written as a fraction.
    ASSERT_TRUE(number.is_number_integer()) << number;
    EXPECT_EQ(number.get<long long>(), std::stoll(printed));
  } else {
    ASSERT_TRUE(number.is_number()) << number;
    EXPECT_EQ(number.get<double>(), std::stod(printed));
  }
}

// One report's summary against its sections in the tables.
void check_sections(const json& report, const std::vector<table_section>& tables,
                    const std::map<std::tuple<std::string, std::string, std::string>, long long>& listed) {
  const std::string name = report["report"];
  // The pointers refer to elements of the caller's vector, which stays unchanged during this call.
  std::vector<const table_section*> mine;
  for (const table_section& t : tables)
    if (t.report == name) mine.push_back(&t);
  const json& sections = report["sections"];
  // The sizes must agree before the loop uses one index for both lists. A failed ASSERT leaves
  // only this function, and the calling test goes on with its next report.
  ASSERT_EQ(sections.size(), mine.size());
  ASSERT_FALSE(mine.empty());
  for (size_t k = 0; k < mine.size(); ++k) {
    const json& s = sections[k];
    const table_section& t = *mine[k];
    SCOPED_TRACE(name + " section " + t.label);
    EXPECT_EQ(s["label"], t.label);
    EXPECT_EQ(s["title"], t.title);
    std::vector<std::vector<std::string>> rows;
    std::map<std::string, long long> sums;
    long long invalid_rows = 0;
    std::string mean, median;
    for (const std::vector<std::string>& r : t.rows) {
      // Only these three kinds of row appear under "rows" in the summary, in the tables' order.
      // The other kinds are reduced to sums, a count of invalid rows, and the mean and median
      // texts.
      if (r[0] == "value" || r[0] == "band" || r[0] == "summary") rows.push_back(r);
      // Each invalid row of the tables stands for one distinct value and its frequency says how
      // often it occurs. Two such rows with frequencies 2 and 1 must give "distinct" 2 and "count"
      // 3.
      if (r[0] == "invalid") ++invalid_rows;
      if (r[0] == "mean") mean = r[1];
      if (r[0] == "median") median = r[1];
      // A row without a frequency, such as a mean or a median, adds nothing, and stoll would throw
      // on its empty text.
      if (!r[3].empty()) sums[r[0]] += std::stoll(r[3]);
    }
    ASSERT_EQ(s["rows"].size(), rows.size());
    long long row_sum = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      const json& r = s["rows"][i];
      EXPECT_EQ(r["row"], rows[i][0]);
      EXPECT_EQ(r["value"], rows[i][1]);
      if (rows[i][2].empty())
        EXPECT_TRUE(r["label"].is_null()) << r;
      else
        EXPECT_EQ(r["label"], rows[i][2]);
      EXPECT_EQ(r["count"].get<long long>(), std::stoll(rows[i][3]));
      row_sum += r["count"].get<long long>();
    }
    // Indexing the map gives 0 for a kind of row the section lacks, so a section without invalid
    // rows must state a count of 0 in the summary.
    EXPECT_EQ(s["total"].get<long long>(), sums["total"]);
    EXPECT_EQ(s["not_reported"].get<long long>(), sums["not reported"]);
    EXPECT_EQ(s["reported"].get<long long>(), sums["reported"]);
    EXPECT_EQ(s["invalid"]["count"].get<long long>(), sums["invalid"]);
    EXPECT_EQ(s["invalid"]["distinct"].get<long long>(), invalid_rows);
    expect_number(s["mean"], mean);
    expect_number(s["median"], median);

    // The kind as the rows show it.
    const std::string kind = s["kind"];
    // Each line compares two truth values, so it fails both when the kind is claimed without its
    // sign in the tables and when the sign is there without the kind. The map is asked with count
    // because indexing it would add the key being looked for.
    EXPECT_EQ(kind == "amounts", sums.count("band") > 0) << kind;
    EXPECT_EQ(kind == "race summary", sums.count("summary") > 0) << kind;
    EXPECT_EQ(kind == "county", t.label == "3") << kind;
    EXPECT_EQ(kind == "flag", t.label.back() >= 'a' && t.label.back() <= 'f' && kind != "race summary") << kind;
    // Reported values include the invalid ones. With 17 valid codes, 2 blanks and 1 invalid code
    // the rows sum to 17, 17 + 2 + 1 gives the total of 20, and reported is 20 - 2 = 18. Neither
    // sum is asked of a race summary.
    if (kind != "race summary") {
      EXPECT_EQ(row_sum + sums["not reported"] + sums["invalid"], sums["total"]);
      EXPECT_EQ(s["reported"].get<long long>(), sums["total"] - sums["not reported"]);
    }

    // The reasons add up to the invalid count, and each equals the
    // listing's rows of that reason, found record by record.
    long long reasons = 0;
    for (const auto& [phrase, count] : s["invalid"]["by_reason"].items()) {
      reasons += count.get<long long>();
      // A reason the listing never gives for this section has no entry in the map, and its count
      // in the summary must then be 0.
      auto it = listed.find({name, t.label, phrase});
      EXPECT_EQ(count.get<long long>(), it == listed.end() ? 0 : it->second) << phrase;
    }
    EXPECT_EQ(reasons, sums["invalid"]);
  }
}

// Runs the program once on a copy of each input folder with the summary, the tables and the
// listing all requested, so that the three describe the same run and can be held against each
// other.
TEST(Summary, EveryCountEqualsTheTablesReportsAndListingOnEveryCase) {
  const std::vector<std::string> sources = list_input_folders();
  int checked = 0;
  for (const std::string& src : sources) {
    SCOPED_TRACE(src);
    scratch_dir dir;
    copy_input_folder(src, dir.path);
    program_result r = run_program_args(dir.path, {"--summary", "s.json", "--tables", "t.csv", "--invalid-list",
                                                   "l.csv", "input.txt", "fc.txt", "ad.txt"});
    // A run that fails, or that writes no foster care report, has nothing to compare and does not
    // count as checked.
    if (r.status != 0 || !file_exists(dir.file("fc.txt"))) {
      // A case made to fail leaves no summary.
      EXPECT_FALSE(file_exists(dir.file("s.json")));
      continue;
    }
    json s = read_summary(dir.file("s.json"));
    EXPECT_EQ(s["format"], "morvel-freq summary");
    EXPECT_EQ(s["version"], 1);
    EXPECT_EQ(s["program"]["name"], "morvel-freq");
    EXPECT_EQ(s["program"]["version"], MORVEL_VERSION_TEXT);
    EXPECT_EQ(s["input"]["name"], "input.txt");
    EXPECT_EQ(s["input"]["size"].get<long long>(), static_cast<long long>(read_file(dir.file("input.txt")).size()));
    EXPECT_EQ(s["input"]["sha256"], sha256sum_of(dir.file("input.txt")));

    std::map<std::tuple<std::string, std::string, std::string>, long long> listed;
    csv_rows listing = parse_csv(read_file(dir.file("l.csv")));
    // Each listing row counts once under its report, section label and reason, the same three
    // texts check_sections looks up. Row 0 holds the column names.
    for (size_t i = 1; i < listing.size(); ++i) ++listed[{listing[i][0], listing[i][2], listing[i][5]}];
    std::vector<table_section> tables = read_table_sections(parse_csv(read_file(dir.file("t.csv"))));

    // One report per report written, in the order written: the tables'.
    std::vector<std::string> order;
    // The order of the reports comes from where the name changes between neighbouring sections, so
    // it relies on each report's sections standing together.
    for (const table_section& t : tables)
      if (order.empty() || order.back() != t.report) order.push_back(t.report);
    ASSERT_EQ(s["reports"].size(), order.size());
    for (size_t k = 0; k < order.size(); ++k) {
      const json& report = s["reports"][k];
      EXPECT_EQ(report["report"], order[k]);
      const std::string file = order[k] == "Foster Care" ? "fc.txt" : "ad.txt";
      EXPECT_EQ(report["file"], file);
      std::string text = read_file(dir.file(file));
      // The summary has one run date for all its reports, so every report's own date line must
      // give that same minute.
      EXPECT_EQ(s["run_date"], iso_minute(header_value(text, "Date: ")));
      EXPECT_EQ(report["state"], header_value(text, "State: "));
      EXPECT_EQ(report["report_period"], header_value(text, "Report Period Ending Date: "));
      // Every section counts every record of its report, so the first section's total serves as
      // the number of records.
      EXPECT_EQ(report["records"], report["sections"][0]["total"]);
      check_sections(report, tables, listed);
    }
    ++checked;
  }
  // Guards against a loop that passes because it found no folders or skipped nearly all of them.
  EXPECT_GE(checked, 2);
}

TEST(Summary, SizeAndDigestAreOfTheWholeInputFile) {
  const std::string record = [] {
    std::string f = blank_record('F');
    put_at(f, 1, "22202409");
    return f;
  }();
  std::string long_section;
  while (long_section.size() < 200000) long_section += record + "\r\n";
  // Past 4 MB: a regular file is read in several windows, with lines across
  // their ends.
  std::string longer_section;
  while (longer_section.size() < 4500000) longer_section += long_section;
  struct input_case {
    const char* what;
    std::string input;
    bool through_pipe = false;  // read from a named pipe, not a regular file
  };
  // The size and digest must cover the whole file even where the run stops reading records early;
  // a digest fed only with the lines used for the reports would differ. The NUL byte is added as a
  // std::string of length one because a plain literal holding it would be cut off there on
  // conversion.
  const input_case cases[] = {
      // The run stops at the second foster care marker; the rest is read for the digest.
      {"a run that stops before the end", "@FC\nx\n" + record + "\n#\n@FC\nx\n" + record + "\n" + long_section + "tail"},
      {"more than a few blocks, CR LF lines, no last line end", "@FC\nx\n" + long_section + "$AD\nx\nend"},
      {"a Ctrl-Z and a NUL byte", "@FC\nx\n" + record + "\n\x1a\n" + std::string(1, '\0') + "\n"},
      {"several windows, the run stopping in the first", "@FC\nx\n" + record + "\n@FC\n" + longer_section + "tail"},
      {"several windows, all of them read by the run", "@FC\nx\n" + longer_section + "$AD\nx\n" + longer_section},
      {"through a pipe, the run stopping early", "@FC\nx\n" + record + "\n@FC\n" + longer_section, true},
  };
  for (const input_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    write_reference_files(dir.path);
    std::string prefix;
    if (c.through_pipe) {
      write_file(dir.file("data"), c.input);
      // Opening a named pipe for writing waits for a reader, so the copying has to run in the
      // background while the program starts in the same shell. In the foreground it would block
      // before the program ever began.
      ASSERT_EQ(mkfifo(dir.file("in put.txt").c_str(), 0600), 0);
      // The writer gives up after a while should the program never read.
      prefix = "{ timeout 60 sh -c 'cat data > \"in put.txt\"' & } ; ";
    } else {
      write_file(dir.file("in put.txt"), c.input);
    }
    program_result r = run_program_args(dir.path, {"--summary=s.json", "in put.txt", "fc.txt", "ad.txt"}, "", prefix);
    ASSERT_EQ(r.status, 0) << r.err;
    json s = read_summary(dir.file("s.json"));
    EXPECT_EQ(s["input"]["size"].get<size_t>(), c.input.size());
    // What went through the pipe is gone once read, so sha256sum is given the ordinary file the
    // writer copied from.
    EXPECT_EQ(s["input"]["sha256"], sha256sum_of(dir.file(c.through_pipe ? "data" : "in put.txt")));
  }
}

TEST(Summary, TextsFromTheUsersFilesRoundTripAsUtf8) {
  scratch_dir dir;
  write_reference_files(dir.path);
  // Quotes, a backslash, control characters, UTF-8, and single bytes above
  // 0x7F that are not UTF-8 (windows-1252: 0xE9 e-acute, 0x80 euro, 0x9F
  // Y-diaeresis; 0x81 has no character).
  const std::string title_07 = "Sex \"as held\" \\ \x01\t\x1f\x7f caf\xC3\xA9 \xE2\x82\xAC";
  const std::string title_19 = "Removals \xE9t\xE9 \x80 \x81 \x9F";
  // The old content is read in full before write_file replaces the file, so the two new title
  // lines stand ahead of everything it held.
  write_file(dir.file("elements_race"),
             "F 07 " + title_07 + "\nF 19 " + title_19 + "\n" + read_file(dir.file("elements_race")));
  const std::string input_name = "in \"q\" \\ caf\xC3\xA9 \xE9.txt";
  const std::string fc_name = "fc\x01\xC3\xA9.txt";
  write_file(dir.file(input_name), one_record_input_with_invalid_code());
  program_result r = run_program_args(dir.path, {"--summary", "s.json", input_name, fc_name, "ad.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  json s = read_summary(dir.file("s.json"));
  // The name mixes both encodings: the first e-acute is already UTF-8 and stays C3 A9, while the
  // lone byte E9 is converted to the same two bytes. Treating the whole name as one encoding would
  // spoil one of them.
  EXPECT_EQ(s["input"]["name"], "in \"q\" \\ caf\xC3\xA9 \xC3\xA9.txt");
  EXPECT_EQ(s["reports"][0]["file"], fc_name);
  std::map<std::string, std::string> titles;
  for (const json& section : s["reports"][0]["sections"]) titles[section["label"]] = section["title"];
  EXPECT_EQ(titles["07"], title_07);
  // Both E9 bytes become C3 A9, 80 becomes the euro sign E2 82 AC, 81 becomes the replacement
  // character EF BF BD, and 9F becomes C5 B8.
  EXPECT_EQ(titles["19"], "Removals \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xEF\xBF\xBD \xC5\xB8");
  // Control characters are escaped in the file itself.
  std::string text = read_file(dir.file("s.json"));
  EXPECT_NE(text.find("\\u0001\\t\\u001f"), std::string::npos);
  // The report's file name also holds this control character, so the check covers that text as
  // well as the title.
  EXPECT_EQ(text.find('\x01'), std::string::npos);
}

TEST(Summary, AFailedRunLeavesNoneAndAnOlderOneUnchanged) {
  struct failing_run {
    const char* what;
    std::vector<std::string> args;  // the summary is s.json unless named here
    // When empty, the text on standard error is not compared, only the exit status and the files.
    const char* err;
    bool without_county_names = false;
    std::string faults = "";  // of the fault library, when any
  };
  // "./input.txt" and "input.txt" differ as text but name one file, as do "./s.json" and "s.json",
  // so these cases pass only if the program compares more than the spelling of names.
  const failing_run runs[] = {
      {"a reference file missing", {"--summary", "s.json", "input.txt", "fc.txt", "ad.txt"},
       "", true},
      {"the foster care report cannot be opened", {"--summary", "s.json", "input.txt", "folder", "ad.txt"},
       "\nUnable to open Foster Care report file folder.\nTerminating program.\n"},
      {"the summary named as the input", {"--summary", "./input.txt", "input.txt", "fc.txt", "ad.txt"},
       "\nUnable to open summary ./input.txt.\n./input.txt is the input file.\nTerminating program.\n"},
      {"the summary named as a reference file", {"--summary", "elements_race", "input.txt", "fc.txt", "ad.txt"},
       "\nUnable to open summary elements_race.\nelements_race is a reference file.\nTerminating program.\n"},
      {"the summary named as a report", {"--summary", "fc.txt", "input.txt", "fc.txt", "ad.txt"},
       "\nUnable to open summary fc.txt.\nfc.txt is a report.\nTerminating program.\n"},
      {"the summary named as the tables", {"--summary", "./s.json", "--tables", "s.json", "input.txt", "fc.txt", "ad.txt"},
       "\nUnable to open frequency tables s.json.\ns.json is another output.\nTerminating program.\n"},
      {"the summary in a missing folder", {"--summary", "no-such-folder/s.json", "input.txt", "fc.txt", "ad.txt"},
       "\nUnable to open summary no-such-folder/s.json.\nTerminating program.\n"},
      {"libcrypto not to be loaded", {"--summary", "s.json", "input.txt", "fc.txt", "ad.txt"},
       "\nUnable to open summary s.json.\nTerminating program.\n", false, "no_libcrypto"},
  };
  for (const failing_run& run : runs) {
    SCOPED_TRACE(run.what);
    scratch_dir dir;
    write_reference_files(dir.path);
    if (run.without_county_names) unlink(dir.file("county_names").c_str());
    write_file(dir.file("input.txt"), one_record_input_with_invalid_code());
    write_file(dir.file("s.json"), "kept\n");
    // A folder under the report's name makes opening the report for writing fail.
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    // Taken after the setup, including the removal of county_names, so any difference later comes
    // from the run.
    std::vector<std::string> before = list_dir(dir.path);
    program_result r =
        run_program_args(dir.path, run.args, "", run.faults.empty() ? "" : with_faults(run.faults));
    EXPECT_EQ(r.status, 255);
    if (*run.err) {
      EXPECT_EQ(r.err, run.err);
    }
    EXPECT_EQ(read_file(dir.file("s.json")), "kept\n");
    EXPECT_EQ(read_file(dir.file("input.txt")), one_record_input_with_invalid_code());
    // No name containing ".morvel-" may remain, and this holds for the case without county_names
    // too, although that case is left out of the full comparison of the folder below.
    for (const std::string& f : list_dir(dir.path)) EXPECT_EQ(f.find(".morvel-"), std::string::npos) << f;
    if (!run.without_county_names) {
      EXPECT_EQ(list_dir(dir.path), before) << "no file is created";
    }
  }
}

// The summary is put in place with the other outputs, all or none: its sync
// and rename come after those of the foster care report (the input's one
// section) and of the tables. A stop request at its rename comes once every
// output is in place: the run ends as it would have, and says so.
TEST(Summary, IsPutInPlaceWithTheOtherOutputsAllOrNone) {
  struct fault_case {
    const char* faults;
    int status;
    const char* err;
    bool new_tables, new_summary;
  };
  // With the order report, tables, summary, number 3 is the summary's step and 2 the tables'. A
  // failed third sync leaves the old tables, so syncing is finished before t.csv is renamed. When
  // the third rename fails, t.csv is already new and the message names it; fc.txt, which the test
  // did not put there beforehand, is not named.
  const fault_case cases[] = {
      {"fsync_fails=3", 255, "\nUnable to write summary s.json.\nTerminating program.\n", false, false},
      {"rename_fails=2", 255, "\nUnable to write frequency tables t.csv.\nTerminating program.\n", false, false},
      {"rename_fails=3", 255, "\nUnable to write summary s.json.\nAlready replaced: t.csv.\nTerminating program.\n",
       true, false},
      {"signal_after=15:fsync:3", 255, "\nTerminating program.\n", false, false},
      {"signal_after=15:rename:1", 255, "\nTerminating program.\n", false, false},
      {"signal_after=15:rename:3", 0, "\nA stop request came after every output was in place; nothing was lost.\n",
       true, true},
  };
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.faults);
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("input.txt"), one_record_input_with_invalid_code());
    // The old content marks each file, so the checks below can tell a replaced output from an
    // untouched one.
    write_file(dir.file("t.csv"), "kept\n");
    write_file(dir.file("s.json"), "kept\n");
    program_result r = run_program(dir.path, "input.txt fc.txt ad.txt\n", with_faults(c.faults),
                                   "--tables t.csv --summary s.json");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file(dir.file("t.csv")) != "kept\n", c.new_tables);
    EXPECT_EQ(read_file(dir.file("s.json")) != "kept\n", c.new_summary);
    if (c.new_summary) {
      EXPECT_EQ(read_summary(dir.file("s.json"))["format"], "morvel-freq summary");
    }
    for (const std::string& f : list_dir(dir.path)) EXPECT_EQ(f.find(".morvel-"), std::string::npos) << f;
  }
}

class SummaryWriteFailure : public ::testing::TestWithParam<skip_reason> {};

// On Linux /dev/full can be opened but every write to it fails for lack of space. The failure
// therefore shows up as "Unable to write" rather than "Unable to open", and after the progress
// line has been completed.
TEST_P(SummaryWriteFailure, EndsTheRunWithItsMessage) {
  const skip_reason skip = find_dev_full_skip_reason();
  if (!skip.message.empty()) GTEST_SKIP() << skip.message;
  scratch_dir dir;
  write_reference_files(dir.path);
  write_file(dir.file("input.txt"), one_record_input_with_invalid_code());
  program_result r = run_program_args(dir.path, {"--summary", "/dev/full", "input.txt", "fc.txt", "ad.txt"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, progress_line_ended);
  EXPECT_EQ(r.err, "\nUnable to write summary /dev/full.\nTerminating program.\n");

  // Another output failing at the end leaves no summary either.
  write_file(dir.file("s.json"), "kept\n");
  r = run_program_args(dir.path, {"--summary", "s.json", "--tables", "/dev/full", "input.txt", "fc.txt", "ad.txt"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "\nUnable to write frequency tables /dev/full.\nTerminating program.\n");
  EXPECT_EQ(read_file(dir.file("s.json")), "kept\n");
}

// The empty first argument leaves the suite's name without a prefix. The single value exists for
// the name that skip_reason_name() makes from it; the test itself asks for the skip reason again
// instead of using its parameter.
INSTANTIATE_TEST_SUITE_P(, SummaryWriteFailure, ::testing::Values(find_dev_full_skip_reason()), skip_reason_name());

}  // namespace
