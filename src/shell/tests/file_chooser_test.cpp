// Runs under a private Xvfb (scripts/with-xvfb.sh): the save dialog's file name and its type
// list, changed the way the user changes them (the type list's combo box); the names the
// open dialog's filter lists.
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <string>

#include "shell/page_dialogs.h"

namespace shell {
namespace {

// The tests pick types by their position here (1 is JPEG, 2 WebP, 3 BMP) and expect the first
// extension of the picked entry, so the order matters in both lists.
const bridge::Json kPictureTypes = bridge::Json::array({
    {{"name", "PNG (*.png)"}, {"extensions", {"png"}}},
    {{"name", "JPEG (*.jpg; *.jpeg)"}, {"extensions", {"jpg", "jpeg"}}},
    {{"name", "WebP (*.webp)"}, {"extensions", {"webp"}}},
    {{"name", "BMP (*.bmp)"}, {"extensions", {"bmp"}}},
});

// Uses forall rather than foreach because the dialog's own combo box can be an internal child,
// which foreach passes over. The walk goes on inside a combo box, as that is a container too.
void find_combos(GtkWidget* w, std::vector<GtkComboBox*>* out) {
  if (GTK_IS_COMBO_BOX(w)) out->push_back(GTK_COMBO_BOX(w));
  if (GTK_IS_CONTAINER(w)) {
    gtk_container_forall(GTK_CONTAINER(w), [](GtkWidget* c, gpointer o) { find_combos(c, static_cast<std::vector<GtkComboBox*>*>(o)); }, out);
  }
}

// The combo box that lists the types: the one whose rows are the filters' names.
GtkComboBox* type_list(GtkWidget* dialog) {
  std::vector<GtkComboBox*> combos;
  find_combos(dialog, &combos);
  for (GtkComboBox* c : combos) {
    GtkTreeModel* model = gtk_combo_box_get_model(c);
    // Recognised by the number of top-level rows alone, four for the list above.
    if (model && gtk_tree_model_iter_n_children(model, nullptr) == static_cast<int>(kPictureTypes.size())) return c;
  }
  return nullptr;
}

// GTK hands over a newly allocated string, so it is copied and freed here; null becomes an empty
// name.
std::string name_of(GtkWidget* dialog) {
  gchar* n = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
  std::string out = n ? n : "";
  g_free(n);
  return out;
}

// The filter and its name stay GTK's, so nothing is freed.
std::string type_of(GtkWidget* dialog) {
  GtkFileFilter* f = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog));
  return f ? gtk_file_filter_get_name(f) : "";
}

// Handles what is already queued and returns without blocking, so that checks see the dialog after
// its pending updates.
void drain() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Holds at most one open dialog for each test. TearDown destroys it even after a failed ASSERT, so
// a test that destroys the dialog itself must set the pointer back to null.
class SaveChooser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

  GtkWidget* open(const std::string& proposed) {
    dialog = new_file_chooser({{"defaultPath", proposed}, {"filters", kPictureTypes}}, GTK_FILE_CHOOSER_ACTION_SAVE);
    gtk_widget_show(dialog);
    drain();
    return dialog;
  }
  void TearDown() override {
    if (dialog) gtk_widget_destroy(dialog);
    drain();
  }
  GtkWidget* dialog = nullptr;
};

// Each pick starts from the name the previous one left: .png becomes .jpg, then .jpg becomes .bmp.
TEST_F(SaveChooser, PickingATypeGivesTheNameItsExtension) {
  open("Vantrix_1.png");
  EXPECT_EQ(type_of(dialog), "PNG (*.png)");
  GtkComboBox* types = type_list(dialog);
  ASSERT_NE(types, nullptr);
  gtk_combo_box_set_active(types, 1);
  drain();
  EXPECT_EQ(type_of(dialog), "JPEG (*.jpg; *.jpeg)");
  EXPECT_EQ(name_of(dialog), "Vantrix_1.jpg");
  gtk_combo_box_set_active(types, 3);
  drain();
  EXPECT_EQ(name_of(dialog), "Vantrix_1.bmp");
  // A name the user typed follows the same way.
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), "mine");
  // "mine" has no extension to replace, so the new one is appended.
  gtk_combo_box_set_active(types, 2);
  drain();
  EXPECT_EQ(name_of(dialog), "mine.webp");
}

// Covers a match through a type's second extension and in capitals: "Vantrix_2.JPEG" selects JPEG
// and keeps its spelling, not changed to .jpg.
TEST_F(SaveChooser, TheTypeListStartsAtTheProposedNamesType) {
  const struct {
    const char* proposed;
    const char* type;
    const char* name;
  } cases[] = {
      {"Vantrix_2.jpg", "JPEG (*.jpg; *.jpeg)", "Vantrix_2.jpg"},
      {"Vantrix_2.JPEG", "JPEG (*.jpg; *.jpeg)", "Vantrix_2.JPEG"},
      {"Vantrix_2.webp", "WebP (*.webp)", "Vantrix_2.webp"},
      // No listed type: the name takes the type shown.
      {"Vantrix_2.gif", "PNG (*.png)", "Vantrix_2.png"},
  };
  for (const auto& c : cases) {
    open(c.proposed);
    EXPECT_EQ(type_of(dialog), c.type) << c.proposed;
    EXPECT_EQ(name_of(dialog), c.name) << c.proposed;
    // The next open() overwrites the pointer, so this dialog has to go first; null keeps TearDown
    // from destroying the last one twice.
    gtk_widget_destroy(dialog);
    dialog = nullptr;
    drain();
  }
}

// Cameras and other systems name pictures in capitals: the open dialog lists them too.
TEST(OpenChooser, ListsPicturesWhateverTheCaseOfTheirExtension) {
  // Outside the fixture, so GTK is initialised here and the dialog is destroyed by hand below.
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  const bridge::Json pictures = bridge::Json::array({{{"name", "Pictures"}, {"extensions", {"png", "jpg", "jpeg"}}}});
  GtkWidget* dialog = new_file_chooser({{"filters", pictures}}, GTK_FILE_CHOOSER_ACTION_OPEN);
  GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog));
  ASSERT_NE(filters, nullptr);
  auto* filter = GTK_FILE_FILTER(filters->data);
  // Puts a bare name to the filter, with no files on disk and no dialog shown; contains tells GTK
  // that only the display name is filled in.
  const auto listed = [&](const char* name) {
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    return gtk_file_filter_filter(filter, &info) == TRUE;
  };
  for (const char* name : {"DSC_0001.JPG", "Shot.Png", "photo.jpeg", "b.JPEG"}) EXPECT_TRUE(listed(name)) << name;
  // The capitals in "clip.MP4" show that ignoring case does not let unlisted extensions through.
  for (const char* name : {"notes.txt", "clip.MP4"}) EXPECT_FALSE(listed(name)) << name;
  // Only the list's cells belong to the caller; the filters in it remain the dialog's.
  g_slist_free(filters);
  gtk_widget_destroy(dialog);
  drain();
}

}  // namespace
}  // namespace shell
