// kvplugin-check: loads an input plug-in through the host functions, as the
// program does, and prints its registration answers; with a file, opens it
// through the plug-in's input source and file information, prints their
// answers and fields, seeks, writes the PCM out, sets fields and closes.
//
//   kvplugin-check PLUGIN [--configure]... [FILE [--value TYPE=TEXT]...
//                  [--value-after TYPE=TEXT]... [--reopen] [--seek MS] [--pcm OUT]
//                  [--set NAME=VALUE]...]
//
// --value sends SetValue to the input source before its Open, --value-after
// after it (the answers are then printed again); --reopen opens the file a
// second time and prints the answers again. The format record of GetInfo 30
// is printed field by field. --configure sends Command 1 (the settings
// dialog, shown modally on this thread) and prints the answer: to the
// registration input source without FILE, else to the opened one before it
// seeks and reads; given twice, the dialog is shown twice. With --pcm too, a
// new input source then reads the file again, so that both show whether the
// settings changed what they decode.
// PLUGIN must lie in the install folder's Plugins/ (QUORVANE_INSTALL_DIR),
// beside libKvTools.so and libKvReader.so. FILE may be an XMLFN text. Exit
// code 0 when everything asked for worked.
#include "app/CAudioInputPluginOwner.h"
#include "audioinfo/CWaveFormat.h"
#include "core/KvBuffer.h"
#include "settings/KvDllString.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"

#include "common/KvToolLibraries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

int ProgramHostId()
{
    return 1; // the main program's host id
}

std::string Utf8(const KvString& text)
{
    KvUTF8Text utf8(text);
    return std::string(utf8.GetText(), size_t(utf8.GetLength()));
}

KvString Wide(const char* text)
{
    return KvString::FromUTF8(text);
}

