// The downloader program's entry: the one application object and main.
#include "downloader/CQuorvaneDownloader.h"

#include "core/KvString.h"

namespace {

// Built before main runs; its KvApp part makes it the current application.
CQuorvaneDownloader g_application;

} // namespace

int main(int argc, char** argv)
{
    KvApp* app = KvApp::GetCurrentApp();
    if (!app)
        return 0;
    KvStringArray& arguments = app->GetArguments();
    for (int i = 1; i < argc; ++i)
    {
        KvString argument;
        argument.SetUTF8(argv[i]);
        arguments.Add(argument);
    }
    return app->Run(1, 0, 1);
}
