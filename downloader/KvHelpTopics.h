// Help pages of the dialogs that carry a help topic number (-1: none).
// ShowHelpTopic opens the product's help in the desktop's browser: with the
// branded help edition its one page (Spanish or English by the user
// interface's language), otherwise the product definition's "Help"
// address, else its "Wiki" address with the topic's page name. Pages open
// only through OpenURLInBrowser (http, https and mailto, never a shell).
#pragma once

#include "core/KvString.h"

// True when a page was opened.
bool ShowHelpTopic(int topic);
// The "Help" address, else the "Wiki" address with "&command=" and the
// topic's page; true when a page was opened.
bool ShowWikiHelpTopic(int topic);
// The topic's page name; false when the topic has no page.
bool GetWikiHelpPage(int topic, KvString& page);
