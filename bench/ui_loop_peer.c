/* The GTK 2 peer of ui_loop_bench: one 200 x 200 window at (0, 0) under a
 * GTK main loop, doing what the toolkit's pump does in the benchmark.
 *
 *   ui_loop_peer idle SECONDS   prints "ready" once the window is mapped,
 *                               idles SECONDS, then prints "cpu MS" (the
 *                               process's user and system time meanwhile)
 *   ui_loop_peer motion         prints "ready", then "mark Y" for every
 *                               pointer motion that reaches column 199, until
 *                               it is closed (stdin reaches its end)
 */
#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

static double g_startCpuMs;

static double CpuMs(void)
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 + usage.ru_stime.tv_sec * 1000.0 +
           usage.ru_stime.tv_usec / 1000.0;
}

static gboolean EndIdle(gpointer data)
{
    (void)data;
    printf("cpu %.3f\n", CpuMs() - g_startCpuMs);
    fflush(stdout);
    gtk_main_quit();
    return FALSE;
}

static gboolean OnMapped(GtkWidget* widget, GdkEvent* event, gpointer seconds)
{
    (void)widget;
    (void)event;
    printf("ready\n");
    fflush(stdout);
    if (seconds)
    {
        g_startCpuMs = CpuMs();
        g_timeout_add_seconds(GPOINTER_TO_UINT(seconds), EndIdle, NULL);
    }
    return FALSE;
}

static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data)
{
    (void)widget;
    (void)data;
    if ((int)event->x == 199)
    {
        printf("mark %d\n", (int)event->y);
        fflush(stdout);
    }
    return TRUE;
}

static gboolean OnInput(GIOChannel* channel, GIOCondition condition, gpointer data)
{
    (void)channel;
    (void)condition;
    (void)data;
    gtk_main_quit();
    return FALSE;
}

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    const int idle = argc > 2 && strcmp(argv[1], "idle") == 0;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
    gtk_widget_add_events(window, GDK_POINTER_MOTION_MASK);
    g_signal_connect(window, "map-event", G_CALLBACK(OnMapped), idle ? GUINT_TO_POINTER(atoi(argv[2])) : NULL);
    g_signal_connect(window, "motion-notify-event", G_CALLBACK(OnMotion), NULL);
    if (!idle)
    {
        GIOChannel* input = g_io_channel_unix_new(0);
        g_io_add_watch(input, G_IO_IN | G_IO_HUP | G_IO_ERR, OnInput, NULL);
    }
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
