// morvel-gen: writes a synthetic case data file (a foster care section and an
// adoption section) to standard output.
//
//   morvel-gen [--seed S] [--today YYYYMMDD] [--adversarial-amounts]
//              [--adversarial-dates] [--adversarial-fields]
//              [--unlisted-codes] N > file
//
// The file holds N foster care records and N/4 adoption records, every record
// a full-length line. The output depends only on the arguments: the same seed
// and N give the same bytes on every machine and every day, because "today"
// (the latest valid date) is a fixed date unless --today moves it.
//
// Every tallied field is about 5% blank, about 1% invalid and valid otherwise.
//   --adversarial-amounts  the amount fields count through 00000..99999 in turn
//                          (wrapping), never blank or invalid.
//   --adversarial-dates    foster care element 5 holds "9" and a running
//                          7-digit counter: a different impossible date in
//                          every record.
//   --adversarial-fields   every date, count, amount and county field of
//                          every record holds an invalid text of its own: a
//                          character that is neither digit nor blank, then
//                          the record's number in printable characters. A
//                          2-character field has 7896 such texts, repeated
//                          in turn; every wider field is distinct in every
//                          record.
//   --unlisted-codes       every one-character code column holds a random
//                          digit 0-5, whatever its range, as a careless
//                          export gives: many codes outside their ranges.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kStateCode = "22";
constexpr std::string_view kReportPeriod = "202409";
constexpr int kDefaultToday = 20250307;
constexpr int kYearsBack = 40;

// Per mille rates of every tallied field.
constexpr unsigned kBlankPerMille = 50;
constexpr unsigned kInvalidPerMille = 10;
constexpr unsigned kTwoOrMoreRacesPerMille = 100;

enum class Kind { state, period, county, record_number, date, code, flags, count, amount };

// One element of a record layout. Offsets are not written down: they follow
// from the widths, and build_layout() checks that the record ends where it must.
struct Element {
    int width;
    Kind kind;
    int first_code = 0;  // code elements only
    int last_code = 0;
    const char* weights = nullptr;  // relative weights of first_code..last_code; null: uniform
};

struct Field {
    int start;
    Element element;
    std::vector<unsigned> cumulative;  // running sums of the code weights
};

using K = Kind;

