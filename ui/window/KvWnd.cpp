#include "ui/window/KvWnd.h"

#include <cstring>

bool KvIsClassName(const char* name, const char* className)
{
    return name && className && std::strcmp(name, className) == 0;
}
