#include "run/command_line.h"

#include <string_view>
#include <vector>

#include "run/console.h"
#include "run/run.h"

#ifndef MORVEL_VERSION
#define MORVEL_VERSION "unknown"
#endif

namespace {

const char usage_text[] =
    "Usage: morvel-freq [OPTION]... [INPUT FOSTER_CARE_REPORT ADOPTION_REPORT]\n"
    "Counts a MORVEL case data file and writes its foster care and adoption\n"
    "frequencies reports. The reference files elements_race and county_names\n"
    "are read from the working folder.\n"
    "\n"
    "With no file names the program asks for them at the console; with the\n"
    "three names it runs without asking.\n"
    "\n"
    "  --invalid-list FILE  also write every invalid value with its line to FILE (CSV)\n"
    "  --tables FILE        also write every row of both reports to FILE (CSV)\n"
    "  --overview FILE      also write a one-page overview of both reports to FILE (HTML)\n"
    "  --help               show this text and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "Exit status: 0 when the run succeeds, 255 when it fails, 2 for a wrong\n"
    "command line.\n";

// Options that take a value, and where the value goes.
struct value_option {
  const char* name;
  std::string run_options::*value;
};
const value_option value_options[] = {
    {"--invalid-list", &run_options::invalid_list_name},
    {"--tables", &run_options::tables_name},
    {"--overview", &run_options::overview_name},
};

const value_option* find_value_option(std::string_view name) {
  for (const value_option& option : value_options)
    if (name == option.name) return &option;
  return nullptr;
}

}  // namespace

const char* version_text() { return "morvel-freq " MORVEL_VERSION; }

int parse_command_line(int argc, const char* const* argv, run_options* options, std::string* problem) {
  std::vector<std::string> names;
  std::vector<const value_option*> seen;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      names.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "--help") {
      options->help = true;
      continue;
    }
    if (arg == "--version") {
      options->version = true;
      continue;
    }
    size_t equals = arg.find('=');
    std::string_view name = arg.substr(0, equals);
    const value_option* option = arg.rfind("--", 0) == 0 ? find_value_option(name) : nullptr;
    if (!option) {
      *problem = "unknown option '" + std::string(name) + "'";
      return 0;
    }
    std::string value;
    if (equals != std::string_view::npos) {
      value = std::string(arg.substr(equals + 1));
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      *problem = "option '" + std::string(name) + "' needs a value";
      return 0;
    }
    for (const value_option* s : seen)
      if (s == option) {
        *problem = "option '" + std::string(name) + "' given twice";
        return 0;
      }
    seen.push_back(option);
    if (value.empty()) {
      *problem = "option '" + std::string(name) + "' needs a file name";
      return 0;
    }
    options->*(option->value) = value;
  }
  if (!names.empty() && names.size() != 3) {
    *problem = "expected no file names or three (input, foster care report, adoption report), got " +
               std::to_string(names.size());
    return 0;
  }
  if (names.size() == 3) {
    options->names_given = true;
    options->input_name = names[0];
    options->foster_care_name = names[1];
    options->adoption_name = names[2];
  }
  return 1;
}

int run_command_line(int argc, const char* const* argv, std::FILE* in, std::FILE* out, std::FILE* err) {
  run_options options;
  std::string problem;
  if (!parse_command_line(argc, argv, &options, &problem)) {
    write_console(err, "morvel-freq: " + problem + "\nTry 'morvel-freq --help'.\n");
    std::fflush(err);
    return 2;
  }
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
  return run_morvel_with(options, in, out, err);
}
