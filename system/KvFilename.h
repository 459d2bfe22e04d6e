// A path or URL with an optional list of named properties.
//
// The properties are a small private name -> value list (names compared
// without regard to case); the settings subsystem's property map is not used
// here. With properties, the text form is an XMLFN element:
//   <XMLFN Path="/music/a.dff"><Property Name="PostExtensionData" Value="3"/></XMLFN>
// A text that does not parse as that element is taken as a plain path.
#pragma once

#include "core/KvString.h"

class KvFilenameProperties;
class IKvReader;

class KvFilename
{
public:
    enum
    {
        ParseText = 0, // an XMLFN text is parsed, anything else is the path
        ParsePlain = 1 // the text is the path as it stands
    };

    KvFilename();
    KvFilename(const wchar_t* text);
    explicit KvFilename(const KvString& text);
    KvFilename(const KvFilename& other);
    KvFilename& operator=(const KvFilename& other);
    KvFilename& operator=(const wchar_t* text);
    ~KvFilename();

    // Replaces path, flag and properties by the parsed text; the empty text
    // makes the empty name.
    void Set(const wchar_t* text, int flag = 0, int mode = ParseText);

    const KvString& GetPath() const { return m_path; }
    operator const wchar_t*() const { return m_path; }
    int GetFlag() const { return m_flag; }
    bool IsEmpty() const;
    // True for a text with "://".
    bool IsURL() const;

    // The path as the file system needs it: a "file://" URL becomes its
    // decoded path, "~/" the home folder.
    KvString GetLocalPath() const;
    // Root and folder part with a trailing '/'; empty when the path has none.
    KvString GetFolder() const;
    // The file name with its extension.
    KvString GetName() const;
    // The file name without its extension.
    KvString GetNameWithoutExtension() const;
    // "/" for a rooted path, else empty.
    KvString GetRoot() const;
    // Root, folder and name without the extension's dot.
    KvString GetPathWithoutExtension() const;
    // With preferProperty the "FileType" property when set, else the
    // extension of the path; without the dot.
    KvString GetExtension(bool preferProperty = true) const;

    // "m01p://" at the start (any case) becomes "http://"; true when changed.
    bool ResolveM01pScheme();

    KvString GetProperty(const wchar_t* name, const wchar_t* defaultValue = L"") const;
    void SetProperty(const wchar_t* name, const wchar_t* value);
    int GetPropertyInt(const wchar_t* name, int defaultValue) const;
    void SetPropertyInt(const wchar_t* name, int value);
    bool HasProperty(const wchar_t* name) const;
    void RemoveProperty(const wchar_t* name);
    int GetPropertyCount() const;

    // The plain path without properties, else the XMLFN text.
    KvString GetXMLFNText() const;

    // Shortens the folder parts from the last one up (none below
    // minComponent characters) so that the whole path with nameRoom
    // characters for the name, reserve and extra fits 4094 characters, then
    // cuts the name (its extension kept). With makeUnique the result is made
    // a name that does not exist. True when anything changed.
    bool LimitPathLength(bool makeUnique, int nameRoom, int reserve, int minComponent, int extra = 0);

    // Opens the folder part in the desktop's file manager (xdg-open, no shell).
    bool OpenFolder() const;

    // Records the file type as the "FileType" property. A local name takes
    // its extension; an Internet address (not mms, audio-test or rtmp-family)
    // with probeRemote is asked for its content type (5000 ms), which the
    // installed content-type resolver maps to a file type. True when a type
    // was recorded.
    bool DetectFileType(bool flag = false, bool probeRemote = true);

    // Maps a content type such as "audio/mpeg" to a file type; filled in by
    // the file-type service. Null (the default) knows no types.
    typedef bool (*ContentTypeResolver)(const wchar_t* contentType, KvString& fileType);
    static void SetContentTypeResolver(ContentTypeResolver resolver);

private:
    KvString m_path;
    int m_flag;
    KvFilenameProperties* m_props; // null without properties
};
