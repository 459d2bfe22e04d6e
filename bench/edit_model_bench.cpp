// The edit text model on 1 MB of multi-line text against GTK 2's
// GtkTextBuffer (bench/edit_model_peer.c, run on the same files in the same
// run), printed as time ratios (peer / model, > 1 faster) of the medians:
//  - typing: 500 characters inserted one by one at spread places through
//    InsertText, each with its change step (undo state, comparison with the
//    last text), then as many Backspaces;
//  - reflow: the same words with every line broken anew replace the whole
//    text (select all, then InsertText as plain text with the multi-line
//    break normalisation) and are read back with CR LF breaks;
//  - markup: MarkupToPlainText of 1 MB of markup against pango_parse_markup;
// and the growth of the peak memory of each side over all rounds.
#include "ui/edit/KvEditCtrlData.h"
#include "ui/edit/KvEditCtrlMarkup.h"

#include "bench/KvBenchClock.h"
#include "bench/KvBenchMemory.h"
#include "common/KvTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const int kRounds = 5;
const int kEdits = 500;
const size_t kTextBytes = 1 << 20;

// The same words, in lines of about lineWidth characters.
std::string Lines(const std::vector<std::string>& words, size_t lineWidth)
{
    std::string text;
    size_t line = 0;
    for (const std::string& word : words)
    {
        if (line + word.size() + 1 > lineWidth)
        {
            text += '\n';
            line = 0;
        }
        else if (line > 0)
        {
            text += ' ';
            ++line;
        }
        text += word;
        line += word.size();
    }
    return text;
}

KvString Wide(const std::string& text)
{
    KvString wide;
    wide.SetUTF8(text.c_str(), int(text.size()));
    return wide;
}

struct Figures
{
    double typing = 0;
    double reflow = 0;
    double markup = 0;
    long peakKb = 0;
};

Figures RunModel(const KvString& text, const KvString& reflowed, const KvString& markup, int* statesKept,
                 double* stateMb)
{
    std::vector<double> typing, reflow, parse;
    KvBenchResetPeak();
    const long before = KvBenchStatusKb("/proc/self/status", "VmRSS");
    for (int round = 0; round < kRounds; ++round)
    {
        KvEditCtrlData model;
        model.multiLine = true;
        model.SetText(text, KvEditCtrlData::ChangeNotify, false);
        const int chars = model.GetText(false, KvEditCtrlData::TextModel).GetLength();
        double start = KvBenchNowMs();
        for (int i = 0; i < kEdits; ++i)
        {
            model.selection.caret = KvEditCtrlPosition(&model, 0, int((long(i) * 2003) % chars));
            model.selection.anchor = model.selection.caret;
            model.InsertText(L"x", false, KvEditCtrlData::PlainInput, 0);
        }
        for (int i = 0; i < kEdits; ++i)
        {
            model.selection.caret = KvEditCtrlPosition(&model, 0, 1 + int((long(i) * 1999) % (chars - 1)));
            model.selection.anchor = model.selection.caret;
            // What the Backspace key does.
            model.selection.DeleteSelection(-1);
            model.CleanEmptyElements();
            model.UpdateAfterEdit(false, KvEditCtrlData::ChangeNotify);
        }
        typing.push_back(KvBenchNowMs() - start);
        *statesKept = model.undo.states.GetCount();
        *stateMb = double(model.undo.GetTextBytes()) / (1024.0 * 1024.0);

        start = KvBenchNowMs();
        model.SelectAll();
        model.InsertText(reflowed, false, KvEditCtrlData::PlainInput, 0);
        const KvString back = model.GetText(false, KvEditCtrlData::TextPlain);
        reflow.push_back(KvBenchNowMs() - start);
        if (back.GetLength() <= reflowed.GetLength())
            fprintf(stderr, "edit_model_bench: the reflowed text did not come back with CR LF\n");

        start = KvBenchNowMs();
        const KvString plain = MarkupToPlainText(markup);
        parse.push_back(KvBenchNowMs() - start);
        if (plain.IsEmpty())
            fprintf(stderr, "edit_model_bench: the markup gave no text\n");
    }
    Figures f;
    f.typing = KvBenchMedian(typing);
    f.reflow = KvBenchMedian(reflow);
    f.markup = KvBenchMedian(parse);
    f.peakKb = KvBenchStatusKb("/proc/self/status", "VmHWM") - before;
    return f;
}

