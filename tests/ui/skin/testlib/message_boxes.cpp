// Added to a test copy of the tool library: a message-box service, so that
// message boxes reach the message-box hook of the program that loaded the
// library (where the tests record them). The service is only an address; the
// boxes themselves are the hook's business.
#include "app/CKvToolsApp.h"

namespace {

char g_messageBoxes;

void* CreateMessageBoxes()
{
    return &g_messageBoxes;
}

void DestroyMessageBoxes(void*) {}

struct CMessageBoxesInstaller
{
    CMessageBoxesInstaller()
    {
        KvToolsFactories factories = KvGetToolsFactories();
        factories.messageBoxes = {&CreateMessageBoxes, &DestroyMessageBoxes};
        KvSetToolsFactories(factories);
    }
} g_installer;

} // namespace
