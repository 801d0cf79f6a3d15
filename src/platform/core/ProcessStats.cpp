/*
 * Multiplies the resident page count, the second field of /proc/self/statm, by the page size; an
 * unreadable or unparsable file gives 0.
 */
#include "platform/core/ProcessStats.h"

#include <cstdio>
#include <unistd.h>

namespace Skerrow {

double ProcessResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long size = 0, resident = 0;
    const int got = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    if (got != 2) return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

} // namespace Skerrow
