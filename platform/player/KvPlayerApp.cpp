/*
 * Hands out one process-wide application object and, through it, new converters and tag analyzers;
 * when memory for one cannot be had, the answer is null.
 */
#include "platform/player/KvPlayerApp.h"

#include "platform/player/KvPlayerConverter.h"
#include "platform/player/KvTagAnalyzer.h"

#include <new>

KvPlayerApp& KvPlayerApp::Instance()
{
    static KvPlayerApp* app = new KvPlayerApp(); // answered until the process ends
    return *app;
}

IKvPlayerEncoder* KvPlayerApp::CreateEncoder()
{
    return new (std::nothrow) KvPlayerConverter();
}

IKvPlayerTagAnalyzer* KvPlayerApp::CreateTagAnalyzer()
{
    return new (std::nothrow) KvTagAnalyzer();
}
