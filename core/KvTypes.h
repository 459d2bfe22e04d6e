// Basic types shared by every subsystem.
#pragma once

#include <cstddef>
#include <cstdint>

// Marks the few entry points a deliverable exports; everything else is hidden.
#define KV_EXPORT __attribute__((visibility("default")))

// One character of the system's text: 32 bits on this target.
typedef wchar_t KvChar;
static_assert(sizeof(wchar_t) == 4, "the text type needs 32-bit wchar_t");

typedef unsigned char KvByte;

// Message parameters and pointers carried as numbers are pointer-wide.
typedef uintptr_t KvWParam;
typedef intptr_t KvLParam;
