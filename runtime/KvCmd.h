// The record that command targets queue and deliver.
#pragma once

#include <cstdint>

// A queued record, copied by value. The parameters are pointer-wide: the
// main-thread message manager keeps its callback object in param3.
struct KvCmd
{
    int command;      // for timer commands: 1 set, 2 kill
    intptr_t param1;  // timer id in a timer command
    intptr_t param2;  // interval (ms) in a set-timer command
    intptr_t param3;
    int internal;     // 1: a timer command queued by SetTimer/KillTimer
};

// The id reserved on every target for its pending records.
enum { KV_CMD_PENDING_TIMER = 23000 };
