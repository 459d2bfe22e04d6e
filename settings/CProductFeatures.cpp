/*
 * Decides which product features are on and which commands follow from them. A static table gives
 * each feature a name, a key and flag bits; GetFeatureInfo combines these with the product base
 * into a default, and IsEnabled lets the product document and then the user's stored choice change
 * it. Answers are cached under a lock, and SetEnabled drops the entry of the feature it is asked
 * to change. GetFeatureInfo and IsEnabled call each other for features whose default follows
 * another one, so the lock must be re-entrant. Command questions go through one switch that works
 * with or without the table.
 */
#include "settings/CProductFeatures.h"

#include "settings/CProductInfo.h"
#include "settings/KvOptionsKey.h"

#include <cwctype>

namespace {

struct FeatureRow
{
    // Index into FeatureTable, so it must be at least 0, below PD_FEATURE_COUNT and used once; of
    // two equal numbers the later row would win. The lists below and the command switch use the
    // same numbers.
    int number;
    // Names the feature both in the product document and in the stored options. A changed key
    // loses the link to choices already saved under the old one.
    const wchar_t* key;
    // Fixed display text; with a string id a "%s" in it takes that string.
    const wchar_t* displayName;
    // Product string whose translated text is (or fills) the display name; -1 none.
    int stringId;
};

// The order of rows has no effect, as each goes to the slot of its number. Numbers may be left
// out: 38, 45 and 46 have no row, so GetFeatureInfo returns false for them, with an empty key and
// a default of off.
const FeatureRow kRows[] = {
    {0, L"Experimental", L"Experimental Features", -1},
    {1, L"TVTuner", L"TV", -1},
    {2, L"Podcasts", nullptr, PD_STRING_PODCASTS},
    {3, L"MyComputer", nullptr, PD_STRING_MY_COMPUTER},
    {4, L"WebMedia", nullptr, PD_STRING_WEB_MEDIA},
    {5, L"AccessControl", L"Access Control", -1},
    {6, L"PartyMode", L"Party Mode", -1},
    {7, L"SplitView", L"Split View", -1},
    {8, L"SlimMode", L"Slim View", -1},
    {9, L"MiniMode", nullptr, PD_STRING_MODE_MINI},
    {10, L"DisplayMode", nullptr, PD_STRING_MODE_DISPLAY},
    {11, L"Hairstyle", nullptr, PD_STRING_MODE_SPECTAVUE},
    {12, L"CoverMode", nullptr, PD_STRING_MODE_COVER},
    {13, L"QuickPlay", L"Quick Play", -1},
    {14, L"Menu_Tools_SendTo", L"Send To", -1},
    {15, L"ShowStartInTree", L"Show %s in Tree", PD_STRING_START},
    {16, L"RemoteControl", L"Remote Control", -1},
    {17, L"FTPUpload", L"FTP Upload", -1},
    {18, L"MediaModeImages", L"Image Support", -1},
    {19, L"MediaModeVideo", L"Video Support", -1},
    {20, L"MediaModeData", L"Data Support", -1},
    {21, L"MultiZoneSupport", L"Multiple Zone Support", -1},
    {22, L"AudioEditorTool", L"Media Editor", -1},
    {23, L"ImageEditorTool", L"Image Editor", -1},
    {24, L"CDLabelerTool", L"CD Labeler", -1},
    {25, L"SchedulerTool", L"Scheduler", -1},
    {26, L"LibraryServer", L"Library Server", -1},
    {27, L"TiVoServer", L"TiVo Server", -1},
    {28, L"Burning", L"Burning", -1},
    {29, L"AW_Ripping", L"Action Window Ripping", -1},
    {30, L"AW_Burn", L"Action Window Burn", -1},
    {31, L"AW_Sync", L"Action Window Sync", -1},
    {32, L"AW_Tag", L"Action Window Tag", -1},
    {33, L"Visualization2D", L"Visualizations", -1},
    {34, L"Visualization3D", L"3D Visualizations", -1},
    {35, L"VisualizationTrackInfo", L"Track Info Visualization", -1},
    {36, L"PhotoPrintWizard", L"Photo Printing", -1},
    {37, L"AudibleSupport", L"Audible Support", -1},
    {39, L"CDRipping", L"CD Ripping", -1},
    {40, L"DVDRipping", L"DVD Ripping", -1},
    {41, L"Recording", L"Recording", -1},
    {42, L"StockStandardViewSkins", L"Stock Standard View Skins", -1},
    {43, L"StockMiniViewSkins", L"Stock Mini View Skins", -1},
    {44, L"StockSpectavueSkins", L"Stock Spectavue Skins", -1},
    {47, L"QuickSearch", L"Quick Search", -1},
    {48, L"AddEditViewSchemes", L"Edit View Schemes", -1},
    {49, L"LibraryManager", L"Library Manager", -1},
    {50, L"AccessToVivarazi", L"Access To Vivarazi", -1},
    {51, L"AccessToWiki", L"Access To Wiki", -1},
    {52, L"GetCoverArtOnline", L"Get Cover Art Online", -1},
    {53, L"TreeFavorites", L"Tree Favorites", -1},
    {54, L"OptionFeatures", L"Option Features", -1},
    {55, L"OptionStartupMode", L"Option Startup Mode", -1},
    {56, L"OptionStartupLocation", L"Option Startup Location", -1},
    {57, L"OptionStartupSplash", L"Option Startup Splash", -1},
    {58, L"SplashScreen", L"Splash Screen", -1},
    {59, L"Installer_SkinSelector", L"Installer Skin Selector", -1},
    {60, L"Installer_RequireWMInstall", L"Require Windows Media Install", -1},
    {61, L"PlayingNow", L"Playing Now", -1},
    {62, L"ServicesAndPlugins", L"Services & Plugins", -1},
    {63, L"InterfacePlugins", L"Interface Plugins", -1},
    {64, L"SkinManager", L"Skin Manager", -1},
    {65, L"StockSmartlists", L"Stock Smartlists", -1},
    {66, L"RecentlyImported", L"Recently Imported", -1},
    {67, L"RecentlyRipped", L"Recently Ripped", -1},
    {68, L"RecentlyPN", L"Recent Playing Nows", -1},
    {69, L"PurchasedPlaylist", L"Show Purchased Smartlist", -1},
    {70, L"DisplaySortingOrder", L"List Show Sorting Order", -1},
    {71, L"ListColumnZeroImage", L"List Show Column Zero Image", -1},
    {72, L"DSPEqualizer", L"Equalizer DSP", -1},
    {73, L"DSPEffects", L"Effects DSP", -1},
    {74, L"DSPReplayGain", L"Replay Gain DSP", -1},
    {75, L"DSPOutputFormat", L"Output Format DSP", -1},
    {76, L"DSPTempoPitch", L"Tempo & Pitch DSP", -1},
    {77, L"DSPHeadphones", L"Headphones DSP", -1},
    {78, L"DSPRoomCorrection", L"Room Correction DSP", -1},
    {79, L"DolbyDigitalSurroundSound", L"Dolby Digital Surround Sound", -1},
    {80, L"VisualizationPluginMenuNesting", L"Visualization Plugin Menu Nesting", -1},
    {81, L"PlaybackOSD", L"Playback On Screen Display", -1},
    {83, L"ActionWindowCamera", L"Camera", -1},
    {84, L"CleanProgramPathOnInstall", L"Clean Program Path On Install", -1},
    {85, L"TreeStoreOnTop", L"Service at top of the tree.", -1},
    {86, L"SlimModeMenu", L"Slim Mode Main Menu", -1},
    {87, L"StartAtStore", L"Start At Store", -1},
    {88, L"ShowNavigationMenu", L"Navigation Menu", -1},
    {89, L"PlayerJump", L"Player Jump", -1},
    {90, L"AllowClearLibrary", L"Allow Clear Library", -1},
    {91, L"ShowLibs", L"Show Libs", -1},
    {92, L"PlaybackOptionsDSPOnly", L"Only Show DSP in Playback Options", -1},
    {94, L"DebugLogging", L"Configure Debug Logging", -1},
    {96, L"ShowFindAndReplace", L"Show Library Tools Find and Replace", -1},
    {97, L"ShowCleanFileProps", L"Show Library Tools Clean", -1},
    {98, L"ShowMoveCopy", L"Show Library Tools Move Copy", -1},
    {99, L"ShowFillTrackNumbers", L"Show Library Tools Fill Track Numbers", -1},
    {100, L"ShowRemoveTags", L"Show Library Tools Remove Tags", -1},
    {101, L"UseWMPVideoEngine", L"Use WMP Video Engine Default", -1},
    {102, L"UseAMG", L"Use AMG", -1},
    {103, L"AllowSelectFont", L"Allow Select Font", -1},
    {104, L"StartMenuMediaServer", L"Show Media Server Link", -1},
    {105, L"StartMenuCheckforupdates", L"Show Check for Updates Link", -1},
    {106, L"ExportToXML", L"File Library Export to Xml", -1},
    {107, L"MP3Enccoder", L"MP3 Encoder", -1},
    {108, L"BetweenTracksStandard", L"Between Tracks Mode Standard", -1},
    {109, L"BetweenTracksGapless", L"Between Tracks Mode Gapless", -1},
    {111, L"DVDUnprotect", L"DVD Unprotect", -1},
    {113, L"StopOption", L"Show Stop in Options", -1},
    {114, L"ZeVar", L"Share to Web", -1},
    {115, L"PodcastAdvancedTagging", L"Podcast Advanced Tagging", -1},
    {116, L"PlaylistImport", L"Playlist Import", -1},
    {117, L"PlaylistExport", L"Playlist Export", -1},
    {118, L"PlaylistExportAll", L"Playlist Export All", -1},
    {119, L"LibraryMenu", L"Library Menu", -1},
    {120, L"StopAfterCurrentFile", L"Stop After Current File", -1},
    {121, L"JumpMenu", L"Jump Menu", -1},
    {122, L"Convert", L"Convert", -1},
    {123, L"AnalyzeAudio", L"Analyze Audio", -1},
    {124, L"LookupAndSubmitToRURAMenu", L"Lookup and Submit to RURA", -1},
    {125, L"CoverArtMenu", L"Cover Art Menu", -1},
    {126, L"LocateMenu", L"Locate Menu", -1},
    {127, L"TreeDownloads", L"Tree Downloads", -1},
    {128, L"SimpleHelpMenu", L"Show Simple Help Menu", -1},
    {129, L"ShowPDCStopError", L"Show PDC Stop Error", -1},
    {130, L"UpdateChannels", L"Update Channels", -1},
    {131, L"EditMenuShowAddSmartlist", L"Show Add Smartlist on Edit Menu", -1},
    {132, L"SearchControlWizard", L"Show Wizard in Search Box", -1},
    {133, L"VideoConvert", L"Video Convert", -1},
    {134, L"SkinMenuPiece", L"Show Skin Menu Piece", -1},
    {135, L"CoverArtOptions", L"Show Cover Art Options", -1},
    {136, L"DoubleclickOptions", L"Show Doubleclick Options", -1},
    {137, L"MediaKeyOptions", L"Show Media Key Option", -1},
    {138, L"LibraryServerClient", L"Library Server Client", -1},
    {139, L"GetCoverArtOnlineUseRura", L"Get Cover Art Online Use Rura", -1},
    {140, L"TrimSilence", L"Trim Silence", -1},
    {141, L"Stacks", L"Stacks", -1},
    {142, L"AcquireImageWebpage", L"Acquire Image Webpage", -1},
    {143, L"AcquireImageGoogle", L"Acquire Image Google", -1},
    {144, L"Smartlists", L"Smartlists", -1},
    {145, L"Suggest", L"Suggest", -1},
    {146, L"Facebook", L"Facebook", -1},
    {147, L"Menalto", L"Menalto", -1},
    {148, L"CreateGallery", L"Create HTML Gallery", -1},
    {149, L"RAWProperties", L"RAW File Playback Properties", -1},
    {150, L"HelpContents", L"HelpContents", -1},
    {151, L"iPhoneSupport", L"iPhone Support", -1},
    {152, L"LinkableColumns", L"Linkable Columns", -1},
    {153, L"MedianetStore", L"Medianet Store", -1},
    {154, L"Flickr", L"Flickr", -1},
    {155, L"TreeRowStyleLibraryRoots", L"Tree Row Style Library Roots", -1},
    {156, L"DefaultToNotUsingWMVAccel", L"WMV Acceleration Off By Default", -1},
    {158, L"LinksBar", L"Links Bar", -1},
    {159, L"ImagePreview", L"Image Preview", -1},
    {160, L"SpectavueThemeOnlineMedia", L"Spectavue Theme Online Media", -1},
    {161, L"WindowsAeroSkins", L"Windows Aero Skins", -1},
    {162, L"Notes", L"Notes", -1},
    {163, L"MediaNetwork", L"Media Network (Library Server, DLNA, etc.)", -1},
    {164, L"VideoDSP", L"Video DSP", -1},
    {165, L"VideoAudioRenderer", L"Video Audio Renderer", -1},
    {166, L"OutputASIO", L"ASIO output", -1},
    {167, L"OutputWASAPI", L"WASAPI output", -1},
    {168, L"OutputKernelStreaming", L"Kernel Streaming output", -1},
    {169, L"LastFMRadio", L"Last.fm Radio", -1},
    {170, L"Handhelds", L"Handhelds", -1},
    {171, L"Tabs", L"Tabs", -1},
    {172, L"IncompleteShutdownDialog", L"Incomplete Shutdown Dialog", -1},
    {173, L"PortableInstall", L"Portable Install", -1},
    {174, L"DSPAnalyzer", L"Analyzer DSP", -1},
    {175, L"DSPParametricEqualizer", L"Parametric Equalizer DSP", -1},
    {176, L"Installer_FileAssociations", L"Installer File Associations", -1},
    {177, L"CarRadio", L"Car Radio", -1},
    {178, L"DrivesAndDevices", L"Drives & Devices", -1},
    {179, L"LivePlayback", L"Live Playback", -1},
    {180, L"DSPConvolution", L"Convolution DSP", -1},
    {181, L"AutoImportOnEmptyLibrary", L"Auto-Import On Empty Library", -1},
    {182, L"RequireDirectXInstall", L"Require DirectX Install", -1},
    {183, L"DriverASIO", L"ASIO Driver", -1},
    {184, L"MedianetRadio", L"Medianet Radio", -1},
    {185, L"BDSupport", L"Blu-ray Support", -1},
    {186, L"ExportToIDevices", L"Export to iDevices", -1},
    {187, L"iPodSupport", L"iPod Support", -1},
    {188, L"Ringtones", L"Ringtones", -1},
    {189, L"AudioExclusiveModeDefault", L"Audio Exclusive Mode Default", -1},
    {190, L"OpenURL", L"Open URL", -1},
    {191, L"DriverWDM", L"WDM Driver", -1},
};

// Features a user may switch, as long as the product allows it; GetFeatureInfo can still take this
// right away.
const int kUserSettable[] = {1, 2, 3, 4, 5, 6, 7, 11, 13, 15, 16, 17, 18, 19, 20, 68, 151, 152, 158, 162, 163, 172,
                             177, 183, 187};
// Applied before the product base is looked at. A known feature missing here starts on, except for
// 65, 131 and 138, which follow another feature.
const int kDefaultOff[] = {0,   15,  37,  40,  60,  69,  79,  84,  85,  87,  92,  101, 102, 108, 109, 111, 114, 128,
                           133, 141, 146, 147, 148, 149, 151, 153, 154, 155, 156, 159, 160, 161, 162, 164, 191};
// Off for the bases Musivane and Vorellic.
const int kSharedOff[] = {1,   4,   5,   6,   7,   12,  16,  20,  21,  22,  26,  27,  40,  41,  52,  76,  77,
                          78,  79,  104, 111, 114, 118, 120, 139, 163, 166, 168, 173, 174, 175, 180, 185};
// Each number here is also in kDefaultOff, so this list turns back on what that one turned off.
const int kPalindorOn[] = {37, 40, 79, 111, 114, 133, 141, 146, 147, 148, 149, 154, 159, 160, 161, 191};
const int kMusivaneOn[] = {85, 87};
// No number stands both here and in kMusivaneOn. If one did, off would win, since it is tested
// second.
const int kMusivaneOff[] = {11, 18, 19, 23, 24, 36, 37, 54, 56, 59, 62, 68, 100, 113, 121, 133, 167};
const int kVorellicOn[] = {85, 87, 92, 109, 152};
const int kVorellicOff[] = {2,  3,  13,  14,  15,  37,  47,  50,  51,  54,  55,  57,  58,  62,  68,  74,
                            88, 89, 90,  91,  104, 115, 121, 122, 123, 124, 126, 142, 143, 160, 169, 184};
const int kEmbeddedOff[] = {1, 2, 3, 4, 8, 9, 10, 11, 12, 16, 18, 19, 25, 27, 28, 39, 158, 170, 186};

// Bits of FeatureTable's flags, one for each list above. They combine: feature 40 is in
// kDefaultOff, kSharedOff and kPalindorOn, so it carries 0x2 + 0x4 + 0x8 = 0xE.
enum
{
    kSettable = 0x1,
    kOff = 0x2,
    kSharedOffBit = 0x4,
    kPalindorOnBit = 0x8,
    kMusivaneOnBit = 0x10,
    kMusivaneOffBit = 0x20,
    kVorellicOnBit = 0x40,
    kVorellicOffBit = 0x80,
    kEmbeddedOffBit = 0x100
};

// Turns the rows and lists into two arrays indexed by feature number, so a question costs one
// access instead of a search. The rows are kept as pointers and must outlive the table.
struct FeatureTable
{
    const FeatureRow* rows[PD_FEATURE_COUNT];
    int flags[PD_FEATURE_COUNT];

