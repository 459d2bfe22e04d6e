// The skin manager, the tool library's one skin service (GetSkinManager):
// it chooses and loads the skin, owns its description (the parser with the
// items and values) and the global colouring, and answers every window's
// questions for items, colours, fonts, numbers, rectangles and positions.
#pragma once

#include "core/KvMap.h"
#include "core/KvThread.h"
#include "system/IKvSkinning.h"
#include "ui/skin/CMegaSkinParser.h"

#include <atomic>

class CAUIDSP;
class CMegaSkinItems;

class CAUIManager : public IKvSkinning
{
public:
    CAUIManager();
    // Unloads the skin; the colouring saves its settings when they changed.
    ~CAUIManager() override;

    bool LoadSkin() override;
    bool LoadSkinFolder(const wchar_t* path) override;
    void UnloadSkin() override;
    void FlushImageCaches() override;
    int SkinWindow(unsigned long window) override;
    int RedrawWindow(unsigned long window, int flags) override;
    int SetWindowFlag(unsigned long window, bool flag) override;
    void AttachThread(KvThreadId thread) override;
    int DetachThread(KvThreadId thread) override;
    IKvSkinningItem* GetItem(const wchar_t* section, const wchar_t* name, bool useDefault) override;
    IKvSkinningItem* GetItemByName(const wchar_t* element, bool useDefault) override;
    bool HasItem(const wchar_t* section, const wchar_t* name) override;
    int GetValue(const wchar_t* element, const wchar_t* key, int defaultValue, bool frameFallback,
                 bool colourDefault) override;
    KvRect GetRect(const wchar_t* element, const wchar_t* key, int left, int top, int right, int bottom,
                   bool sideFallback) override;
    KvPoint GetPosition(const wchar_t* section, const wchar_t* name, const KvRect& bounds,
                        const KvSize& size) override;
    wchar_t* GetSkinFolder() override;
    wchar_t* GetSkinText1() override;
    wchar_t* GetSkinText2() override;
    void SetCreationFlag(bool flag) override { m_creationFlag = flag; }
    bool GetCreationFlag() override { return m_creationFlag; }
    void SetRandomColors(bool on) override { m_randomColors.store(on); }
    bool GetRandomColors() override { return m_randomColors.load(); }
    bool IsSkinLoaded() override { return m_skinLoaded.load(); }
    IKvSkinningDSP* GetColoring() override;
    bool GetOption(const wchar_t* name, bool defaultValue) override;
    void SetOption(const wchar_t* name, bool value) override;
    void Reserved28() override {}
    void ReleaseWindow(unsigned long window) override;
    int Reserved30() override { return 0; }
    int Reserved31() override { return 0; }
    IKvFont* GetFont(int handle) override;

    // Guards loading, the window operations and every item's image cache.
    KvMutex& GetLock() { return m_lock; }
    CMegaSkinParser& GetParser() { return m_parser; }
    // The global colouring as its class (made on first use).
    CAUIDSP* GetGlobalColouring();

private:
    CAUIManager(const CAUIManager&) = delete;
    CAUIManager& operator=(const CAUIManager&) = delete;

    // IsValidSkin, then LoadSkinFolder.
    bool LoadValidSkin(const KvString& path);
    // The value of a key found in the skin, converted; false when missing.
    bool FindSkinValue(const wchar_t* element, const wchar_t* key, int& value);
    int Colour(int value);

    KvMutex m_lock;
    CMegaSkinParser m_parser;
    bool m_creationFlag = true;
    std::atomic<bool> m_randomColors{false}; // read by drawing threads too
    std::atomic<bool> m_skinLoaded{false};
    CMegaSkinItems* m_defaultItem; // owned; stands in for missing items
    CAUIDSP* m_colouring = nullptr; // owned; made on first request
    KvNoCaseStringMap<bool> m_options;
};
