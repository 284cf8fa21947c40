// morvel-gen-check: reads a file written by morvel-gen and checks that it
// holds what the benchmark and the tests rely on. The record layout here is
// typed from the column tables independently of the generator's own tables.
//
//   morvel-gen-check [--today YYYYMMDD] [--adversarial-amounts]
//                    [--adversarial-dates] [--adversarial-fields]
//                    [--unlisted-codes] N FILE
//
// Exit status 0 when every check holds; otherwise each failed check is
// printed and the status is 1.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Reads the file line by line as a foster care section, an adoption section and a closing line,
// and tests the records against fixed column tables. main builds a SectionCheck per section with
// make_check, hands lines of the right length to check_record, and calls check_rates once reading
// is over. check_record judges single fields and adds to the tallies; check_rates compares the
// totals with the expected rates. The tallies carry no column names, so these three functions must
// walk a column table in the same order. Failures go through fail into a shared counter, which
// decides between exit status 0 and 1.
enum class Kind { code, flags, date, count, amount, county };

// Offsets and widths count bytes of the line, so element 3 at 8 with width 5 covers bytes 8 to 12.
// lo and hi are inclusive and are read for code columns alone; the limits of the other kinds stand
// in check_record.
struct Column {
    int element;
    int start;  // 0-based offset
    int width;
    Kind kind;
    int lo = 0, hi = 0;  // code range
};

// Tallied fields of a foster care record.
const std::vector<Column> kFosterCare = [] {
    // Elements 1 and 2 are absent because check_record compares them as one fixed prefix, and
    // element 4, the record number at offsets 13 to 24, is not tallied. The order of the entries
    // fixes the order of the tally slots; it need not follow the offsets, and the loops below
    // append out of order.
    std::vector<Column> c = {
        {3, 8, 5, Kind::county},       {5, 25, 8, Kind::date},        {6, 33, 8, Kind::date},
        {7, 41, 1, Kind::code, 1, 2},  {8, 42, 6, Kind::flags},       {9, 48, 1, Kind::code, 1, 3},
        {10, 49, 1, Kind::code, 1, 3}, {16, 55, 1, Kind::code, 1, 3}, {17, 56, 1, Kind::code, 0, 5},
        {18, 57, 8, Kind::date},       {19, 65, 2, Kind::count},      {20, 67, 8, Kind::date},
        {21, 75, 8, Kind::date},       {22, 83, 8, Kind::date},       {23, 91, 8, Kind::date},
        {24, 99, 2, Kind::count},      {25, 101, 1, Kind::code, 1, 3}, {41, 117, 1, Kind::code, 1, 8},
        {42, 118, 1, Kind::code, 1, 2}, {43, 119, 1, Kind::code, 1, 7}, {44, 120, 1, Kind::code, 1, 5},
        {45, 121, 4, Kind::date},      {46, 125, 4, Kind::date},      {47, 129, 8, Kind::date},
        {48, 137, 8, Kind::date},      {49, 145, 1, Kind::code, 0, 4}, {50, 146, 4, Kind::date},
        {51, 150, 4, Kind::date},      {52, 154, 6, Kind::flags},     {53, 160, 1, Kind::code, 0, 3},
        {54, 161, 6, Kind::flags},     {55, 167, 1, Kind::code, 0, 3}, {56, 168, 8, Kind::date},
        {57, 176, 8, Kind::date},      {58, 184, 1, Kind::code, 0, 8}, {66, 192, 5, Kind::amount},
    };
    // Element 11 lands at 50, right after element 10 at 49, and element 15 at 54, right before
    // element 16 at 55.
    for (int e = 11; e <= 15; ++e) c.push_back({e, 39 + e, 1, Kind::code, 0, 1});
    // Runs from offset 102 for element 26 to 116 for element 40, filling the gap between elements
    // 25 and 41.
    for (int e = 26; e <= 40; ++e) c.push_back({e, 76 + e, 1, Kind::code, 0, 1});
    // Runs from offset 185 for element 59 to 191 for element 65; the amount at 192 follows and
    // ends the record at 197.
    for (int e = 59; e <= 65; ++e) c.push_back({e, 126 + e, 1, Kind::code, 0, 1});
    return c;
}();

