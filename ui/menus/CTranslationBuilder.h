// The translation builder: fills a language's "Language.txt" by asking the
// web translation service for every phrase whose translation line still
// reads "#!", one synchronous request per phrase on the calling (UI)
// thread, while a cancellable wait window shows the progress.
//
// A new language starts as a copy of the English list (every phrase followed
// by "#!"); an existing one is updated after a Yes/No question. The file is
// rewritten at the end, cancelled or not, as UTF-8 with a byte-order mark
// and CR LF line ends, and the language becomes the current one.
//
// Format codes of a phrase travel as tokens ("%d" as "abugadodob", ...) so
// that the service leaves them alone; the reply's tokens become format codes
// again whatever their case.
#pragma once

#include "core/KvString.h"
#include "core/KvStringArray.h"

class ITranslationHelper;
class IKvWaitMessage;

class CTranslationBuilder
{
public:
    enum { WaitDelayMs = 500 };

    // The service is not owned.
    explicit CTranslationBuilder(ITranslationHelper* service) : m_service(service) {}

    // Creates or updates the translation of the named language through the
    // service's language code. False when the name cannot be a language
    // folder or the user declines to update an existing translation;
    // otherwise the file is written and selected, and the answer is true.
    bool Build(const KvString& name, const KvString& code);

    // Translates every line pair whose translation reads "#!" (any case),
    // the walk stopping when the wait window (optional) was cancelled.
    // Comment lines ('#') and blank lines are passed over alone.
    void TranslateLines(KvStringArray& lines, const KvString& code, IKvWaitMessage* wait);

    // One phrase through the service: its translation, "#!" when the request
    // fails or the reply holds none.
    KvString TranslatePhrase(const KvString& phrase, const KvString& code);

    // The address of the service's page for one phrase.
    static KvString RequestURL(const KvString& phrase, const KvString& code);
    // Each format code of the phrase replaced by its token.
    static KvString ProtectFormatCodes(const KvString& phrase);
    // The translation a reply page holds: its pieces joined, the tokens back
    // as format codes, kept on one line and trimmed; empty when there is none.
    static KvString ParseReply(const KvString& reply);
    // The service's installed language names in its order; *current (when
    // asked) gets the index of the current one or -1.
    static KvStringArray GetLanguageNames(ITranslationHelper* service, int* current);
    // Whether a name can be a folder inside the languages folder: not empty,
    // no control character, no '/', neither "." nor "..".
    static bool IsValidLanguageName(const KvString& name);

private:
    ITranslationHelper* m_service;  // not owned
};
