#include "run/command_line.h"

#include <string_view>
#include <vector>

#include "format/report_kind.h"
#include "platform/platform.h"
#include "run/console.h"
#include "run/run.h"
#include "text/console_text.h"
#include "text/messages.h"

#ifndef MORVEL_VERSION
// Has to be a string literal, since version_text joins it to the program name by placing the two
// literals side by side.
#define MORVEL_VERSION "unknown"
#endif

namespace {

const char usage_text[] =
    "Usage: morvel-freq [OPTION]... [INPUT [FOSTER_CARE_REPORT ADOPTION_REPORT]]\n"
    "Counts a MORVEL case data file and writes its foster care and adoption\n"
    "frequencies reports. The reference files elements_race and county_names\n"
    "are read from the working folder.\n"
    "\n"
    "With no file names the program asks for them at the console; with the\n"
    "three names it runs without asking. With the input's name alone it writes\n"
    "the reports beside the input, named as the input less its last extension\n"
    "followed by -foster-care.txt and -adoption.txt (state2024.txt gives\n"
    "state2024-foster-care.txt and state2024-adoption.txt), and takes the\n"
    "reference files from the working folder or, when elements_race is not\n"
    "there, from the input's folder, else from the program's folder, else\n"
    "from share/morvel-freq beside it (/usr/share/morvel-freq for\n"
    "/usr/bin/morvel-freq).\n"
    "\n"
    "  --invalid-list FILE  also write every invalid value with its line to FILE (CSV)\n"
    "  --tables FILE        also write every row of both reports to FILE (CSV)\n"
    "  --overview FILE      also write a one-page overview of both reports to FILE (HTML)\n"
    "  --summary FILE       also write the run's counts to FILE (JSON)\n"
    "  --compare PREVIOUS   compare the run with the summary PREVIOUS of an earlier\n"
    "                       run, in the outputs that show it: --changes, --overview,\n"
    "                       --summary and --rules\n"
    "  --changes FILE       also write what changed since PREVIOUS to FILE (CSV)\n"
    "  --history EARLIER    an earlier summary of the same state (give one for each\n"
    "                       period) for --overview, --trend and --rules\n"
    "  --trend FILE         also write each section's figures over the periods to\n"
    "                       FILE (CSV)\n"
    "  --rules FILE         judge the file by the rules in FILE (CSV) and give\n"
    "                       a verdict: PASS, WARN or FAIL\n"
    "  --verbose            say what was written and, when a reference file is\n"
    "                       missing, where it was looked for\n"
    "  --no-pause           never wait for Enter at the end (on Windows a run\n"
    "                       in a console window of its own waits)\n"
    "  -h, --help           show this text and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "Exit status: 0 when the run succeeds, 1 when it succeeds but a fail rule\n"
    "of --rules is broken, 255 when it fails, 2 for a wrong command line or\n"
    "rules file.\n";

// Options that take a value, and where the value goes.
struct value_option {
  const char* name;
  std::string run_options::*value;
};
const value_option value_options[] = {
    {"--invalid-list", &run_options::invalid_list_name},
    {"--tables", &run_options::tables_name},
    {"--overview", &run_options::overview_name},
    {"--summary", &run_options::summary_name},
    {"--compare", &run_options::compare_name},
    {"--changes", &run_options::changes_name},
    {"--trend", &run_options::trend_name},
    {"--rules", &run_options::rules_name},
};

// The outputs that show a comparison; --compare needs one of them.
struct comparison_output {
  const char* name;
  std::string run_options::*value;
};
const comparison_output comparison_outputs[] = {
    {"--changes", &run_options::changes_name},
    {"--overview", &run_options::overview_name},
    {"--summary", &run_options::summary_name},
    {"--rules", &run_options::rules_name},
};

// A usage problem of --compare and the outputs that show it; empty when
// there is none.
std::string find_comparison_problem(const run_options& options) {
  bool shown = false;
  std::string names;
  for (const comparison_output& output : comparison_outputs) {
    if (!(options.*(output.value)).empty()) shown = true;
    names += names.empty() ? "" : ", ";
    names += output.name;
  }
  if (!options.compare_name.empty() && !shown) return "option '--compare' needs an output that shows it (" + names + ")";
  if (!options.changes_name.empty() && options.compare_name.empty()) return "option '--changes' needs '--compare'";
  const bool history_shown = !options.overview_name.empty() || !options.trend_name.empty() || !options.rules_name.empty();
  if (!options.history_names.empty() && !history_shown)
    return "option '--history' needs an output that shows it (--overview, --trend, --rules)";
  if (!options.trend_name.empty() && options.history_names.empty()) return "option '--trend' needs '--history'";
  return {};
}

// The pointer leads into the static table, so it stays valid and parse_command_line can compare
// pointers to find an option given twice.
const value_option* find_value_option(std::string_view name) {
  for (const value_option& option : value_options)
    if (name == option.name) return &option;
  return nullptr;
}

// Options that take no value, and what each sets.
struct flag_option {
  const char* name;
  bool run_options::*flag;
};
const flag_option flag_options[] = {
    {"--help", &run_options::help},
    {"-h", &run_options::help},
    {"--version", &run_options::version},
    {"--verbose", &run_options::verbose},
    {"--no-pause", &run_options::no_pause},
};

const flag_option* find_flag_option(std::string_view name) {
  for (const flag_option& option : flag_options)
    if (name == option.name) return &option;
  return nullptr;
}

// Waits for the user to press Enter. After the three answers were asked for,
// the rest of the line holding the last one is passed over first.
void wait_for_enter(std::FILE* in, std::FILE* out, bool answers_asked) {
  write_console(out, "\n");
  write_console(out, message_text(message_id::press_enter));
  std::fflush(out);
  int c = 0;
  if (answers_asked)
    while (c != '\n' && c != EOF) c = std::fgetc(in);
  if (c == EOF) return;
  do {
    c = std::fgetc(in);
  } while (c != '\n' && c != EOF);
}

// A wrong command line or rules file: its problem and the hint; status 2.
int write_usage_problem(std::FILE* err, const std::string& problem) {
  write_console(err, join_texts({fill_message(message_id::usage_problem, {problem}), "\n",
                                 message_text(message_id::try_help), "\n"}));
  std::fflush(err);
  return 2;
}

}  // namespace

