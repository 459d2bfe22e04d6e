/*
 * Keeps a table of maker functions indexed by control kind; a kind outside it registers nothing
 * and reads as null.
 */
#include "ui/window/KvControlFactory.h"

namespace {
KvControlMaker g_makers[KV_CONTROL_KIND_COUNT] = {};
}  // namespace

void KvRegisterControlMaker(int kind, KvControlMaker maker)
{
    if (kind >= 0 && kind < KV_CONTROL_KIND_COUNT)
        g_makers[kind] = maker;
}

KvControlMaker KvGetControlMaker(int kind)
{
    return kind >= 0 && kind < KV_CONTROL_KIND_COUNT ? g_makers[kind] : nullptr;
}
