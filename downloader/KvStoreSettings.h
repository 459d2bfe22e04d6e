// The store values the program does not hard-code at its call sites: the
// store's host name, the token an override file must carry, the secret
// mixed into the completion digest (shared with the store) and the page of
// the branded help edition, and the download window's two links with the
// maker's site name. Each has a
// built-in default that the program's configuration or a test may replace.
#pragma once

#include "core/KvString.h"

enum KvStoreSettingId
{
    // Host of the default web-service URL.
    KvStoreHostName = 0,
    // 8 characters; the override file's "Token" must match it, ignoring case.
    KvStoreOverrideToken = 1,
    // 31 characters; first part of the completion digest.
    KvStoreServiceSecret = 2,
    // The one help page of the branded help edition (English; the Spanish
    // page drops the "_en-US" before ".aspx").
    KvStoreBrandedHelpPage = 3,
    // The download window's "Help / FAQ" link.
    KvStoreHelpPageURL = 4,
    // The download window's about link: the maker's page about this program.
    KvStoreAboutPageURL = 5,
    // The maker's web-site name in the about link's tooltip.
    KvStoreMakerSiteName = 6,
    KvStoreSettingCount = 7
};

// The configured value, else the default; empty for an unknown id.
KvString KvGetStoreSetting(int id);
KvString KvGetDefaultStoreSetting(int id);
// Null or empty goes back to the default. False for an unknown id.
bool KvSetStoreSetting(int id, const wchar_t* value);

// Whether an override file may point the client at a plain http:// web
// service. Off unless a test turns it on; https is always accepted.
void KvSetStoreAllowPlainHTTP(bool allow);
bool KvGetStoreAllowPlainHTTP();