// Foster care record, elements 1 to 66.
const std::vector<Element> kFosterCare = {
    {2, K::state},                       // 1 state
    {6, K::period},                      // 2 report period
    {5, K::county},                      // 3 county
    {12, K::record_number},              // 4 record number
    {8, K::date},                        // 5 last periodic review
    {8, K::date},                        // 6 birth
    {1, K::code, 1, 2, "51 49"},         // 7 sex
    {6, K::flags},                       // 8 child's race
    {1, K::code, 1, 3, "20 75 5"},       // 9 hispanic origin
    {1, K::code, 1, 3, "30 60 10"},      // 10 diagnosed disability
    {1, K::code, 0, 1, "90 10"},         // 11 disability kinds
    {1, K::code, 0, 1, "92 8"},          // 12
    {1, K::code, 0, 1, "94 6"},          // 13
    {1, K::code, 0, 1, "85 15"},         // 14
    {1, K::code, 0, 1, "88 12"},         // 15
    {1, K::code, 1, 3, "5 85 10"},       // 16 ever adopted
    {1, K::code, 0, 5, "85 3 3 3 3 3"},  // 17 age at adoption
    {8, K::date},                        // 18 first removal
    {2, K::count},                       // 19 number of removals
    {8, K::date},                        // 20 discharge from previous episode
    {8, K::date},                        // 21 latest removal
    {8, K::date},                        // 22 removal transaction
    {8, K::date},                        // 23 start of current setting
    {2, K::count},                       // 24 number of placements
    {1, K::code, 1, 3, "10 88 2"},       // 25 manner of removal
    {1, K::code, 0, 1, "70 30"},         // 26..40 removal circumstances
    {1, K::code, 0, 1, "80 20"},
    {1, K::code, 0, 1, "95 5"},
    {1, K::code, 0, 1, "40 60"},
    {1, K::code, 0, 1, "85 15"},
    {1, K::code, 0, 1, "90 10"},
    {1, K::code, 0, 1, "93 7"},
    {1, K::code, 0, 1, "97 3"},
    {1, K::code, 0, 1, "96 4"},
    {1, K::code, 0, 1, "85 15"},
    {1, K::code, 0, 1, "98 2"},
    {1, K::code, 0, 1, "90 10"},
    {1, K::code, 0, 1, "97 3"},
    {1, K::code, 0, 1, "92 8"},
    {1, K::code, 0, 1, "88 12"},
    {1, K::code, 1, 8, "4 30 45 6 8 1 1 5"},      // 41 placement setting
    {1, K::code, 1, 2, "5 95"},                    // 42 out of state
    {1, K::code, 1, 7, "55 5 25 4 4 5 2"},         // 43 case plan goal
    {1, K::code, 1, 5, "20 10 55 5 10"},           // 44 principal caretakers
    {4, K::date},                                  // 45 caretaker birth years
    {4, K::date},                                  // 46
    {8, K::date},                                  // 47 parental rights ended
    {8, K::date},                                  // 48
    {1, K::code, 0, 4, "10 60 5 22 3"},            // 49 foster family structure
    {4, K::date},                                  // 50 foster caretaker birth years
    {4, K::date},                                  // 51
    {6, K::flags},                                 // 52 first foster caretaker's race
    {1, K::code, 0, 3, "20 15 60 5"},              // 53 hispanic origin
    {6, K::flags},                                 // 54 second foster caretaker's race
    {1, K::code, 0, 3, "20 15 60 5"},              // 55 hispanic origin
    {8, K::date},                                  // 56 discharge
    {8, K::date},                                  // 57 discharge transaction
    {1, K::code, 0, 8, "60 20 5 6 3 3 1 1 1"},     // 58 discharge reason
    {1, K::code, 0, 1, "40 60"},                   // 59..65 sources of support
    {1, K::code, 0, 1, "70 30"},
    {1, K::code, 0, 1, "85 15"},
    {1, K::code, 0, 1, "75 25"},
    {1, K::code, 0, 1, "60 40"},
    {1, K::code, 0, 1, "90 10"},
    {1, K::code, 0, 1, "95 5"},
    {5, K::amount},                                // 66 monthly payment
};

// Adoption record, elements 1 to 37.
const std::vector<Element> kAdoption = {
    {2, K::state},                       // 1 state
    {6, K::period},                      // 2 report period
    {12, K::record_number},              // 3 record number
    {1, K::code, 1, 2, "95 5"},          // 4 agency involvement
    {6, K::date},                        // 5 birth (year and month)
    {1, K::code, 1, 2, "50 50"},         // 6 sex
    {6, K::flags},                       // 7 child's race
    {1, K::code, 1, 3, "20 75 5"},       // 8 hispanic origin
    {1, K::code, 1, 2, "90 10"},         // 9 special needs
    {1, K::code, 0, 5, "10 15 30 20 20 5"},  // 10 basis of special needs
    {1, K::code, 0, 1, "85 15"},         // 11..15 disability kinds
    {1, K::code, 0, 1, "90 10"},
    {1, K::code, 0, 1, "94 6"},
    {1, K::code, 0, 1, "80 20"},
    {1, K::code, 0, 1, "88 12"},
    {4, K::date},                        // 16 birth parents' birth years
    {4, K::date},                        // 17
    {1, K::code, 1, 3, "3 90 7"},        // 18 previously adopted
    {8, K::date},                        // 19 parental rights ended
    {8, K::date},                        // 20
    {8, K::date},                        // 21 adoption legalized
    {1, K::code, 1, 4, "60 5 25 10"},    // 22 adoptive family structure
    {4, K::date},                        // 23 adoptive parents' birth years
    {4, K::date},                        // 24
    {6, K::flags},                       // 25 adoptive mother's race
    {1, K::code, 0, 3, "15 15 65 5"},    // 26 hispanic origin
    {6, K::flags},                       // 27 adoptive father's race
    {1, K::code, 0, 3, "15 15 65 5"},    // 28 hispanic origin
    {1, K::code, 0, 1, "95 5"},          // 29..32 relationship to the child
    {1, K::code, 0, 1, "80 20"},
    {1, K::code, 0, 1, "40 60"},
    {1, K::code, 0, 1, "85 15"},
    {1, K::code, 1, 3, "90 8 2"},        // 33 placed from
    {1, K::code, 1, 5, "85 10 2 2 1"},   // 34 placed by
    {1, K::code, 1, 2, "90 10"},         // 35 subsidy
    {5, K::amount},                      // 36 monthly subsidy
    {1, K::code, 1, 2, "80 20"},         // 37 federal share
};

