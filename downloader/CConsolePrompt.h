// The credentials prompt of runs without a window: there is no one to ask,
// so the store's note goes to standard error and the prompt counts as
// cancelled, which ends the check.
#pragma once

#include "downloader/IStorePrompt.h"

#include <cstdio>

class CConsolePrompt : public IStorePrompt
{
public:
    explicit CConsolePrompt(const char* program) : m_program(program) {}

    int AskCredentials(const KvString&, const KvString&, const KvString& note, KvString&, KvString&) override
    {
        if (!note.IsEmpty())
            std::fprintf(stderr, "%s: %s\n", m_program, KvUTF8Text(note).GetText());
        return 2;
    }

private:
    const char* m_program;
};