bool RunPeer(const std::string& dir, Figures* f)
{
#ifdef KV_EDIT_MODEL_PEER
    std::map<std::string, double> figures = KvBenchPeerFigures(kvtest::RunOutput(
        {KV_EDIT_MODEL_PEER, dir + "/text.txt", dir + "/reflowed.txt", dir + "/markup.txt", std::to_string(kRounds)}));
    f->typing = figures["typing"];
    f->reflow = figures["reflow"];
    f->markup = figures["markup"];
    f->peakKb = long(figures["peak"]);
    return figures.size() == 4;
#else
    (void)dir;
    (void)f;
    return false;
#endif
}

}  // namespace

int main()
{
    // Words of a few lengths, the same for both sides.
    static const char* const vocabulary[] = {"the",   "edit",    "model", "holds", "text",  "a",      "line",
                                             "of",    "markup",  "caret", "undo",  "state", "selection",
                                             "token", "between", "words", "in",    "each",  "paragraph"};
    std::mt19937 random(2024);
    std::vector<std::string> words;
    size_t bytes = 0;
    while (bytes < kTextBytes)
    {
        words.push_back(vocabulary[random() % (sizeof(vocabulary) / sizeof(vocabulary[0]))]);
        bytes += words.back().size() + 1;
    }
    const std::string text = Lines(words, 64);
    const std::string reflowed = Lines(words, 41);
    std::string markup;
    for (size_t i = 0; markup.size() < kTextBytes; ++i)
    {
        const std::string& word = words[i % words.size()];
        switch (i % 5)
        {
        case 0: markup += "<b>" + word + "</b> "; break;
        case 1: markup += "<i>" + word + " &amp; " + word + "</i> "; break;
        case 2: markup += "<u>&lt;" + word + "&gt;</u>\n"; break;
        default: markup += word + " ";
        }
    }

    kvtest::TempDir dir("kvedit-bench");
    kvtest::WriteFile(dir.File("text.txt"), text);
    kvtest::WriteFile(dir.File("reflowed.txt"), reflowed);
    kvtest::WriteFile(dir.File("markup.txt"), markup);

    Figures peer;
    const bool havePeer = RunPeer(dir.Path(), &peer);
    int states = 0;
    double stateMb = 0;
    const Figures ours = RunModel(Wide(text), Wide(reflowed), Wide(markup), &states, &stateMb);

    printf("edit model on %.1f MB of multi-line text, %d rounds, medians\n", double(text.size()) / 1048576.0,
           kRounds);
    struct Row
    {
        const char* what;
        double ours;
        double peer;
    } rows[] = {
        {"typing (500 inserts, 500 backspaces)", ours.typing, peer.typing},
        {"reflow (replace all, read back)", ours.reflow, peer.reflow},
        {"markup to plain text (1 MB)", ours.markup, peer.markup},
    };
    for (const Row& row : rows)
    {
        if (havePeer)
            printf("  %-38s model %10.2f ms  GTK 2 %10.2f ms  GTK 2 / model (> 1 faster) %.2f\n", row.what, row.ours,
                   row.peer, row.peer / std::max(row.ours, 1e-6));
        else
            printf("  %-38s model %10.2f ms  (no GTK 2 peer built)\n", row.what, row.ours);
    }
    printf("  peak memory growth: model %.1f MB, GtkTextBuffer and Pango %.1f MB\n", double(ours.peakKb) / 1024.0,
           havePeer ? double(peer.peakKb) / 1024.0 : 0.0);
    printf("  undo states kept after the typing: %d, holding %.1f MB of text\n", states, stateMb);
    return 0;
}
