// What the store client needs from the window side: the modal credentials
// prompt, and the saved account of the download options. The download
// window supplies both; tests and tools supply their own.
#pragma once

#include "core/KvString.h"

class IStorePrompt
{
public:
    virtual ~IStorePrompt() {}

    // Shows the modal credentials prompt (no owner window) with the title,
    // the prompt text and the note (empty or an error text); userName and
    // password come in filled (the password mostly empty) and both go out
    // as entered. 1 for OK, anything else
    // for cancel. Called on the UI thread only.
    virtual int AskCredentials(const KvString& title, const KvString& prompt, const KvString& note,
                               KvString& userName, KvString& password) = 0;
};

// The account part of the download options.
class IStoreAccountOptions
{
public:
    virtual ~IStoreAccountOptions() {}

    virtual KvString GetUsername() const = 0;
    virtual KvString GetPassword() const = 0;
    virtual void SetUsername(const KvString& userName) = 0;
    virtual void SetPassword(const KvString& password) = 0;
    // Writes the options to the settings.
    virtual bool Save() = 0;
};
