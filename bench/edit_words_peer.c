/* The GTK 2 peer of edit_words_bench: word moves over the same visible text
 * in a GtkTextBuffer (which needs no display).
 *
 *   edit_words_peer TEXT ROUNDS
 *
 * Each round puts an iterator at the start of TEXT and moves it with
 * gtk_text_iter_forward_word_end until it stops. Prints the moves of one
 * round ("moves N") and the median milliseconds of a round ("words MS").
 */
#include "KvBenchClock.h"

#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>

enum
{
    kMaxRounds = 64,
};

int main(int argc, char** argv)
{
    gchar* text = NULL;
    gsize length = 0;
    GtkTextBuffer* buffer;
    double times[kMaxRounds];
    long moves = 0;
    int rounds;
    int round;

    if (argc != 3)
    {
        fprintf(stderr, "usage: edit_words_peer TEXT ROUNDS\n");
        return 2;
    }
    if (!g_file_get_contents(argv[1], &text, &length, NULL))
    {
        fprintf(stderr, "edit_words_peer: cannot read %s\n", argv[1]);
        return 1;
    }
    rounds = atoi(argv[2]);
    if (rounds < 1 || rounds > kMaxRounds)
        rounds = 5;
    buffer = gtk_text_buffer_new(NULL);
    gtk_text_buffer_set_text(buffer, text, (gint)length);
    for (round = 0; round < rounds; ++round)
    {
        GtkTextIter iter;
        double start = KvBenchNowMs();
        moves = 0;
        gtk_text_buffer_get_start_iter(buffer, &iter);
        while (gtk_text_iter_forward_word_end(&iter))
            ++moves;
        times[round] = KvBenchNowMs() - start;
    }
    printf("moves %ld\n", moves);
    printf("words %.3f\n", KvBenchMedian(times, rounds));
    g_object_unref(buffer);
    g_free(text);
    return 0;
}
