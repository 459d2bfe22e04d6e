// Word moves in the edit field against GTK 2: Ctrl+Right through the key
// table, from the start of 100 KB of design-view markup to its end, against
// gtk_text_iter_forward_word_end over the same visible text in a
// GtkTextBuffer (bench/edit_words_peer.c, run on the same file in the same
// run). Prints the moves and median milliseconds of each side, the time per
// move and the ratio (peer / field, > 1 faster).
#include "ui/edit/KvEditCtrlData.h"
#include "ui/edit/KvEditCtrlMarkup.h"

#include "bench/KvBenchClock.h"
#include "common/KvTestSupport.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

const int kRounds = 5;
const size_t kMarkupBytes = 100 * 1024;
const int kRight = 39;

struct Figures
{
    long moves = 0;
    double ms = 0;
};

Figures RunField(const KvString& markup)
{
    std::vector<double> times;
    Figures f;
    KvEditCtrlData model;
    // The model alone: single-line, so that scrolling into view (with no
    // layout to scroll) does not ask for the font service, which a
    // benchmark without the tool library would look for at every move.
    model.designView = true;
    model.SetText(markup, KvEditCtrlData::ChangeQuiet, true);
    const KvEditCtrlPosition end = model.GetEndOfText();
    for (int round = 0; round < kRounds; ++round)
    {
        model.selection.caret = model.GetStartOfText();
        model.selection.anchor = model.selection.caret;
        long moves = 0;
        const double start = KvBenchNowMs();
        while (model.selection.caret != end)
        {
            model.HandleKey(kRight, true, false);
            ++moves;
        }
        times.push_back(KvBenchNowMs() - start);
        f.moves = moves;
    }
    f.ms = KvBenchMedian(times);
    return f;
}

bool RunPeer(const std::string& file, Figures* f)
{
#ifdef KV_EDIT_WORDS_PEER
    std::map<std::string, double> figures =
        KvBenchPeerFigures(kvtest::RunOutput({KV_EDIT_WORDS_PEER, file, std::to_string(kRounds)}));
    f->moves = long(figures["moves"]);
    f->ms = figures["words"];
    return figures.size() == 2;
#else
    (void)file;
    (void)f;
    return false;
#endif
}

}  // namespace

int main()
{
    static const char* const vocabulary[] = {"the",  "edit",  "field", "moves", "by",    "words", "caret",
                                             "over", "marked", "up",   "text",  "links", "don't", "stop",
                                             "2024", "in",    "each", "line"};
    std::mt19937 random(58);
    std::string markup;
    for (size_t i = 0; markup.size() < kMarkupBytes; ++i)
    {
        const std::string word = vocabulary[random() % (sizeof(vocabulary) / sizeof(vocabulary[0]))];
        switch (i % 6)
        {
        case 0: markup += "<b>" + word + "</b> "; break;
        case 1: markup += "<i>" + word + "</i>, "; break;
        case 2: markup += "<a href=\"https://example.invalid/" + word + "\">" + word + "</a> "; break;
        case 3: markup += word + " &amp; "; break;
        case 4: markup += word + "<br />"; break;
        default: markup += word + " ";
        }
    }
    KvString wide;
    wide.SetUTF8(markup.c_str(), int(markup.size()));
    const KvString plain = MarkupToPlainText(wide);

    kvtest::TempDir dir("kvedit-words");
    kvtest::WriteFile(dir.File("plain.txt"), std::string(KvUTF8Text(plain).GetText()));

    Figures peer;
    const bool havePeer = RunPeer(dir.File("plain.txt"), &peer);
    const Figures field = RunField(wide);

    printf("word moves over %.0f KB of design-view markup (%d visible characters), %d rounds, medians\n",
           double(markup.size()) / 1024.0, plain.GetLength(), kRounds);
    printf("  field Ctrl+Right    %7ld moves %10.2f ms  %8.3f us a move\n", field.moves, field.ms,
           field.moves ? field.ms * 1000.0 / double(field.moves) : 0.0);
    if (havePeer)
    {
        printf("  GTK 2 word ends     %7ld moves %10.2f ms  %8.3f us a move\n", peer.moves, peer.ms,
               peer.moves ? peer.ms * 1000.0 / double(peer.moves) : 0.0);
        const double ours = field.moves ? field.ms / double(field.moves) : 0.0;
        const double theirs = peer.moves ? peer.ms / double(peer.moves) : 0.0;
        printf("  time ratio (GTK 2 / field, > 1 faster): %.2f a round, %.2f a move\n",
               field.ms > 0 ? peer.ms / field.ms : 0.0, ours > 0 ? theirs / ours : 0.0);
    }
    else
    {
        printf("  (no GTK 2 peer built)\n");
    }
    return 0;
}