// Tallied fields of an adoption record.
const std::vector<Column> kAdoption = [] {
    std::vector<Column> c = {
        {4, 20, 1, Kind::code, 1, 2},  {5, 21, 6, Kind::date},        {6, 27, 1, Kind::code, 1, 2},
        {7, 28, 6, Kind::flags},       {8, 34, 1, Kind::code, 1, 3},  {9, 35, 1, Kind::code, 1, 2},
        {10, 36, 1, Kind::code, 0, 5}, {16, 42, 4, Kind::date},       {17, 46, 4, Kind::date},
        {18, 50, 1, Kind::code, 1, 3}, {19, 51, 8, Kind::date},       {20, 59, 8, Kind::date},
        {21, 67, 8, Kind::date},       {22, 75, 1, Kind::code, 1, 4}, {23, 76, 4, Kind::date},
        {24, 80, 4, Kind::date},       {25, 84, 6, Kind::flags},      {26, 90, 1, Kind::code, 0, 3},
        {27, 91, 6, Kind::flags},      {28, 97, 1, Kind::code, 0, 3}, {33, 102, 1, Kind::code, 1, 3},
        {34, 103, 1, Kind::code, 1, 5}, {35, 104, 1, Kind::code, 1, 2}, {36, 105, 5, Kind::amount},
        {37, 110, 1, Kind::code, 1, 2},
    };
    // Elements 11 to 15 take offsets 37 to 41, between element 10 at 36 and element 16 at 42.
    for (int e = 11; e <= 15; ++e) c.push_back({e, 26 + e, 1, Kind::code, 0, 1});
    for (int e = 29; e <= 32; ++e) c.push_back({e, 69 + e, 1, Kind::code, 0, 1});
    return c;
}();

int failures = 0;

