/*
 * Checks the program's table of console messages in two ways. The first test parses the tables of
 * docs/messages.md into a map and compares it with console_messages in both directions, so a row
 * missing on either side fails. The second fills chosen messages with values and compares the
 * finished text.
 */
#include "text/messages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// The rows of the messages page's tables: "| `name` | `text` | ...", by name.
std::map<std::string, std::string> read_page_rows(const std::string& page, std::vector<std::string>* repeated) {
  std::map<std::string, std::string> rows;
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| `", 0) != 0) continue;
    const size_t name_end = line.find("` | `", 3);
    if (name_end == std::string::npos) continue;
    // The separator is five characters long. In "| `a` | `b` |" name_end is 4, so the text starts
    // at 9 and ends at 10.
    const size_t text_start = name_end + 5, text_end = line.find("` |", text_start);
    if (text_end == std::string::npos) continue;
    const std::string name = line.substr(3, name_end - 3);
    // emplace keeps the first row of a name; later ones are only reported.
    if (!rows.emplace(name, line.substr(text_start, text_end - text_start)).second) repeated->push_back(name);
  }
  return rows;
}

TEST(Messages, EveryRowIsOnTheMessagesPage) {
  std::ifstream file(std::string(MORVEL_SOURCE_DIR) + "/docs/messages.md", std::ios::binary);
  ASSERT_TRUE(file) << "docs/messages.md";
  std::ostringstream page;
  page << file.rdbuf();
  std::vector<std::string> repeated;
  std::map<std::string, std::string> on_page = read_page_rows(page.str(), &repeated);
  // The streamed text is evaluated only on failure, so front() is not reached while the vector is
  // empty.
  EXPECT_TRUE(repeated.empty()) << "rows given twice on the page, the first: " << repeated.front();
  std::set<std::string> names;
  int index = 0;
  for (const console_message& row : console_messages) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(static_cast<int>(row.id), index++) << "the table's rows follow message_id";
    EXPECT_TRUE(names.insert(row.name).second) << "two rows of one name";
    auto found = on_page.find(row.name);
    ASSERT_NE(found, on_page.end()) << "no row on docs/messages.md";
    EXPECT_EQ(found->second, row.text) << "the page's text differs from the program's";
  }
  for (const auto& [name, text] : on_page) EXPECT_EQ(names.count(name), 1u) << name << ": on the page only";
}

TEST(Messages, FillPutsEachValueInPlaceOfTheNextWord) {
  struct fill_case {
    message_id id;
    std::initializer_list<std::string_view> values;
    const char* filled;
  };
  // A value holding braces is not filled again, a word without a value stays as {WHY}, and a
  // surplus value is ignored.
  const fill_case cases[] = {
      {message_id::input_unopened, {"in.txt"}, "Unable to open Input file in.txt."},
      {message_id::report_unopened, {"Adoption", "a {b}.txt"}, "Unable to open Adoption report file a {b}.txt."},
      {message_id::wrote_size, {"fc.txt", "12"}, "Wrote fc.txt (12 bytes)."},
      {message_id::previous_unread, {"p.json"}, "Unable to read previous summary p.json: {WHY}."},
      {message_id::terminating, {"unused"}, "Terminating program."},
  };
  for (const fill_case& c : cases) EXPECT_EQ(fill_message(c.id, c.values), c.filled);
}

}  // namespace