// Line breaks shown as "\n", so every answer stays on its line.
std::string OneLine(const KvString& text)
{
    std::string out;
    for (char c : Utf8(text))
    {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// The fields of a format record as a host reads them.
void PrintRecord(const KvBuffer& bytes)
{
    CWaveFormat f;
    std::memcpy(static_cast<void*>(&f), bytes.GetData(), sizeof(f));
    const CWaveFormatGUID& g = f.subFormat;
    std::printf("GetInfo 30 record: tag 0x%X, channels %u, rate %u, bytes/s %u, align %u, bits %u, valid %u, "
                "extra %u, mask 0x%X, subformat {%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}, flags 0x%X, "
                "speakers",
                unsigned(f.formatTag), unsigned(f.channels), unsigned(f.sampleRate), unsigned(f.avgBytesPerSec),
                unsigned(f.blockAlign), unsigned(f.bitsPerSample), unsigned(f.validBitsPerSample),
                unsigned(f.extensionSize), unsigned(f.channelMask), unsigned(g.data1), unsigned(g.data2),
                unsigned(g.data3), g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5],
                g.data4[6], g.data4[7], unsigned(f.sampleFlags));
    for (const CWaveFormatChannel& c : f.layout)
    {
        if (c.enabled)
            std::printf(" %d", int(c.speaker));
    }
    std::printf("\n");
}

void PrintInfo(IKvAudioInput& input, int type)
{
    KvString text;
    KvDllString out(text);
    if (input.GetInfo(type, out) != 0)
    {
        std::printf("GetInfo %d: not answered\n", type);
        return;
    }
    // The format record is shown by its size and fields, not as 30 lines of
    // base64.
    KvBuffer record;
    if (type == 30 && record.FromBase64(text))
    {
        std::printf("GetInfo %d: base64 of %lld bytes\n", type, (long long)record.GetLength());
        if (record.GetLength() == int64_t(sizeof(CWaveFormat)))
            PrintRecord(record);
    }
    else
        std::printf("GetInfo %d: %s\n", type, OneLine(text).c_str());
}

void PrintInfoBlock(IKvAudioInput& input)
{
    for (int type : {0, 1, 8, 9, 10, 12, 27, 28, 30})
        PrintInfo(input, type);
}

// "TYPE=TEXT" sent to the input source; false when the form is wrong.
bool SendValue(IKvAudioInput& input, const std::string& value)
{
    const size_t equals = value.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    const int type = std::atoi(value.substr(0, equals).c_str());
    const std::string text = value.substr(equals + 1);
    std::printf("SetValue %d %s: %d\n", type, text.c_str(), input.SetValue(type, Wide(text.c_str())));
    return true;
}

const wchar_t* const kFields[] = {L"Bitrate",     L"Duration",    L"Channels",
                                  L"Sample Rate", L"Bit Depth",   L"Compression",
                                  L"UITS Media Hash Byte Range", L"UITS Payload", L"Name",
                                  L"Artist",      L"Album",       L"Image File"};

struct Options
{
    const char* plugin = nullptr;
    const char* file = nullptr;
    const char* seek = nullptr;
    const char* pcm = nullptr;
    std::vector<std::string> sets;
    std::vector<std::string> values;
    std::vector<std::string> valuesAfter;
    bool reopen = false;
    int configure = 0;
};

int Usage()
{
    std::fprintf(stderr, "usage: kvplugin-check PLUGIN [--configure]... [FILE [--value TYPE=TEXT]...\n"
                         "                      [--value-after TYPE=TEXT]... [--reopen] [--seek MS] [--pcm OUT]\n"
                         "                      [--set NAME=VALUE]...]\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if ((arg == "--seek" || arg == "--pcm" || arg == "--set" || arg == "--value" || arg == "--value-after") &&
            i + 1 < argc)
        {
            const char* value = argv[++i];
            if (arg == "--seek")
                options.seek = value;
            else if (arg == "--pcm")
                options.pcm = value;
            else if (arg == "--set")
                options.sets.push_back(value);
            else if (arg == "--value")
                options.values.push_back(value);
            else
                options.valuesAfter.push_back(value);
        }
        else if (arg == "--reopen")
            options.reopen = true;
        else if (arg == "--configure")
            ++options.configure;
        else if (arg.compare(0, 2, "--") == 0)
            return false;
        else if (!options.plugin)
            options.plugin = argv[i];
        else if (!options.file)
            options.file = argv[i];
        else
            return false;
    }
    return options.plugin && (options.file || (!options.seek && !options.pcm && options.sets.empty() &&
                                               options.values.empty() && options.valuesAfter.empty() &&
                                               !options.reopen));
}

// Command 1 as often as asked; false unless every dialog was shown.
bool Configure(IKvAudioInput& input, int times)
{
    bool ok = true;
    for (int i = 0; i < times; ++i)
    {
        const int result = input.Command(1, 0, 0);
        std::printf("Command 1: %d\n", result);
        std::fflush(stdout);
        ok = result == 0 && ok;
    }
    return ok;
}

