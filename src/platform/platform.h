// The platform layer: everything the program asks of the operating system.
// One header, a POSIX source and a Windows source, chosen by the build; the
// rest of the program is portable C++ and calls only what is declared here.
#pragma once

#include <ctime>

// The local time of `now`; false when the platform cannot convert it.
bool read_local_time(std::time_t now, std::tm* local);