    // The array reference lets the compiler supply the list's length. Bits are added to those
    // already set, and numbers are not range-checked, so each must be below PD_FEATURE_COUNT.
    template <size_t N>
    void Mark(const int (&list)[N], int bit)
    {
        for (int n : list)
            flags[n] |= bit;
    }

    FeatureTable()
    {
        for (int i = 0; i < PD_FEATURE_COUNT; ++i)
        {
            rows[i] = nullptr;
            flags[i] = 0;
        }
        for (const FeatureRow& row : kRows)
            rows[row.number] = &row;
        Mark(kUserSettable, kSettable);
        Mark(kDefaultOff, kOff);
        Mark(kSharedOff, kSharedOffBit);
        Mark(kPalindorOn, kPalindorOnBit);
        Mark(kMusivaneOn, kMusivaneOnBit);
        Mark(kMusivaneOff, kMusivaneOffBit);
        Mark(kVorellicOn, kVorellicOnBit);
        Mark(kVorellicOff, kVorellicOffBit);
        Mark(kEmbeddedOff, kEmbeddedOffBit);
    }
};

const FeatureTable& GetTable()
{
    // Built once at the first call, even with several threads calling, and only read afterwards;
    // that is why it needs no lock.
    static const FeatureTable table;
    return table;
}

// Completed with a feature's key: Podcasts is looked up as Features/Podcasts below the document's
// root.
const wchar_t kFeaturesPath[] = L"/*/Features/";
const wchar_t kFeaturesKey[] = L"Features";

} // namespace

