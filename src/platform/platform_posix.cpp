// The platform layer on POSIX systems.
#include "platform/platform.h"

bool read_local_time(std::time_t now, std::tm* local) { return localtime_r(&now, local) != nullptr; }
