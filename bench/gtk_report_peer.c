/* The GTK 2 peer of report_bench: the same rows in a GtkListStore, with
 * the same work.
 *
 *   gtk_report_peer ROWS ROUNDS [VIEW-ROUNDS]
 *   gtk_report_peer --remove ROWS ROUNDS
 *
 * With --remove only the removal below is timed (the report's cost against
 * the row count: the bench gives it files of several sizes).
 * ROWS is a file of one row text a line. Each round fills a one-column
 * store with the rows in file order and times:
 *  - sort: the sortable store sorted by its text column (the store's own
 *    string comparison, g_utf8_collate);
 *  - remove: every 10th row removed one by one with gtk_list_store_remove
 *    (the iterators are taken first, in row order);
 *  - clear: the rest removed at once with gtk_list_store_clear;
 *  - lookup: 100,000 rows found by their place with
 *    gtk_tree_model_iter_nth_child, the places drawn by the same generator
 *    as the report's (KvBenchNextPlace);
 *  - find: a walk of the store with gtk_tree_model_foreach counting the
 *    rows whose case-folded text (g_utf8_casefold) starts with the
 *    case-folded prefix "Bl", as the report's find bar selects them;
 *  - layout (with a display only): a GtkTreeView in fixed-height mode (the
 *    report's rows have one height too), realised in a 400 x 300 window,
 *    is given the store and scrolled to the last row; the time runs until
 *    gtk_tree_view_get_cell_area puts that row inside the visible area.
 * With a display, the view on its own (VIEW-ROUNDS rounds, ROUNDS without
 * it): a GtkTreeView over a GtkListStore of
 * the rows in a realised 400 x 300 window, every step ended with
 * gdk_window_process_updates and gdk_flush, so its pixels are on the server:
 *  - view-sort: the store, in file order and shown, sorted by its text
 *    column (gtk_tree_sortable_set_sort_column_id) and painted;
 *  - view-select: every row selected (gtk_tree_selection_select_all) and
 *    painted;
 *  - view-page: from the first row to the last a page at a time (the
 *    vertical adjustment's page size), every page painted;
 *  - view-redraw: the whole view queued for drawing and painted.
 * With a display, a download list as well: the first 1,000 rows as the
 * titles of a four-column view in fixed-height rows of 48 pixels (a 48 x 48
 * GdkPixbuf cover; title; status text with a GtkCellRendererProgress beside
 * it; size) in the same window:
 *  - list-progress: one second of downloading, ten times the progress of
 *    the first three rows set in the store and the view painted;
 *  - list-full: the whole view queued for drawing and painted.
 * Prints the median milliseconds of each step: "sort MS", "remove MS",
 * "clear MS", "lookup MS", "find MS", "find-matches N" and, when a display opened, "layout MS",
 * "view-sort MS", "view-select MS", "view-page MS", "view-redraw MS",
 * "list-progress MS" and "list-full MS".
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
    kLookups = 100000,
    kViewWidth = 400,
    kViewHeight = 300,
};

struct FindState
{
    const gchar* prefix; /* case-folded */
    gsize length;
    int matches;
};

static gboolean FindRow(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iter, gpointer data)
{
    struct FindState* state = (struct FindState*)data;
    gchar* text = NULL;
    gchar* folded;
    (void)path;
    gtk_tree_model_get(model, iter, 0, &text, -1);
    folded = g_utf8_casefold(text ? text : "", -1);
    if (strncmp(folded, state->prefix, state->length) == 0)
        ++state->matches;
    g_free(folded);
    g_free(text);
    return FALSE;
}

static GtkListStore* Fill(char** rows, int count)
{
    GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
    GtkTreeIter iter;
    int i;
    for (i = 0; i < count; ++i)
        gtk_list_store_insert_with_values(store, &iter, -1, 0, rows[i], -1);
    return store;
}

/* Removes every 10th row one by one, in file order like the report's rows
 * (the iterators are taken first); the milliseconds of the removals. */
static double RemoveEveryTenth(GtkListStore* store, int count)
{
    GtkTreeIter* doomed = g_new(GtkTreeIter, (gsize)(count / kRemoveEvery + 1));
    int removing = 0;
    int i;
    double start;
    double took;
    for (i = 0; i < count; i += kRemoveEvery)
        gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store), &doomed[removing++], NULL, i);
    start = KvBenchNowMs();
    for (i = 0; i < removing; ++i)
        gtk_list_store_remove(store, &doomed[i]);
    took = KvBenchNowMs() - start;
    g_free(doomed);
    return took;
}

static double TimeRemoval(char** rows, int count)
{
    GtkListStore* store = Fill(rows, count);
    const double took = RemoveEveryTenth(store, count);
    g_object_unref(store);
    return took;
}

