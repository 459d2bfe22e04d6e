// Disc structures for the tests, made at test time as folder trees of empty
// files with the names and letter cases that copies of real discs use, in a
// throw-away folder that is also HOME.
#pragma once

#include "core/KvStringArray.h"
#include "system/KvFilename.h"

#include "common/KvStringTestSupport.h"
#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace disctest {

// The files of the standard tree, relative to its base; a name ending in
// '/' is an empty folder.
inline const std::vector<std::string>& StandardTree()
{
    static const std::vector<std::string> files = {
        // A DVD copy with upper-case names: titles 1 and 2 of three parts
        // each and no menu parts, in a shelf folder that has a "disc.inf".
        "shelf/disc.inf",
        "shelf/movie/cover.jpg",
        "shelf/movie/AUDIO_TS/",
        "shelf/movie/JACKET_P/J00___5L.MP2",
        "shelf/movie/VIDEO_TS/VIDEO_TS.IFO",
        "shelf/movie/VIDEO_TS/VIDEO_TS.VOB",
        "shelf/movie/VIDEO_TS/VIDEO_TS.BUP",
        "shelf/movie/VIDEO_TS/VIDEO_TS.nfo",
        "shelf/movie/VIDEO_TS/VTS_01_0.IFO",
        "shelf/movie/VIDEO_TS/VTS_01_0.BUP",
        "shelf/movie/VIDEO_TS/VTS_01_1.VOB",
        "shelf/movie/VIDEO_TS/VTS_01_2.VOB",
        "shelf/movie/VIDEO_TS/VTS_01_3.VOB",
        "shelf/movie/VIDEO_TS/VTS_02_0.IFO",
        "shelf/movie/VIDEO_TS/VTS_02_0.BUP",
        "shelf/movie/VIDEO_TS/VTS_02_1.VOB",
        "shelf/movie/VIDEO_TS/VTS_02_2.VOB",
        "shelf/movie/VIDEO_TS/VTS_02_3.VOB",
        // A DVD copy with lower-case names, menu parts and three titles.
        "lower/video_ts/video_ts.ifo",
        "lower/video_ts/video_ts.bup",
        "lower/video_ts/vts_01_0.ifo",
        "lower/video_ts/vts_01_0.vob",
        "lower/video_ts/vts_01_1.vob",
        "lower/video_ts/vts_02_0.ifo",
        "lower/video_ts/vts_02_1.vob",
        "lower/video_ts/vts_02_2.vob",
        "lower/video_ts/vts_03_0.ifo",
        "lower/video_ts/vts_03_0.vob",
        // A DVD copy that lost its "VIDEO_TS.IFO" and kept the backup.
        "backup/VIDEO_TS/VIDEO_TS.BUP",
        "backup/VIDEO_TS/VTS_01_0.IFO",
        "backup/VIDEO_TS/VTS_01_1.VOB",
        // A structure folder spelled in mixed case.
        "mixed/Video_Ts/VIDEO_TS.IFO",
        // A Blu-ray disc.
        "bluray/BDMV/index.bdmv",
        "bluray/BDMV/MovieObject.bdmv",
        "bluray/BDMV/PLAYLIST/00000.mpls",
        "bluray/BDMV/CLIPINF/00000.clpi",
        "bluray/BDMV/STREAM/00000.m2ts",
        "bluray/BDMV/STREAM/00001.mts",
        "bluray/BDMV/BACKUP/index.bdmv",
        "bluray/CERTIFICATE/id.bdmv",
        "bluray/CERTIFICATE/BACKUP/id.bdmv",
        // A Blu-ray 3D disc: its streams have the "SSIF" folder.
        "bluray3d/disc.inf",
        "bluray3d/BDMV/index.bdmv",
        "bluray3d/BDMV/STREAM/00000.m2ts",
        "bluray3d/BDMV/STREAM/SSIF/00000.ssif",
        // A disc whose index has only the short name.
        "shortindex/BDMV/index.bdm",
        "shortindex/BDMV/STREAM/00000.m2ts",
        // A disc without any index.
        "noindex/BDMV/STREAM/00000.m2ts",
        "noindex/FAB!/x.dat",
        // Files that belong to no structure.
        "loose/movie.vob",
        "loose/MOVIE.VOB",
        "loose/Clip.Vob",
        "loose/lone.ifo",
        "loose/song.mp3",
        "loose/camera.mts",
    };
    return files;
}

class DiscTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_base.Path().empty());
        setenv("HOME", m_base.Path().c_str(), 1);
        Make(StandardTree());
    }

    // Creates empty files (and folders for names ending in '/') under the base.
    void Make(const std::vector<std::string>& names) const
    {
        for (const std::string& name : names)
        {
            const std::string path = Path(name);
            const std::string folder = name.back() == '/' ? path : path.substr(0, path.rfind('/'));
            ASSERT_EQ(kvtest::RunQuiet({"mkdir", "-p", folder}), 0) << name;
            if (name.back() != '/')
                kvtest::WriteFile(path, "");
        }
    }
    // A file of a known size, made with truncate.
    void Sized(const std::string& name, long long bytes) const
    {
        ASSERT_EQ(kvtest::RunQuiet({"truncate", "-s", std::to_string(bytes), Path(name)}), 0) << name;
    }

    std::string Path(const std::string& name) const { return m_base.Path() + "/" + name; }
    // The full path of a name under the base, as the code takes it.
    KvString K(const std::string& name) const { return kvtest::FromUTF8(Path(name)); }
    // A full path back to its name under the base ("" stays "", others are
    // marked as lying outside).
    std::string Rel(const KvString& full) const
    {
        const std::string text = kvtest::Narrow(full);
        const std::string prefix = m_base.Path() + "/";
        if (text.compare(0, prefix.size(), prefix) == 0)
            return text.substr(prefix.size());
        return text.empty() ? text : "outside:" + text;
    }
    std::vector<std::string> Rel(const KvStringArray& list) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < list.GetCount(); ++i)
            names.push_back(Rel(list[i]));
        return names;
    }
    // The XMLFN text of a name under the base with properties.
    KvString WithProperties(const std::string& name,
                            const std::vector<std::pair<const wchar_t*, const wchar_t*>>& properties) const
    {
        KvFilename file;
        file.Set(K(name), 0, KvFilename::ParsePlain);
        for (const auto& p : properties)
            file.SetProperty(p.first, p.second);
        return file.GetXMLFNText();
    }
    KvStringArray List(const std::vector<std::string>& names) const
    {
        KvStringArray list;
        for (const std::string& name : names)
            list.Add(K(name));
        return list;
    }

    kvtest::TempDir m_base{"kvdisc-test"};
};

} // namespace disctest
