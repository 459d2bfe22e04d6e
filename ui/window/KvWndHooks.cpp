/*
 * Keeps one process-wide hook table, replaced whole and read by reference.
 */
#include "ui/window/KvWndHooks.h"

namespace {
KvWndHooks g_hooks;
}  // namespace

void KvSetWndHooks(const KvWndHooks& hooks)
{
    g_hooks = hooks;
}

const KvWndHooks& KvGetWndHooks()
{
    return g_hooks;
}