/* Runs the main loop until the last row lies inside the visible area, or
 * 20 s pass; the milliseconds from giving the view the store, or -1. */
static double TimeScrollToLast(GtkListStore* store, int count)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* scrolled = gtk_scrolled_window_new(NULL, NULL);
    GtkWidget* view = gtk_tree_view_new();
    GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
    GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes("Text", renderer, "text", 0, NULL);
    GtkTreePath* path = gtk_tree_path_new_from_indices(count - 1, -1);
    double start;
    double elapsed = -1;

    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(column, kViewWidth - 20);
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
    gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(view), TRUE);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_window_set_default_size(GTK_WINDOW(window), kViewWidth, kViewHeight);
    gtk_widget_show_all(window);
    while (gtk_events_pending())
        gtk_main_iteration();

    start = KvBenchNowMs();
    gtk_tree_view_set_model(GTK_TREE_VIEW(view), GTK_TREE_MODEL(store));
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(view), path, NULL, FALSE, 0, 0);
    while (KvBenchNowMs() - start < 20000)
    {
        GdkRectangle cell;
        GdkRectangle visible;
        gtk_tree_view_get_cell_area(GTK_TREE_VIEW(view), path, NULL, &cell);
        gtk_tree_view_get_visible_rect(GTK_TREE_VIEW(view), &visible);
        /* Cell areas are in the bin window's coordinates: 0 is the view's top. */
        if (cell.height > 0 && cell.y >= 0 && cell.y + cell.height <= visible.height)
        {
            elapsed = KvBenchNowMs() - start;
            break;
        }
        gtk_main_iteration_do(FALSE);
    }
    gtk_tree_path_free(path);
    gtk_widget_destroy(window);
    while (gtk_events_pending())
        gtk_main_iteration();
    return elapsed;
}

/* Everything the view has to draw drawn, and on the server. */
static void Paint(GtkWidget* view)
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    gdk_window_process_updates(gtk_widget_get_window(view), TRUE);
    gdk_flush();
}

struct ViewFigures
{
    double sort[kMaxRounds];
    double select[kMaxRounds];
    double page[kMaxRounds];
    double redraw[kMaxRounds];
};

static void TimeView(char** rows, int count, int rounds, struct ViewFigures* f)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* scrolled = gtk_scrolled_window_new(NULL, NULL);
    GtkWidget* view = gtk_tree_view_new();
    GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
    GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes("Text", renderer, "text", 0, NULL);
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));
    int round;

    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(column, kViewWidth - 20);
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
    gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(view), TRUE);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
    gtk_tree_selection_set_mode(selection, GTK_SELECTION_MULTIPLE);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_window_set_default_size(GTK_WINDOW(window), kViewWidth, kViewHeight);
    gtk_widget_show_all(window);
    Paint(view);

    for (round = 0; round < rounds; ++round)
    {
        GtkListStore* store = Fill(rows, count);
        GtkAdjustment* vertical;
        double start;
        gtk_tree_view_set_model(GTK_TREE_VIEW(view), GTK_TREE_MODEL(store));
        Paint(view);

        start = KvBenchNowMs();
        gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), 0, GTK_SORT_ASCENDING);
        Paint(view);
        f->sort[round] = KvBenchNowMs() - start;

        start = KvBenchNowMs();
        gtk_tree_selection_select_all(selection);
        Paint(view);
        f->select[round] = KvBenchNowMs() - start;
        gtk_tree_selection_unselect_all(selection);
        Paint(view);

        vertical = gtk_tree_view_get_vadjustment(GTK_TREE_VIEW(view));
        gtk_adjustment_set_value(vertical, 0);
        Paint(view);
        start = KvBenchNowMs();
        for (;;)
        {
            const double last = gtk_adjustment_get_upper(vertical) - gtk_adjustment_get_page_size(vertical);
            const double value = gtk_adjustment_get_value(vertical);
            if (value >= last)
                break;
            gtk_adjustment_set_value(vertical, value + gtk_adjustment_get_page_size(vertical) < last
                                                   ? value + gtk_adjustment_get_page_size(vertical)
                                                   : last);
            Paint(view);
        }
        f->page[round] = KvBenchNowMs() - start;

        start = KvBenchNowMs();
        gtk_widget_queue_draw(view);
        Paint(view);
        f->redraw[round] = KvBenchNowMs() - start;

        gtk_tree_view_set_model(GTK_TREE_VIEW(view), NULL);
        g_object_unref(store);
    }
    gtk_widget_destroy(window);
    while (gtk_events_pending())
        gtk_main_iteration();
}

enum
{
    kListRows = 1000,
    kListRowHeight = 48,
    kListUpdates = 10,
    kListProgressRows = 3
};

