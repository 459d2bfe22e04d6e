#include "online/CLastFM.h"

#include "core/KvHash.h"
#include "online/CLastFMSubmitThread.h"
#include "online/KvOnlineSettings.h"
#include "runtime/KvFileCache.h"
#include "settings/KvOptionsKey.h"
#include "settings/KvSettingsDefaults.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"
#include "web/CFormData.h"
#include "web/CURLParameterMap.h"
#include "web/KvOpenURL.h"
#include "web/KvXMLDocument.h"

namespace {

const wchar_t* const PropertiesKey = L"Properties";
const wchar_t* const SessionKeyValue = L"Last.fm - Session Key";
const wchar_t* const UserNameValue = L"Last.fm - Username";
const wchar_t* const SubscriberValue = L"Last.fm - Subscriber";
const wchar_t* const ObsoleteTokenValue = L"Last.fm - Authorization Token";

// A value from the service as a part of a web-site address.
KvString Encoded(const KvString& text)
{
    KvString encoded(text);
    encoded.EncodeURL(L'%');
    return encoded;
}

} // namespace

CLastFM::CLastFM() : m_subscriber(false)
{
    m_loader.SetCancelFlagPointer(&m_cancel);
    KvOptionsKey key(PropertiesKey);
    key.DeleteValue(ObsoleteTokenValue);
}

CLastFM::~CLastFM()
{
    // The thread is stopped without the lock, so that a body waiting for it
    // can finish; it cancels its own transfer.
    CLastFMSubmitThread* thread;
    {
        KvMutexLock lock(m_lock);
        thread = m_submitThread.Detach();
    }
    delete thread;
    KvMutexLock lock(m_lock);
    m_submitQueue.RemoveAll(true);
}

KvString CLastFM::GetServiceURL()
{
    const KvString base = KvGetUsableOnlineSetting(KvOnlineLastFMServiceURL);
    return base.IsEmpty() ? base : base + L"/2.0/";
}

void CLastFM::Cancel(bool cancel)
{
    m_loader.Cancel(cancel);
}

// --- session ----------------------------------------------------------------------

void CLastFM::SetSession(bool save, const KvString& sessionKey, const KvString& userName, bool subscriber)
{
    {
        KvMutexLock lock(m_lock);
        m_sessionKey = sessionKey;
        m_userName = userName;
        m_subscriber = subscriber;
    }
    if (!save)
        return;
    KvOptionsKey key(PropertiesKey);
    key.WriteString(SessionKeyValue, sessionKey, 0, KvGetPassphrase(KvPassphraseServiceSession));
    key.WriteString(UserNameValue, userName);
    key.WriteInt(SubscriberValue, subscriber ? 1 : 0);
}

void CLastFM::ClearSession()
{
    KvMutexLock lock(m_lock);
    SetSession(true, KvString(), KvString(), false);
}

bool CLastFM::PerformRequest(const KvString& url, KvXMLDocument& reply, const CURLParameterMap* parameters,
                             CFileLoader* loader, int* errorCode)
{
    if (errorCode)
        *errorCode = -1;
    reply.SetDocumentText(nullptr);
    // The requests carry the key, the token, the session and signatures.
    if (!KvIsWebURL(url, false))
        return false;
    // Every request of the service carries the key; without a usable one
    // nothing is sent.
    if (parameters && parameters->Get(L"api_key").IsEmpty())
        return false;
    CFileLoader& transfer = loader ? *loader : m_loader;
    if (parameters)
    {
        CFormData form(false);
        for (int i = 0; i < parameters->GetCount(); ++i)
            form.AddField(parameters->GetName(i), parameters->GetValue(i));
        transfer.SetPostForm(form, false, true);
    }
    // A service error comes with an error status; its body tells the code.
    transfer.SetOption(L"SUCCEED_ON_ERROR", L"1");
    if (!transfer.LoadXML(KvFilename(url), reply))
        return false;
    int code;
    if (!ReadStatus(reply, code))
        return false;
    if (errorCode)
        *errorCode = code;
    // Invalid authentication token, invalid session key, token expired.
    if (code == 4 || code == 9 || code == 15)
        ClearSession();
    return true;
}

bool CLastFM::SignRequest(CURLParameterMap& parameters, const KvString& methodName)
{
    const KvString secret = KvGetUsableOnlineSetting(KvOnlineLastFMSecret);
    if (secret.IsEmpty())
        return false;
    CURLParameterMap signedPart(parameters);
    if (!methodName.IsEmpty())
        signedPart.Set(L"method", methodName);
    signedPart.Remove(L"format");
    signedPart.Remove(L"callback");
    signedPart.Remove(L"api_sig");
    KvStringArray names;
    signedPart.GetNames(names, false);
    // The service orders the names by their character codes.
    names.Sort(0);
    KvString text;
    for (int i = 0; i < names.GetCount(); ++i)
        text += names[i] + signedPart.Get(names[i]);
    text += secret;
    parameters.Set(L"api_sig", KvMD5TextDigestLower(text));
    return true;
}