constexpr int kFosterCareLength = 197;
constexpr int kAdoptionLength = 111;

// Relative weights of the single race categories, positions 0 to 5.
constexpr std::array<unsigned, 6> kRaceWeights = {2, 3, 30, 1, 57, 7};

std::vector<Field> build_layout(const std::vector<Element>& elements, int length) {
    std::vector<Field> fields;
    int start = 0;
    for (const Element& e : elements) {
        Field f{start, e, {}};
        if (e.kind == Kind::code) {
            const char* p = e.weights;
            unsigned sum = 0;
            for (int c = e.first_code; c <= e.last_code; ++c) {
                unsigned w = 1;
                if (p != nullptr) {
                    char* end = nullptr;
                    w = static_cast<unsigned>(std::strtoul(p, &end, 10));
                    p = end;
                }
                sum += w;
                f.cumulative.push_back(sum);
            }
        }
        fields.push_back(std::move(f));
        start += e.width;
    }
    if (start != length) {
        std::fprintf(stderr, "morvel-gen: layout ends at %d, not %d\n", start, length);
        std::exit(3);
    }
    return fields;
}

// Cheap bounded draws from a 64-bit engine, two 32-bit halves per engine call.
class Draw {
public:
    explicit Draw(std::uint64_t seed) : engine_(seed) {}

    std::uint32_t bits32() {
        if (have_half_) {
            have_half_ = false;
            return static_cast<std::uint32_t>(half_);
        }
        const std::uint64_t r = engine_();
        half_ = r >> 32;
        have_half_ = true;
        return static_cast<std::uint32_t>(r);
    }

    // Uniform in [0, n).
    std::uint32_t below(std::uint32_t n) {
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(bits32()) * n) >> 32);
    }

    std::int64_t between(std::int64_t lo, std::int64_t hi) {  // inclusive
        return lo + below(static_cast<std::uint32_t>(hi - lo + 1));
    }

    template <std::size_t N>
    int weighted(const std::array<unsigned, N>& w) {
        unsigned total = 0;
        for (unsigned x : w) total += x;
        unsigned r = below(total);
        for (std::size_t i = 0; i < N; ++i) {
            if (r < w[i]) return static_cast<int>(i);
            r -= w[i];
        }
        return static_cast<int>(N - 1);
    }

private:
    std::mt19937_64 engine_;
    std::uint64_t half_ = 0;
    bool have_half_ = false;
};

// Proleptic Gregorian calendar <-> day numbers (days since 1970-01-01).
struct Ymd {
    int y, m, d;
};

std::int64_t days_from_civil(int y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = static_cast<int>(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Ymd civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = static_cast<int>(z - era * 146097);
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(yoe + era * 400) + (m <= 2), m, d};
}

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

void put_digits(char* p, int width, std::uint64_t v) {
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}

constexpr std::string_view kJunk = "ABOXYZ*-.?";

// The invalid text of a field `width` wide for record `index`: a printable
// character that is neither a digit nor a blank, then printable characters;
// distinct for every index below 84 * 94^(width - 1).
void put_invalid_text(char* p, int width, std::uint64_t index) {
    static const std::string first = [] {
        std::string s;
        for (char c = '!'; c <= '~'; ++c)
            if (c < '0' || c > '9') s += c;
        return s;
    }();
    p[0] = first[index % first.size()];
    index /= first.size();
    for (int i = 1; i < width; ++i) {
        p[i] = static_cast<char>('!' + index % 94);
        index /= 94;
    }
}

struct Options {
    std::uint64_t seed = 1;
    int today = kDefaultToday;
    bool adversarial_amounts = false;
    bool adversarial_dates = false;
    bool adversarial_fields = false;
    bool unlisted_codes = false;
    std::uint64_t records = 0;
};

