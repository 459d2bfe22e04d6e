// The player library's application object: the factory of its converters and
// tag analyzers.
#pragma once

#include "system/IKvPlayer.h"

// Callers reach the one object through Instance and create from it; a null answer from either
// factory method must be expected.
class KvPlayerApp final : public IKvPlayerApp
{
public:
    static KvPlayerApp& Instance();

    int GetInterfaceVersion() override { return KV_PLAYER_INTERFACE_VERSION; }
    // The empty slots hold their numbered places, with CreateEncoder standing at 9 and
    // CreateTagAnalyzer at 11.
    void ReservedSlot1() override {}
    void ReservedSlot2() override {}
    void ReservedSlot3() override {}
    void ReservedSlot4() override {}
    void ReservedSlot5() override {}
    void ReservedSlot6() override {}
    void ReservedSlot7() override {}
    void ReservedSlot8() override {}
    IKvPlayerEncoder* CreateEncoder() override;
    void ReservedSlot10() override {}
    IKvPlayerTagAnalyzer* CreateTagAnalyzer() override;

private:
    KvPlayerApp() = default;
};
