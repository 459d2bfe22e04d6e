/* Memory figures of a benchmark's process: fields of a /proc status file
 * and the reset of the peak resident set, so that the growth of the peak
 * over one piece of work can be read as VmHWM after it minus VmRSS before.
 * Plain C, for the benchmarks and their C peers alike. */
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* A field of a /proc status file in kB; -1 when it is not there. */
static inline long KvBenchStatusKb(const char* path, const char* field)
{
    FILE* f = fopen(path, "r");
    char line[256];
    long value = -1;
    const size_t n = strlen(field);
    if (!f)
        return -1;
    while (fgets(line, sizeof(line), f))
    {
        if (strncmp(line, field, n) == 0 && line[n] == ':')
        {
            value = atol(line + n + 1);
            break;
        }
    }
    fclose(f);
    return value;
}

/* Resets this process's peak resident set to its current one. */
static inline void KvBenchResetPeak(void)
{
    FILE* f = fopen("/proc/self/clear_refs", "w");
    if (f)
    {
        fputs("5", f);
        fclose(f);
    }
}