// All the PCM of the input source into the file (null: only counted).
bool WritePcm(IKvAudioInput& input, const char* path, const char* label)
{
    FILE* out = path ? std::fopen(path, "wb") : nullptr;
    if (path && !out)
    {
        std::printf("PCM: cannot write %s\n", path);
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(65536);
    long long total = 0;
    int got = 0;
    while ((got = input.Read(buffer.data(), int(buffer.size()))) > 0)
    {
        if (out && std::fwrite(buffer.data(), 1, size_t(got), out) != size_t(got))
            ok = false;
        total += got;
    }
    if (out && std::fclose(out) != 0)
        ok = false;
    std::printf("%s: %lld bytes, last read %d\n", label, total, got);
    return ok && got == 0;
}

// The input source's side: answers, seek, PCM. False when something failed.
bool CheckInput(KvLibrary& plugin, const Options& options)
{
    std::unique_ptr<IKvAudioInput> input(GetPluginInputSource(plugin));
    if (!input)
    {
        std::printf("input source: none\n");
        return false;
    }
    bool ok = true;
    for (const std::string& value : options.values)
        ok = SendValue(*input, value) && ok;
    const int opened = input->Open(Wide(options.file));
    std::printf("Open: %d\n", opened);
    if (opened != 0)
        return false;
    PrintInfoBlock(*input);
    if (!options.valuesAfter.empty())
    {
        for (const std::string& value : options.valuesAfter)
            ok = SendValue(*input, value) && ok;
        PrintInfoBlock(*input);
    }
    if (options.reopen)
    {
        const int again = input->Open(Wide(options.file));
        std::printf("Reopen: %d\n", again);
        if (again != 0)
            return false;
        PrintInfoBlock(*input);
    }
    ok = Configure(*input, options.configure) && ok;
    if (options.seek)
    {
        const int result = input->SetValue(3, Wide(options.seek));
        std::printf("SetValue 3 %s: %d\n", options.seek, result);
        ok = result == 0 && ok;
    }
    if (options.pcm)
    {
        ok = WritePcm(*input, options.pcm, "PCM") && ok;
        if (options.configure)
        {
            // A new input source reads the settings the dialog stored.
            std::unique_ptr<IKvAudioInput> fresh(GetPluginInputSource(plugin));
            const int again = fresh ? fresh->Open(Wide(options.file)) : -1;
            std::printf("New input source Open: %d\n", again);
            ok = again == 0 && WritePcm(*fresh, nullptr, "New input source PCM") && ok;
        }
    }
    return ok;
}

// The file information's side: fields, format text, changes, close.
bool CheckFileInfo(KvLibrary& plugin, const Options& options)
{
    std::unique_ptr<IKvAudioFileInfo> info(GetPluginFileInfo(plugin));
    if (!info)
    {
        std::printf("file information: none\n");
        return false;
    }
    const int opened = info->Open(Wide(options.file));
    std::printf("File information Open: %d\n", opened);
    if (opened == 0)
        return false;
    for (const wchar_t* name : kFields)
    {
        KvString text;
        KvDllString out(text);
        if (info->GetField(name, out) != 0)
            std::printf("Field %s: %s\n", Utf8(name).c_str(), OneLine(text).c_str());
    }
    KvString format;
    KvDllString formatOut(format);
    if (info->GetFormatText(formatOut) != 0)
        std::printf("Format text: %s\n", OneLine(format).c_str());
    bool ok = true;
    for (const std::string& set : options.sets)
    {
        const size_t equals = set.find('=');
        const std::string name = set.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : set.substr(equals + 1);
        const int result = info->SetField(Wide(name.c_str()), Wide(value.c_str()));
        std::printf("SetField %s: %d\n", name.c_str(), result);
        ok = ok && result != 0;
    }
    const int closed = info->Close();
    std::printf("Close: %d\n", closed);
    return ok && closed != 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return Usage();
    KvSetCurrentHostIdProc(&ProgramHostId);
    kvtool::UseBuildLibraries();
    // The plug-ins' objects get the tool library's owner object.
    if (!kvtool::LoadLibraryOrSay("kvplugin-check", KV_MODULE_TOOLS))
    {
        std::printf("libKvTools.so: not loaded from %s\n", Utf8(KvFileSystem::GetDirectoryInstall()).c_str());
        return 1;
    }
    KvLibrary plugin;
    if (!LoadPluginLibrary(plugin, Wide(options.plugin)))
    {
        std::printf("%s: not loaded (the host loads plug-ins from %sPlugins/ only)\n", options.plugin,
                    Utf8(KvFileSystem::GetDirectoryInstall()).c_str());
        return 1;
    }
    std::printf("plug-in: %s\nkind: %d\n", options.plugin, GetPluginKind(plugin));
    bool ok = true;
    {
        std::unique_ptr<IKvAudioInput> input(GetPluginInputSource(plugin));
        if (input)
        {
            for (int type : {2, 4, 24})
                PrintInfo(*input, type);
            if (!options.file)
                ok = Configure(*input, options.configure);
        }
        else
        {
            std::printf("input source: none\n");
            ok = false;
        }
    }
    if (ok && options.file)
    {
        std::printf("file: %s\n", options.file);
        ok = CheckInput(plugin, options);
        ok = CheckFileInfo(plugin, options) && ok;
    }
    UnloadPluginLibrary(plugin);
    return ok ? 0 : 1;
}
