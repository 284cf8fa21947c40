// The small files the judging reads whole: an earlier run's summary and a
// rules file, each refused with its own words when it cannot be read.
#pragma once

#include <string>

#include "platform/platform.h"

// What a file's refusal says when it cannot be opened, cannot be read, or
// is larger than `largest` bytes.
struct file_refusals {
  long long largest;
  const char* cannot_open;
  const char* cannot_read;
  const char* too_large;
};

// Reads the file `name` whole into *text (its identity into *identity when
// given): true, or false with the refusal's words in *why.
bool read_judged_file(const std::string& name, const file_refusals& refusals, std::string* text,
                      file_identity* identity, std::string* why);