ProductBase CProductFeatures::BaseFromText(const wchar_t* text)
{
    // The order is tied to ProductBase, since the value is the index plus one: "MUSIVANE" matches
    // index 1 in spite of its case and gives 2.
    static const wchar_t* const names[] = {L"Palindor", L"Musivane", L"Vorellic", L"App", L"Embedded"};
    KvString value(text);
    for (int i = 0; i < 5; ++i)
        if (!value.IsEmpty() && value.CompareNoCase(names[i]) == 0)
            return ProductBase(i + 1);
    return PRODUCT_BASE_NONE;
}

CProductFeatures::CProductFeatures(CProductInfo* product) : m_product(product), m_base(PRODUCT_BASE_NONE)
{
    // Read at construction, so the product's options have to be available by then; without a
    // product the base stays none.
    if (m_product)
        m_base = BaseFromText(m_product->GetOptionString(L"/*/Features/Base", L"", false, false));
}

CProductFeatures::~CProductFeatures()
{
}

KvString CProductFeatures::GetFeatureOption(const KvString& key)
{
    if (!m_product || key.IsEmpty())
        return KvString();
    KvString path(kFeaturesPath);
    path += key;
    return m_product->GetOptionString(path, L"", false, false);
}

// Works in layers where a later one overrides an earlier: for the default, first the row and
// kDefaultOff, then the product base; for userSettable, first the list, then the feature switch
// and the document. The result tells only whether the feature has a row, not whether it is on.
bool CProductFeatures::GetFeatureInfo(int feature, KvString& displayName, KvString& key, bool& userSettable,
                                      bool& defaultOn)
{
    displayName.Empty();
    key.Empty();
    userSettable = false;
    defaultOn = true;

    const FeatureTable& table = GetTable();
    // Out-of-range numbers get no row and no flags, so they fall to the unknown case without
    // touching the arrays.
    bool inTable = feature >= 0 && feature < PD_FEATURE_COUNT;
    const FeatureRow* row = inTable ? table.rows[feature] : nullptr;
    int flags = inTable ? table.flags[feature] : 0;
    bool known = row != nullptr;
    if (known)
    {
        key = row->key;
        if (row->stringId >= 0)
        {
            KvString text = m_product ? m_product->GetTableString(row->stringId, true) : KvString();
            if (row->displayName)
                displayName.Format(row->displayName, text);
            else
                displayName = text;
        }
        else
        {
            displayName = row->displayName;
        }
        userSettable = (flags & kSettable) != 0;
        // These three take the present answer of another feature as their default, so what the
        // document says about that one counts as well. The feature asked for must not depend on
        // this one in turn, or the calls would never end.
        if (feature == 65 || feature == 131)
            defaultOn = IsEnabled(PD_FEATURE_SMARTLISTS);
        else if (feature == 138)
            defaultOn = IsEnabled(PD_FEATURE_LIBRARY_SERVER);
        else
            defaultOn = (flags & kOff) == 0;
    }
    else
    {
        defaultOn = false;
    }

    // Comes ahead of the base's own lists, so that these have the last say on the default.
    if ((m_base == PRODUCT_BASE_MUSIVANE || m_base == PRODUCT_BASE_VORELLIC) && (flags & kSharedOffBit))
        defaultOn = false;
    // Feature 40 starts off; Palindor turns it on, Musivane leaves it off. Feature 87 starts off,
    // and both Musivane and Vorellic turn it on. Feature 18 starts on and goes off for Musivane
    // and Embedded.
    switch (m_base)
    {
    case PRODUCT_BASE_PALINDOR:
        if (flags & kPalindorOnBit)
            defaultOn = true;
        break;
    case PRODUCT_BASE_MUSIVANE:
        if (flags & kMusivaneOnBit)
            defaultOn = true;
        if (flags & kMusivaneOffBit)
            defaultOn = false;
        break;
    case PRODUCT_BASE_VORELLIC:
        if (flags & kVorellicOnBit)
            defaultOn = true;
        if (flags & kVorellicOffBit)
            defaultOn = false;
        break;
    case PRODUCT_BASE_APP:
        // Nothing is on by default for this base; a feature needs a 1 in the document, or a stored
        // choice if it is settable.
        defaultOn = false;
        break;
    case PRODUCT_BASE_EMBEDDED:
        if (flags & kEmbeddedOffBit)
            defaultOn = false;
        break;
    default:
        break;
    }

    // With the product's feature switch off, no feature is settable; IsEnabled then skips the
    // stored options, so earlier choices have no effect.
    if (!m_product || !m_product->GetFeatureSwitch())
    {
        userSettable = false;
    }
    else if (userSettable)
    {
        KvString value = GetFeatureOption(key);
        // A 0 in the document locks the feature. An absent value or a 1 leaves it to the user.
        if (!value.IsEmpty() && WideTextToInt64(value) == 0)
            userSettable = false;
    }
    return known;
}

