/* The GTK peer of ui_loop_bench, built against GTK 2 and GTK 3 from this one
 * source: one 200 x 200 window at (0, 0) under a GTK main loop, doing what
 * the toolkit's pump does in the benchmark. Times are CLOCK_MONOTONIC
 * milliseconds, the clock the benchmark reads, taken inside the handlers.
 *
 *   ui_loop_peer idle SECONDS    prints "ready XID" once the window is mapped,
 *                                idles SECONDS, then prints "idle CPU WAKES":
 *                                the process's user and system time and the
 *                                main thread's voluntary context switches
 *                                (each one a sleep ended) meanwhile
 *   ui_loop_peer motion          prints "ready XID", then "mark Y T" for every
 *                                pointer motion that reaches column 199
 *   ui_loop_peer keys            prints "ready XID", then "key T" for every
 *                                key press
 *   ui_loop_peer timer MS COUNT  prints "ready XID", runs a timer of MS
 *                                milliseconds COUNT times, then prints
 *                                "timer T1 T2 ..." (the time of every run)
 *
 * The modes but idle and timer end when stdin reaches its end.
 */
#define _GNU_SOURCE /* RUSAGE_THREAD */
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

static double g_startCpuMs;
static long g_startWakes;
static int g_timerCount;
static int g_timerRuns;
static double* g_timerTimes;

static double NowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static double CpuMs(void)
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 + usage.ru_stime.tv_sec * 1000.0 +
           usage.ru_stime.tv_usec / 1000.0;
}

static long Wakes(void)
{
    struct rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

static gboolean EndIdle(gpointer data)
{
    (void)data;
    const double cpu = CpuMs() - g_startCpuMs;
    const long wakes = Wakes() - g_startWakes;
    printf("idle %.3f %ld\n", cpu, wakes);
    fflush(stdout);
    gtk_main_quit();
    return FALSE;
}

static gboolean OnTimer(gpointer data)
{
    (void)data;
    g_timerTimes[g_timerRuns++] = NowMs();
    if (g_timerRuns < g_timerCount)
        return TRUE;
    printf("timer");
    for (int i = 0; i < g_timerRuns; ++i)
        printf(" %.4f", g_timerTimes[i]);
    printf("\n");
    fflush(stdout);
    gtk_main_quit();
    return FALSE;
}

struct Mode
{
    const char* name;
    int seconds;
    int timerMs;
};

static gboolean OnMapped(GtkWidget* widget, GdkEvent* event, gpointer data)
{
    (void)event;
    const struct Mode* mode = data;
    printf("ready %lu\n", (unsigned long)GDK_WINDOW_XID(gtk_widget_get_window(widget)));
    fflush(stdout);
    if (strcmp(mode->name, "idle") == 0)
    {
        g_startCpuMs = CpuMs();
        g_startWakes = Wakes();
        g_timeout_add_seconds((guint)mode->seconds, EndIdle, NULL);
    }
    else if (strcmp(mode->name, "timer") == 0)
    {
        g_timeout_add((guint)mode->timerMs, OnTimer, NULL);
    }
    return FALSE;
}

static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data)
{
    (void)widget;
    (void)data;
    if ((int)event->x == 199)
    {
        printf("mark %d %.4f\n", (int)event->y, NowMs());
        fflush(stdout);
    }
    return TRUE;
}

static gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer data)
{
    (void)widget;
    (void)event;
    (void)data;
    const double now = NowMs();
    printf("key %.4f\n", now);
    fflush(stdout);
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
    static struct Mode mode = {"motion", 0, 0};
    if (argc > 1)
        mode.name = argv[1];
    if (strcmp(mode.name, "idle") == 0 && argc > 2)
        mode.seconds = atoi(argv[2]);
    if (strcmp(mode.name, "timer") == 0 && argc > 3)
    {
        mode.timerMs = atoi(argv[2]);
        g_timerCount = atoi(argv[3]);
        g_timerTimes = calloc((size_t)g_timerCount + 1, sizeof(double));
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
    gtk_widget_add_events(window, GDK_POINTER_MOTION_MASK | GDK_KEY_PRESS_MASK);
    g_signal_connect(window, "map-event", G_CALLBACK(OnMapped), &mode);
    g_signal_connect(window, "motion-notify-event", G_CALLBACK(OnMotion), NULL);
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), NULL);
    if (strcmp(mode.name, "idle") != 0 && strcmp(mode.name, "timer") != 0)
    {
        GIOChannel* input = g_io_channel_unix_new(0);
        g_io_add_watch(input, G_IO_IN | G_IO_HUP | G_IO_ERR, OnInput, NULL);
    }
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
