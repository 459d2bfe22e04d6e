/* The GTK 2 peer of report_bench: the same rows in a GtkListStore (which
 * needs no display), with the same work.
 *
 *   gtk_report_peer ROWS ROUNDS
 *
 * ROWS is a file of one row text a line. Each round fills a one-column
 * store with the rows in file order and times:
 *  - sort: the sortable store sorted by its text column (the store's own
 *    string comparison, g_utf8_collate);
 *  - remove: every 10th row removed one by one with gtk_list_store_remove
 *    (the iterators are taken first, in row order);
 *  - clear: the rest removed at once with gtk_list_store_clear.
 * Prints the median milliseconds of each step: "sort MS", "remove MS",
 * "clear MS".
 */
#include "KvBenchClock.h"

#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum
{
    kMaxRounds = 64,
    kRemoveEvery = 10,
};

static GtkListStore* Fill(char** rows, int count)
{
    GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
    GtkTreeIter iter;
    int i;
    for (i = 0; i < count; ++i)
        gtk_list_store_insert_with_values(store, &iter, -1, 0, rows[i], -1);
    return store;
}

int main(int argc, char** argv)
{
    gchar* text = NULL;
    gchar** rows;
    int count = 0;
    int rounds;
    int round;
    double sortMs[kMaxRounds];
    double removeMs[kMaxRounds];
    double clearMs[kMaxRounds];

    if (argc != 3)
    {
        fprintf(stderr, "usage: gtk_report_peer ROWS ROUNDS\n");
        return 2;
    }
    if (!g_file_get_contents(argv[1], &text, NULL, NULL))
    {
        fprintf(stderr, "gtk_report_peer: cannot read %s\n", argv[1]);
        return 1;
    }
    rounds = atoi(argv[2]);
    if (rounds < 1 || rounds > kMaxRounds)
    {
        fprintf(stderr, "gtk_report_peer: rounds must be 1 to %d\n", kMaxRounds);
        return 2;
    }
    rows = g_strsplit(text, "\n", -1);
    while (rows[count] && rows[count][0])
        ++count;

    for (round = 0; round < rounds; ++round)
    {
        GtkListStore* store = Fill(rows, count);
        GtkTreeIter* doomed = g_new(GtkTreeIter, (gsize)(count / kRemoveEvery + 1));
        int removing = 0;
        int i;
        double start = KvBenchNowMs();
        gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), 0, GTK_SORT_ASCENDING);
        sortMs[round] = KvBenchNowMs() - start;
        g_object_unref(store);

        /* Removal in file order, like the report's rows. */
        store = Fill(rows, count);
        for (i = 0; i < count; i += kRemoveEvery)
            gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store), &doomed[removing++], NULL, i);
        start = KvBenchNowMs();
        for (i = 0; i < removing; ++i)
            gtk_list_store_remove(store, &doomed[i]);
        removeMs[round] = KvBenchNowMs() - start;
        g_free(doomed);

        start = KvBenchNowMs();
        gtk_list_store_clear(store);
        clearMs[round] = KvBenchNowMs() - start;
        g_object_unref(store);
    }
    printf("sort %.3f\n", KvBenchMedian(sortMs, rounds));
    printf("remove %.3f\n", KvBenchMedian(removeMs, rounds));
    printf("clear %.3f\n", KvBenchMedian(clearMs, rounds));
    g_strfreev(rows);
    g_free(text);
    return 0;
}
