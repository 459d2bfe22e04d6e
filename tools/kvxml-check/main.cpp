// kvxml-check FILE: parses an XML file (a path, or a file, http or https URL)
// as the program does and prints "well-formed" or the first problem with its
// character offset.
// Exit status: 0 well-formed, 1 not well-formed, 2 unreadable or bad usage.
#include "web/CFileLoader.h"
#include "web/KvXMLDocument.h"

#include "core/KvBuffer.h"

#include "common/KvToolLibraries.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: kvxml-check FILE\n");
        return 2;
    }
    // Files load through the loader, URLs included, as in the program;
    // URLs need the reader library.
    kvtool::UseBuildLibraries();
    KvInstallFileLoaderHooks();
    if (std::strstr(argv[1], "://") && !kvtool::LoadLibraryOrSay("kvxml-check", KV_MODULE_READER))
        return 2;
    KvXMLDocument doc;
    KvString path = KvString::FromUTF8(argv[1]);
    // The bytes go into the document as they are, never through a wide copy.
    KvBuffer bytes;
    if (!KvLoadTextBytes(path, bytes))
    {
        fprintf(stderr, "kvxml-check: cannot read %s\n", argv[1]);
        return 2;
    }
    if (doc.SetDocumentBytes(bytes))
    {
        printf("well-formed\n");
        return 0;
    }
    if (doc.GetErrorText().IsEmpty())
        printf("not well-formed: markup declaration outside a document type\n");
    else
        printf("%s\n", KvUTF8Text(doc.GetErrorText()).GetText());
    return 1;
}
