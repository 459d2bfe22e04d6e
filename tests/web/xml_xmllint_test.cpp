// The parser's well-formedness agrees with xmllint on generated documents.
//
// The parser is tolerant by design, so the corpus keeps to constructs where
// both definitions coincide: it never uses undeclared entities, a bare "&",
// "<" in attribute values, unquoted or repeated attributes, text outside the
// root element, or entity values holding markup in a document type, all of
// which the parser accepts and xmllint refuses. Every broken document breaks
// the structure (nesting, end tags, roots, unterminated or misspelt markup).
#include "web/KvXMLDocument.h"

#include <gtest/gtest.h>

#include "common/KvTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

// xmllint's exit status for a file: 0 well-formed; -1 when it cannot run.
int RunXmllint(const std::string& path)
{
    const int status = kvtest::RunQuiet({"xmllint", "--noout", "--nonet", path});
    return status == 127 ? -1 : status;
}

class Generator
{
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    int Pick(int n) { return (int)(m_rng() % (unsigned)n); }

    std::string Name()
    {
        static const char first[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
        static const char rest[] = "abcdefghijklmnopqrstuvwxyz0123456789_.-";
        std::string n(1, first[Pick(sizeof(first) - 1)]);
        int len = Pick(6);
        for (int i = 0; i < len; ++i)
            n += rest[Pick(sizeof(rest) - 1)];
        // Names starting with "xml" are reserved for processing instructions.
        if (n.size() >= 3 && (n[0] | 32) == 'x' && (n[1] | 32) == 'm' && (n[2] | 32) == 'l')
            n[0] = 'q';
        return n;
    }

    std::string Text()
    {
        static const char* pieces[] = {"word", " ", "  ", "\n", "\t", "&amp;", "&lt;", "&gt;",
                                       "&quot;", "&apos;", "&#65;", "&#x1F600;", ">", "'",
                                       "\"", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB5",
                                       "1 > 0", "-"};
        std::string t;
        int n = 1 + Pick(5);
        for (int i = 0; i < n; ++i)
            t += pieces[Pick(sizeof(pieces) / sizeof(pieces[0]))];
        return t;
    }

    std::string AttrValue()
    {
        static const char* pieces[] = {"v", "1", " ", "&amp;", "&lt;", "&#x41;", ">", "/",
                                       "\xC3\xA9", "=", "?"};
        std::string t;
        int n = Pick(4);
        for (int i = 0; i < n; ++i)
            t += pieces[Pick(sizeof(pieces) / sizeof(pieces[0]))];
        return t;
    }

    std::string Misc()
    {
        switch (Pick(4))
        {
        case 0:
            return "<!--" + std::string(Pick(2) ? " note > - " : "") + "-->";
        case 1:
            return "<?" + Name() + (Pick(2) ? " data > x" : "") + "?>";
        case 2:
            return std::string(" \r\n\t").substr(0, 1 + Pick(4));
        default:
            return "\n";
        }
    }

    std::string Element(int depth)
    {
        std::string name = Name();
        std::string tag = "<" + name;
        int attrs = Pick(4);
        for (int i = 0; i < attrs; ++i)
        {
            // Distinct names: a1, a2, ... plus a random suffix.
            std::string an = "a" + std::to_string(i) + Name();
            char q = Pick(2) ? '"' : '\'';
            std::string v = AttrValue();
            if (q == '"')
                v += "'";
            else
                v += "\"";
            tag += std::string(Pick(2) ? " " : "\n ") + an + (Pick(3) ? "=" : " = ") + q + v + q;
        }
        if (Pick(4) == 0)
            tag += " ";
        if (depth > 5 || Pick(5) == 0)
            return tag + "/>";
        std::string out = tag + ">";
        int children = Pick(5);
        for (int i = 0; i < children; ++i)
        {
            switch (Pick(6))
            {
            case 0:
            case 1:
                out += Element(depth + 1);
                break;
            case 2:
                out += Text();
                break;
            case 3:
                out += "<![CDATA[" + std::string(Pick(2) ? "<raw> & ]] >" : "") + "]]>";
                break;
            default:
                out += Misc();
                break;
            }
        }
        return out + "</" + name + (Pick(4) == 0 ? " " : "") + ">";
    }

    std::string Document()
    {
        std::string d;
        if (Pick(2))
            d += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + std::string(Pick(2) ? "\n" : "");
        if (Pick(4) == 0)
            d += "<!DOCTYPE root" + std::string(Pick(2) ? " [<!ELEMENT root ANY><!-- c -->]" : "") + ">\n";
        for (int i = Pick(3); i > 0; --i)
            d += Misc();
        d += Element(0);
        for (int i = Pick(3); i > 0; --i)
            d += Misc();
        return d;
    }

    // A copy of a good document with its structure broken.
    std::string Break(const std::string& good)
    {
        std::vector<size_t> endTags;
        for (size_t p = good.find("</"); p != std::string::npos; p = good.find("</", p + 1))
            endTags.push_back(p);
        size_t lastGt = good.rfind('>');
        switch (Pick(12))
        {
        case 0:
            if (!endTags.empty())
            {
                // Drop an end tag.
                size_t p = endTags[(size_t)Pick((int)endTags.size())];
                return good.substr(0, p) + good.substr(good.find('>', p) + 1);
            }
            return good + "<second/>";
        case 1:
            if (!endTags.empty())
            {
                size_t p = endTags[(size_t)Pick((int)endTags.size())];
                return good.substr(0, p + 2) + "zz" + good.substr(p + 2);   // mismatched name
            }
            return good + "</zz>";
        case 2:
            return good + "<second/>";
        case 3:
            return good + "</stray>";
        case 4:
            return "<!-- only a comment -->\n";
        case 5:
            return "";
        case 6:
        {
            // Cut inside the root element.
            size_t cut = 1 + (size_t)Pick((int)lastGt);
            return good.substr(0, cut);
        }
        default:
        {
            // Bad markup inside the root's content, before its end tag.
            static const char* bad[] = {"<1>", "< a>", "<!x>", "<!-x>", "<![x>", "<!ELEMENT x>",
                                        "<a", "<!-- open", "<![CDATA[ open", "<?pi open"};
            size_t at = endTags.empty() ? std::string::npos : endTags.back();
            std::string piece = bad[Pick(sizeof(bad) / sizeof(bad[0]))];
            if (at == std::string::npos)
            {
                // A self-closed root: open it up first.
                size_t close = good.rfind("/>");
                return good.substr(0, close) + ">" + piece + "</x" + good.substr(close + 2);
            }
            return good.substr(0, at) + piece + good.substr(at);
        }
        }
    }

private:
    std::mt19937 m_rng;
};

TEST(XmlXmllint, AgreesOnGeneratedCorpus)
{
    if (RunXmllint("/dev/null") < 0)
        GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";

    kvtest::TempDir temp("kvxmllint");
    ASSERT_FALSE(temp.Path().empty());
    std::string dir = temp.Path();

    Generator gen(20240611);
    int disagreements = 0, good = 0, broken = 0;
    for (int i = 0; i < 600; ++i)
    {
        std::string doc = gen.Document();
        bool wantGood = (i % 2) == 0;
        if (!wantGood)
            doc = gen.Break(doc);
        std::string path = dir + "/" + std::to_string(i) + ".xml";
        kvtest::WriteFile(path, doc);
        int lint = RunXmllint(path);
        ASSERT_GE(lint, 0);
        KvXMLDocument parsed;
        bool loaded = parsed.LoadFile(KvString::FromUTF8(path.c_str()));
        bool ours = loaded && parsed.IsWellFormed();
        EXPECT_EQ(ours, lint == 0) << "document " << i << ": " << doc << "\nparser says: "
                                   << KvUTF8Text(parsed.GetErrorText()).GetText();
        if (ours != (lint == 0))
            ++disagreements;
        (lint == 0 ? good : broken)++;
        if (wantGood)
        {
            EXPECT_EQ(lint, 0) << "the generator made a broken good document: " << doc;
        }
    }
    // Both halves of the corpus are really exercised.
    EXPECT_GT(good, 250);
    EXPECT_GT(broken, 250);
    EXPECT_EQ(disagreements, 0);
}

}  // namespace
