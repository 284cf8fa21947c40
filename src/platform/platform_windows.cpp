// The platform layer on Windows.
#include "platform/platform.h"

bool read_local_time(std::time_t now, std::tm* local) { return localtime_s(local, &now) == 0; }
