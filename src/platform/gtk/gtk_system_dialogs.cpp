/*
 * Shows the GTK file, folder, colour and print dialogs and turns each outcome into a SystemChoice
 * or PrintOutcome. Each entry point returns an empty result when gtk_with_display() gives null,
 * and otherwise marks the result as shown. File and colour dialogs run modally through run_dialog,
 * which puts the process's current folder back afterwards. Printing hands a PrintJob to the
 * begin-print and draw-page signals: begin lays out the whole text once the page size is known and
 * splits it into pages, and draw renders one page's lines.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/gtk/gtk_library.h"
#include "platform/gtk/gtk_text.h"
#include "platform/print_pages.h"
#include "platform/system_dialogs.h"

namespace kestrel::platform {
namespace {

// Runs a dialog and destroys it; the current folder is put back, whatever
// the dialog did to it.
bool run_dialog(GtkWidget* dialog) {
  std::error_code ignored;
  // If the current folder cannot be read, the path stays empty and no restore is attempted
  // afterwards.
  const std::filesystem::path folder = std::filesystem::current_path(ignored);
  gtk().gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  const gint response = gtk().gtk_dialog_run(GTK_DIALOG(dialog));
  // Hiding and settling lets the window system take the dialog off screen before the game resumes;
  // destroying it is left to the caller.
  gtk().gtk_widget_hide(dialog);
  settle();
  if (!folder.empty()) std::filesystem::current_path(folder, ignored);
  // Only Accept or OK count as a choice; Cancel, closing the window or any other response gives
  // false.
  return response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_OK;
}

// Marks the choice as shown even when cancelled, sets chosen only when a file name comes back, and
// destroys the dialog in every case.
SystemChoice chosen_path(GtkWidget* dialog) {
  SystemChoice choice;
  choice.shown = true;
  if (run_dialog(dialog)) {
    // The returned name is UTF-8 and owned by the caller, so it is converted first and then freed.
    if (gchar* file = gtk().gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      choice.chosen = true;
      choice.path = latin1(file);
      gtk().g_free(file);
    }
  }
  gtk().gtk_widget_destroy(dialog);
  settle();
  return choice;
}

// A text being printed: laid out once the page size is known, then drawn page by page.
struct PrintJob {
  // The text is already UTF-8 and the margin is in the printer's units; pages holds the first
  // layout line of each page, filled by begin and read by draw.
  std::string text;
  double margin = 0;
  PangoLayout* layout = nullptr;
  std::vector<std::size_t> pages;

  // The layout only exists once begin has run, so a job that never began has nothing to release.
  ~PrintJob() {
    if (layout != nullptr) gtk().g_object_unref(layout);
  }

  double line_height(int line) const {
    PangoRectangle logical;
    gtk().pango_layout_line_get_extents(gtk().pango_layout_get_line_readonly(layout, line), nullptr,
                                        &logical);
    return gtk().pango_units_to_double(logical.height);
  }

  static void begin(GtkPrintOperation* operation, GtkPrintContext* context, gpointer data) {
    PrintJob& job = *static_cast<PrintJob*>(data);
    // For a page 600 units wide with a margin of 36, the text gets 600 - 72 = 528.
    const double width = gtk().gtk_print_context_get_width(context) - 2 * job.margin;
    const double height = gtk().gtk_print_context_get_height(context) - 2 * job.margin;
    job.layout = gtk().gtk_print_context_create_pango_layout(context);
    PangoFontDescription* font = gtk().pango_font_description_from_string("Courier New 10");
    gtk().pango_layout_set_font_description(job.layout, font);
    gtk().pango_font_description_free(font);
    // Margins wider than the page would give zero or less, so the width is held at one unit at
    // least.
    gtk().pango_layout_set_width(job.layout, gtk().pango_units_from_double(std::max(width, 1.0)));
    gtk().pango_layout_set_wrap(job.layout, PANGO_WRAP_WORD_CHAR);
    gtk().pango_layout_set_text(job.layout, job.text.c_str(), -1);
    std::vector<double> heights;
    for (int line = 0; line < gtk().pango_layout_get_line_count(job.layout); ++line) {
      heights.push_back(job.line_height(line));
    }
    // The result becomes the list of page start lines, and its size is the page count GTK asks
    // draw for.
    job.pages = page_starts(heights, height);
    gtk().gtk_print_operation_set_n_pages(operation, static_cast<gint>(job.pages.size()));
  }

  static void draw(GtkPrintOperation*, GtkPrintContext* context, gint page, gpointer data) {
    const PrintJob& job = *static_cast<const PrintJob*>(data);
    const auto index = static_cast<std::size_t>(page);
    const int end = index + 1 < job.pages.size() ? static_cast<int>(job.pages[index + 1])
                                                 : gtk().pango_layout_get_line_count(job.layout);
    cairo_t* cairo = gtk().gtk_print_context_get_cairo_context(context);
    gtk().cairo_set_source_rgb(cairo, 0, 0, 0);
    double top = job.margin;
    for (int line = static_cast<int>(job.pages[index]); line < end; ++line) {
      PangoLayoutLine* shown = gtk().pango_layout_get_line_readonly(job.layout, line);
      PangoRectangle logical;
      gtk().pango_layout_line_get_extents(shown, nullptr, &logical);
      // Lines are drawn from their baseline, which lies below the top of the line.
      gtk().cairo_move_to(cairo, job.margin, top - gtk().pango_units_to_double(logical.y));
      gtk().pango_cairo_show_layout_line(cairo, shown);
      top += gtk().pango_units_to_double(logical.height);
    }
  }
};

}  // namespace

SystemChoice choose_file(bool save, const std::vector<FileFilter>& filters, const std::string& name,
                         const std::string& folder) {
  // Without a display no dialog can appear, so the result stays unshown and unchosen.
  if (gtk_with_display() == nullptr) return {};
  GtkWidget* dialog = gtk().gtk_file_chooser_dialog_new(
      save ? "Save As" : "Open", nullptr,
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
      GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  for (const FileFilter& entry : filters) {
    GtkFileFilter* filter = gtk().gtk_file_filter_new();
    gtk().gtk_file_filter_set_name(filter, utf8(entry.name).c_str());
    for (const std::string& pattern : entry.patterns) {
      // A "*.*" pattern becomes "*" so that names without a dot also match.
      gtk().gtk_file_filter_add_pattern(filter, pattern == "*.*" ? "*" : utf8(pattern).c_str());
    }
    gtk().gtk_file_chooser_add_filter(chooser, filter);
  }
  gtk().gtk_file_chooser_set_current_folder(chooser, utf8(folder).c_str());
  // Saving asks before overwriting and suggests the name; opening preselects the named file in the
  // folder only when a name is given.
  if (save) {
    gtk().gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk().gtk_file_chooser_set_current_name(chooser, utf8(name).c_str());
  } else if (!name.empty()) {
    gtk().gtk_file_chooser_set_filename(
        chooser, utf8((std::filesystem::path(folder) / name).string()).c_str());
  }
  return chosen_path(dialog);
}

SystemChoice choose_folder(const std::string& caption, const std::string& start) {
  if (gtk_with_display() == nullptr) return {};
  GtkWidget* dialog = gtk().gtk_file_chooser_dialog_new(
      caption.empty() ? "Select Folder" : utf8(caption).c_str(), nullptr,
      GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel", GTK_RESPONSE_CANCEL, "_Select",
      GTK_RESPONSE_ACCEPT, nullptr);
  if (!start.empty())
    gtk().gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), utf8(start).c_str());
  return chosen_path(dialog);
}

SystemChoice choose_colour(int rgb) {
  if (gtk_with_display() == nullptr) return {};
  GtkWidget* dialog = gtk().gtk_color_chooser_dialog_new("Color", nullptr);
  // The colour is packed as 0xRRGGBB; 0xFF8000 gives red 1.0, green 128/255 and blue 0.
  GdkRGBA preset{(rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1};
  gtk().gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &preset);
  SystemChoice choice;
  choice.shown = true;
  if (run_dialog(dialog)) {
    GdkRGBA picked;
    gtk().gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &picked);
    const auto channel = [](double value) {
      // Clamping then rounding maps 128/255 back to 128 exactly, and keeps any value outside 0 to
      // 1 within one byte.
      return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
    };
    choice.chosen = true;
    choice.colour = channel(picked.red) << 16 | channel(picked.green) << 8 | channel(picked.blue);
  }
  gtk().gtk_widget_destroy(dialog);
  settle();
  return choice;
}

PrintOutcome print_text(const std::string& title, const std::string& text, int margin) {
  if (gtk_with_display() == nullptr) return {};
  // The signal handlers get the job's address, so it must stay alive until the operation has
  // finished running, which it does here.
  PrintJob job;
  job.text = utf8(text);
  job.margin = margin;
  GtkPrintOperation* operation = gtk().gtk_print_operation_new();
  gtk().gtk_print_operation_set_job_name(operation, utf8(title).c_str());
  // Distances in the printer's own units.
  gtk().gtk_print_operation_set_unit(operation, GTK_UNIT_NONE);
  connect(operation, "begin-print", G_CALLBACK(&PrintJob::begin), &job);
  connect(operation, "draw-page", G_CALLBACK(&PrintJob::draw), &job);
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::current_path(ignored);
  GError* failure = nullptr;
  const GtkPrintOperationResult result = gtk().gtk_print_operation_run(
      operation, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, nullptr, &failure);
  settle();
  if (!folder.empty()) std::filesystem::current_path(folder, ignored);
  PrintOutcome outcome;
  outcome.shown = true;
  // Only an applied operation counts as printed; a cancelled or failed one reports false, with any
  // error message converted to single bytes.
  outcome.printed = result == GTK_PRINT_OPERATION_RESULT_APPLY;
  if (failure != nullptr) {
    outcome.error = latin1(failure->message);
    gtk().g_error_free(failure);
  }
  gtk().g_object_unref(operation);
  return outcome;
}

}  // namespace kestrel::platform
