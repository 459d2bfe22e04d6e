// Starting programs: always with an argument vector, never through a shell.
#pragma once

#include "core/KvString.h"

// Starts program with parameters as its one argument (none when parameters is
// empty), waits for it and answers true when it ended with status 0. options
// are not used on this platform. status, when given, receives the exit status
// (128 + the signal number when a signal ended it, -1 when nothing ran).
// Logs "Filename: %s / Parameters: %s" first.
bool RunProgram(const wchar_t* program, const wchar_t* parameters, int options = 0, int* status = nullptr);

// Starts the program's own executable; on this platform its path is not
// known, so nothing starts and the answer is false.
bool RunOwnProgram(const wchar_t* parameters, bool wait);

// Starts program with the given argument vector (argv[0] included, null
// terminated) and waits; the same status rules as RunProgram. The program is
// looked up on PATH when it holds no "/". quietOutput sends its standard
// output to /dev/null.
bool RunProgramArgs(const wchar_t* const* argv, int* status = nullptr, bool quietOutput = false);

// As RunProgramArgs, collecting what the program writes to its standard
// output (read as UTF-8; only the first maxOutputBytes are kept, the rest is
// read and dropped). Its standard error goes to /dev/null. True when it
// ended with status 0; output holds what it wrote in any case.
bool RunProgramArgsWithOutput(const wchar_t* const* argv, KvString& output, int* status = nullptr,
                              int maxOutputBytes = 65536);

// The desktop handler "xdg-open" with one argument, waited for; true when it
// could be started and waited for (its exit status is not looked at).
bool KvRunDesktopOpener(const wchar_t* target);
// Opens a local data file with its desktop handler (never executes it).
bool KvOpenFile(const wchar_t* path);
// Opens a folder in the file manager as a percent-encoded "file://" URL.
bool KvOpenFolder(const wchar_t* folder);
// Opens an outside link; only http, https and mailto links are opened.
bool KvOpenURL(const wchar_t* url);

// "cp -R", "mv" and "rm -rf" over absolute paths, each waited for; true when
// the command ended with status 0. Empty and relative paths and "/" are
// refused, and so are paths with ".." parts.
bool KvCopyWithCommand(const wchar_t* from, const wchar_t* to);
bool KvMoveWithCommand(const wchar_t* from, const wchar_t* to);
bool KvRemoveTreeWithCommand(const wchar_t* path);