bool CProductFeatures::IsEnabled(int feature)
{
    KvMutexLock lock(m_lock);
    bool answer = false;
    // The cached answer stands for the time it was worked out; a later change in the document or
    // the stored options is not seen until the entry is dropped.
    if (m_cache.Lookup(PD_FEATURES(feature), answer))
        return answer;

    KvString name;
    KvString key;
    bool settable = false;
    // Fills answer with the default. An unknown feature has an empty key, so its default goes
    // straight to the cache.
    GetFeatureInfo(feature, name, key, settable, answer);
    if (!key.IsEmpty())
    {
        bool decided = false;
        KvString value = GetFeatureOption(key);
        if (!value.IsEmpty())
        {
            int number = WideTextToInt64(value);
            // Only 0 and 1 mean something here; another number leaves the default as it is.
            if (number == 1)
            {
                // A 1 raises the default but does not end the matter. Feature 15 is off by
                // default; a 1 here turns it on, and if it is settable, a stored 0 turns it off
                // again.
                answer = true;
            }
            else if (number == 0)
            {
                // The product document has the last word.
                answer = false;
                decided = true;
            }
        }
        if (!decided && settable)
        {
            KvOptionsKey options(kFeaturesKey, false);
            // What has been worked out so far is the fallback, so a user who never chose gets the
            // product's setting.
            answer = options.ReadInt(key, answer ? 1 : 0) != 0;
        }
    }
    m_cache.SetAt(PD_FEATURES(feature), answer);
    return answer;
}

