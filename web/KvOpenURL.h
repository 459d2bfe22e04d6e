// Opening web addresses with the desktop's default handler.
#pragma once

#include "core/KvString.h"

// Puts "http://" in front of a text without "://" (a "mailto:" address stays
// as it is) and hands it to xdg-open as one argument, never through a shell.
// Only http, https and mailto addresses are opened. The call does not wait
// for the handler; true when it was found and started.
bool OpenURLInBrowser(KvString url);

// There is no cookie store on this platform: both always fail.
bool GetCookie(const KvString& url, KvString& cookie);
bool SetCookie(const KvString& url, const KvString& cookie, int days);
