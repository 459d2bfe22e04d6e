// Interfaces of the outside player library (libKvPlayer): its application
// object (the export "GetKvPlayerDLL"), the file converter it makes, its tag
// analyzers and their tag objects. The slot order of each class is a binary
// contract with that library: the numbered slots stay where they are, the
// reserved ones keep them there, and new operations go at the end only.
//
// Texts handed back cross the library boundary through IKvDllString, so no
// memory is allocated on one side and freed on the other.
#pragma once

#include <cstdint>

class IKvDllString;

enum
{
    KV_PLAYER_INTERFACE_VERSION = 1,
};

// Progress of a conversion: percent 0 to 100 with a null message, or an error
// text with the percent reached. Answering false stops the conversion, which
// then fails. Called on the converting thread.
typedef bool (*KvPlayerProgressProc)(const wchar_t* message, int percent, void* context);

// Converts one file into another format. Made by IKvPlayerApp::CreateEncoder,
// owned and deleted by the caller; one conversion at a time per object.
class IKvPlayerEncoder
{
public:
    virtual ~IKvPlayerEncoder() {}                                                     // 0 (1)
    virtual void ReservedSlot2() = 0;                                                   // 2
    virtual void ReservedSlot3() = 0;                                                   // 3
    virtual void ReservedSlot4() = 0;                                                   // 4
    virtual void ReservedSlot5() = 0;                                                   // 5
    virtual void ReservedSlot6() = 0;                                                   // 6
    virtual void ReservedSlot7() = 0;                                                   // 7
    virtual void ReservedSlot8() = 0;                                                   // 8
    virtual void ReservedSlot9() = 0;                                                   // 9
    virtual void ReservedSlot10() = 0;                                                  // 10
    virtual void ReservedSlot11() = 0;                                                  // 11
    virtual void ReservedSlot12() = 0;                                                  // 12
    virtual void ReservedSlot13() = 0;                                                  // 13
    // Prepares the object (flags 0); true when it can convert.
    virtual bool Initialize(int flags) = 0;                                             // 14
    virtual void ReservedSlot15() = 0;                                                  // 15
    virtual void ReservedSlot16() = 0;                                                  // 16
    // Decodes source (a file-name text whose "FileType" property names its
    // format) through the input plug-in of that type and writes it with the
    // encoder of that name to exactly destination, with the encoder's stored
    // settings of the given kind (e.g. "File Conversion"). mode and flags are
    // 2 and 0. 1 on success; on any failure or a stop no file is left at
    // destination and the result is 0.
    virtual int Convert(const wchar_t* source, const wchar_t* destination, int mode, KvPlayerProgressProc progress,
                        void* context, const wchar_t* encoderName, const wchar_t* settingsKind, int flags) = 0; // 17
    // "Output Filename": the file the last conversion wrote; "Last Error":
    // why it failed. False (out untouched) for a name not known.
    virtual bool GetProperty(const wchar_t* name, IKvDllString& out) = 0;               // 18

protected:
    IKvPlayerEncoder() = default;
    IKvPlayerEncoder(const IKvPlayerEncoder&) = default;
    IKvPlayerEncoder& operator=(const IKvPlayerEncoder&) = default;
};

// The tags of one opened file. Belongs to its analyzer (valid until the
// analyzer is deleted or opens another file).
class IKvPlayerTag
{
public:
    virtual void ReservedSlot0() = 0;                                                   // 0
    virtual void ReservedSlot1() = 0;                                                   // 1
    virtual void ReservedSlot2() = 0;                                                   // 2
    // Writes the changes into the file; *saved (when given) becomes 1 when
    // the file was written, else 0. True on success.
    virtual bool Save(uint8_t* saved) = 0;                                              // 3
    // Fields "Artist", "Album", "Name", "Date", "Genre", "Track #", "Disc #",
    // "Composer", "Album Artist", "UITS Payload" and any other the format's
    // plug-in answers. True when the file has the field (its text in out).
    virtual bool GetField(const wchar_t* name, IKvDllString& out) = 0;                  // 4
    // Sets a field for the next Save (mode and flags are 1 and 0). True when
    // the plug-in took it.
    virtual bool SetField(const wchar_t* name, const wchar_t* value, int mode, int flags) = 0; // 5
    virtual void ReservedSlot6() = 0;                                                   // 6
    virtual void ReservedSlot7() = 0;                                                   // 7
    // The picture file to embed as the cover at the next Save.
    virtual bool SetImage(const wchar_t* path) = 0;                                     // 8
    // The cover picture as a file: its path in path, *temporary true when the
    // file was made for this call (the caller deletes it). True when the file
    // has a picture.
    virtual bool GetImage(IKvDllString& path, bool* temporary) = 0;                     // 9

protected:
    IKvPlayerTag() = default;
    IKvPlayerTag(const IKvPlayerTag&) = default;
    IKvPlayerTag& operator=(const IKvPlayerTag&) = default;
    ~IKvPlayerTag() = default;
};

// Opens a file for its tags. Made by IKvPlayerApp::CreateTagAnalyzer, owned
// and deleted by the caller.
class IKvPlayerTagAnalyzer
{
public:
    virtual ~IKvPlayerTagAnalyzer() {}                                                 // 0 (1)
    // A file-name text whose "FileType" property names the format (else the
    // extension does). 1 on success, 0 when no plug-in opens it.
    virtual int Open(const wchar_t* file) = 0;                                          // 2
    virtual void ReservedSlot3() = 0;                                                   // 3
    // The tag object of the opened file (flags 0), null before a successful
    // Open.
    virtual IKvPlayerTag* GetTags(int flags) = 0;                                       // 4

protected:
    IKvPlayerTagAnalyzer() = default;
    IKvPlayerTagAnalyzer(const IKvPlayerTagAnalyzer&) = default;
    IKvPlayerTagAnalyzer& operator=(const IKvPlayerTagAnalyzer&) = default;
};

// The application interface of the player library (owned by the library).
class IKvPlayerApp
{
public:
    virtual int GetInterfaceVersion() = 0;                                              // 0
    virtual void ReservedSlot1() = 0;                                                   // 1
    virtual void ReservedSlot2() = 0;                                                   // 2
    virtual void ReservedSlot3() = 0;                                                   // 3
    virtual void ReservedSlot4() = 0;                                                   // 4
    virtual void ReservedSlot5() = 0;                                                   // 5
    virtual void ReservedSlot6() = 0;                                                   // 6
    virtual void ReservedSlot7() = 0;                                                   // 7
    virtual void ReservedSlot8() = 0;                                                   // 8
    // A new converter owned by the caller.
    virtual IKvPlayerEncoder* CreateEncoder() = 0;                                      // 9
    virtual void ReservedSlot10() = 0;                                                  // 10
    // A new tag analyzer owned by the caller.
    virtual IKvPlayerTagAnalyzer* CreateTagAnalyzer() = 0;                              // 11

protected:
    ~IKvPlayerApp() = default;
};

extern "C" {
typedef IKvPlayerApp* (*KvGetKvPlayerDLLProc)();
}
