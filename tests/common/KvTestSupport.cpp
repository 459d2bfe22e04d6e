// The shared test helpers of KvTestSupport.h.
#include "common/KvTestSupport.h"

namespace kvtest {

// Gives the test programs their files, throw-away folders and child processes. Spawn starts a
// program and returns a pid, which Wait, Stop or WaitForPortFile reaps; RunQuiet and Xdotool are
// layers over Spawn and Wait, while RunOutput spawns by itself because it needs a pipe at both
// ends. A program that does not start is reported by value, as -1 or a text in angle brackets.
std::string Pam(int width, int height, const std::vector<uint32_t>& argb)
{
    std::string out = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                      "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (uint32_t p : argb)
    {
        // The pixel holds alpha in its top byte, but RGB_ALPHA wants it last: 0x80FF4020 is
        // written as FF 40 20 80.
        out += char(p >> 16);
        out += char(p >> 8);
        out += char(p);
        out += char(p >> 24);
    }
    return out;
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, which WaitForPortFile counts on while
    // the port file does not exist yet.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

void WriteFileAtomic(const std::string& path, const std::string& data)
{
    const std::string temp = path + ".tmp";
    WriteFile(temp, data);
    // WriteFile has closed its stream by now, so the data is handed over before the rename. The
    // temporary name lies in the same folder, which lets the rename replace the target in one
    // step.
    std::rename(temp.c_str(), path.c_str());
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str()))
    {
        while (dirent* e = readdir(d))
        {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    // readdir gives names in no set order; sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveTree(const std::string& path)
{
    struct Remover
    {
        static int Remove(const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }
    };
    // FTW_DEPTH visits a folder after its contents, since remove() takes only empty folders.
    // FTW_PHYS does not follow symlinks, so a linked folder loses its link and keeps its target's
    // files.
    if (!path.empty())
        nftw(path.c_str(), &Remover::Remove, 16, FTW_DEPTH | FTW_PHYS);
}

TempDir::TempDir(const char* prefix)
{
    std::string name = std::string("/tmp/") + prefix + "-XXXXXX";
    // mkdtemp fills in the X characters inside name itself and returns that buffer, or null on
    // failure. The path is then empty, and RemoveTree skips it.
    const char* made = mkdtemp(&name[0]);
    m_path = made ? made : "";
}

TempDir::~TempDir()
{
    RemoveTree(m_path);
}

pid_t Spawn(const std::vector<std::string>& args, const ProgramIO& io)
{
    if (args.empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child in the order they are added, so relative inFile, outFile and
    // errFile names are resolved inside cwd.
    if (!io.cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, io.cwd.c_str());
    if (!io.inFile.empty())
        posix_spawn_file_actions_addopen(&actions, 0, io.inFile.c_str(), O_RDONLY, 0);
    if (!io.outFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, io.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else if (!io.keepOut)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!io.errFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, io.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else if (io.quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int Wait(pid_t pid)
{
    if (pid < 0)
        return -1;
    int status = 0;
    // A program ended by a signal has no exit status and also gives -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int RunProgram(const std::vector<std::string>& args, const ProgramIO& io)
{
    return Wait(Spawn(args, io));
}

ProgramIO OutTo(const std::string& outFile, bool quiet)
{
    ProgramIO io;
    io.outFile = outFile;
    io.quiet = quiet;
    return io;
}

ProgramIO InFolder(const std::string& cwd, const std::string& outFile)
{
    ProgramIO io;
    io.cwd = cwd;
    io.outFile = outFile;
    return io;
}

int RunQuiet(const std::vector<std::string>& args, const std::string& outFile)
{
    return RunProgram(args, OutTo(outFile, true));
}

int Xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    return RunQuiet(all);
}

std::thread AnswerWhenShown(const std::string& title, std::vector<std::vector<std::string>> steps,
                                   std::atomic<int>& result)
{
    // The title and steps are copied into the thread, but result is held by reference and must
    // live until the thread is joined.
    return std::thread([title, steps, &result] {
        // The search blocks until a visible window matches, and the chained windowfocus acts on
        // the window it found. The title stands in a regular expression, anchored to match the
        // whole name.
        int status = Xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$", "windowfocus",
                              "--sync", "sleep", "0.5"});
        for (const std::vector<std::string>& step : steps)
        {
            if (status == 0)
                status = Xdotool(step);
        }
        result = status;
    });
}

std::string RunOutput(const std::vector<std::string>& args, const std::string& input)
{
    if (args.empty())
        return "<spawn failed>";
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int out[2], in[2];
    if (pipe(out) != 0)
        return "<pipe failed>";
    if (pipe(in) != 0)
    {
        close(out[0]);
        close(out[1]);
        return "<pipe failed>";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    // The child drops its copies of the parent's ends; while it held in[1] itself, its stdin would
    // never reach end of file.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends too: with out[1] open here, the read loop below would
    // never see the output end.
    close(out[1]);
    close(in[0]);
    std::thread feeder([&] {
        size_t done = 0;
        while (rc == 0 && done < input.size())
        {
            const ssize_t n = write(in[1], input.data() + done, input.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        // Closing the pipe tells the child that its input is over.
        close(in[1]);
    });
    std::string text;
    char buf[4096];
    ssize_t n;
    while (rc == 0 && (n = read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(out[0]);
    // The feeder uses this function's locals by reference, so it is joined before they go.
    feeder.join();
    if (rc == 0)
        waitpid(pid, nullptr, 0);
    return rc == 0 ? text : "<spawn failed>";
}

void Stop(pid_t& pid)
{
    if (pid > 0)
    {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        // Marks the process as reaped, so a second Stop does nothing.
        pid = -1;
    }
}

int WaitForPortFile(pid_t& pid, const std::string& portFile)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline)
    {
        const std::string text = ReadFile(portFile);
        // The line break marks the number as complete: "80" may be the start of "8080" and is
        // polled again.
        if (!text.empty() && text.back() == '\n')
        {
            const int port = std::atoi(text.c_str());
            return port > 0 ? port : 0;
        }
        int status = 0;
        // With WNOHANG this returns 0 while the server runs. Once it has ended it is reaped here,
        // and pid becomes -1 so that a later Stop does not signal a stale pid.
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            pid = -1;
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

bool MakeCertificates(const TempDir& d, const std::string& caSubject, const std::string& host)
{
    WriteFile(d.File("server.cnf"),
              "subjectAltName=DNS:" + host + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    // The steps build on each other: the CA key and certificate, the server key and request, then
    // the CA's signature on that request. The first failure stops the chain.
    return RunQuiet({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d.File("ca.key"), "-out",
                       d.File("ca.pem"), "-days", "2", "-subj", caSubject, "-addext",
                       "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) == 0 &&
           RunQuiet({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", d.File("server.key"), "-out",
                       d.File("server.csr"), "-subj", "/CN=" + host}) == 0 &&
           RunQuiet({"openssl", "x509", "-req", "-in", d.File("server.csr"), "-CA", d.File("ca.pem"), "-CAkey",
                       d.File("ca.key"), "-CAcreateserial", "-out", d.File("server.pem"), "-days", "2", "-extfile",
                       d.File("server.cnf")}) == 0;
}

void UnsetProxies()
{
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::string JsonQuote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        // Text a"b comes out as "a\"b", outer quotes included.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace kvtest