class Generator {
public:
    explicit Generator(const Options& o) : opt_(o), draw_(o.seed) {
        const Ymd t{o.today / 10000, o.today / 100 % 100, o.today % 100};
        today_year_ = t.y;
        last_day_ = days_from_civil(t.y, t.m, t.d);
        first_day_ = days_from_civil(t.y - kYearsBack, t.m, t.d) + 1;
        // About 60 counties: the odd codes 001..119, a few of them large.
        for (int i = 0; i < 60; ++i) {
            county_codes_[i] = 2 * i + 1;
            county_weights_[i] = 1 + 240 / (i + 3);
        }
    }

    void write_record(char* line, const std::vector<Field>& layout, int length, bool foster_care,
                      std::uint64_t index) {
        std::memset(line, ' ', static_cast<std::size_t>(length));
        line[length] = '\n';
        for (std::size_t n = 0; n < layout.size(); ++n) {
            const Field& f = layout[n];
            char* p = line + f.start;
            const int w = f.element.width;
            if (opt_.adversarial_fields &&
                (f.element.kind == Kind::date || f.element.kind == Kind::count ||
                 f.element.kind == Kind::amount || f.element.kind == Kind::county)) {
                put_invalid_text(p, w, index);
                continue;
            }
            if (foster_care && n == 4 && opt_.adversarial_dates) {
                p[0] = '9';
                put_digits(p + 1, 7, index % 10000000);
                continue;
            }
            switch (f.element.kind) {
            case Kind::state: std::memcpy(p, kStateCode.data(), 2); break;
            case Kind::period: std::memcpy(p, kReportPeriod.data(), 6); break;
            case Kind::record_number:
                // Distinct per record and section; not tallied.
                put_digits(p, w, (foster_care ? 100000000000ULL : 500000000000ULL) +
                                     (index * 7919 + 13) % 100000000000ULL);
                break;
            case Kind::county: write_county(p); break;
            case Kind::date: write_date(p, w); break;
            case Kind::code:
                if (opt_.unlisted_codes)
                    *p = static_cast<char>('0' + draw_.below(6));
                else
                    write_code(p, f);
                break;
            case Kind::flags: write_flags(p); break;
            case Kind::count: write_count(p); break;
            case Kind::amount:
                if (opt_.adversarial_amounts)
                    put_digits(p, 5, index % 100000);
                else
                    write_amount(p);
                break;
            }
        }
    }

private:
    enum class Pick { blank, invalid, valid };

    Pick pick() {
        const std::uint32_t r = draw_.below(1000);
        if (r < kBlankPerMille) return Pick::blank;
        if (r < kBlankPerMille + kInvalidPerMille) return Pick::invalid;
        return Pick::valid;
    }

    char junk() { return kJunk[draw_.below(static_cast<std::uint32_t>(kJunk.size()))]; }

    void write_county(char* p) {
        const Pick k = pick();
        if (k == Pick::blank) return;
        std::memcpy(p, kStateCode.data(), 2);
        if (k == Pick::invalid) {
            put_digits(p + 2, 3, draw_.below(1000));
            p[2 + draw_.below(3)] = junk();
            return;
        }
        put_digits(p + 2, 3, static_cast<unsigned>(county_codes_[draw_.weighted(county_weights_)]));
    }

    void write_code(char* p, const Field& f) {
        const Pick k = pick();
        if (k == Pick::blank) return;
        const int lo = f.element.first_code, hi = f.element.last_code;
        if (k == Pick::invalid) {
            const int outside = 10 - (hi - lo + 1);  // digits not in the range
            if (outside > 0 && draw_.below(2) == 0) {
                int d = static_cast<int>(draw_.below(static_cast<std::uint32_t>(outside)));
                d = d < lo ? d : d + (hi - lo + 1);
                *p = static_cast<char>('0' + d);
            } else {
                *p = junk();
            }
            return;
        }
        const std::uint32_t r = draw_.below(f.cumulative.back());
        int c = lo;
        while (r >= f.cumulative[static_cast<std::size_t>(c - lo)]) ++c;
        *p = static_cast<char>('0' + c);
    }