const char* version_text() { return "morvel-freq " MORVEL_VERSION; }
const char* version_number() { return MORVEL_VERSION; }

namespace {

// An option that takes a value (--name=VALUE or --name VALUE) at argv[*i]:
// its value into *options, *i past it. False with the problem.
bool read_value_option(int argc, const char* const* argv, int* i, std::vector<const value_option*>* seen,
                       run_options* options, std::string* problem) {
  const std::string_view arg = argv[*i];
  const size_t equals = arg.find('=');
  const std::string_view name = arg.substr(0, equals);
  const value_option* option = arg.rfind("--", 0) == 0 ? find_value_option(name) : nullptr;
  if (!option) {
    *problem = "unknown option '" + escape_control_characters(name) + "'";
    return false;
  }
  std::string value;
  if (equals != std::string_view::npos) {
    value = std::string(arg.substr(equals + 1));
  } else if (*i + 1 < argc) {
    value = argv[++*i];
  } else {
    *problem = "option '" + std::string(name) + "' needs a value";
    return false;
  }
  for (const value_option* s : *seen)
    if (s == option) {
      *problem = "option '" + std::string(name) + "' given twice";
      return false;
    }
  seen->push_back(option);
  if (value.empty()) {
    *problem = "option '" + std::string(name) + "' needs a file name";
    return false;
  }
  options->*(option->value) = value;
  return true;
}

// --history EARLIER (or --history=EARLIER) at argv[*i], which may be given
// again: its value added to the options' list, *i past it. False with the
// problem.
bool read_history_option(int argc, const char* const* argv, int* i, run_options* options, std::string* problem) {
  const std::string_view arg = argv[*i];
  std::string value;
  if (arg.size() > 9 && arg[9] == '=') {
    value = std::string(arg.substr(10));
  } else if (*i + 1 < argc) {
    value = argv[++*i];
  } else {
    *problem = "option '--history' needs a value";
    return false;
  }
  if (value.empty()) {
    *problem = "option '--history' needs a file name";
    return false;
  }
  options->history_names.push_back(value);
  return true;
}

// The file names given: none, the input's (the reports' made from it), or
// all three. False with the problem for any other number.
bool take_file_names(const std::vector<std::string>& names, run_options* options, std::string* problem) {
  if (names.size() == 2 || names.size() > 3) {
    *problem =
        "expected no file names, one (input) or three (input, foster care report, adoption report), got " +
        std::to_string(names.size());
    return false;
  }
  if (names.size() == 1) {
    options->names_given = true;
    options->names_made = true;
    options->input_name = names[0];
    make_report_names(names[0], &options->foster_care_name, &options->adoption_name);
  }
  if (names.size() == 3) {
    options->names_given = true;
    options->input_name = names[0];
    options->foster_care_name = names[1];
    options->adoption_name = names[2];
  }
  return true;
}

}  // namespace

