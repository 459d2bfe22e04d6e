// The store client against the store simulator with the credentials dialog
// as its prompt, on a private Xvfb: a refused log-in opens the dialog with
// the store's note as its second line and the stored user name filled in;
// new entries typed with xdotool become the client's credentials.
#include "DialogTestSupport.h"
#include "StoreSimSupport.h"

#include "downloader/CPasswordPrompt.h"
#include "downloader/CQuorvane.h"
#include "ui/controls/KvStatic.h"
#include "ui/edit/KvEditCtrl.h"

using namespace dialogtest;

namespace {

// Both tests drive one call of GetNewDownloads: the client is refused, CPasswordPrompt opens the
// dialog inside that call, and a callback registered beforehand plays the user. What the dialog
// returned is then judged by the client's own credentials.
class PasswordPromptXTest : public TypedDialogXTest
{
protected:
    void SetUp() override
    {
        TypedDialogXTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so its outcome has to
        // be asked for before the simulator is built on top of it.
        if (Stopped())
            return;
        ASSERT_TRUE(kvtest::MakeCertificates(m_certs, "/CN=Prompt Test CA")) << "openssl failed";
        setenv("KV_CA_BUNDLE", m_certs.File("ca.pem").c_str(), 1);
        kvtest::UnsetProxies();
        KvSetStoreAllowPlainHTTP(false);
        // The client reads its override file and the reader library from
        // the install folder the dialogs run from.
        const std::string install = ctltest::SharedInstall() + "/";
        // The error_code overload does not throw when the link already exists, as it may after an
        // earlier test: TearDown removes only the override file.
        std::error_code error;
        std::filesystem::create_symlink(std::string(KV_READER_LIB_DIR) + "libKvReader.so", install + "libKvReader.so",
                                        error);
        // Only alice has an open order, with a single track, so the one id expected after the
        // second log-in cannot come from bob's account.
        const std::string state =
            "{\"customers\": [{\"username\": \"alice\", \"password\": \"s3cret pass\"}, "
            "{\"username\": \"bob\", \"password\": \"bobpw\"}], \"orders\": [{\"id\": 11, \"customer\": \"alice\", "
            "\"open\": true, \"albums\": [{\"artist_name\": \"Artist\", \"tracks\": [{\"file\": \"t1.flac\", "
            "\"file_name\": \"Track 1\", \"format\": \"flac\", \"convert\": \"flac\", \"size\": 1000, "
            "\"duration\": \"1:00\"}]}]}]}";
        ASSERT_TRUE(m_sim.Start(m_certs, state)) << "store simulator did not start";
        // Written after Start, because the file carries the running simulator's BaseURL.
        kvtest::WriteFileAtomic(install + "Quorvane.xml",
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane>\n  <Token>" +
                                    storetest::Narrow(KvGetStoreSetting(KvStoreOverrideToken)) +
                                    "</Token>\n  <WebServiceURL>" + m_sim.BaseURL() +
                                    "</WebServiceURL>\n</Quorvane>\n");
    }
    void TearDown() override
    {
        m_sim.Stop();
        // The install folder is shared, so an override left here would point later tests at a
        // stopped simulator.
        std::filesystem::remove(ctltest::SharedInstall() + "/Quorvane.xml");
        TypedDialogXTest::TearDown();
    }

    kvtest::TempDir m_certs;
    storetest::StoreSim m_sim;
};

TEST_F(PasswordPromptXTest, RefusedLogInAsksAndTheNewEntriesLogIn)
{
    m_sim.SetControl("{\"error_text\": \"\"}");
    CPasswordPrompt prompt;
    CQuorvane client;
    client.SetPrompt(&prompt);
    client.SetCredentials(L"bob", L"wrong");
    std::string title, description, note, shownUser, shownPassword;
    // Must be registered before GetNewDownloads, which does not return until the dialog closes.
    // The texts are copied out here because the controls belong to the open dialog.
    WhenDialogShows([&](KvPasswordPopupWnd& p) {
        title = Utf8(p.GetWindowText());
        description = Utf8(p.descriptionStatic->GetWindowText());
        note = p.extraStatic.IsValid() ? Utf8(p.extraStatic->GetWindowText()) : "<none>";
        shownUser = Utf8(p.userNameEdit->GetWindowText());
        shownPassword = Utf8(p.passwordEdit->GetWindowText());
        // The store knows this customer: the second try gets the orders.
        m_sim.SetControl("{}");
        FocusedOn(p.userNameEdit);
        // Selects the filled-in "bob" so that typing replaces it; otherwise "alice" would be added
        // to the old name.
        XdotoolPumping({"key", "ctrl+a"});
        Type("alice");
        XdotoolPumping({"key", "Tab"});
        FocusedOn(p.passwordEdit);
        Type("s3cret pass");
        // Typed keys arrive as X events, so the click on OK waits until the field holds the whole
        // password and not just its first letters.
        PumpUntil([&] { return Utf8(p.passwordEdit->GetWindowText()) == "s3cret pass"; }, 3000);
        ClickControl(p.okButton);
    });
    KvNumberArray<int> ids;
    EXPECT_TRUE(client.GetNewDownloads(ids));
    EXPECT_EQ(1, m_dialogs);
    EXPECT_EQ("Quorvane Downloader", title);
    EXPECT_EQ("Please enter your Quorvane username and password.", description);
    EXPECT_EQ("There was a problem logging in.  Please try again later.", note);
    EXPECT_EQ("bob", shownUser);
    // The client held "wrong", yet the field opens empty: the stored password is not shown.
    EXPECT_EQ("", shownPassword);
    EXPECT_EQ("alice", Utf8(client.GetUserName()));
    EXPECT_EQ("s3cret pass", Utf8(client.GetPassword()));
    // Computed afresh from the new pair, so a hash kept from bob's log-in would fail here.
    EXPECT_EQ(Utf8(CQuorvane::ComputeAccountHash(L"alice", L"s3cret pass")), Utf8(client.GetAccountHash()));
    ASSERT_EQ(1, ids.GetCount());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PasswordPromptXTest, CancelTakesNothing)
{
    m_sim.SetControl("{\"error_text\": \"\"}");
    CPasswordPrompt prompt;
    CQuorvane client;
    client.SetPrompt(&prompt);
    client.SetCredentials(L"bob", L"wrong");
    WhenDialogShows([&](KvPasswordPopupWnd& p) {
        FocusedOn(p.userNameEdit);
        // Any text other than "bob" will do: if Cancel let the entry through, the user name
        // checked below would differ.
        Type("mallory");
        ClickControl(p.cancelButton);
    });
    KvNumberArray<int> ids;
    EXPECT_FALSE(client.GetNewDownloads(ids));
    // One dialog only: Cancel ends the call instead of asking again.
    EXPECT_EQ(1, m_dialogs);
    EXPECT_EQ("bob", Utf8(client.GetUserName()));
    EXPECT_EQ("wrong", Utf8(client.GetPassword()));
    EXPECT_TRUE(client.GetAccountHash().IsEmpty()) << "a cancelled prompt after a refusal forgets the hash";
}

} // namespace