// Counting goes on after the fortieth message, so 1000 failures print 40 lines and the final
// summary still reports 1000.
void fail(const std::string& what) {
    ++failures;
    if (failures <= 40) std::fprintf(stderr, "FAIL: %s\n", what.c_str());
}

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool all_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Expects digits alone, so callers test all_digits first. The widest column has 8 digits, and
// 99999999 fits an int.
int number(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

struct Today {
    int y, m, d;
};

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A date field of 4, 6 or 8 digits that no reader may reject: a real
// calendar date, not after today and not more than 41 years before it.
bool good_date(std::string_view s, const Today& t) {
    if (!all_digits(s)) return false;
    // Parts missing from a short date become 1, the earliest reading, so the current year or month
    // still passes: with today at 20250307, "2025" is compared as 20250101 and accepted, while
    // "202504" becomes 20250401 and is refused.
    const int y = number(s.substr(0, 4));
    const int m = s.size() >= 6 ? number(s.substr(4, 2)) : 1;
    const int d = s.size() >= 8 ? number(s.substr(6, 2)) : 1;
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month test must come first, since it keeps the index into mdays within 0 to 11. The leap
    // test adds one day in February: 20240229 passes, 20230229 does not.
    if (m < 1 || m > 12 || d < 1 || d > mdays[m - 1] + (m == 2 && leap(y))) return false;
    const long ymd = y * 10000L + m * 100L + d;
    // The lower bound compares years alone, so with today in 2025 any date in 1984 passes. The
    // generator starts 40 years back, which leaves some slack.
    return ymd <= t.y * 10000L + t.m * 100L + t.d && y >= t.y - 41;
}

// Not a date under the run date of any plausible run: fails the calendar,
// has a non-digit, lies before 1900 or in the far future.
bool bad_date(std::string_view s) {
    // A partly blank date also ends here, because a blank is not a digit.
    if (!all_digits(s)) return true;
    const int y = number(s.substr(0, 4));
    // This is not the opposite of good_date. A real date between 1900 and 2089 that lies after
    // today fails both tests, and check_record reports it.
    if (y < 1900 || y >= 2090) return true;
    if (s.size() == 4) return false;
    const int m = number(s.substr(4, 2));
    if (m < 1 || m > 12) return true;
    if (s.size() == 6) return false;
    const int d = number(s.substr(6, 2));
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return d < 1 || d > mdays[m - 1] + (m == 2 && leap(y));
}

struct Rates {
    std::uint64_t blank = 0, invalid = 0, valid = 0;
};

// Holds a reference to its column table, so the table must outlive it; the two tables at namespace
// scope do.
struct SectionCheck {
    const std::vector<Column>& columns;
    const char* name;
    std::vector<Rates> rates;                  // per column, flags per position
    std::vector<std::uint64_t> two_or_more;    // per flags column
    std::set<int> counties;
    std::uint64_t records = 0;
    bool unlisted_codes = false;  // every code column a digit 0-5
};

void check_record(SectionCheck& sc, std::string_view line, std::uint64_t index, const Today& t,
                  bool adv_amounts, bool adv_dates, bool adv_fields, bool foster_care,
                  std::set<std::string>& adv_texts) {
    // Built on demand, so records that pass cost no string work. Numbers in messages start at 1,
    // while index starts at 0.
    auto where = [&] { return std::string(sc.name) + " record " + std::to_string(index + 1); };
    if (line.substr(0, 8) != "22202409") fail(where() + ": columns 1-8 are not 22202409");
    // r is the next free slot in rates: a flags column takes six slots, any other column one. Each
    // path through the loop must advance it by that amount, or later columns would be tallied
    // under the wrong element.
    std::size_t r = 0;
    std::size_t flag_group = 0;
    for (std::size_t ci = 0; ci < sc.columns.size(); ++ci) {
        const Column& c = sc.columns[ci];
        const std::string_view f = line.substr(static_cast<std::size_t>(c.start),
                                               static_cast<std::size_t>(c.width));
        auto label = [&] {
            return where() + " element " + std::to_string(c.element) + " \"" + std::string(f) +
                   "\"";
        };
        if (c.kind == Kind::flags) {
            int ones = 0;
            for (std::size_t p = 0; p < 6; ++p) {
                Rates& rt = sc.rates[r + p];
                if (f[p] == ' ')
                    ++rt.blank;
                else if (f[p] == '0' || f[p] == '1')
                    ++rt.valid;
                else
                    ++rt.invalid;
                // Position 5 counts like the others, so one race plus a set last flag already
                // makes two.
                ones += f[p] == '1';
            }
            if (ones >= 2) ++sc.two_or_more[flag_group];
            ++flag_group;
            r += 6;
            continue;
        }
        Rates& rt = sc.rates[r++];
        // Range and blanks do not matter in this mode, and check_rates leaves these columns out.
        if (c.kind == Kind::code && sc.unlisted_codes) {
            if (f.size() != 1 || f[0] < '0' || f[0] > '5') fail(label() + ": not a digit 0-5");
            ++rt.valid;
            continue;
        }
        // Tested before the two narrower options because the generator gives this option
        // precedence too; with both set, element 5 holds an invalid text and not a running date.
        if (adv_fields && (c.kind == Kind::date || c.kind == Kind::count || c.kind == Kind::amount ||
                           c.kind == Kind::county)) {
            // Invalid for every reader: its first character is no digit and no blank.
            if (f[0] == ' ' || (f[0] >= '0' && f[0] <= '9') || f.find('\n') != std::string_view::npos)
                fail(label() + ": not an invalid text");
            // Distinct in its column while the width allows it (7896 texts of two characters).
            std::string key = std::to_string(c.element) + (foster_care ? "F" : "A") + std::string(f);
            // The first character has 84 choices (94 printable ones less 10 digits) and the second
            // 94, which gives 84 * 94 = 7896. The element number and section letter in the key
            // keep equal texts of different columns apart.
            if ((c.width > 2 || index < 7896) && !adv_texts.insert(key).second) fail(label() + ": repeated");
            ++rt.invalid;
            continue;
        }
        // A leading 9 puts the year at 9000 or later, which bad_date accepts as impossible
        // whatever the other digits are.
        if (foster_care && c.element == 5 && adv_dates) {
            if (!bad_date(f) || f[0] != '9') fail(label() + ": not an impossible date");
            if (!adv_texts.insert(std::string(f)).second) fail(label() + ": repeated");
            ++rt.invalid;
            continue;
        }
        if (c.kind == Kind::amount && adv_amounts) {
            // The amount follows the record's index within its section: record 1 holds 00000, and
            // record 100001 holds 00000 again.
            if (!all_digits(f) || static_cast<std::uint64_t>(number(f)) != index % 100000)
                fail(label() + ": not the running amount");
            ++rt.valid;
            continue;
        }
        // Blank means the whole field; "2024    " in a date column goes on to the tests below and
        // counts as invalid.
        if (all_blank(f)) {
            ++rt.blank;
            continue;
        }
        bool valid = false;
        switch (c.kind) {
        // A digit outside the range, such as 5 in element 7, is an expected kind of invalid code:
        // it is tallied without a failure.
        case Kind::code: valid = all_digits(f) && number(f) >= c.lo && number(f) <= c.hi; break;
        case Kind::date:
            valid = good_date(f, t);
            // With today at 20250307, "20260101" is a real date in the plausible years but too
            // late, so whether it is valid would depend on the run date.
            if (!valid && !bad_date(f)) fail(label() + ": neither a good nor an impossible date");
            break;
        case Kind::count: valid = all_digits(f) && number(f) <= 20; break;
        case Kind::amount: valid = all_digits(f) && number(f) <= 6000; break;
        case Kind::county:
            // Valid counties begin with the state code. Invalid ones stay out of the set, so they
            // cannot inflate the distinct count in check_rates.
            valid = all_digits(f) && f.substr(0, 2) == "22";
            if (valid) sc.counties.insert(number(f));
            break;
        case Kind::flags: break;
        }
        if (valid) {
            ++rt.valid;
        } else {
            ++rt.invalid;
            // Invalid text must be clearly so: not digits that merely fall out of a range
            // the reader does not know (counts, amounts, counties are free-valued there).
            if ((c.kind == Kind::count || c.kind == Kind::amount || c.kind == Kind::county) &&
                all_digits(f))
                fail(label() + ": digits out of the generator's range");
        }
    }
    ++sc.records;
}

void check_rates(const SectionCheck& sc, bool adv_amounts, bool adv_dates, bool adv_fields, bool foster_care) {
    // Each section is judged by its own size. Adoption has N/4 records, so its rates are tested
    // from N = 16000 upward.
    if (sc.records < 4000) return;  // too few records for rates to mean anything
    std::size_t r = 0;
    std::size_t group = 0;
    for (const Column& c : sc.columns) {
        const int positions = c.kind == Kind::flags ? 6 : 1;
        // r advances in the loop header, so a column skipped by continue still uses up its slots.
        for (int p = 0; p < positions; ++p, ++r) {
            if ((c.kind == Kind::amount && adv_amounts) ||
                (foster_care && c.element == 5 && adv_dates) || (c.kind == Kind::code && sc.unlisted_codes) ||
                (adv_fields && (c.kind == Kind::date || c.kind == Kind::count || c.kind == Kind::amount ||
                                c.kind == Kind::county)))
                continue;
            const Rates& rt = sc.rates[r];
            const double n = static_cast<double>(sc.records);
            const double blank = 100.0 * static_cast<double>(rt.blank) / n;
            const double invalid = 100.0 * static_cast<double>(rt.invalid) / n;
            const std::string label = std::string(sc.name) + " element " +
                                      std::to_string(c.element) +
                                      (positions > 1 ? " position " + std::to_string(p) : "");
            // The generator aims at 5% blank and 1% invalid. With 4000 records the limits allow
            // 140 to 260 blanks and 20 to 72 invalid values.
            if (blank < 3.5 || blank > 6.5) fail(label + ": blank rate " + std::to_string(blank));
            if (invalid < 0.5 || invalid > 1.8)
                fail(label + ": invalid rate " + std::to_string(invalid));
        }
        if (c.kind == Kind::flags) {
            // The base is all records, blank fields included: 10% of the 95% that are not blank
            // gives about 9.5%, near the middle of the limits.
            const double two = 100.0 * static_cast<double>(sc.two_or_more[group++]) /
                               static_cast<double>(sc.records);
            if (two < 7.0 || two > 13.0)
                fail(std::string(sc.name) + " element " + std::to_string(c.element) +
                     ": two-or-more-races rate " + std::to_string(two));
        }
    }
    // The generator draws from 60 county codes. With adversarial fields no valid county is read
    // and the set stays empty, hence the exemption.
    if (foster_care && !adv_fields && (sc.counties.size() < 50 || sc.counties.size() > 70))
        fail("foster care: " + std::to_string(sc.counties.size()) + " distinct counties");
}

// Sizes the tallies by the rule check_record uses to index them. The foster care table has 63
// columns, three of them flags, which gives 60 + 18 = 78 slots and 3 groups.
SectionCheck make_check(const std::vector<Column>& cols, const char* name) {
    std::size_t slots = 0, groups = 0;
    for (const Column& c : cols) {
        slots += c.kind == Kind::flags ? 6 : 1;
        groups += c.kind == Kind::flags;
    }
    return SectionCheck{cols, name, std::vector<Rates>(slots), std::vector<std::uint64_t>(groups),
                        {}, 0};
}

}  // namespace

