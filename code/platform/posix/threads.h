// Pure pieces of the POSIX platform layer, kept apart so that tests can run
// them with values the running system would never produce.
#pragma once

#include "foundation/base.h"

// ticks * 1000000 / frequency, exact for every 64-bit tick count.
u64 posix_ticks_to_microseconds(u64 ticks, u64 frequency);

// The cores a cgroup's cpu.max ("QUOTA PERIOD" or "max PERIOD") leaves of
// cores: the quota rounded up to whole cores, never more than cores.
u32 posix_quota_cores(Str cpu_max, u32 cores);

// The one-line form of an argument vector that the start-up grammar reads:
// the program name (quoted when it holds blanks), then the first argument in
// double quotes when it does not begin with "-", then, from the first
// argument that begins with "-", that argument and all after it joined by
// single spaces. Trailing spaces are dropped. A heap buffer the caller owns.
StrBuf posix_build_command_line(u64 count, const Str *arguments);
