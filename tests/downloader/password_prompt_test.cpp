// The credentials dialog as the store client's prompt without a display:
// the dialog cannot be shown, the prompt answers -1 and the client takes
// nothing, against the store simulator.
#include "StoreSimSupport.h"

#include "downloader/CPasswordPrompt.h"
#include "downloader/CQuorvane.h"

using namespace storetest;

namespace {

class PasswordPromptTest : public HeadlessStoreSimFixture
{
};

TEST_F(PasswordPromptTest, WithoutADisplayNothingIsTaken)
{
    CPasswordPrompt prompt;
    KvString user = L"bob", password = L"given";
    EXPECT_EQ(-1, prompt.AskCredentials(L"Quorvane Downloader", L"Please enter your Quorvane username and password.",
                                        L"A note", user, password));
    EXPECT_EQ("bob", Narrow(user));
    EXPECT_EQ("given", Narrow(password));

    // The client's refused log-in asks; the answer -1 changes no credential.
    ASSERT_TRUE(m_sim.Start(*s_certs, "{\"customers\": [{\"username\": \"bob\", \"password\": \"bobpw\"}], "
                                      "\"orders\": []}"));
    WriteOverride(m_install, Narrow(KvGetStoreSetting(KvStoreOverrideToken)), m_sim.BaseURL());
    CQuorvane client;
    client.SetPrompt(&prompt);
    client.SetCredentials(L"bob", L"wrong");
    KvNumberArray<int> ids;
    EXPECT_FALSE(client.GetNewDownloads(ids));
    EXPECT_EQ("bob", Narrow(client.GetUserName()));
    EXPECT_EQ("wrong", Narrow(client.GetPassword()));
    EXPECT_EQ(1u, m_sim.Requests("openOrders.php").size());
}

} // namespace