int main(int argc, char** argv) {
    // Equals the generator's default date. A file made with another --today needs the same value
    // here, or its latest dates may be judged wrongly; the other options must match the
    // generator's as well.
    Today t{2025, 3, 7};
    bool adv_amounts = false, adv_dates = false, adv_fields = false, unlisted_codes = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--adversarial-amounts")
            adv_amounts = true;
        else if (a == "--adversarial-dates")
            adv_dates = true;
        else if (a == "--adversarial-fields")
            adv_fields = true;
        else if (a == "--unlisted-codes")
            unlisted_codes = true;
        else if (a == "--today" && i + 1 < argc) {
            // Splits the number by place: 20250307 gives 2025, 3 and 7.
            const long v = std::strtol(argv[++i], nullptr, 10);
            t = {static_cast<int>(v / 10000), static_cast<int>(v / 100 % 100),
                 static_cast<int>(v % 100)};
        } else
            args.emplace_back(a);
    }
    // Unknown words were collected as arguments, so a misspelled option beside N and FILE makes
    // three and ends here. Status 2 keeps usage and open errors apart from failed checks.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: morvel-gen-check [--today YYYYMMDD] [--adversarial-amounts]"
                             " [--adversarial-dates] [--adversarial-fields] [--unlisted-codes] N FILE\n");
        return 2;
    }
    const std::uint64_t n = std::strtoull(args[0].c_str(), nullptr, 10);
    // Binary mode keeps a carriage return as part of the line, so it counts in the length checks
    // below.
    std::ifstream in(args[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", args[1].c_str());
        return 2;
    }

    std::string line;
    auto next = [&](std::string& l) { return static_cast<bool>(std::getline(in, l)); };

    SectionCheck fc = make_check(kFosterCare, "foster care");
    SectionCheck ad = make_check(kAdoption, "adoption");
    fc.unlisted_codes = ad.unlisted_codes = unlisted_codes;
    // Shared by both sections and kept for the whole run, since a repeat may come many records
    // after the first use.
    std::set<std::string> adv_texts;

    // A bad marker is reported and reading goes on, so one run can show several problems.
    if (!next(line) || line.empty() || line[0] != '@') fail("first line is not a foster care marker");
    if (!next(line)) fail("no line after the foster care marker");
    for (std::uint64_t i = 0; i < n; ++i) {
        if (!next(line)) {
            fail("foster care section ends after " + std::to_string(i) + " records");
            break;
        }
        // check_record cuts fields at fixed offsets without testing the length, so a line of
        // another size must not reach it. i still advances, which keeps the index in step with the
        // generator for the records that follow.
        if (line.size() != 197) {
            fail("foster care record " + std::to_string(i + 1) + " has " +
                 std::to_string(line.size()) + " characters");
            continue;
        }
        check_record(fc, line, i, t, adv_amounts, adv_dates, adv_fields, true, adv_texts);
    }
    if (!next(line) || line.empty() || line[0] != '$') fail("no adoption marker after N records");
    if (!next(line)) fail("no line after the adoption marker");
    // The division rounds down: N = 10 calls for 2 adoption records.
    for (std::uint64_t i = 0; i < n / 4; ++i) {
        if (!next(line)) {
            fail("adoption section ends after " + std::to_string(i) + " records");
            break;
        }
        if (line.size() != 111) {
            fail("adoption record " + std::to_string(i + 1) + " has " +
                 std::to_string(line.size()) + " characters");
            continue;
        }
        // The adversarial date option changes foster care element 5 alone, so it is passed as
        // false here.
        check_record(ad, line, i, t, adv_amounts, false, adv_fields, false, adv_texts);
    }
    if (!next(line) || line.empty() || line[0] != '#') fail("no closing # line after N/4 records");
    // Even an empty line after the closing one counts as a failure.
    if (next(line)) fail("lines after the closing line");

    check_rates(fc, adv_amounts, adv_dates, adv_fields, true);
    check_rates(ad, adv_amounts, false, adv_fields, false);

    if (failures > 0) {
        std::fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    std::printf("ok: %llu foster care and %llu adoption records\n",
                static_cast<unsigned long long>(fc.records),
                static_cast<unsigned long long>(ad.records));
    return 0;
}