KvString CLastFM::RequestToken()
{
    const KvString service = GetServiceURL();
    const KvString key = KvGetUsableOnlineSetting(KvOnlineLastFMKey);
    const KvString site = KvGetUsableOnlineSetting(KvOnlineLastFMSiteURL);
    // Without the page the user could not confirm anything.
    if (service.IsEmpty() || key.IsEmpty() || site.IsEmpty())
        return KvString();
    KvXMLDocument reply;
    if (!m_loader.LoadXML(KvFilename(service + L"?method=auth.getToken&api_key=" + key), reply))
        return KvString();
    const KvString token = ReadToken(reply);
    if (token.IsEmpty())
        return token;
    KvString page;
    page.Format(L"%s/api/auth?api_key=%s&token=%s", site, key, Encoded(token));
    OpenURLInBrowser(page);
    ShowMessageBox(L"Please authorize access to your Last.fm account using the web page that was launched, and "
                   L"then click 'OK' to continue.",
                   Translate(L"Information"), L"", 0, 0);
    return token;
}

bool CLastFM::EnsureSession(bool requireSubscriber, bool showMessage, bool allowAuthorisation)
{
    KvMutexLock lock(m_lock);
    if (m_sessionKey.IsEmpty())
    {
        KvOptionsKey key(PropertiesKey);
        const KvString sessionKey =
            key.ReadString(SessionKeyValue, L"", 0, KvGetPassphrase(KvPassphraseServiceSession));
        const KvString userName = key.ReadString(UserNameValue, L"");
        SetSession(false, sessionKey, userName, key.ReadInt(SubscriberValue, 0) != 0);
    }
    if (m_sessionKey.IsEmpty())
    {
        if (!allowAuthorisation)
            return false;
        const KvString token = RequestToken();
        if (!token.IsEmpty())
        {
            CURLParameterMap parameters;
            parameters.Set(L"method", L"auth.getSession");
            parameters.Set(L"token", token);
            parameters.Set(L"api_key", KvGetUsableOnlineSetting(KvOnlineLastFMKey));
            KvXMLDocument reply;
            KvString sessionKey, userName;
            bool subscriber = false;
            if (SignRequest(parameters, KvString()) &&
                PerformRequest(GetServiceURL(), reply, &parameters, &m_loader) &&
                ReadSession(reply, sessionKey, userName, subscriber))
                SetSession(true, sessionKey, userName, subscriber);
        }
    }
    if (m_sessionKey.IsEmpty())
        return false;
    if (!requireSubscriber || m_subscriber)
        return true;
    if (showMessage)
        ShowMessageBox(Translate(L"This feature is only available to Last.fm subscribers."), Translate(L"Information"),
                       L"", 0, 0);
    return false;
}

bool CLastFM::Authorize(bool forceNew)
{
    KvMutexLock lock(m_lock);
    if (forceNew)
        ClearSession();
    return EnsureSession(false, false, true);
}

bool CLastFM::GetUser(KvString& userName, bool& subscriber)
{
    KvMutexLock lock(m_lock);
    userName.Empty();
    subscriber = false;
    if (!EnsureSession(false, false, false))
        return false;
    userName = m_userName;
    subscriber = m_subscriber;
    return true;
}

bool CLastFM::IsSubscriber()
{
    KvString userName;
    bool subscriber = false;
    return GetUser(userName, subscriber) && subscriber;
}

// --- artist lookups ----------------------------------------------------------------

bool CLastFM::GetArtistImages(KvStringArray& urls, const KvString& artist, int32_t minimumArea)
{
    KvMutexLock lock(m_lock);
    CURLParameterMap parameters;
    parameters.Set(L"method", L"artist.getImages");
    parameters.Set(L"artist", artist);
    parameters.Set(L"limit", L"50");
    parameters.Set(L"order", L"popularity");
    parameters.Set(L"api_key", KvGetUsableOnlineSetting(KvOnlineLastFMKey));
    KvXMLDocument reply;
    if (PerformRequest(GetServiceURL(), reply, &parameters, &m_loader))
        ReadArtistImages(reply, urls, minimumArea);
    return true;
}

KvString CLastFM::GetSimilarArtistsCacheFolder()
{
    return KvFileSystem::GetDirectoryAppdata() + L"Cache/Last.fm Similar Artists/1/";
}

bool CLastFM::GetSimilarArtists(const KvString& artist, KvStringArray& names, bool* fromNetwork,
                                double minimumMatch)
{
    KvMutexLock lock(m_lock);
    names.RemoveAll(true);
    if (artist.IsEmpty())
    {
        if (fromNetwork)
            *fromNetwork = false;
        return false;
    }
    const KvFileCache cache(GetSimilarArtistsCacheFolder(), SimilarArtistsMaximumAge, L"xml");
    const uint64_t cacheKey = artist.GetHash64(true);
    KvXMLDocument reply;
    KvString path, cached;
    bool network = true;
    if (cache.Lookup(cacheKey, path, cached) && reply.SetDocument(cached))
    {
        int code;
        network = !ReadStatus(reply, code);
    }
    if (network)
    {
        CURLParameterMap parameters;
        parameters.Set(L"method", L"artist.getSimilar");
        parameters.Set(L"artist", artist);
        parameters.Set(L"limit", L"100");
        parameters.Set(L"api_key", KvGetUsableOnlineSetting(KvOnlineLastFMKey));
        PerformRequest(GetServiceURL(), reply, &parameters, &m_loader);
    }
    const bool found = ReadSimilarArtists(reply, names, minimumMatch);
    if (found && network)
        cache.Store(cacheKey, reply.GetDocumentText());
    if (fromNetwork)
        *fromNetwork = network;
    return found;
}
