/*
 * Keeps the built-in texts in a table behind one shared holder; the three functions pass their id
 * straight to it.
 */
#include "settings/KvSettingsDefaults.h"

#include "settings/KvDefaultedValues.h"

namespace {

// A text's position is its id, so the order must follow KvPassphraseId: index 3 is
// KvPassphraseUITSKey.
const wchar_t* const s_defaults[KvPassphraseCount] = {
    L"Vq7#Lr2!Xw", // store password
    L"Rk4%",       // release channel password
    L"Sm9&Tz3",    // service session key
    L"Plum Harbor Violet Crane",
    L"Ow5!Gk8#Ne", // masked settings-page values
};

KvDefaultedValues<KvPassphraseCount> s_values(s_defaults);

} // namespace

KvString KvGetDefaultPassphrase(int id)
{
    return s_values.GetDefault(id);
}

KvString KvGetPassphrase(int id)
{
    return s_values.Get(id);
}

bool KvSetPassphrase(int id, const wchar_t* passphrase)
{
    return s_values.Set(id, passphrase);
}