bool parse_command_line(int argc, const char* const* argv, run_options* options, std::string* problem) {
  std::vector<std::string> names;
  std::vector<const value_option*> seen;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!options_ended && names_help_switch(arg)) {
      options->any_option = true;
      options->help = true;
      continue;
    }
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      names.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    options->any_option = true;
    if (const flag_option* flag = find_flag_option(arg)) {
      options->*(flag->flag) = true;
      continue;
    }
    if (arg == "--history" || arg.rfind("--history=", 0) == 0) {
      if (!read_history_option(argc, argv, &i, options, problem)) return false;
      continue;
    }
    if (!read_value_option(argc, argv, &i, &seen, options, problem)) return false;
  }
  *problem = find_comparison_problem(*options);
  if (!problem->empty()) return false;
  return take_file_names(names, options, problem);
}

void make_report_names(const std::string& input_name, std::string* foster_care_name, std::string* adoption_name) {
  std::string folder, last;
  split_file_name(input_name, &folder, &last);
  // The last extension is what follows the last dot of the last component;
  // a name that starts with its only dot (".data") has none.
  size_t dot = last.rfind('.');
  size_t stem_end = input_name.size() - last.size() + (dot == std::string::npos || dot == 0 ? last.size() : dot);
  std::string stem = input_name.substr(0, stem_end);
  *foster_care_name = stem + find_report_kind('F').name_end;
  *adoption_name = stem + find_report_kind('A').name_end;
}

int run_command_line(int argc, const char* const* argv, std::FILE* in, std::FILE* out, std::FILE* err) {
  run_options options;
  std::string problem;
  if (!parse_command_line(argc, argv, &options, &problem)) return write_usage_problem(err, problem);
  if (options.help) {
    write_console(out, usage_text);
    std::fflush(out);
    return 0;
  }
  if (options.version) {
    write_console(out, std::string(version_text()) + "\n");
    std::fflush(out);
    return 0;
  }
  // The rules are read and checked before any prompt and before anything
  // is opened: a rules file that cannot be used is a usage error.
  const bool comparing = !options.compare_name.empty();
  if (!options.rules_name.empty() && !read_rules_file(options.rules_name, comparing, !options.history_names.empty(), &options.rules, &problem))
    return write_usage_problem(err, problem);
  int status = run_morvel_with(options, in, out, err);
  // Any option (--no-pause among them) means a run that is not a double-click
  // or a drop.
  bool pause = !options.any_option && (!options.names_given || options.names_made) && console_window_is_own();
  if (pause) wait_for_enter(in, out, !options.names_given);
  return status;
}