bool CProductFeatures::SetEnabled(int feature, bool on)
{
    KvMutexLock lock(m_lock);
    // Dropped before the tests, so the next IsEnabled works the answer out again whatever happens
    // below. The lock keeps another thread from caching the old answer before the write.
    m_cache.RemoveKey(PD_FEATURES(feature));

    KvString name;
    KvString key;
    bool settable = false;
    bool defaultOn = false;
    GetFeatureInfo(feature, name, key, settable, defaultOn);
    // Also covers a feature the document has set to 0, as GetFeatureInfo has taken its settable
    // mark away.
    if (!settable || key.IsEmpty())
        return false;
    KvOptionsKey options(kFeaturesKey, false);
    bool current = options.ReadInt(key, defaultOn ? 1 : 0) != 0;
    // True is kept for a change that was written; asking for the value already there gives false.
    if (current == on)
        return false;
    // A closed settings store writes nothing, and that is no success.
    return options.WriteInt(key, on ? 1 : 0);
}

namespace {

// The command table: f is the feature question (false for every feature
// when there is no table).
template <class F>
bool AnswerCommand(int commandId, int kind, F f)
{
    // A negative id is answered like its positive twin: -20003 asks for feature 117. INT_MIN has
    // none and negating it would overflow, so it becomes INT_MAX, which no case lists and which is
    // therefore enabled.
    if (commandId < 0)
        commandId = commandId == INT_MIN ? INT_MAX : -commandId;
    // Ranges include both ends and are tested ahead of the switch: 31004 asks only for feature 18,
    // while 31005 is a case below and needs 23 too.
    if (commandId >= 31000 && commandId <= 31004)
        return f(18);
    if (commandId >= 23015 && commandId <= 23019)
        return f(170);
    if (commandId >= 26014 && commandId <= 26021)
        return f(141);
    switch (commandId)
    {
    case 10021:
    case 10030:
        // The one question turned round: these commands are on while feature 92 is off, so they
        // also stay on when there is no table.
        return !f(92);
    case 10034:
    case 10035:
        return f(89);
    case 10050:
        return f(169);
    case 10062:
        return f(184);
    case 20003:
        return f(117);
    case 20004:
        // Feature 118 alone is not enough; exporting all needs the plain export of 117 as well.
        return f(117) && f(118);
    case 20009:
        return f(90);
    case 20010:
        return f(106);
    case 20013:
        return f(49);
    case 20014:
        return f(18);
    case 20024:
        return f(116);
    case 20030:
        return f(186);
    case 21008:
        return f(47);
    case 21010:
        return f(144);
    case 21012:
        return f(32);
    case 21017:
    case 21018:
    case 21027:
        return f(2);
    case 21020:
        return f(65);
    case 22002:
        return f(6);
    case 22003:
        // The kind chooses the feature. Kinds without a case, such as 2, are enabled without a
        // question.
        switch (kind)
        {
        case 1:
            return f(61);
        case 5:
            return f(3);
        case 6:
            return f(1);
        case 7:
            return f(4);
        default:
            return true;
        }
    case 22017:
        return f(26);
    case 23001:
        return f(39);
    case 23002:
        return f(28);
    case 23003:
        return f(41);
    case 23004:
        return f(122);
    case 23005:
        return f(123);
    case 23006:
        return f(22);
    case 23007:
        return f(24);
    case 23010:
        return f(64);
    case 23024:
        return f(96);
    case 23025:
        return f(97);
    case 23026:
        return f(99);
    case 23027:
        return f(98);
    case 23028:
        return f(100);
    case 23031:
    case 23032:
        return f(124);
    case 23038:
    case 23039:
        return f(52) && f(139);
    case 24000:
        return f(150);
    case 24011:
        return f(130);
    case 24016:
        return f(50);
    case 24019:
        return f(94);
    case 24020:
        return f(51);
    case 25000:
    case 25001:
    case 25017:
        return f(48);
    case 26004:
        // Only kind -1 asks a feature; for other kinds the command is on.
        return kind == -1 ? f(3) : true;
    case 30002:
    case 30006:
        return f(1);
    case 31005:
        return f(23) && f(18);
    case 31007:
    case 31008:
        return f(159);
    default:
        // An id not listed is enabled, so a command that should depend on a feature needs its own
        // case.
        return true;
    }
}

} // namespace

bool CProductFeatures::IsCommandEnabled(int commandId, int kind)
{
    return AnswerCommand(commandId, kind, [this](int feature) { return IsEnabled(feature); });
}

bool CProductFeatures::IsCommandEnabledWithoutTable(int commandId, int kind)
{
    // Commands that need a feature are refused, except 10021 and 10030, whose question is turned
    // round. Commands that ask nothing stay enabled, among them 22003 with a kind such as 2.
    return AnswerCommand(commandId, kind, [](int) { return false; });
}