    void write_flags(char* p) {
        if (draw_.below(1000) < kBlankPerMille) return;
        std::memset(p, '0', 6);
        const std::uint32_t r = draw_.below(1000);
        if (r < kTwoOrMoreRacesPerMille) {
            // Two or three races; one in five of these also sets "unable to determine".
            const int races = draw_.below(5) == 0 ? 3 : 2;
            int set = 0;
            while (set < races) {
                const std::uint32_t pos = draw_.below(5);
                if (p[pos] == '0') {
                    p[pos] = '1';
                    ++set;
                }
            }
            if (draw_.below(5) == 0) p[5] = '1';
        } else if (r >= 990) {
            // No flag set at all.
        } else {
            p[draw_.weighted(kRaceWeights)] = '1';
        }
        // Every position is tallied on its own, so each gets its own 1% of bad characters.
        static constexpr std::string_view bad = "29X7Y";
        for (int pos = 0; pos < 6; ++pos) {
            if (draw_.below(1000) < kInvalidPerMille)
                p[pos] = bad[draw_.below(static_cast<std::uint32_t>(bad.size()))];
        }
    }

    void write_count(char* p) {
        const Pick k = pick();
        if (k == Pick::blank) return;
        if (k == Pick::invalid) {
            p[0] = draw_.below(2) == 0 ? '-' : junk();
            p[1] = static_cast<char>('0' + draw_.below(10));
            if (draw_.below(2) == 0) std::swap(p[0], p[1]);
            return;
        }
        // Mostly small counts, every value 0..20 possible.
        int v = 0;
        if (draw_.below(50) != 0) {
            v = 1;
            while (v < 20 && draw_.below(100) < 45) ++v;
        }
        put_digits(p, 2, static_cast<unsigned>(v));
    }

    void write_amount(char* p) {
        const Pick k = pick();
        if (k == Pick::blank) return;
        if (k == Pick::invalid) {
            put_digits(p, 5, draw_.below(7000));
            switch (draw_.below(3)) {
            case 0: p[draw_.below(5)] = junk(); break;
            case 1: p[0] = '-'; break;
            default: p[2] = ','; break;
            }
            return;
        }
        const std::uint32_t band = draw_.below(100);
        unsigned v;
        if (band < 25)
            v = 0;
        else if (band < 70)
            v = static_cast<unsigned>(draw_.between(1, 1000));
        else if (band < 92)
            v = static_cast<unsigned>(draw_.between(1001, 3000));
        else
            v = static_cast<unsigned>(draw_.between(3001, 6000));
        put_digits(p, 5, v);
    }

    void write_date(char* p, int width) {
        const Pick k = pick();
        if (k == Pick::blank) return;
        if (k == Pick::invalid) {
            write_bad_date(p, width);
            return;
        }
        const Ymd d = civil_from_days(draw_.between(first_day_, last_day_));
        put_digits(p, 4, static_cast<unsigned>(d.y));
        if (width >= 6) put_digits(p + 4, 2, static_cast<unsigned>(d.m));
        if (width >= 8) put_digits(p + 6, 2, static_cast<unsigned>(d.d));
    }

    // A date no calendar and no run date can accept.
    void write_bad_date(char* p, int width) {
        int y = static_cast<int>(draw_.between(today_year_ - kYearsBack + 1, today_year_));
        int m = static_cast<int>(draw_.between(1, 12));
        int d = static_cast<int>(draw_.between(1, 28));
        int letter_at = -1;
        const std::uint32_t kind = draw_.below(width == 8 ? 8 : width == 6 ? 4 : 3);
        switch (kind) {
        case 0: letter_at = static_cast<int>(draw_.below(static_cast<std::uint32_t>(width))); break;
        case 1: y = 2090 + static_cast<int>(draw_.below(10)); break;  // far future
        case 2: y = 1800 + static_cast<int>(draw_.below(100)); break;  // before 1900
        case 3: m = draw_.below(2) == 0 ? 13 : 0; break;
        case 4: m = 4; d = 31; break;
        case 5: m = 2; d = 30; break;
        case 6:  // 29 February of a common year
            m = 2;
            d = 29;
            while (is_leap(y)) --y;
            break;
        default: d = 0; break;
        }
        put_digits(p, 4, static_cast<unsigned>(y));
        if (width >= 6) put_digits(p + 4, 2, static_cast<unsigned>(m));
        if (width >= 8) put_digits(p + 6, 2, static_cast<unsigned>(d));
        if (letter_at >= 0) {
            // A letter in the month or day of a long date, else in the year.
            p[letter_at] = static_cast<char>('A' + draw_.below(26));
        }
    }

