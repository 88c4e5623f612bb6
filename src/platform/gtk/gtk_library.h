#pragma once

// Type casts of widgets are plain casts: checking them would call into GTK
// by name, and GTK is not linked.
#define G_DISABLE_CAST_CHECKS
#include <gtk/gtk.h>

namespace kestrel::platform {

// The functions of GTK 3 (and of GLib, Pango and Cairo under it) that the
// dialogs call.
#define KESTREL_GTK_FUNCTIONS(X)                    \
  X(cairo_move_to)                                  \
  X(cairo_set_source_rgb)                           \
  X(g_convert)                                      \
  X(g_error_free)                                   \
  X(g_free)                                         \
  X(g_object_unref)                                 \
  X(g_signal_connect_data)                          \
  X(gtk_box_pack_start)                             \
  X(gtk_clipboard_get)                              \
  X(gtk_clipboard_set_text)                         \
  X(gtk_clipboard_store)                            \
  X(gtk_color_chooser_dialog_new)                   \
  X(gtk_color_chooser_get_rgba)                     \
  X(gtk_color_chooser_set_rgba)                     \
  X(gtk_container_add)                              \
  X(gtk_dialog_add_button)                          \
  X(gtk_dialog_get_content_area)                    \
  X(gtk_dialog_new)                                 \
  X(gtk_dialog_run)                                 \
  X(gtk_dialog_set_default_response)                \
  X(gtk_events_pending)                             \
  X(gtk_file_chooser_add_filter)                    \
  X(gtk_file_chooser_dialog_new)                    \
  X(gtk_file_chooser_get_filename)                  \
  X(gtk_file_chooser_set_current_folder)            \
  X(gtk_file_chooser_set_current_name)              \
  X(gtk_file_chooser_set_do_overwrite_confirmation) \
  X(gtk_file_chooser_set_filename)                  \
  X(gtk_file_filter_add_pattern)                    \
  X(gtk_file_filter_new)                            \
  X(gtk_file_filter_set_name)                       \
  X(gtk_init_check)                                 \
  X(gtk_main_iteration)                             \
  X(gtk_print_context_create_pango_layout)          \
  X(gtk_print_context_get_cairo_context)            \
  X(gtk_print_context_get_height)                   \
  X(gtk_print_context_get_width)                    \
  X(gtk_print_operation_new)                        \
  X(gtk_print_operation_run)                        \
  X(gtk_print_operation_set_job_name)               \
  X(gtk_print_operation_set_n_pages)                \
  X(gtk_print_operation_set_unit)                   \
  X(gtk_scrolled_window_new)                        \
  X(gtk_scrolled_window_set_policy)                 \
  X(gtk_text_buffer_create_mark)                    \
  X(gtk_text_buffer_delete_mark)                    \
  X(gtk_text_buffer_get_bounds)                     \
  X(gtk_text_buffer_get_end_iter)                   \
  X(gtk_text_buffer_get_text)                       \
  X(gtk_text_buffer_insert)                         \
  X(gtk_text_buffer_set_text)                       \
  X(gtk_text_view_get_buffer)                       \
  X(gtk_text_view_new)                              \
  X(gtk_text_view_scroll_to_mark)                   \
  X(gtk_text_view_set_editable)                     \
  X(gtk_text_view_set_monospace)                    \
  X(gtk_widget_destroy)                             \
  X(gtk_widget_hide)                                \
  X(gtk_widget_set_tooltip_text)                    \
  X(gtk_widget_set_visible)                         \
  X(gtk_widget_show_all)                            \
  X(gtk_window_move)                                \
  X(gtk_window_new)                                 \
  X(gtk_window_present)                             \
  X(gtk_window_set_decorated)                       \
  X(gtk_window_set_default_size)                    \
  X(gtk_window_set_keep_above)                      \
  X(gtk_window_set_modal)                           \
  X(gtk_window_set_title)                           \
  X(pango_cairo_show_layout_line)                   \
  X(pango_font_description_free)                    \
  X(pango_font_description_from_string)             \
  X(pango_layout_get_line_count)                    \
  X(pango_layout_get_line_readonly)                 \
  X(pango_layout_line_get_extents)                  \
  X(pango_layout_set_font_description)              \
  X(pango_layout_set_text)                          \
  X(pango_layout_set_width)                         \
  X(pango_layout_set_wrap)                          \
  X(pango_units_from_double)                        \
  X(pango_units_to_double)

// GTK is loaded when a dialog is first wanted, not linked, so that a built
// game starts on a desktop without it: the dialogs are then not shown and
// the game gets their cancel results.
struct GtkLibrary {
#define KESTREL_GTK_ADDRESS(name) decltype(&::name) name = nullptr;
  KESTREL_GTK_FUNCTIONS(KESTREL_GTK_ADDRESS)
#undef KESTREL_GTK_ADDRESS
};

// Null when GTK cannot be loaded (said once on standard error) or there is
// no display to show its windows on.
const GtkLibrary* gtk_with_display();

// The loaded functions; only for code that runs after gtk_with_display()
// answered.
const GtkLibrary& gtk();

inline void connect(gpointer instance, const char* signal, GCallback callback, gpointer data) {
  gtk().g_signal_connect_data(instance, signal, callback, data, nullptr,
                              static_cast<GConnectFlags>(0));
}

}  // namespace kestrel::platform
