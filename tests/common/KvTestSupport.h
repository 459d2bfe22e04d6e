// Helpers shared by the test programs: whole-file reads and writes, a
// throw-away folder, programs run with an argument vector (no shell), the
// port file of a local test server, a throw-away CA with a certificate
// for "localhost", and pictures written as PAM for ImageMagick. Compiled
// into the tests' support library (tests/common/CMakeLists.txt).
#pragma once

// Also what the test programs use beside these helpers (files, processes,
// the environment).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kvtest {

// A PAM file (P7, RGB_ALPHA) of 0xAARRGGBB pixels, width x height, row by
// row, for ImageMagick to turn into other formats with exact values.
std::string Pam(int width, int height, const std::vector<uint32_t>& argb);

std::string ReadFile(const std::string& path);

void WriteFile(const std::string& path, const std::string& data);

// Writes beside the file and renames it into place, so that a reader polling
// the file never sees half of it.
void WriteFileAtomic(const std::string& path, const std::string& data);

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> ListFolder(const std::string& folder);

// Removes a folder with all it holds.
void RemoveTree(const std::string& path);

// A folder under /tmp, removed with all it holds at the end.
class TempDir
{
public:
    explicit TempDir(const char* prefix = "kvtest");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Where a started program reads and writes: stdin from inFile when given;
// stdout to outFile when given, else dropped (or kept with keepOut); stderr
// to errFile when given, else dropped with quiet; run in cwd when given.
struct ProgramIO
{
    std::string outFile;
    bool quiet = false;
    std::string inFile;
    std::string cwd;
    bool keepOut = false;
    std::string errFile;
};

// Starts a program (no shell, looked up on PATH). The pid, or -1.
pid_t Spawn(const std::vector<std::string>& args, const ProgramIO& io = ProgramIO());

// Waits for a started program; its exit status, or -1.
int Wait(pid_t pid);

// Runs a program to its end; its exit status, or -1.
int RunProgram(const std::vector<std::string>& args, const ProgramIO& io = ProgramIO());

ProgramIO OutTo(const std::string& outFile, bool quiet = false);

ProgramIO InFolder(const std::string& cwd, const std::string& outFile = std::string());

// Runs a program to its end with stderr dropped; stdout to outFile when
// given, else dropped. Its exit status, or -1.
int RunQuiet(const std::vector<std::string>& args, const std::string& outFile = std::string());

// xdotool with the arguments; its exit status.
int Xdotool(const std::vector<std::string>& args);

// On a thread of its own: once a window of the title shows, focuses it and
// runs the steps (xdotool commands) until one fails; result gets the last
// exit status. For answering a modal dialog the test's thread runs.
std::thread AnswerWhenShown(const std::string& title, std::vector<std::vector<std::string>> steps,
                            std::atomic<int>& result);

// Runs a program to its end (no shell, looked up on PATH) with input on its
// stdin and gives what it printed on stdout; "<spawn failed>" when it did not
// start. The input is fed from a second thread so that a tool that answers
// while it reads cannot fill both pipes.
std::string RunOutput(const std::vector<std::string>& args, const std::string& input = std::string());

// Stops a started program with SIGTERM and reaps it; pid becomes -1.
void Stop(pid_t& pid);

// Waits (bounded) for a started server to write its port and a line break
// to portFile. The port, or 0 when it did not; pid becomes -1 when the
// server ended.
int WaitForPortFile(pid_t& pid, const std::string& portFile);

// Makes ca.pem (subject caSubject) and server.pem/server.key for host
// ("localhost" unless given) signed by it in folder d with openssl.
bool MakeCertificates(const TempDir& d, const std::string& caSubject, const std::string& host = "localhost");

// Keeps proxies of the machine out of the way of 127.0.0.1.
void UnsetProxies();

// Bytes as a wide string, one character a byte (ASCII and Latin-1 text).
std::wstring Wide(const std::string& text);

// A JSON string of UTF-8 text for the test tools' descriptions: quotes and
// backslashes escaped (the texts hold no control characters).
std::string JsonQuote(const std::string& text);

} // namespace kvtest
