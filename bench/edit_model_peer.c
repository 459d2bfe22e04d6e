/* The GTK 2 peer of edit_model_bench: the same edits on a GtkTextBuffer
 * (which needs no display), and Pango's markup parser on the same markup.
 *
 *   edit_model_peer TEXT REFLOWED MARKUP ROUNDS
 *
 * TEXT is the 1 MB text, REFLOWED the same words broken into other lines,
 * MARKUP the 1 MB markup. Each round sets TEXT, inserts 500 characters one
 * by one at spread places, deletes as many with backspace, replaces the
 * whole text by REFLOWED and reads it back, and parses MARKUP. Prints the
 * median milliseconds of each step ("typing MS", "reflow MS", "markup MS")
 * and the growth of the peak resident set over the rounds ("peak KB").
 */
#include "KvBenchClock.h"
#include "KvBenchMemory.h"

#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum
{
    kEdits = 500,
    kMaxRounds = 64,
};

static char* ReadAll(const char* path, gsize* length)
{
    gchar* text = NULL;
    if (!g_file_get_contents(path, &text, length, NULL))
    {
        fprintf(stderr, "edit_model_peer: cannot read %s\n", path);
        exit(1);
    }
    return text;
}

int main(int argc, char** argv)
{
    gsize textLength = 0;
    gsize reflowLength = 0;
    gsize markupLength = 0;
    char* text;
    char* reflowed;
    char* markup;
    int rounds;
    int round;
    long before;
    double typing[kMaxRounds];
    double reflow[kMaxRounds];
    double parse[kMaxRounds];
    GtkTextBuffer* buffer;

    if (argc != 5)
    {
        fprintf(stderr, "usage: edit_model_peer TEXT REFLOWED MARKUP ROUNDS\n");
        return 2;
    }
    text = ReadAll(argv[1], &textLength);
    reflowed = ReadAll(argv[2], &reflowLength);
    markup = ReadAll(argv[3], &markupLength);
    rounds = atoi(argv[4]);
    if (rounds < 1 || rounds > kMaxRounds)
        rounds = 5;

    before = KvBenchStatusKb("/proc/self/status", "VmRSS");
    buffer = gtk_text_buffer_new(NULL);
    for (round = 0; round < rounds; ++round)
    {
        GtkTextIter iter;
        GtkTextIter end;
        gint chars;
        int i;
        double start;
        gchar* back;
        PangoAttrList* attributes = NULL;
        gchar* plain = NULL;

        gtk_text_buffer_set_text(buffer, text, (gint)textLength);
        chars = gtk_text_buffer_get_char_count(buffer);
        start = KvBenchNowMs();
        for (i = 0; i < kEdits; ++i)
        {
            gtk_text_buffer_get_iter_at_offset(buffer, &iter, (gint)(((long)i * 2003) % chars));
            gtk_text_buffer_insert(buffer, &iter, "x", 1);
        }
        for (i = 0; i < kEdits; ++i)
        {
            gtk_text_buffer_get_iter_at_offset(buffer, &iter, 1 + (gint)(((long)i * 1999) % (chars - 1)));
            gtk_text_buffer_backspace(buffer, &iter, TRUE, TRUE);
        }
        typing[round] = KvBenchNowMs() - start;

        start = KvBenchNowMs();
        gtk_text_buffer_set_text(buffer, reflowed, (gint)reflowLength);
        gtk_text_buffer_get_bounds(buffer, &iter, &end);
        back = gtk_text_buffer_get_text(buffer, &iter, &end, TRUE);
        reflow[round] = KvBenchNowMs() - start;
        g_free(back);

        start = KvBenchNowMs();
        if (!pango_parse_markup(markup, (int)markupLength, 0, &attributes, &plain, NULL, NULL))
        {
            fprintf(stderr, "edit_model_peer: pango did not take the markup\n");
            return 1;
        }
        parse[round] = KvBenchNowMs() - start;
        pango_attr_list_unref(attributes);
        g_free(plain);
    }
    printf("typing %.3f\n", KvBenchMedian(typing, rounds));
    printf("reflow %.3f\n", KvBenchMedian(reflow, rounds));
    printf("markup %.3f\n", KvBenchMedian(parse, rounds));
    printf("peak %ld\n", KvBenchStatusKb("/proc/self/status", "VmHWM") - before);
    g_object_unref(buffer);
    g_free(text);
    g_free(reflowed);
    g_free(markup);
    return 0;
}
