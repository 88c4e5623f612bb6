/*
 * Loads the GTK functions the dialogs use once per process and hands out the table;
 * gtk_with_display also initialises GTK and checks for a display, while gtk() only returns the
 * table.
 */
#include "platform/gtk/gtk_library.h"

#include <optional>

#include "platform/optional_library.h"

namespace kestrel::platform {
namespace {

const std::optional<GtkLibrary>& loaded() {
  // Built once; a failed load is kept too, so it is not tried again.
  static const std::optional<GtkLibrary> library = []() -> std::optional<GtkLibrary> {
    GtkLibrary functions;
// Expands the function list into name and address-slot pairs for the loader to fill.
#define KESTREL_GTK_ENTRY(name) {#name, reinterpret_cast<void**>(&functions.name)},
    if (!load_optional_library("libgtk-3.so.0", "system dialogs are not shown",
                               {KESTREL_GTK_FUNCTIONS(KESTREL_GTK_ENTRY)})) {
      return std::nullopt;
    }
#undef KESTREL_GTK_ENTRY
    return functions;
  }();
  return library;
}

}  // namespace

const GtkLibrary* gtk_with_display() {
  const std::optional<GtkLibrary>& library = loaded();
  // gtk_init_check is called on every call, so a display that is missing is found each time.
  if (!library || !library->gtk_init_check(nullptr, nullptr)) return nullptr;
  return &*library;
}

const GtkLibrary& gtk() {
  return *loaded();
}

}  // namespace kestrel::platform