struct ListFigures
{
    double progress[kMaxRounds];
    double full[kMaxRounds];
};

static void TimeList(char** rows, int count, int rounds, struct ListFigures* f)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* scrolled = gtk_scrolled_window_new(NULL, NULL);
    GtkWidget* view = gtk_tree_view_new();
    GtkListStore* store =
        gtk_list_store_new(5, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_INT, G_TYPE_STRING, GDK_TYPE_PIXBUF);
    GtkCellRenderer* coverCell = gtk_cell_renderer_pixbuf_new();
    GtkTreeViewColumn* cover = gtk_tree_view_column_new_with_attributes("", coverCell, "pixbuf", 4, NULL);
    GtkTreeViewColumn* title = gtk_tree_view_column_new_with_attributes("Title", gtk_cell_renderer_text_new(),
                                                                        "text", 0, NULL);
    GdkPixbuf* art = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kListRowHeight, kListRowHeight);
    GtkTreeViewColumn* status = gtk_tree_view_column_new();
    GtkCellRenderer* statusText = gtk_cell_renderer_text_new();
    GtkCellRenderer* progress = gtk_cell_renderer_progress_new();
    GtkTreeViewColumn* size = gtk_tree_view_column_new_with_attributes("Size", gtk_cell_renderer_text_new(),
                                                                       "text", 3, NULL);
    GtkTreeIter iters[kListProgressRows];
    int values[kListProgressRows] = {10, 35, 60};
    const int total = count < kListRows ? count : kListRows;
    int i;
    int round;

    gdk_pixbuf_fill(art, 0x3366ccff);
    gtk_cell_renderer_set_fixed_size(coverCell, kListRowHeight, kListRowHeight);
    gtk_tree_view_column_set_sizing(cover, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(cover, kListRowHeight);
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), cover);
    gtk_tree_view_column_set_title(status, "Status");
    gtk_tree_view_column_pack_start(status, statusText, FALSE);
    gtk_tree_view_column_add_attribute(status, statusText, "text", 1);
    gtk_tree_view_column_pack_start(status, progress, TRUE);
    gtk_tree_view_column_add_attribute(status, progress, "value", 2);
    gtk_tree_view_column_set_sizing(title, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(title, 150);
    gtk_tree_view_column_set_sizing(status, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(status, 160);
    gtk_tree_view_column_set_sizing(size, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(size, 70);
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), title);
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), status);
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), size);
    gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(view), TRUE);
    for (i = 0; i < total; ++i)
    {
        GtkTreeIter iter;
        char bytes[16];
        g_snprintf(bytes, sizeof bytes, "%d MB", 3 + i % 7);
        gtk_list_store_append(store, &iter);
        gtk_list_store_set(store, &iter, 0, rows[i], 1, i < kListProgressRows ? "Downloading" : "Waiting", 2,
                           i < kListProgressRows ? values[i] : 0, 3, bytes, 4, art, -1);
        if (i < kListProgressRows)
            iters[i] = iter;
    }
    gtk_tree_view_set_model(GTK_TREE_VIEW(view), GTK_TREE_MODEL(store));
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_window_set_default_size(GTK_WINDOW(window), kViewWidth, kViewHeight);
    gtk_widget_show_all(window);
    Paint(view);

    for (round = 0; round < rounds; ++round)
    {
        int update;
        double start = KvBenchNowMs();
        for (update = 0; update < kListUpdates; ++update)
        {
            for (i = 0; i < kListProgressRows && i < total; ++i)
            {
                values[i] = (values[i] + 5) % 101;
                gtk_list_store_set(store, &iters[i], 2, values[i], -1);
            }
            Paint(view);
        }
        f->progress[round] = KvBenchNowMs() - start;

        start = KvBenchNowMs();
        gtk_widget_queue_draw(view);
        Paint(view);
        f->full[round] = KvBenchNowMs() - start;
    }
    gtk_widget_destroy(window);
    g_object_unref(store);
    g_object_unref(art);
    while (gtk_events_pending())
        gtk_main_iteration();
}

