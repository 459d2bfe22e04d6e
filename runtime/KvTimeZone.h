// Time zones and the current time. The operations are members of KvDate
// (declared in KvDate.h, built in KvTimeZone.cpp); this header names the
// daylight-saving rules they take.
#pragma once

#include "runtime/KvDate.h"

// Rules of KvDate::IsDaylightSaving.
enum
{
    KvDaylightSavingLocal = 0,          // the process's time zone (localtime)
    KvDaylightSavingUnitedStates = 1,   // second Sunday of March 02:00 .. first Sunday of November 01:00
    KvDaylightSavingEuropeanUnion = 2   // last Sunday of March 02:00 .. last Sunday of October 01:00
};