    Options opt_;
    Draw draw_;
    int today_year_ = 0;
    std::int64_t first_day_ = 0, last_day_ = 0;
    std::array<int, 60> county_codes_{};
    std::array<unsigned, 60> county_weights_{};
};

class Output {
public:
    Output() : buf_(1 << 20) {}
    ~Output() { flush(); }

    // Room for one line of at most `n` bytes.
    char* reserve(std::size_t n) {
        if (used_ + n > buf_.size()) flush();
        return buf_.data() + used_;
    }
    void commit(std::size_t n) { used_ += n; }
    void line(std::string_view s) {
        char* p = reserve(s.size() + 1);
        std::memcpy(p, s.data(), s.size());
        p[s.size()] = '\n';
        commit(s.size() + 1);
    }
    void flush() {
        if (used_ > 0 && std::fwrite(buf_.data(), 1, used_, stdout) != used_) {
            std::fprintf(stderr, "morvel-gen: write error\n");
            std::exit(1);
        }
        used_ = 0;
    }

private:
    std::vector<char> buf_;
    std::size_t used_ = 0;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: morvel-gen [--seed S] [--today YYYYMMDD] [--adversarial-amounts]"
                 " [--adversarial-dates] [--adversarial-fields] [--unlisted-codes] N > file\n");
    std::exit(2);
}

bool parse_number(const char* s, std::uint64_t& out) {
    if (s == nullptr || *s == '\0') return false;
    char* end = nullptr;
    out = std::strtoull(s, &end, 10);
    return *end == '\0' && *s != '-';
}

Options parse_options(int argc, char** argv) {
    Options o;
    bool have_n = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        std::uint64_t v = 0;
        if (a == "--seed") {
            if (!parse_number(i + 1 < argc ? argv[++i] : nullptr, o.seed)) usage();
        } else if (a == "--today") {
            if (!parse_number(i + 1 < argc ? argv[++i] : nullptr, v)) usage();
            const int y = static_cast<int>(v / 10000), m = static_cast<int>(v / 100 % 100),
                      d = static_cast<int>(v % 100);
            const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            if (y < 1900 + kYearsBack || y > 9999 || m < 1 || m > 12 || d < 1 ||
                d > mdays[m - 1] + (m == 2 && is_leap(y)))
                usage();
            o.today = static_cast<int>(v);
        } else if (a == "--adversarial-amounts") {
            o.adversarial_amounts = true;
        } else if (a == "--adversarial-dates") {
            o.adversarial_dates = true;
        } else if (a == "--adversarial-fields") {
            o.adversarial_fields = true;
        } else if (a == "--unlisted-codes") {
            o.unlisted_codes = true;
        } else if (!have_n && parse_number(argv[i], v)) {
            o.records = v;
            have_n = true;
        } else {
            usage();
        }
    }
    if (!have_n) usage();
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options opt = parse_options(argc, argv);
    const std::vector<Field> fc = build_layout(kFosterCare, kFosterCareLength);
    const std::vector<Field> ad = build_layout(kAdoption, kAdoptionLength);
    Generator gen(opt);
    Output out;

    const std::string period = std::string(kReportPeriod);
    const std::string state = std::string(kStateCode);
    out.line("@FOSTER CARE");
    out.line("FC EXTRACT STATE " + state + " PERIOD " + period + " RECORDS " +
             std::to_string(opt.records) + " SEED " + std::to_string(opt.seed));
    for (std::uint64_t i = 0; i < opt.records; ++i) {
        char* p = out.reserve(kFosterCareLength + 1);
        gen.write_record(p, fc, kFosterCareLength, true, i);
        out.commit(kFosterCareLength + 1);
    }
    const std::uint64_t adoptions = opt.records / 4;
    out.line("$ADOPTION");
    out.line("AD EXTRACT STATE " + state + " PERIOD " + period + " RECORDS " +
             std::to_string(adoptions) + " SEED " + std::to_string(opt.seed));
    for (std::uint64_t i = 0; i < adoptions; ++i) {
        char* p = out.reserve(kAdoptionLength + 1);
        gen.write_record(p, ad, kAdoptionLength, false, i);
        out.commit(kAdoptionLength + 1);
    }
    out.line("#END");
    out.flush();
    return std::fflush(stdout) == 0 ? 0 : 1;
}