int main(int argc, char** argv)
{
    static struct ViewFigures viewFigures;
    static struct ListFigures listFigures;
    gchar* text = NULL;
    gchar** rows;
    int count = 0;
    int rounds;
    int viewRounds;
    int round;
    double sortMs[kMaxRounds];
    double removeMs[kMaxRounds];
    double clearMs[kMaxRounds];
    double lookupMs[kMaxRounds];
    double findMs[kMaxRounds];
    int findMatches = 0;
    double layoutMs[kMaxRounds];
    int layoutRounds = 0;
    gboolean display;
    gboolean removeOnly = FALSE;
    guintptr sink = 0;

    if (argc == 4 && strcmp(argv[1], "--remove") == 0)
    {
        removeOnly = TRUE;
        ++argv;
        --argc;
    }
    if (argc != 3 && argc != 4)
    {
        fprintf(stderr, "usage: gtk_report_peer ROWS ROUNDS [VIEW-ROUNDS] | --remove ROWS ROUNDS\n");
        return 2;
    }
    if (!g_file_get_contents(argv[1], &text, NULL, NULL))
    {
        fprintf(stderr, "gtk_report_peer: cannot read %s\n", argv[1]);
        return 1;
    }
    rounds = atoi(argv[2]);
    viewRounds = argc == 4 ? atoi(argv[3]) : rounds;
    if (rounds < 1 || rounds > kMaxRounds || viewRounds < 1 || viewRounds > kMaxRounds)
    {
        fprintf(stderr, "gtk_report_peer: rounds must be 1 to %d\n", kMaxRounds);
        return 2;
    }
    rows = g_strsplit(text, "\n", -1);
    while (rows[count] && rows[count][0])
        ++count;
    if (count == 0)
    {
        fprintf(stderr, "gtk_report_peer: no rows in %s\n", argv[1]);
        return 1;
    }
    if (removeOnly)
    {
        for (round = 0; round < rounds; ++round)
            removeMs[round] = TimeRemoval(rows, count);
        printf("remove %.3f\n", KvBenchMedian(removeMs, rounds));
        g_strfreev(rows);
        g_free(text);
        return 0;
    }
    /* The store needs no display; the view does. */
    display = gtk_init_check(&argc, &argv);

    for (round = 0; round < rounds; ++round)
    {
        GtkListStore* store = Fill(rows, count);
        int i;
        double start = KvBenchNowMs();
        gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), 0, GTK_SORT_ASCENDING);
        sortMs[round] = KvBenchNowMs() - start;
        g_object_unref(store);

        store = Fill(rows, count);
        removeMs[round] = RemoveEveryTenth(store, count);
        start = KvBenchNowMs();
        gtk_list_store_clear(store);
        clearMs[round] = KvBenchNowMs() - start;
        g_object_unref(store);

        store = Fill(rows, count);
        {
            unsigned place = 1;
            GtkTreeIter found;
            start = KvBenchNowMs();
            for (i = 0; i < kLookups; ++i)
            {
                place = KvBenchNextPlace(place);
                if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store), &found, NULL, (gint)(place % (unsigned)count)))
                    sink ^= (guintptr)found.user_data;
            }
            lookupMs[round] = KvBenchNowMs() - start;
        }
        {
            struct FindState state;
            gchar* prefix;
            start = KvBenchNowMs();
            prefix = g_utf8_casefold("Bl", -1);
            state.prefix = prefix;
            state.length = strlen(prefix);
            state.matches = 0;
            gtk_tree_model_foreach(GTK_TREE_MODEL(store), FindRow, &state);
            findMs[round] = KvBenchNowMs() - start;
            findMatches = state.matches;
            g_free(prefix);
        }
        if (display)
        {
            const double ms = TimeScrollToLast(store, count);
            if (ms >= 0)
                layoutMs[layoutRounds++] = ms;
        }
        g_object_unref(store);
    }
    printf("sort %.3f\n", KvBenchMedian(sortMs, rounds));
    printf("remove %.3f\n", KvBenchMedian(removeMs, rounds));
    printf("clear %.3f\n", KvBenchMedian(clearMs, rounds));
    printf("lookup %.3f\n", KvBenchMedian(lookupMs, rounds));
    printf("find %.3f\n", KvBenchMedian(findMs, rounds));
    printf("find-matches %d\n", findMatches);
    if (layoutRounds > 0)
        printf("layout %.3f\n", KvBenchMedian(layoutMs, layoutRounds));
    if (display)
    {
        TimeView(rows, count, viewRounds, &viewFigures);
        printf("view-sort %.3f\n", KvBenchMedian(viewFigures.sort, viewRounds));
        printf("view-select %.3f\n", KvBenchMedian(viewFigures.select, viewRounds));
        printf("view-page %.3f\n", KvBenchMedian(viewFigures.page, viewRounds));
        printf("view-redraw %.3f\n", KvBenchMedian(viewFigures.redraw, viewRounds));
        TimeList(rows, count, viewRounds, &listFigures);
        printf("list-progress %.3f\n", KvBenchMedian(listFigures.progress, viewRounds));
        printf("list-full %.3f\n", KvBenchMedian(listFigures.full, viewRounds));
    }
    /* Keeps the lookups from being optimised away. */
    if (sink == 1)
        fprintf(stderr, " \n");
    g_strfreev(rows);
    g_free(text);
    return 0;
}
