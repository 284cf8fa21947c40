// The overview page's pieces: user text as HTML,
// the bars, the sections of the highest invalid and not reported shares,
// the file totals, the links between the parts, and the page's size.
#include "output/overview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "format/catalogue.h"
#include "judge/compare.h"

namespace {

// Valid UTF-8 passes through, and a byte that belongs to no valid sequence is converted on its
// own. So E2 82, a euro sign cut short, becomes two characters: an a with circumflex and a low
// quote.
TEST(OverviewPage, UserTextIsEscapedAndShownAsUtf8) {
  struct text_case {
    std::string text;
    // Counts characters of the input, not bytes or escaped output: three e acute cut to 2 keep two
    // characters of two bytes each, and "&&&&" cut to 2 gives two whole entities. The ellipsis
    // comes on top of the limit and stands for cut text, so "abc" with a limit of 3 gets none.
    size_t limit;
    std::string html;
  };
  const size_t all = std::string::npos;
  // Controls are made visible rather than dropped: byte 01 becomes its picture U+2401, and DEL
  // becomes U+2421. C1 controls and noncharacters become U+FFFD instead.
  const text_case cases[] = {
      {"a&b<c>d\"e'f", all, "a&amp;b&lt;c&gt;d&quot;e&#39;f"},
      {"<script>x</script>", all, "&lt;script&gt;x&lt;/script&gt;"},
      {"Caf\xC3\xA9 \xF0\x9F\x98\x80", all, "Caf\xC3\xA9 \xF0\x9F\x98\x80"},  // valid UTF-8 kept
      {"Caf\xE9", all, "Caf\xC3\xA9"},                                        // Latin-1 e acute
      {"\xFF\xA0", all, "\xC3\xBF\xC2\xA0"},
      {"\x80\x93", all, "\xE2\x82\xAC\xE2\x80\x9C"},  // as browsers read Latin-1: euro sign, quote
      {"\x81", all, "\xEF\xBF\xBD"},                  // no character there
      {"\xC3", all, "\xC3\x83"},                      // a sequence cut at the end
      {"\xE2\x82", all, "\xC3\xA2\xE2\x80\x9A"},
      {"\xC0\xAF", all, "\xC3\x80\xC2\xAF"},          // overlong
      {"\xED\xA0\x80", all, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // a surrogate
      {"\xF4\x90\x80\x80", all, "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC"},  // above U+10FFFF
      {std::string("a\0b", 3), all, "a\xE2\x90\x80" "b"},  // control pictures
      {"\x01\t\r\x7F", all, "\xE2\x90\x81\xE2\x90\x89\xE2\x90\x8D\xE2\x90\xA1"},
      {"\xC2\x85\xEF\xBF\xBE\xEF\xB7\x90", all, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // C1, nonchars
      {"abcdef", 3, "abc\xE2\x80\xA6"},
      {"abc", 3, "abc"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9\xE2\x80\xA6"},
      {"&&&&", 2, "&amp;&amp;\xE2\x80\xA6"},
  };
  for (const text_case& c : cases) {
    std::string out;
    append_html_text(&out, c.text, c.limit);
    EXPECT_EQ(out, c.html) << c.text;
  }
}

section_model make_section(const std::string& label, long long valid, long long not_reported, long long invalid,
                             bool race_summary = false) {
  section_model s;
  s.label = label;
  s.title = "Title " + label;
  if (race_summary) s.kind = section_kind::race_summary;
  s.not_reported = not_reported;
  s.invalid = invalid;
  s.reported = valid + invalid;
  s.total = valid + not_reported + invalid;
  return s;
}

std::string page_of(const report_model& foster_care) {
  overview_facts facts;
  facts.input_name = "input.txt";
  facts.run_date = "12/22/2026 03:30PM";
  facts.report_names[0] = "fc.txt";
  facts.reports[0] = &foster_care;
  return build_overview_page(facts);
}

// The anchors a table links to, in its order: the first table of `table_class`.
std::vector<std::string> find_table_links(const std::string& page, const std::string& table_class) {
  std::vector<std::string> links;
  // The closing quote is part of the search, so that "top" does not also find the table of class
  // "top-blank".
  size_t start = page.find("<table class=\"" + table_class + "\"");
  if (start == std::string::npos) return links;
  size_t end = page.find("</table>", start);
  // Ten is the length of the searched text, so a link runs from behind the # to the next quote.
  // The loop ends at the table's end, and also when nothing more is found, since npos is below no
  // end.
  for (size_t at = page.find("<a href=\"#", start); at < end; at = page.find("<a href=\"#", at + 1))
    links.push_back(page.substr(at + 10, page.find('"', at + 10) - at - 10));
  return links;
}
std::vector<std::string> find_top_links(const std::string& page) { return find_table_links(page, "top"); }

// Every value of an attribute on the page (id="...", href="#...").
std::vector<std::string> find_attribute_values(const std::string& page, const std::string& start) {
  std::vector<std::string> values;
  // The search text has to include the opening quote, and the # for links, because the value is
  // taken from right behind it up to the next quote.
  for (size_t at = page.find(start); at != std::string::npos; at = page.find(start, at + 1)) {
    size_t from = at + start.size();
    values.push_back(page.substr(from, page.find('"', from) - from));
  }
  return values;
}

// The text of the definition of a term, the first after `from`.
std::string find_definition(const std::string& page, const std::string& term, size_t from = 0) {
  size_t at = page.find(">" + term + "</dt><dd>", from);
  // A missing term gives a text that matches no expected value, so it shows up as a failed
  // comparison.
  if (at == std::string::npos) return "(none)";
  // Ten is the ">" before the term plus the nine characters of the two tags behind it.
  at += term.size() + 10;
  return page.substr(at, page.find("</dd>", at) - at);
}

TEST(OverviewPage, TopTableListsTheTenHighestInvalidSharesTiesInReportOrder) {
  report_model r;
  r.written = true;
  r.records = 100;
  r.sections = {
      make_section("3", 90, 0, 10),       // 10%
      make_section("05", 100, 0, 0),      // no invalid value: left out
      make_section("06", 95, 0, 5),       // 5%
      make_section("07", 50, 0, 50, true),  // a race summary: left out
      make_section("08a", 80, 10, 10),    // 10%, after 3
      make_section("09", 98, 1, 1),       // 1%
      make_section("10", 70, 0, 30),      // 30%
      make_section("11", 99, 0, 1),       // 1%
      make_section("12", 97, 0, 3),       // 3%
      make_section("13", 96, 0, 4),       // 4%
      make_section("14", 98, 0, 2),       // 2%
      make_section("15", 98, 0, 2),       // 2%
      make_section("16", 98, 0, 2),       // 2%: the eleventh
      make_section("17", 0, 0, 0),        // no records
  };
  r.sections[5].total = 200;  // 09: 1 of 200 = 0.5%, below 1%
  std::string page = page_of(r);
  EXPECT_EQ(find_top_links(page), (std::vector<std::string>{"F-10", "F-3", "F-08a", "F-06", "F-13", "F-12", "F-14",
                                                            "F-15", "F-16", "F-11"}));
  // One bar per section, and every label as text.
  size_t bars = 0;
  for (size_t at = page.find("<svg class=\"bar\""); at != std::string::npos; at = page.find("<svg class=\"bar\"", at + 1))
    ++bars;
  EXPECT_EQ(bars, r.sections.size());
  for (const section_model& s : r.sections)
    EXPECT_NE(page.find("<th scope=\"row\">" + s.label + "</th>"), std::string::npos) << s.label;
  EXPECT_NE(page.find("<tr id=\"F-07-races\">"), std::string::npos);

  report_model clean;
  clean.written = true;
  clean.sections = {make_section("3", 10, 0, 0)};
  EXPECT_NE(page_of(clean).find("No section holds an invalid value."), std::string::npos);
  EXPECT_NE(page_of(clean).find("The input file holds no adoption section"), std::string::npos);
}

TEST(OverviewPage, BarPartsAddUpAndASingleInvalidValueShows) {
  report_model r;
  r.written = true;
  r.sections = {make_section("3", 999999, 0, 1), make_section("05", 1, 1, 1), make_section("06", 0, 0, 0)};
  std::string page = page_of(r);
  EXPECT_NE(page.find("<rect class=\"ok\" x=\"0\" width=\"996\" height=\"10\"/><rect class=\"bad\" x=\"996\" "
                      "width=\"4\" height=\"10\"/></svg>"),
            std::string::npos);
  EXPECT_NE(page.find("<td class=\"n\">1 (0.0%)</td>"), std::string::npos);
  EXPECT_NE(page.find("<rect class=\"ok\" x=\"0\" width=\"334\" height=\"10\"/><rect class=\"nr\" x=\"334\" "
                      "width=\"333\" height=\"10\"/><rect class=\"bad\" x=\"667\" width=\"333\" height=\"10\"/>"),
            std::string::npos);
  EXPECT_NE(page.find("<td class=\"n\">1 (33.3%)</td>"), std::string::npos);
  EXPECT_NE(page.find("<rect class=\"none\" width=\"1000\" height=\"10\"/>"), std::string::npos);
}

TEST(OverviewPage, StaysUnder200KBWithEveryTitleAndNameAsLongAndHostileAsCanBe) {
  const std::string hostile(5000, '"');
  overview_facts facts;
  facts.input_name = facts.run_date = facts.invalid_list_name = facts.tables_name = hostile;
  facts.report_names[0] = facts.report_names[1] = hostile;
  report_model reports[2];
  size_t sections = 0;
  for (int k = 0; k < 2; ++k) {
    reports[k].written = true;
    reports[k].state = reports[k].report_period = hostile;
    reports[k].records = 999999999;
    for (const catalogue_entry& e : find_catalogue(k == 0 ? 'F' : 'A')) {
      if (e.section == section_kind::none) continue;
      section_model s = make_section("08a", 333333333, 333333333, 333333333, e.section == section_kind::race_summary);
      s.title = hostile;
      reports[k].sections.push_back(s);
      ++sections;
    }
    facts.reports[k] = &reports[k];
  }
  std::string page = build_overview_page(facts);
  EXPECT_LT(page.size(), 200000u) << sections << " sections";
  EXPECT_GT(sections, 100u);
}

TEST(OverviewPage, NotReportedTableListsTheTenHighestBlankSharesBesideTheInvalidOne) {
  report_model r;
  r.written = true;
  r.records = 100;
  r.sections = {
      make_section("3", 90, 10, 0),         // 10%
      make_section("05", 99, 0, 1),         // none blank: left out
      make_section("06", 60, 40, 0, true),  // a race summary: left out
      make_section("07", 20, 80, 0),        // 80%
      make_section("08a", 80, 10, 10),      // 10%, after 3
      make_section("09", 95, 5, 0),         // 5%
      make_section("10", 99, 1, 0),         // 1%
      make_section("11", 98, 2, 0),         // 2%
      make_section("12", 97, 3, 0),         // 3%
      make_section("13", 96, 4, 0),         // 4%
      make_section("14", 94, 6, 0),         // 6%
      make_section("15", 93, 7, 0),         // 7%
      make_section("16", 99, 1, 0),         // 1%: the eleventh, after 10
      make_section("17", 0, 0, 0),          // no records
  };
  std::string page = page_of(r);
  EXPECT_EQ(find_table_links(page, "top-blank"),
            (std::vector<std::string>{"F-07", "F-3", "F-08a", "F-15", "F-14", "F-09", "F-13", "F-12", "F-11", "F-10"}));
  EXPECT_EQ(find_top_links(page), (std::vector<std::string>{"F-08a", "F-05"}));
  EXPECT_NE(page.find("<td class=\"n\">80 (80.0%)</td>"), std::string::npos);
  // Both top tables in one row of the page's grid, the invalid one first.
  size_t tops = page.find("<div class=\"tops\">");
  ASSERT_NE(tops, std::string::npos);
  EXPECT_LT(tops, page.find("<table class=\"top\">"));
  EXPECT_LT(page.find("<table class=\"top\">"), page.find("<table class=\"top-blank\">"));

  report_model full;
  full.written = true;
  full.sections = {make_section("3", 10, 0, 0), make_section("05", 0, 0, 0)};
  EXPECT_NE(page_of(full).find("No section has a record that left it blank."), std::string::npos);
}

TEST(OverviewPage, FileTotalsCountEverySectionButRaceSummariesAndTheRecordsWithAnInvalidValue) {
  struct totals_case {
    std::vector<section_model> sections;
    long long records, invalid_records;
    std::string values, invalid, records_shown;
  };
  const totals_case cases[] = {
      {{make_section("3", 90, 5, 5), make_section("05", 100, 0, 0), make_section("07", 40, 60, 0, true),
        make_section("08a", 97, 0, 3)},
       100, 7, "300", "8 (2.7% of values counted)", "7 (7.0% of records)"},
      {{make_section("3", 1999, 0, 1)}, 2000, 1, "2000", "1 (0.1% of values counted)", "1 (0.1% of records)"},
      {{make_section("3", 0, 0, 0), make_section("05", 0, 0, 0)}, 0, 0, "0", "0 (0.0% of values counted)",
       "0 (0.0% of records)"},
      {{make_section("3", 0, 0, 3), make_section("05", 0, 3, 0)}, 3, 3, "6", "3 (50.0% of values counted)",
       "3 (100.0% of records)"},
  };
  for (const totals_case& c : cases) {
    report_model r;
    r.written = true;
    r.records = c.records;
    r.sections = c.sections;
    overview_facts facts;
    facts.reports[1] = &r;  // the adoption report
    facts.invalid_records[0] = 99;  // a foster care figure that must not show
    facts.invalid_records[1] = c.invalid_records;
    std::string page = build_overview_page(facts);
    size_t totals = page.find("<dl id=\"A-totals\">");
    ASSERT_NE(totals, std::string::npos);
    EXPECT_EQ(find_definition(page, "Values counted", totals), c.values) << c.values;
    EXPECT_EQ(find_definition(page, "Invalid values", totals), c.invalid) << c.values;
    EXPECT_EQ(find_definition(page, "Records with an invalid value", totals), c.records_shown) << c.values;
    EXPECT_EQ(page.find("F-totals"), std::string::npos) << "totals of the foster care report, which is absent";
  }
}

TEST(OverviewPage, EveryLinkLeadsToAnAnchorOfThePageAndEachReportLinksToTheOthersParts) {
  report_model reports[2];
  for (report_model& r : reports) {
    r.written = true;
    r.records = 10;
    r.sections = {make_section("3", 8, 1, 1), make_section("08a", 9, 1, 0), make_section("08", 2, 8, 0, true)};
  }
  summary_comparison compared;  // the previous summary holds neither report
  struct links_case {
    const char* name;
    bool adoption, comparison;
    std::vector<std::string> parts;  // the anchors every report's links reach
  };
  const std::vector<std::string> both = {"F", "F-totals", "F-invalid", "F-blank", "F-sections",
                                         "A", "A-totals", "A-invalid", "A-blank", "A-sections"};
  const links_case cases[] = {
      {"both reports", true, false, both},
      {"no adoption report", false, false, {"F", "F-totals", "F-invalid", "F-blank", "F-sections", "A"}},
      {"compared",
       true,
       true,
       {"F", "F-totals", "F-changes", "F-invalid", "F-blank", "F-sections", "A", "A-totals", "A-changes", "A-invalid",
        "A-blank", "A-sections"}},
  };
  for (const links_case& c : cases) {
    overview_facts facts;
    facts.reports[0] = &reports[0];
    if (c.adoption) facts.reports[1] = &reports[1];
    if (c.comparison) facts.comparison = &compared;
    std::string page = build_overview_page(facts);
    std::vector<std::string> ids = find_attribute_values(page, " id=\"");
    std::vector<std::string> sorted_ids = ids;
    std::sort(sorted_ids.begin(), sorted_ids.end());
    EXPECT_EQ(std::adjacent_find(sorted_ids.begin(), sorted_ids.end()), sorted_ids.end()) << c.name << ": an id twice";
    std::vector<std::string> links = find_attribute_values(page, "href=\"#");
    for (const std::string& link : links)
      EXPECT_TRUE(std::binary_search(sorted_ids.begin(), sorted_ids.end(), link)) << c.name << ": #" << link;
    // Each report's heading is followed by the links to the parts of both.
    for (const char* report : {"<h2 id=\"F\">", "<h2 id=\"A\">"}) {
      size_t at = page.find(report);
      ASSERT_NE(at, std::string::npos) << c.name;
      size_t nav = page.find("<nav", at);
      std::string shown = page.substr(nav, page.find("</nav>", nav) - nav);
      EXPECT_EQ(find_attribute_values(shown, "href=\"#"), c.parts) << c.name << " " << report;
    }
  }
}

}  // namespace
