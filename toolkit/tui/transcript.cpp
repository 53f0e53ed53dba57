#include "toolkit/tui/transcript.h"

#include "base/textcodec.h"
#include "toolkit/tui/wrap.h"

namespace tk::tui {

TRowView<TCellLine>::TLayOut TTranscript::LayOut(const TLineAt& Line) {
  return [&Line](std::size_t Index, int Width, TCellLine& Into) {
    Into.Text = ShownLine(Line(Index));
    Into.Clusters = Clusters(Into.Text);
    Into.Rows = WrapRows(Into.Text, Into.Clusters, Width);
  };
}

}  // namespace tk::tui
