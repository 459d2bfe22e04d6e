/* The GTK 2 peer of startup_bench: a window of the download window's size
 * (950 x 400) titled "Startup Peer", holding a six-column GtkTreeView over
 * an empty GtkListStore above a row of four buttons, shown at once; then
 * the main loop, until the window is closed.
 *
 *   startup_peer
 */
#include <gtk/gtk.h>

int main(int argc, char** argv)
{
    static const char* const columns[] = {"Artist", "Album", "Title", "Format", "Size", "Status"};
    static const char* const buttons[] = {"Check For New Downloads", "Options", "Help", "Close"};
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Startup Peer");
    gtk_window_set_default_size(GTK_WINDOW(window), 950, 400);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkWidget* box = gtk_vbox_new(FALSE, 6);
    GtkListStore* store = gtk_list_store_new(6, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                                             G_TYPE_STRING, G_TYPE_STRING);
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    for (int i = 0; i < 6; ++i)
        gtk_tree_view_append_column(GTK_TREE_VIEW(view),
                                    gtk_tree_view_column_new_with_attributes(columns[i], gtk_cell_renderer_text_new(),
                                                                             "text", i, NULL));
    GtkWidget* scrolled = gtk_scrolled_window_new(NULL, NULL);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_box_pack_start(GTK_BOX(box), scrolled, TRUE, TRUE, 0);
    GtkWidget* row = gtk_hbox_new(FALSE, 6);
    for (int i = 0; i < 4; ++i)
        gtk_box_pack_start(GTK_BOX(row), gtk_button_new_with_label(buttons[i]), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
