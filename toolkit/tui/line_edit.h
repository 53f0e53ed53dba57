// The text, cursor and selection of a single-line edit, and which part of it a field shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/wiping.h"
#include "toolkit/tui/cells.h"

namespace tk::tui {

// The text may be a password: it is kept in one buffer that is wiped before it grows, is
// replaced or goes, and no step copies it.
class TLineEdit {
 public:
  TLineEdit();
  std::u32string_view Text() const { return FText; }
  // Puts the cursor at the end, with nothing selected.
  void SetText(std::u32string_view Value);
  // Counts the changes to the text, so that a caller can tell a change without a copy.
  uint64_t Changes() const { return FChanges; }

  // Typing replaces the whole text, as after entering the edit by Tab.
  void SelectAll();
  bool HasSelection() const { return FAnchor != FCursor; }
  // Characters, not clusters: the selected range is [SelBegin, SelEnd).
  std::size_t SelBegin() const { return FAnchor < FCursor ? FAnchor : FCursor; }
  std::size_t SelEnd() const { return FAnchor < FCursor ? FCursor : FAnchor; }
  std::size_t Cursor() const { return FCursor; }

  // A typed character replaces the selection; a combining mark joins the character before it.
  void Insert(char32_t C);
  void Backspace();
  void Delete();
  void Home();
  void End();
  void Left();
  void Right();

  // What a field Width cells wide shows: the clusters from First on, and the cell of the
  // cursor. The field scrolls sideways only as far as it must to keep the cursor in view. A
  // field that shows a mark of MarkWidth cells for each cluster (a password's stars) lays out
  // on the marks: every cluster's Width is then MarkWidth.
  struct TView {
    std::vector<TCluster> Clusters;  // of the whole text
    std::size_t First = 0;           // the first cluster shown
    int CursorColumn = 0;
  };
  TView View(int Width, int MarkWidth = 0);

 private:
  // The cluster boundary at or before Index.
  std::size_t ClusterStart(const std::vector<TCluster>& Clusters, std::size_t Index) const;
  void EraseSelection();

  TWipingU32String FText;
  uint64_t FChanges = 0;
  std::size_t FCursor = 0;
  std::size_t FAnchor = 0;
  std::size_t FScroll = 0;  // first cluster shown
};

}  // namespace tk::tui
